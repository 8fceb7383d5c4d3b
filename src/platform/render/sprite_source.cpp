/*
 * Keeps one process-wide pointer to a sprite source and checks what it returns before callers see
 * it.
 */
#include "platform/render/sprite_source.h"

#include <cstddef>

namespace render {
namespace {

const SpriteSource* installed = nullptr;

} // namespace

void setSpriteSource(const SpriteSource* source) {
    installed = source;
}

const SpriteSource* spriteSource() {
    return installed;
}

std::optional<SpritePixels> findSprite(std::string_view name) {
    if (!installed) {
        return std::nullopt;
    }
    std::optional<SpritePixels> found = installed->findSprite(name);
    // The sides are tested first, so the casts never see a negative number; a 2 by 3 sprite needs
    // 24 bytes.
    if (!found || found->width <= 0 || found->height <= 0 ||
        found->rgba.size() <
            static_cast<std::size_t>(found->width) * static_cast<std::size_t>(found->height) * 4) {
        return std::nullopt;
    }
    return found;
}

} // namespace render
