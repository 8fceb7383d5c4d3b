// The device's sound source: the backends take every sound of the installed source, and only
// what is a sound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/device/sound_source.h"

namespace {

class TableSource final : public device::SoundSource {
public:
    std::map<std::string, std::vector<float>> table;
    mutable int askedRate = 0;

    std::vector<std::string> soundNames() const override {
        std::vector<std::string> names;
        for (const auto& [name, samples] : table) {
            names.push_back(name);
        }
        return names;
    }
    std::vector<float> makeSound(std::string_view name, int sampleRate) const override {
        askedRate = sampleRate;
        const auto it = table.find(std::string(name));
        return it == table.end() ? std::vector<float>{} : it->second;
    }
};

class SoundSourceTest : public ::testing::Test {
protected:
    TableSource source;
    void TearDown() override { device::setSoundSource(nullptr); }
};

TEST_F(SoundSourceTest, NoSoundsWithoutASource) {
    device::setSoundSource(nullptr);
    EXPECT_EQ(device::soundSource(), nullptr);
    EXPECT_TRUE(device::makeSounds(44100).empty());
}

TEST_F(SoundSourceTest, TheInstalledSourceGivesItsSoundsAtTheRateAsked) {
    source.table = {{"beep", {0.5f, -0.25f, 0}}, {"tick", {1, -1}}};
    device::setSoundSource(&source);
    EXPECT_EQ(device::soundSource(), &source);
    const device::Sounds made = device::makeSounds(8000);
    EXPECT_EQ(source.askedRate, 8000);
    EXPECT_EQ(made, (device::Sounds{{"beep", {0.5f, -0.25f, 0}}, {"tick", {1, -1}}}));
    EXPECT_TRUE(device::makeSounds(0).empty());
}

// A sound the mixer could not play as it is: samples past full scale are clamped to it; an
// empty one, or one with a sample that is not a number, is no sound at all.
TEST_F(SoundSourceTest, WhatIsNotASoundIsLeftOutAndLoudSamplesAreClamped) {
    const float inf = std::numeric_limits<float>::infinity();
    source.table = {{"loud", {2, -3, 0.5f}},
                    {"empty", {}},
                    {"nan", {0, std::nanf(""), 0}},
                    {"inf", {inf}},
                    {"fine", {0.1f}}};
    device::setSoundSource(&source);
    EXPECT_EQ(device::makeSounds(44100),
              (device::Sounds{{"fine", {0.1f}}, {"loud", {1, -1, 0.5f}}}));
}

} // namespace
