#include "platform/backend/sdl/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace sdlbackend {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Noise for the effects: its own generator, so sounds never touch the game's random source.
struct Noise {
    std::uint32_t state = 0x9e3779b9u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f; // -1..1
    }
};

float square(double phase) {
    return std::fmod(phase, 1.0) < 0.5 ? 1.0f : -1.0f;
}

void audioCallback(void* user, Uint8* stream, int bytes) {
    static_cast<Mixer*>(user)->mix(reinterpret_cast<float*>(stream),
                                   bytes / static_cast<int>(sizeof(float)));
}

} // namespace

const std::array<const char*, 5>& Mixer::effectNames() {
    static const std::array<const char*, 5> names{"shot", "hit", "part_lost", "pickup", "kill"};
    return names;
}

std::vector<float> Mixer::synthesize(std::string_view name, int rate) {
    if (rate <= 0) {
        return {};
    }
    const double sr = rate;
    double seconds = 0;
    if (name == "shot") {
        seconds = 0.09;
    } else if (name == "hit") {
        seconds = 0.07;
    } else if (name == "part_lost") {
        seconds = 0.35;
    } else if (name == "pickup") {
        seconds = 0.16;
    } else if (name == "kill") {
        seconds = 0.36;
    } else {
        return {};
    }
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

Mixer::Mixer(MixerDef def) : sampleRate_(def.sampleRate > 0 ? def.sampleRate : 44100) {
    for (const char* n : effectNames()) {
        effects_.emplace(n, synthesize(n, sampleRate_));
    }
    if (!def.openDevice) {
        active_ = true;
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::logWarning(std::string("audio: cannot start SDL audio (") + SDL_GetError() +
                           "); no sound");
        return;
    }
    audioInit_ = true;
    SDL_AudioSpec want{};
    want.freq = sampleRate_;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audioCallback;
    want.userdata = this;
    // No allowed changes: SDL converts to whatever the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        engine::logWarning(std::string("audio: cannot open the audio device (") + SDL_GetError() +
                           "); no sound");
        return;
    }
    active_ = true;
    SDL_PauseAudioDevice(device_, 0);
}

Mixer::~Mixer() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
    if (audioInit_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void Mixer::lock() const {
    if (device_ != 0) {
        SDL_LockAudioDevice(device_);
    }
}

void Mixer::unlock() const {
    if (device_ != 0) {
        SDL_UnlockAudioDevice(device_);
    }
}

void Mixer::setVolume(float volume) {
    volume_.store(std::clamp(volume, 0.0f, 1.0f));
}

void Mixer::play(std::string_view name) {
    if (!active_) {
        return;
    }
    auto it = effects_.find(name);
    if (it == effects_.end() || it->second.empty()) {
        return;
    }
    lock();
    Voice* slot = nullptr;
    std::size_t leastLeft = SIZE_MAX;
    for (Voice& v : voices_) {
        if (!v.samples) {
            slot = &v;
            break;
        }
        const std::size_t left = v.samples->size() - v.pos;
        if (left < leastLeft) {
            leastLeft = left;
            slot = &v;
        }
    }
    slot->samples = &it->second;
    slot->pos = 0;
    unlock();
}

int Mixer::playing() const {
    lock();
    const int n = static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.samples; }));
    unlock();
    return n;
}

void Mixer::mix(float* out, int frames) {
    // Called on the audio thread with the device locked by SDL, or by the owner without a device.
    std::fill(out, out + frames, 0.0f);
    const float gain = volume_.load();
    for (Voice& v : voices_) {
        if (!v.samples) {
            continue;
        }
        const std::vector<float>& s = *v.samples;
        const std::size_t n = std::min(static_cast<std::size_t>(frames), s.size() - v.pos);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] += s[v.pos + i] * gain;
        }
        v.pos += n;
        if (v.pos >= s.size()) {
            v = Voice{};
        }
    }
    for (int i = 0; i < frames; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

} // namespace sdlbackend
