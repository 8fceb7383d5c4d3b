// The game's short sound effects, synthesised in code (square waves, noise and sines under
// decaying envelopes): one set of recipes for every backend, so all builds sound alike. The
// backends reach them through the device's sound source (sound_source.h).
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace sounds {

// "shot", "hit", "part_lost", "pickup", "kill".
const std::array<const char*, 5>& effectNames();
// The mono samples of an effect in -1..1 at a sample rate; empty for an unknown name.
std::vector<float> synthesizeEffect(std::string_view name, int sampleRate);

} // namespace sounds
