// The synthesised effects and the mixer, driven without an audio device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/backend/sdl/audio.h"
#include "platform/engine/log.h"
#include "support/scoped_env.h"

namespace {

using sdlbackend::Mixer;

// Goes through the mixer's own list of names, so a newly listed effect is held to the same limits.
TEST(Effects, EveryEffectIsAShortAudibleSoundWithoutClicks) {
    for (const char* name : Mixer::effectNames()) {
        const auto s = Mixer::synthesize(name, 44100);
        ASSERT_FALSE(s.empty()) << name;
        EXPECT_GT(s.size(), 44100u / 50) << name; // longer than 20 ms
        EXPECT_LT(s.size(), 44100u) << name;      // shorter than a second
        float peak = 0;
        for (float v : s) {
            // Needed as well as the peak check: std::max(peak, NaN) keeps peak, so a NaN would
            // otherwise pass unseen.
            ASSERT_TRUE(std::isfinite(v)) << name;
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 1.0f) << name;
        EXPECT_GT(peak, 0.05f) << name;
        // A sound that starts or ends far from zero makes a jump in the output, which is heard as
        // a click.
        EXPECT_LT(std::fabs(s.front()), 0.02f) << name;
        EXPECT_LT(std::fabs(s.back()), 0.02f) << name;
    }
}

TEST(Effects, EffectsDifferAndFollowTheSampleRate) {
    const auto shot = Mixer::synthesize("shot", 44100);
    const auto kill = Mixer::synthesize("kill", 44100);
    EXPECT_NE(shot, kill);
    const auto shot22 = Mixer::synthesize("shot", 22050);
    // Half the rate gives half the samples for the same duration; the tolerance of 2 allows for
    // rounding.
    EXPECT_NEAR(static_cast<double>(shot22.size()) * 2, static_cast<double>(shot.size()), 2);
    EXPECT_TRUE(Mixer::synthesize("no_such_sound", 44100).empty());
}

TEST(MixerTest, MixesThePlayingSoundAtTheVolume) {
    // With no device open, the test pulls the samples itself through mix(). The rate has to match
    // the one given to synthesize() below for the two to agree sample by sample.
    Mixer mixer({.sampleRate = 8000, .openDevice = false});
    const auto pickup = Mixer::synthesize("pickup", 8000);
    std::vector<float> out(256);
    mixer.setVolume(0.5f);
    mixer.play("pickup");
    mixer.mix(out.data(), 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_FLOAT_EQ(out[i], pickup[i] * 0.5f) << i;
    }
    // Silence after the sound has run out; the voice is free again.
    std::vector<float> rest(pickup.size());
    // 256 samples are already used up, so a buffer as long as the whole sound is sure to run past
    // its end.
    mixer.mix(rest.data(), static_cast<int>(rest.size()));
    EXPECT_EQ(mixer.playing(), 0);
    mixer.mix(out.data(), 256);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
}

TEST(MixerTest, SoundsAddUpAndTheSumIsClamped) {
    Mixer mixer({.sampleRate = 8000, .openDevice = false});
    const auto hit = Mixer::synthesize("hit", 8000);
    mixer.play("hit");
    // Playing the same name again takes a second voice instead of restarting the first, hence the
    // factor 2 below.
    mixer.play("hit");
    std::vector<float> out(200);
    mixer.mix(out.data(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_FLOAT_EQ(out[i], std::clamp(2 * hit[i], -1.0f, 1.0f)) << i;
    }
    // More requests than there are voices: the count stops at kVoices.
    for (int i = 0; i < 40; ++i) {
        mixer.play("kill");
    }
    EXPECT_EQ(mixer.playing(), Mixer::kVoices);
    mixer.mix(out.data(), 200);
    // So many voices in step can add up to far more than 1, so the clamp has to hold for the whole
    // sum.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v >= -1 && v <= 1; }));
}

TEST(MixerTest, VolumeIsClampedAndUnknownSoundsIgnored) {
    Mixer mixer({.openDevice = false});
    mixer.setVolume(2);
    EXPECT_FLOAT_EQ(mixer.volume(), 1);
    mixer.setVolume(-0.5f);
    EXPECT_FLOAT_EQ(mixer.volume(), 0);
    // An unknown name must not take up a voice.
    mixer.play("no_such_sound");
    EXPECT_EQ(mixer.playing(), 0);
}

// A player without a sound card sees one warning and nothing from the sound library: ALSA
// asked for a device that does not exist prints eight lines of its own unless told not to.
TEST(MixerTest, AMissingSoundDeviceIsOneWarningLine) {
    // Set before the Mixer is built, because its default settings make it try to open a device.
    const test_support::ScopedEnv env{{"SDL_AUDIODRIVER", "alsa"},
                                      {"AUDIODEV", "arena-test-no-such-device"}};
    engine::LogCapture log;
    testing::internal::CaptureStderr();
    {
        // The inner block ends the mixer before the capture is read, so anything printed while it
        // shuts down counts too.
        Mixer mixer;
        EXPECT_FALSE(mixer.active());
        // Playing without a device must not add a second line to the log.
        mixer.play("shot");
    }
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal, "");
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(log.lines()[0].rfind("audio: cannot ", 0), 0u) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("; no sound"), std::string::npos) << log.lines()[0];
}

} // namespace
