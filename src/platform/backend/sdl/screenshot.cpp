#include "platform/backend/sdl/screenshot.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "platform/engine/log.h"

namespace sdlbackend {

bool writePng(const std::string& path, const Pixels& pixels) {
    const std::size_t need =
        static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4;
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.rgba.size() < need) {
        engine::logError("screenshot: no pixels to write to " + path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(),
                        pixels.width * 4)) {
        engine::logError("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

PixelSummary summarize(const Pixels& pixels) {
    PixelSummary s;
    s.width = pixels.width;
    s.height = pixels.height;
    const std::size_t n = pixels.rgba.size() / 4;
    if (n == 0) {
        return s;
    }
    std::unordered_map<std::uint32_t, std::size_t> counts;
    std::size_t most = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c;
        std::memcpy(&c, &pixels.rgba[i * 4], 4);
        most = std::max(most, ++counts[c]);
    }
    s.distinctColours = static_cast<int>(counts.size());
    s.dominantShare = static_cast<double>(most) / static_cast<double>(n);
    return s;
}

std::string describe(const std::string& path, const PixelSummary& s) {
    char tail[96];
    std::snprintf(tail, sizeof tail, " %dx%d colours=%d dominant=%.3f", s.width, s.height,
                  s.distinctColours, s.dominantShare);
    return "screenshot: " + path + tail;
}

} // namespace sdlbackend
