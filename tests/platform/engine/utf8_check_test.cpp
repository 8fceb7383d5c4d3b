// Well-formed UTF-8 by RFC 3629, byte sequence by byte sequence.
#include "platform/engine/utf8_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a table of byte strings through wellFormedUtf8Length and isWellFormedUtf8, each row giving
// the length expected of the sequence at its start, then checks two longer strings as a whole.
TEST(Utf8Check, TakesWellFormedSequencesAndNothingElse) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t length; // of the sequence at the start; 0: none
    };
    const Case cases[] = {
        {"ascii", "A", 1},
        {"nul", std::string(1, '\0'), 1},
        {"two bytes", "\xc3\xa9", 2},
        {"three bytes", "\xe6\x97\xa5", 3},
        {"four bytes", "\xf0\x9f\x8e\xae", 4},
        {"largest", "\xf4\x8f\xbf\xbf", 4},
        {"above U+10FFFF", "\xf4\x90\x80\x80", 0},
        {"lone continuation", "\x80", 0},
        {"overlong two", "\xc0\x80", 0},
        {"overlong two, C1", "\xc1\xbf", 0},
        {"overlong three", "\xe0\x80\x80", 0},
        {"overlong four", "\xf0\x80\x80\x80", 0},
        {"surrogate", "\xed\xa0\x80", 0},
        {"last before surrogates", "\xed\x9f\xbf", 3},
        {"cut short", "\xe6\x97", 0},
        {"bad continuation", "\xe6\x41\xa5", 0},
        {"F5 and above", "\xf5\x80\x80\x80", 0},
        {"FF", "\xff", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::wellFormedUtf8Length(c.bytes), c.length);
        // No row has bytes after a well-formed first sequence, so the string is well formed
        // exactly when that length covers it. The empty row gives 0 == 0: an empty string passes
        // although no sequence starts it.
        EXPECT_EQ(engine::isWellFormedUtf8(c.bytes), c.length == c.bytes.size());
    }
    EXPECT_TRUE(engine::isWellFormedUtf8("Zoë — 日本語 🎮"));
    // E9 opens a three-byte sequence, but a space follows it where a continuation byte is needed.
    EXPECT_FALSE(engine::isWellFormedUtf8("caf\xe9 au lait"));
}

} // namespace
