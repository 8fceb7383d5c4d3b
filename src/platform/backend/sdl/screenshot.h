// Screenshots: the screen's pixels as a PNG file, and a one-line summary of them that scripts
// can check without decoding the file (a picture of one colour means nothing was drawn).
#pragma once

#include <string>

#include "platform/backend/sdl/video.h"

namespace sdlbackend {

struct PixelSummary {
    int width = 0, height = 0;
    int distinctColours = 0;
    double dominantShare = 0; // of the pixels, the share of the most common colour (0..1)
};

// False when the file could not be written (logged).
bool writePng(const std::string& path, const Pixels& pixels);
PixelSummary summarize(const Pixels& pixels);
// "screenshot: PATH WxH colours=N dominant=0.123"
std::string describe(const std::string& path, const PixelSummary& summary);

} // namespace sdlbackend
