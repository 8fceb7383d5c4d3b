// Every picture the game draws, generated in code on first use and kept for the program's life.
//
// Sprites face +x (right) with light from the top-left; row 0 of an image is its top. Block
// sprites are one cell, pixelsPerUnit() pixels square; turrets pivot at their centre. White and
// light-grey sprites ("core", "spark", "burst", "debris") are meant to be tinted by the renderer.
// Not thread-safe: call from the thread that draws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/art/image.h"

namespace art {

// The sprite of that name, or nullptr when there is none. The pointer stays valid for the
// program's life.
const Image* findSprite(std::string_view name);

// Every name findSprite knows, in a fixed order.
const std::vector<std::string>& spriteNames();

// Image pixels per world unit: a one-cell block is 64 x 64 pixels.
float pixelsPerUnit();

} // namespace art
