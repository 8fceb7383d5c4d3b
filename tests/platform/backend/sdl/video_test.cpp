// The window: without a display the game says so instead of running unseen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/backend/sdl/video.h"
#include "platform/engine/log.h"
#include "support/scoped_env.h"

namespace {

TEST(Video, WithoutADisplayTheWindowIsRefusedInOneLine) {
    // No X display, no Wayland socket to find, and no driver asked for by name.
    const std::filesystem::path runtime =
        std::filesystem::temp_directory_path() / "arena-video-test-runtime";
    std::filesystem::create_directories(runtime);
    const test_support::ScopedEnv env{{"DISPLAY", nullptr},
                                      {"WAYLAND_DISPLAY", nullptr},
                                      {"SDL_VIDEODRIVER", nullptr},
                                      {"XDG_RUNTIME_DIR", runtime.c_str()}};
    engine::LogCapture log;
    {
        sdlbackend::Video video;
        EXPECT_FALSE(video.open({.width = 64, .height = 48, .hidden = true}));
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "video: no display to open the window on (DISPLAY is not set); "
                               "./arena sim plays a match without one"});
}

TEST(Video, ADriverWithoutADisplayOpensWhenAskedForByName) {
    const test_support::ScopedEnv env{{"DISPLAY", nullptr}, {"SDL_VIDEODRIVER", "dummy"}};
    engine::LogCapture log;
    sdlbackend::Video video;
    EXPECT_TRUE(video.open({.width = 64, .height = 48, .hidden = true}));
}

} // namespace
