// The synthesised sound effects as the device's sound source: what the backends play. The
// programs install it once at start-up, before their backend's app is opened.
#pragma once

namespace sounds {

// Makes the recipes of sound_recipes.h the installed device::SoundSource; harmless to call
// again.
void installSoundSource();

} // namespace sounds
