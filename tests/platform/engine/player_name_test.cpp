// The player's name rule: what it takes, what it refuses and why, and how a name outside it is
// made to fit.
#include "platform/engine/player_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::NameFault;

// The first number limits characters and the second bytes. Twelve characters of at most four bytes
// take 48 bytes, so with this pair the character limit is reached before the byte limit.
constexpr engine::NameLimits kLimits{12, 64};

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST(PlayerName, TakesOneToTwelvePrintableCharactersOfUtf8InSixtyFourBytes) {
    struct Case {
        const char* what;
        // A std::string and not a char pointer, so that the nul case keeps all three bytes; a
        // pointer would end the name at the zero byte.
        std::string name;
        NameFault fault;
    };
    // The cases stand on both sides of a boundary: thirteen four-byte characters are 52 bytes,
    // still under 64, so their count alone refuses them, and U+009F is refused while the next code
    // point, U+00A0, passes.
    const Case cases[] = {
        {"plain", "Ann", NameFault::None},
        {"one character", "A", NameFault::None},
        {"spaces inside", "Ann Lee", NameFault::None},
        {"twelve characters", "abcdefghijkl", NameFault::None},
        {"thirteen characters", "abcdefghijklm", NameFault::TooLong},
        {"twelve characters of two bytes", repeated("\xc3\xa9", 12), NameFault::None},
        {"accents", "J\xc3\xa9r\xc3\xb4me", NameFault::None},
        {"twelve four-byte characters (48 bytes)", repeated("\xf0\x9f\x8e\xae", 12),
         NameFault::None},
        {"thirteen of them", repeated("\xf0\x9f\x8e\xae", 13), NameFault::TooLong},
        {"empty", "", NameFault::Empty},
        {"a cut sequence", "Ann\xc3", NameFault::NotUtf8},
        {"an overlong form", "\xc0\xaf", NameFault::NotUtf8},
        {"a surrogate", "\xed\xa0\x80", NameFault::NotUtf8},
        {"nul", std::string("A\0B", 3), NameFault::NotPrintable},
        {"tab (C0)", "Ann\tLee", NameFault::NotPrintable},
        {"line feed (C0)", "Ann\n", NameFault::NotPrintable},
        {"DEL", "Ann\x7f", NameFault::NotPrintable},
        {"C1: U+0085", "Ann\xc2\x85", NameFault::NotPrintable},
        {"C1: U+009F", "\xc2\x9f", NameFault::NotPrintable},
        {"first after C1: U+00A0", "\xc2\xa0x", NameFault::None},
        {"line separator U+2028", "A\xe2\x80\xa8", NameFault::NotPrintable},
        {"paragraph separator U+2029", "A\xe2\x80\xa9", NameFault::NotPrintable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine::playerNameFault(c.name, kLimits), c.fault)
            << engine::nameFaultText(engine::playerNameFault(c.name, kLimits));
    }
}

TEST(PlayerName, TheByteLimitHoldsOnItsOwn) {
    // Four characters of three bytes in a limit of ten bytes.
    const std::string name = repeated("\xe6\x97\xa5", 4);
    // Four characters of three bytes are exactly twelve bytes, so a name that fills the byte limit
    // still passes.
    EXPECT_EQ(engine::playerNameFault(name, {12, 12}), NameFault::None);
    EXPECT_EQ(engine::playerNameFault(name, {12, 10}), NameFault::TooLong);
    // Three characters take nine bytes. The tenth byte could hold just the start of the fourth
    // character, so that character is dropped whole.
    EXPECT_EQ(engine::fitPlayerName(name, {12, 10}), repeated("\xe6\x97\xa5", 3))
        << "cut at the end of a character";
}

TEST(PlayerName, ANameOutsideTheRuleIsMadeToFitAndTheResultAlwaysFollowsIt) {
    struct Case {
        const char* what;
        std::string name;
        std::string fitted;
    };
    // Literals such as "\xff" "Ann" are split because a hex escape takes in each hex digit that
    // follows, and the A would become part of it.
    const Case cases[] = {
        {"a name already", "Ann", "Ann"},
        {"too long", "abcdefghijklmnop", "abcdefghijkl"},
        {"controls left out", "A\tn\x7fn\xc2\x85", "Ann"},
        {"stray bytes left out",
         "\xff"
         "Ann\xc3",
         "Ann"},
        {"nothing printable", "\x01\x02\xc2\x80", ""},
        {"long with controls: twelve printable ones kept",
         "\x01"
         "abcdefghijklmn",
         "abcdefghijkl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fitted = engine::fitPlayerName(c.name, kLimits);
        EXPECT_EQ(fitted, c.fitted);
        // A name with nothing printable is fitted to an empty string, which the rule itself
        // refuses as Empty, so that result is left out of this check.
        if (!fitted.empty()) {
            EXPECT_EQ(engine::playerNameFault(fitted, kLimits), NameFault::None);
        }
    }
}

} // namespace
