// Shared pieces of the desktop tests: SDL runs on its "dummy" video driver (software
// renderer, no display needed), and pictures are read back from the renderer to be checked
// pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>

#include "content/art/sprite_source.h"
#include "platform/backend/sdl/replay.h"
#include "platform/backend/sdl/video.h"
#include "platform/render/draw_list.h"

namespace desktop_test {

using Rgba = std::array<int, 4>;

inline void useDummyDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

inline Rgba at(const sdlbackend::Pixels& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

// Pixels inside [x0, x1) x [y0, y1) for which `pred` holds.
inline int countWhere(const sdlbackend::Pixels& p, int x0, int y0, int x1, int y1,
                      const std::function<bool(const Rgba&)>& pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            n += pred(at(p, x, y)) ? 1 : 0;
        }
    }
    return n;
}

inline bool isBlack(const Rgba& c) {
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// A window of its own per test, drawn by a fresh replayer.
class ReplayTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 200, kHeight = 160;

    void SetUp() override {
        useDummyDrivers();
        art::installSpriteSource();
        ASSERT_TRUE(
            video.open({.width = kWidth, .height = kHeight, .resizable = false, .hidden = true}));
        replayer = std::make_unique<sdlbackend::Replayer>(video.renderer());
    }
    void TearDown() override { replayer.reset(); }

    // A screen pass cleared black.
    static render::Pass screen() {
        return render::Pass{.target = 0, .width = kWidth, .height = kHeight, .clear = {0, 0, 0, 1}};
    }
    sdlbackend::Pixels draw(std::vector<render::Pass> passes) {
        render::DrawList list;
        list.passes = std::move(passes);
        replayer->replay(list);
        return video.readPixels();
    }

    sdlbackend::Video video;
    std::unique_ptr<sdlbackend::Replayer> replayer;
};

} // namespace desktop_test
