// The desktop loop on the dummy video driver with the demo scene: frames, the scripted
// player, the screenshot after a given game time, and the ways a run ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "demo_scene.h"
#include "platform/backend/sdl/app.h"
#include "support/probe.h"
#include "support/sdl_window.h"

namespace {

using namespace desktop_test;

// Runs the desktop loop with a hidden window, no audio and a fixed step of 0.05 s per frame. Game
// time therefore depends on the frame count alone, which lets the tests expect exact frame numbers
// and positions.
class AppTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 160, kHeight = 120;

    // The dummy drivers have to be chosen before a test opens its App.
    void SetUp() override { useDummyDrivers(); }
    sdlbackend::AppDef def() {
        sdlbackend::AppDef d;
        d.video = {
            .width = kWidth, .height = kHeight, .resizable = false, .vsync = false, .hidden = true};
        d.audio = false;
        d.fixedFrameTime = 0.05f;
        d.buildFrame = buildDemoFrame;
        return d;
    }
    // The process id and the test's name keep runs going on side by side from sharing a file.
    std::string tempPng() {
        return (std::filesystem::temp_directory_path() /
                (std::string("arena-app-") + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
            .string();
    }

    testing_support::Journal journal; // outlives the engine, whose probes write to it
    engine::Engine eng;
};

TEST_F(AppTest, ScreenshotIsTakenAfterTheGameTimeAndShowsTheFrame) {
    const std::string png = tempPng();
    // Clears any leftover, so the file read at the end can only come from this run.
    std::filesystem::remove(png);
    std::vector<long long> scripted;
    auto d = def();
    d.screenshotPath = png;
    d.screenshotAfter = 0.5;
    d.script = [&](engine::Engine& e, long long frame) {
        scripted.push_back(frame);
        e.input().setMousePosition({1, 2});
    };
    sdlbackend::App app(eng);
    ASSERT_TRUE(app.open(d));
    EXPECT_EQ(eng.screenWidth(), kWidth);
    EXPECT_EQ(eng.screenHeight(), kHeight);
    loadDemoScene(eng);

    EXPECT_EQ(app.run(), 0);
    // 0.5 / 0.05 is 10 frames. As a float, 0.05 is slightly too large and the quotient falls just
    // below 10, so it is rounded; truncation would give 9.
    const long long expectedFrames = std::lround(d.screenshotAfter / d.fixedFrameTime);
    EXPECT_EQ(app.frames(), expectedFrames);
    ASSERT_EQ(scripted.size(), static_cast<std::size_t>(expectedFrames));
    for (std::size_t i = 0; i < scripted.size(); ++i) {
        // The script's frame numbers start at 1, without gaps or repeats.
        EXPECT_EQ(scripted[i], static_cast<long long>(i + 1));
    }
    EXPECT_EQ(eng.input().mousePosition().x, 1);

    ASSERT_TRUE(app.screenshotTaken());
    const auto& shot = app.screenshot();
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    // The box has moved for every frame; the picture shows it where it is now.
    const float x = eng.find("box")->position().x;
    // 20 + 40 * 10 * 0.05 = 40: one step for each of the ten frames, the last one included.
    EXPECT_NEAR(x, 20 + Mover::kSpeed * static_cast<float>(expectedFrames) * d.fixedFrameTime,
                1e-3);
    EXPECT_EQ(at(shot, static_cast<int>(x), 40), kRed);
    // The square reaches 10 pixels to either side of x, so 15 is outside it: with x at 40, the
    // samples at 55 and 25 show the background.
    EXPECT_EQ(at(shot, static_cast<int>(x) + 15, 40), kBlue);
    EXPECT_EQ(at(shot, static_cast<int>(x) - 15, 40), kBlue);

    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // The standard eight-byte PNG signature, compared by length because it is binary data.
    EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::filesystem::remove(png);
}

TEST_F(AppTest, DeviceQuitEndsTheRunAfterThatFrame) {
    auto d = def();
    d.script = [&](engine::Engine&, long long frame) {
        if (frame == 3) {
            device::current().quit();
        }
    };
    sdlbackend::App app(eng);
    ASSERT_TRUE(app.open(d));
    // The script reaches the device through device::current(), so the App's own device has to be
    // installed before the run.
    device::setCurrent(&app.device());
    loadDemoScene(eng);
    // Added after the scene is loaded, since the box does not exist before that.
    eng.find("box")->addComponent<testing_support::Probe>(journal, "p");
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames(), 3);
    EXPECT_TRUE(eng.quitRequested());
    // The quit notice is the last thing the component hears; no update follows it.
    EXPECT_EQ(journal.of("p").back(), "quit");
    EXPECT_FALSE(app.screenshotTaken());
}

TEST_F(AppTest, ClosingTheWindowEndsTheRunBeforeTheNextFrame) {
    auto d = def();
    d.script = [&](engine::Engine&, long long frame) {
        if (frame == 2) {
            SDL_Event e{};
            e.type = SDL_QUIT;
            // The event is only queued here. The loop picks it up after frame 2 is finished, so
            // frame 3 never starts.
            SDL_PushEvent(&e);
        }
    };
    sdlbackend::App app(eng);
    ASSERT_TRUE(app.open(d));
    loadDemoScene(eng);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames(), 2);
    EXPECT_EQ(eng.time().frameCount, 2);
    EXPECT_TRUE(eng.quitRequested());
}

// No scene is loaded, which shows that the loop and its way out do not depend on one. The frame
// that asks to quit is still counted.
TEST_F(AppTest, GameQuitEndsTheRun) {
    auto d = def();
    d.script = [&](engine::Engine& e, long long frame) {
        if (frame == 4) {
            e.quit();
        }
    };
    sdlbackend::App app(eng);
    ASSERT_TRUE(app.open(d));
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames(), 4);
}

// Each way out is driven through the backend::App interface and must give the same result: exit
// code 0, ended() true and the expected frame count.
TEST_F(AppTest, EveryWayOutEndsTheRunThroughTheCommonLifeCycle) {
    const struct {
        const char* way;
        long long frames;
        std::function<void(engine::Engine&)> end; // called in that frame's script
        bool screenshot;
    } cases[] = {
        {"device quit", 3, [](engine::Engine&) { device::current().quit(); }, false},
        {"game quit", 2, [](engine::Engine& e) { e.quit(); }, false},
        {"window closed", 4,
         [](engine::Engine&) {
             SDL_Event e{};
             e.type = SDL_QUIT;
             SDL_PushEvent(&e);
         },
         false},
        {"screenshot taken", 5, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // A quit request stays with its engine, so each case gets a new one.
        engine::Engine e;
        auto d = def();
        const std::string png = tempPng();
        if (c.screenshot) {
            d.screenshotPath = png;
            // Turns the wanted frame into game time: 5 * 0.05 = 0.25 s.
            d.screenshotAfter = static_cast<double>(c.frames) * d.fixedFrameTime;
        }
        d.script = [&](engine::Engine& en, long long frame) {
            // The screenshot case has no end function, and calling an empty std::function would
            // throw.
            if (frame == c.frames && c.end) {
                c.end(en);
            }
        };
        sdlbackend::App app(e);
        ASSERT_TRUE(app.open(d));
        backend::App& common = app;
        device::setCurrent(&common.device());
        EXPECT_EQ(&common.device(), &app.device());
        EXPECT_FALSE(common.ended());
        EXPECT_EQ(common.run(), 0);
        EXPECT_TRUE(common.ended());
        EXPECT_EQ(common.frames(), c.frames);
        std::filesystem::remove(png);
    }
}

// The frames themselves run normally; the failed write shows up only in the exit code, 1 instead
// of 0.
TEST_F(AppTest, ScreenshotThatCannotBeWrittenFailsTheRun) {
    auto d = def();
    d.screenshotPath = "/nonexistent-dir/shot.png";
    d.screenshotAfter = 0.1;
    sdlbackend::App app(eng);
    ASSERT_TRUE(app.open(d));
    loadDemoScene(eng);
    EXPECT_EQ(app.run(), 1);
}

TEST_F(AppTest, WithoutAFrameBuilderTheScreenIsBlack) {
    auto d = def();
    d.buildFrame = nullptr;
    d.screenshotPath = tempPng();
    // Even a time of 0 needs one frame, as there is no picture before it.
    d.screenshotAfter = 0;
    sdlbackend::App app(eng);
    ASSERT_TRUE(app.open(d));
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames(), 1);
    const auto& shot = app.screenshot();
    EXPECT_EQ(
        countWhere(shot, 0, 0, shot.width, shot.height, [](const Rgba& c) { return !isBlack(c); }),
        0);
    std::filesystem::remove(d.screenshotPath);
}

// The inner block destroys the App. After that, installed is only compared as an address and must
// not be dereferenced.
TEST_F(AppTest, TheDeviceIsUninstalledWithTheApp) {
    const device::Device* installed = nullptr;
    {
        sdlbackend::App app(eng);
        ASSERT_TRUE(app.open(def()));
        device::setCurrent(&app.device());
        installed = &app.device();
        EXPECT_EQ(&device::current(), installed);
    }
    EXPECT_NE(&device::current(), installed); // the headless default is back
}

} // namespace
