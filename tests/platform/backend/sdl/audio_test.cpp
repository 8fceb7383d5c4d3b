// The mixer, driven without an audio device, playing the game's own sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/sounds/sound_recipes.h"
#include "content/sounds/sound_source.h"
#include "platform/backend/sdl/audio.h"
#include "platform/device/sound_source.h"
#include "platform/engine/log.h"
#include "support/scoped_env.h"

namespace {

using sdlbackend::Mixer;

// Each mixer takes the sounds of the source installed when it is made.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { sounds::installSoundSource(); }
    void TearDown() override { device::setSoundSource(nullptr); }
};

TEST_F(MixerTest, MixesThePlayingSoundAtTheVolume) {
    Mixer mixer({.sampleRate = 8000, .openDevice = false});
    const auto pickup = sounds::synthesizeEffect("pickup", 8000);
    std::vector<float> out(256);
    mixer.setVolume(0.5f);
    mixer.play("pickup");
    mixer.mix(out.data(), 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_FLOAT_EQ(out[i], pickup[i] * 0.5f) << i;
    }
    // Silence after the sound has run out; the voice is free again.
    std::vector<float> rest(pickup.size());
    mixer.mix(rest.data(), static_cast<int>(rest.size()));
    EXPECT_EQ(mixer.playing(), 0);
    mixer.mix(out.data(), 256);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
}

TEST_F(MixerTest, SoundsAddUpAndTheSumIsClamped) {
    Mixer mixer({.sampleRate = 8000, .openDevice = false});
    const auto hit = sounds::synthesizeEffect("hit", 8000);
    mixer.play("hit");
    mixer.play("hit");
    std::vector<float> out(200);
    mixer.mix(out.data(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_FLOAT_EQ(out[i], std::clamp(2 * hit[i], -1.0f, 1.0f)) << i;
    }
    for (int i = 0; i < 40; ++i) {
        mixer.play("kill");
    }
    EXPECT_EQ(mixer.playing(), Mixer::kVoices);
    mixer.mix(out.data(), 200);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v >= -1 && v <= 1; }));
}

TEST_F(MixerTest, VolumeIsClampedAndUnknownSoundsIgnored) {
    Mixer mixer({.openDevice = false});
    mixer.setVolume(2);
    EXPECT_FLOAT_EQ(mixer.volume(), 1);
    mixer.setVolume(-0.5f);
    EXPECT_FLOAT_EQ(mixer.volume(), 0);
    mixer.play("no_such_sound");
    EXPECT_EQ(mixer.playing(), 0);
}

// A player without a sound card sees one warning and nothing from the sound library: ALSA
// asked for a device that does not exist prints eight lines of its own unless told not to.
TEST_F(MixerTest, AMissingSoundDeviceIsOneWarningLine) {
    const test_support::ScopedEnv env{{"SDL_AUDIODRIVER", "alsa"},
                                      {"AUDIODEV", "arena-test-no-such-device"}};
    engine::LogCapture log;
    testing::internal::CaptureStderr();
    {
        Mixer mixer;
        EXPECT_FALSE(mixer.active());
        mixer.play("shot");
    }
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal, "");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("audio: cannot ", 0), 0u) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("; no sound"), std::string::npos) << log.lines()[0];
}

} // namespace
