// Where the backends find the pixels of the sprites a draw list names. The render model only
// names sprites; what they look like belongs to the content, which installs its source at
// start-up, before the first frame is drawn. Without a source every sprite is unknown (the
// replayers draw nothing for it and log its name once).
// Not thread-safe: install and look up from the thread that draws.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace render {

// A sprite's pixels: row-major, four bytes per pixel (r, g, b, a), straight alpha, row 0 at
// the top. Borrowed from the source, and valid as long as it is.
struct SpritePixels {
    int width = 0, height = 0;
    std::span<const std::uint8_t> rgba;
};

class SpriteSource {
public:
    virtual ~SpriteSource() = default;
    // The pixels of the sprite of that name; empty when there is none.
    virtual std::optional<SpritePixels> findSprite(std::string_view name) const = 0;
};

// Makes `source` the one the backends draw from (nullptr: none). It must outlive its
// installation.
void setSpriteSource(const SpriteSource* source);
const SpriteSource* spriteSource();

// The installed source's pixels of that sprite. Empty when no source is installed, it has no
// such sprite, or what it gives is not a whole picture (a side below 1, fewer bytes than
// width * height * 4).
std::optional<SpritePixels> findSprite(std::string_view name);

} // namespace render
