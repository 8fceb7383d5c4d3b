// Where the backends find the samples of the sounds the game plays by name. The platform only
// plays sounds by name; what they sound like belongs to the content, which installs its source
// at start-up, before the backend's app is opened (the mixer and the page take every sound
// when they are made). Without a source there are no sounds, and playing one does nothing.
// Not thread-safe: install and look up from the game's thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace device {

class SoundSource {
public:
    virtual ~SoundSource() = default;
    // The name of every sound it has.
    virtual std::vector<std::string> soundNames() const = 0;
    // The mono samples of the sound of that name at a sample rate, in -1..1; empty when there
    // is none.
    virtual std::vector<float> makeSound(std::string_view name, int sampleRate) const = 0;
};

// Makes `source` the one the backends play from (nullptr: none). It must outlive its
// installation.
void setSoundSource(const SoundSource* source);
const SoundSource* soundSource();

using Sounds = std::map<std::string, std::vector<float>, std::less<>>;
// Every sound of the installed source at that sample rate (a rate below 1: none), by name, each
// sample clamped to -1..1. None without a source; a sound that is not one (no samples, or a
// sample that is not a number) is left out.
Sounds makeSounds(int sampleRate);

} // namespace device
