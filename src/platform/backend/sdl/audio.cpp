#include "platform/backend/sdl/audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "platform/device/sound_source.h"
#include "platform/engine/log.h"

namespace sdlbackend {
namespace {

void audioCallback(void* user, Uint8* stream, int bytes) {
    static_cast<Mixer*>(user)->mix(reinterpret_cast<float*>(stream),
                                   bytes / static_cast<int>(sizeof(float)));
}

extern "C" void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own lines to stderr whenever a device is missing (eight of them before SDL
// gives up on it); the warning below says all a player needs. SDL loads the library itself,
// so it is reached the same way, and kept loaded so that the handler stays in place.
void quietAlsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) {
            return false; // no ALSA: nothing to quieten
        }
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
            set(ignoreAlsaMessage);
        }
        return true;
    }();
    (void)done;
}

} // namespace

Mixer::Mixer(MixerDef def)
    : sampleRate_(def.sampleRate > 0 ? def.sampleRate : 44100),
      effects_(device::makeSounds(sampleRate_)) {
    if (!def.openDevice) {
        active_ = true;
        return;
    }
    quietAlsa();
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
