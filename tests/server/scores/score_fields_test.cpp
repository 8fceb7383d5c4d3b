/*
 * Feeds tables of good and bad texts to validName, postedScore, validUuid, validGame and
 * validHash, and compares every answer with the one expected. The tests share no state, and a
 * failed row prints its own text.
 */
#include "server/scores/score_fields.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace server;

// The game's rule for a player's name: 1 to 12 characters of printable UTF-8, 64 bytes at most.
TEST(ScoreFields, NamesAreBoundedUtf8TextWithoutControls) {
    // The texts are std::string, not const char*, so the row with a zero byte keeps all 3 bytes.
    // Length is counted in characters: 64 x's fit the byte limit but fail, while four 4-byte
    // characters pass.
    const std::pair<std::string, bool> cases[] = {
        {"Ann", true},
        {"A B&C", true},
        {"<b>x</b>'\"", true},
        {"\xC3\xA9t\xC3\xA9", true},        // été
        {"\xE6\x97\xA5\xE6\x9C\xAC", true}, // two CJK characters
        {"\xF0\x9F\x9A\x97", true},         // a four-byte character
        {std::string(12, 'x'), true},
        {std::string(13, 'x'), false},
        {std::string(64, 'x'), false},
        {std::string(65, 'x'), false},
        {"\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97", true}, // 16 bytes
        {"", false},
        {"a\tb", false},
        {"a\nb", false},
        {"a\rb", false},
        {std::string("a\0b", 3), false},
        {"a\x7F", false},
        {"\xC2\x85", false},         // a C1 control
        {"\xC3", false},             // cut short
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xFF", false},
    };
    for (const auto& [name, ok] : cases) {
        EXPECT_EQ(validName(name), ok) << name;
    }
}

TEST(ScoreFields, PostedScoresAreFloatTextsAboveZero) {
    const std::pair<const char*, double> good[] = {
        {"120", 120}, {"12.5", 12.5}, {"1.5E+07", 1.5e7}, {"2e3", 2000}, {"0.25", 0.25}};
    for (const auto& [text, value] : good) {
        // An empty optional means refused, so the value is read only after the ASSERT.
        const auto v = postedScore(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_DOUBLE_EQ(*v, value) << text;
    }
    // Zero itself is refused, 1e999 is beyond a double's range, and a space before or after the
    // number spoils it.
    for (const char* text : {"0", "0.0", "-5", "+5", "abc", "1.", ".5", "NaN", "Infinity", "1e999",
                             "", "1 ", " 1", "1e", "0x10", "1,5"}) {
        EXPECT_FALSE(postedScore(text).has_value()) << text;
    }
}

TEST(ScoreFields, IdentifiersAndHashes) {
    EXPECT_TRUE(validUuid("0f8c3a4e-2b1d-4c5e-9f00-1234567890ab"));
    EXPECT_TRUE(validGame("tobraio"));
    for (const char* bad : {"", "n/a", "a b", "a&b", "a%b"}) {
        EXPECT_FALSE(validUuid(bad)) << bad;
        EXPECT_FALSE(validGame(bad)) << bad;
    }
    EXPECT_FALSE(validUuid(std::string(65, 'a')));
    EXPECT_TRUE(validHash("0123456789abcdef0123456789ABCDEF"));
    // One digit short, at 31; the next text has 32 characters but ends in g, which is no hex
    // digit.
    EXPECT_FALSE(validHash("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(validHash("0123456789abcdef0123456789abcdeg"));
}

} // namespace
