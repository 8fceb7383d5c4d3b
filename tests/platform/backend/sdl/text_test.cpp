// Text measuring and the cache of drawn strings.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/sdl/text.h"
#include "platform/engine/log.h"
#include "support/sdl_window.h"

namespace {

using namespace desktop_test;

// Measures strings, draws them to textures and checks which ones the cache keeps. The fixture is
// borrowed for its window and renderer. Each test builds its own TextCache on that renderer, so it
// starts empty and the counts are exact.
class TextTest : public ReplayTest {};

TEST_F(TextTest, WiderTextMeasuresWider) {
    sdlbackend::TextCache text(video.renderer());
    const float ii = text.width("ii", 20, false);
    const float ww = text.width("WWWW", 20, false);
    EXPECT_GT(ii, 0);
    EXPECT_GT(ww, ii);
    EXPECT_EQ(text.width("", 20, false), 0);
    const float small = text.width("Arena", 20, false);
    const float large = text.width("Arena", 40, false);
    // Twice the size should give twice the width, but glyph widths may be rounded at each size, so
    // the ratio is allowed some slack.
    EXPECT_NEAR(large / small, 2.0f, 0.15f);
    EXPECT_GT(text.width("Arena", 20, true), small);
}

// A newline starts a new line, and the longest line sets the width; adding the lines together
// would measure far more than "abcdef" alone.
TEST_F(TextTest, SeveralLinesMeasureAsTheWidest) {
    sdlbackend::TextCache text(video.renderer());
    EXPECT_EQ(text.width("ab\nabcdef\nabc", 20, false), text.width("abcdef", 20, false));
}

TEST_F(TextTest, DrawnWidthMatchesTheMeasure) {
    sdlbackend::TextCache text(video.renderer());
    // The last string has letters of two bytes in UTF-8, so measuring by bytes would not match the
    // picture.
    for (const char* s : {"Arena", "Score: 120", "Größe"}) {
        const auto img = text.image(s, 24, false, render::TextAlign::Left);
        ASSERT_NE(img.texture, nullptr) << s;
        EXPECT_NEAR(static_cast<float>(img.width), text.width(s, 24, false), 2.0f) << s;
        EXPECT_GE(img.height, 24);
    }
}

TEST_F(TextTest, CacheKeepsAtMostItsCapAndTheRecentlyUsed) {
    sdlbackend::TextCache text(video.renderer(), {.maxCachedTexts = 4});
    const auto first = text.image("first", 16, false, render::TextAlign::Left);
    for (int i = 0; i < 3; ++i) {
        text.image("t" + std::to_string(i), 16, false, render::TextAlign::Left);
    }
    EXPECT_EQ(text.cachedTexts(), 4u);
    // The same string again is a hit and keeps its picture.
    const auto again = text.image("first", 16, false, render::TextAlign::Left);
    EXPECT_EQ(again.texture, first.texture);
    EXPECT_EQ(text.cachedTexts(), 4u);
    // Two new strings push out the two least recently used ("t0", "t1"), not "first".
    text.image("new0", 16, false, render::TextAlign::Left);
    text.image("new1", 16, false, render::TextAlign::Left);
    EXPECT_EQ(text.cachedTexts(), 4u);
    EXPECT_EQ(text.image("first", 16, false, render::TextAlign::Left).texture, first.texture);
    for (int i = 0; i < 10; ++i) {
        text.image("more" + std::to_string(i), 16, false, render::TextAlign::Left);
    }
    EXPECT_EQ(text.cachedTexts(), 4u);
}

// The same string three times gives three entries, so size and weight must be part of the cache
// key; otherwise a later call would get the first picture.
TEST_F(TextTest, SizeAndWeightAreSeparateEntries) {
    sdlbackend::TextCache text(video.renderer());
    const auto a = text.image("Arena", 16, false, render::TextAlign::Left);
    const auto b = text.image("Arena", 32, false, render::TextAlign::Left);
    const auto c = text.image("Arena", 16, true, render::TextAlign::Left);
    EXPECT_EQ(text.cachedTexts(), 3u);
    EXPECT_GT(b.height, a.height);
    EXPECT_GT(c.width, a.width);
}

TEST_F(TextTest, MissingFontIsLoggedOnceAndEstimated) {
    engine::LogCapture log;
    sdlbackend::TextCache text(video.renderer(), {.regularFont = "/nonexistent/font.ttf"});
    EXPECT_EQ(text.image("Arena", 20, false, render::TextAlign::Left).texture, nullptr);
    EXPECT_EQ(text.image("Again", 20, false, render::TextAlign::Left).texture, nullptr);
    // Without a font nothing can be drawn, but a width is still needed for layout, so the estimate
    // has to grow with the text.
    EXPECT_GT(text.width("Arena", 20, false), text.width("A", 20, false));
    int errors = 0;
    for (const auto& line : log.lines()) {
        // rfind() with position 0 matches at the start alone, which leaves the rest of the message
        // free to vary.
        errors += line.rfind("text: cannot open the font /nonexistent/font.ttf", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(errors, 1);
}

} // namespace
