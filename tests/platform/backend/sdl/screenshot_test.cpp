// PNG writing (read back with an independent decoder) and the pixel summary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "platform/backend/sdl/screenshot.h"
#include "platform/engine/log.h"

namespace {

// Writes small pictures as PNG files, reads one back, and checks the failures and the colour
// summary, all from the 3 x 2 picture built here. Its pixels are four bytes each, row by row, so
// index 4 is the middle of the second row.
sdlbackend::Pixels sample() {
    // 3 x 2: five red pixels and one half-transparent blue one.
    sdlbackend::Pixels p{3, 2, {}};
    for (int i = 0; i < 6; ++i) {
        const bool blue = i == 4;
        p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(blue ? 0 : 255), 0,
                                     static_cast<std::uint8_t>(blue ? 255 : 0),
                                     static_cast<std::uint8_t>(blue ? 128 : 255)});
    }
    return p;
}

TEST(Screenshot, PngReadsBackPixelForPixel) {
    // The process id keeps test runs going on at the same time from writing to one file.
    const auto path = (std::filesystem::temp_directory_path() /
                       ("arena-screenshot-" + std::to_string(getpid()) + ".png"))
                          .string();
    const auto p = sample();
    ASSERT_TRUE(sdlbackend::writePng(path, p));
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes the decoder return RGBA whatever the file holds, so the 24 bytes
    // can be compared directly. The half-transparent pixel shows that alpha survives and leaves
    // its colour unchanged.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_TRUE(std::equal(p.rgba.begin(), p.rgba.end(), data));
    stbi_image_free(data);
    std::filesystem::remove(path);
}

TEST(Screenshot, UnwritablePathOrNoPixelsFail) {
    engine::LogCapture log;
    EXPECT_FALSE(sdlbackend::writePng("/nonexistent-dir/x.png", sample()));
    EXPECT_FALSE(sdlbackend::writePng("/tmp/arena-empty.png", sdlbackend::Pixels{}));
    // Each failure logs one line, so two calls give two.
    EXPECT_EQ(log.lines().size(), 2u);
}

// A full disk takes the open and refuses the bytes: that is no screenshot either.
TEST(Screenshot, AFileThatCannotBeWrittenWholeFails) {
    engine::LogCapture log;
    // On Linux, opening this device succeeds and writing to it fails with ENOSPC, so the error has
    // to be noticed after the open, and its cause kept for the log.
    EXPECT_FALSE(sdlbackend::writePng("/dev/full", sample()));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"screenshot: cannot write /dev/full (" +
                                                    std::string(std::strerror(ENOSPC)) + ")"});
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a device is never removed";
}

TEST(Screenshot, SummaryCountsColoursAndTheDominantShare) {
    const auto s = sdlbackend::summarize(sample());
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.distinctColours, 2);
    // Five of the six pixels are red, and 5 / 6 is printed as 0.833.
    EXPECT_DOUBLE_EQ(s.dominantShare, 5.0 / 6.0);
    EXPECT_EQ(sdlbackend::describe("/tmp/a.png", s),
              "screenshot: /tmp/a.png 3x2 colours=2 dominant=0.833");
    // With no pixels there is no dominant colour to find, yet the call must still return.
    EXPECT_EQ(sdlbackend::summarize({}).distinctColours, 0);
}

} // namespace
