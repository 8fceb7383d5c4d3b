// The generated art as the render model's sprite source: what the backends draw. The programs
// (and the tests that draw the game's sprites) install it once at start-up.
#pragma once

namespace art {

// Makes the sprites of sprites.h the installed render::SpriteSource; harmless to call again.
void installSpriteSource();

} // namespace art
