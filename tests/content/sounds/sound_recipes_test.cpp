// The synthesised sound effects, and the recipes as the device's sound source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/sounds/sound_recipes.h"
#include "content/sounds/sound_source.h"
#include "platform/device/sound_source.h"

namespace {

TEST(Effects, EveryEffectIsAShortAudibleSoundWithoutClicks) {
    for (const char* name : sounds::effectNames()) {
        const auto s = sounds::synthesizeEffect(name, 44100);
        ASSERT_FALSE(s.empty()) << name;
        // 44100 / 50 is 882 samples, and the size must be strictly above that; both bounds hold
        // only for the rate of 44100 used here.
        EXPECT_GT(s.size(), 44100u / 50) << name; // longer than 20 ms
        EXPECT_LT(s.size(), 44100u) << name;      // shorter than a second
        float peak = 0;
        for (float v : s) {
            // This has to come before the maximum: std::max(peak, NaN) keeps peak, so a broken
            // sample would otherwise leave the peak looking normal.
            ASSERT_TRUE(std::isfinite(v)) << name;
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 1.0f) << name;
        EXPECT_GT(peak, 0.05f) << name;
        // A sound that starts or ends far from zero jumps from or to silence, which is heard as a
        // click.
        EXPECT_LT(std::fabs(s.front()), 0.02f) << name;
        EXPECT_LT(std::fabs(s.back()), 0.02f) << name;
    }
}

TEST(Effects, EffectsDifferAndFollowTheSampleRate) {
    const auto shot = sounds::synthesizeEffect("shot", 44100);
    const auto kill = sounds::synthesizeEffect("kill", 44100);
    EXPECT_NE(shot, kill);
    const auto shot22 = sounds::synthesizeEffect("shot", 22050);
    // Half the rate must give half the samples; a size rounded by one sample counts double here,
    // hence the tolerance of 2.
    EXPECT_NEAR(static_cast<double>(shot22.size()) * 2, static_cast<double>(shot.size()), 2);
    EXPECT_TRUE(sounds::synthesizeEffect("no_such_sound", 44100).empty());
}

TEST(RecipeSoundSource, GivesEveryEffectAsItsRecipeMakesIt) {
    sounds::installSoundSource();
    ASSERT_NE(device::soundSource(), nullptr);
    const device::Sounds made = device::makeSounds(22050);
    // Equal sizes, with every name found below, leave no room for extra sounds.
    EXPECT_EQ(made.size(), sounds::effectNames().size());
    for (const char* name : sounds::effectNames()) {
        SCOPED_TRACE(name);
        const auto it = made.find(name);
        ASSERT_NE(it, made.end());
        EXPECT_EQ(it->second, sounds::synthesizeEffect(name, 22050));
    }
    device::setSoundSource(nullptr);
}

} // namespace
