/*
 * Answers the renderer's sprite lookups from the generated art. A hit in art::findSprite is handed
 * on as width, height and pixels, while an unknown name gives an empty optional.
 */
#include "content/art/sprite_source.h"

#include "content/art/sprites.h"
#include "platform/render/sprite_source.h"

namespace art {
namespace {

class ArtSprites final : public render::SpriteSource {
public:
    std::optional<render::SpritePixels> findSprite(std::string_view name) const override {
        const Image* img = art::findSprite(name);
        if (!img) {
            return std::nullopt;
        }
        return render::SpritePixels{img->width, img->height, img->rgba};
    }
};

} // namespace

void installSpriteSource() {
    static const ArtSprites sprites;
    render::setSpriteSource(&sprites);
}

} // namespace art
