/*
 * Computes an effect sample by sample from its name and a rate. The length table decides both how
 * many samples there are and whether the name is known at all; the loop then builds a raw value
 * for that name, shapes it with an attack and release shared by the effects, and clamps it.
 * Phases, noise and filter state are local to a call, so repeated calls with the same name and
 * rate start from the same state.
 */
#include "content/sounds/sound_recipes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sounds {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Noise for the effects: its own generator, so sounds never touch the game's random source.
struct Noise {
    std::uint32_t state = 0x9e3779b9u;
    float next() {
        // Unsigned arithmetic wraps at 32 bits by design. Dropping the low 8 bits leaves 0 to 2^24
        // - 1, which the next line scales to 0 to just under 2 and shifts down by 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f; // -1..1
    }
};

// The phase is in cycles, not radians: 2.25 has fraction 0.25 and gives 1, 2.75 gives -1.
float square(double phase) {
    return std::fmod(phase, 1.0) < 0.5 ? 1.0f : -1.0f;
}

// Zero doubles as the mark of an unknown name. A new effect needs a length here, an entry in
// effectNames() and its own branch in the loop, or it would play as the kill arpeggio.
double lengthOf(std::string_view name) {
    if (name == "shot") {
        return 0.09;
    }
    if (name == "hit") {
        return 0.07;
    }
    if (name == "part_lost") {
        return 0.35;
    }
    if (name == "pickup") {
        return 0.16;
    }
    if (name == "kill") {
        return 0.36;
    }
    return 0;
}

} // namespace

const std::array<const char*, 5>& effectNames() {
    static const std::array<const char*, 5> names{"shot", "hit", "part_lost", "pickup", "kill"};
    return names;
}

std::vector<float> synthesizeEffect(std::string_view name, int rate) {
    const double seconds = lengthOf(name);
    if (rate <= 0 || seconds <= 0) {
        return {};
    }
    const double sr = rate;
    // The cast rounds down: 0.35 s at 11025 Hz is 3858.75, so 3858 samples.
    std::vector<float> out(static_cast<std::size_t>(seconds * sr));
    Noise noise;
    double phase = 0, phase2 = 0;
    float lowpass = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sr;
        const double attack = std::min(1.0, t / 0.002); // no click at the start
        double v = 0;
        if (name == "shot") {
            // A square wave sweeping down from 900 Hz to 300 Hz.
            const double f = 900.0 * std::pow(300.0 / 900.0, t / seconds);
            // The phase is summed step by step because the frequency changes; f * t would not
            // follow the sweep.
            phase += f / sr;
            v = 0.22 * square(phase) * std::exp(-t * 30);
        } else if (name == "hit") {
            phase += 220.0 / sr;
            v = 0.3 * noise.next() * std::exp(-t * 45) +
                0.2 * std::sin(kTwoPi * phase) * std::exp(-t * 40);
        } else if (name == "part_lost") {
            // Dull crunch: filtered noise over a falling low tone.
            lowpass += 0.15f * (noise.next() - lowpass);
            const double f = 140.0 * std::pow(50.0 / 140.0, t / seconds);
            phase += f / sr;
            v = 0.9 * lowpass * std::exp(-t * 9) +
                0.3 * std::sin(kTwoPi * phase) * std::exp(-t * 8);
        } else if (name == "pickup") {
            const double f = t < seconds / 2 ? 660.0 : 990.0;
            phase += f / sr;
            v = 0.3 * std::sin(kTwoPi * phase) * std::exp(-t * 12);
        } else { // kill: a rising arpeggio
            static constexpr double notes[4] = {523.25, 659.25, 783.99, 1046.5};
            // At t = 0.2 this is 2, the third note, begun 0.02 s ago. The minimum keeps the index
            // inside the table.
            const int n = std::min(3, static_cast<int>(t / 0.09));
            phase += notes[n] / sr;
            phase2 += notes[n] * 0.5 / sr;
            const double local = t - 0.09 * n;
            v = (0.14 * square(phase) + 0.08 * std::sin(kTwoPi * phase2)) * std::exp(-local * 14) *
                std::min(1.0, local / 0.002);
        }
        const double release = std::min(1.0, (seconds - t) / 0.005); // no click at the end
        out[i] = static_cast<float>(std::clamp(v * attack * release, -1.0, 1.0));
    }
    return out;
}

} // namespace sounds
