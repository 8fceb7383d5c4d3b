/*
 * Holds the one installed source as a bare pointer and, on each makeSounds call, renders its
 * sounds afresh into a map the caller owns.
 */
#include "platform/device/sound_source.h"

#include <algorithm>
#include <cmath>

namespace device {
namespace {

const SoundSource* installed = nullptr;

} // namespace

void setSoundSource(const SoundSource* source) {
    installed = source;
}

const SoundSource* soundSource() {
    return installed;
}

Sounds makeSounds(int sampleRate) {
    Sounds sounds;
    if (!installed || sampleRate <= 0) {
        return sounds;
    }
    for (std::string& name : installed->soundNames()) {
        std::vector<float> samples = installed->makeSound(name, sampleRate);
        // Checked before the clamp, which would let a NaN through.
        if (samples.empty() || !std::all_of(samples.begin(), samples.end(),
                                            [](float v) { return std::isfinite(v); })) {
            continue;
        }
        for (float& v : samples) {
            v = std::clamp(v, -1.0f, 1.0f);
        }
        // With a repeated name the first usable sound stays.
        sounds.emplace(std::move(name), std::move(samples));
    }
    return sounds;
}

} // namespace device
