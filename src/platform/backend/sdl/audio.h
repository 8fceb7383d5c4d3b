// Sound effects of the desktop: the sounds of the installed sound source (device/sound_source.h),
// taken when the mixer is made, mixed in SDL's audio callback at the master volume. If the audio
// device cannot be opened that is logged once and every sound is skipped; the game never waits for
// audio.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/sound_source.h"

namespace sdlbackend {

struct MixerDef {
    int sampleRate = 44100;
    // false: no device is opened; the owner calls mix() itself (tests).
    bool openDevice = true;
};

class Mixer {
public:
    explicit Mixer(MixerDef def = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // True when sounds can be heard (or, without a device, mixed by the owner).
    bool active() const { return active_; }
    int sampleRate() const { return sampleRate_; }

    // 0..1, applied to everything mixed from now on.
    void setVolume(float volume);
    float volume() const { return volume_.load(); }

    // Starts a sound of the sound source by name; other names are ignored.
    // At most kVoices sounds play at once; a new one replaces the one nearest its end.
    void play(std::string_view name);
    int playing() const;

    // Mixes the next `frames` mono samples into `out` (overwriting it). SDL's callback calls
    // it on the audio thread.
    void mix(float* out, int frames);

    static constexpr int kVoices = 16;

private:
    struct Voice {
        const std::vector<float>* samples = nullptr;
        std::size_t pos = 0;
    };

    void lock() const;
    void unlock() const;

    int sampleRate_;
    bool active_ = false;
    std::uint32_t device_ = 0;
    bool audioInit_ = false;
    std::atomic<float> volume_{1.0f};
    device::Sounds effects_;
    std::array<Voice, kVoices> voices_{}; // guarded by the audio device lock
};

} // namespace sdlbackend
