// Numbers on the command line: whole numbers as integers with every digit, times as finite
// decimals, and a refusal for anything else.
#include "tools/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// 2^64 - 1, the largest value the parser can return; the table also tries the number one above it,
// which must be refused and not wrap to 0.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(CommandLine, WholeNumbersKeepEveryDigitAndRefuseTheRest) {
    struct Case {
        const char* text;
        std::uint64_t min, max;
        // Empty means the text must be refused.
        std::optional<std::uint64_t> expected;
    };
    // Both bounds are inclusive: with 1 to 1000, "1000" passes while "1001" and "0" do not. The
    // form counts as well as the value, so "1.0" is refused though it is whole, and "007" is read
    // as decimal 7.
    const Case cases[] = {
        {"0", 0, kMax, 0},
        {"1", 0, kMax, 1},
        {"007", 0, kMax, 7},
        // A double would round these.
        {"9007199254740993", 0, kMax, 9007199254740993ull},
        {"18446744073709551615", 0, kMax, kMax},
        {"18446744073709551616", 0, kMax, std::nullopt},
        {"99999999999999999999999", 0, kMax, std::nullopt},
        {"1e30", 0, kMax, std::nullopt},
        {"inf", 0, kMax, std::nullopt},
        {"nan", 0, kMax, std::nullopt},
        {"1.5", 0, kMax, std::nullopt},
        {"1.0", 0, kMax, std::nullopt},
        {"-1", 0, kMax, std::nullopt},
        {"+1", 0, kMax, std::nullopt},
        {" 1", 0, kMax, std::nullopt},
        {"1 ", 0, kMax, std::nullopt},
        {"0x10", 0, kMax, std::nullopt},
        {"", 0, kMax, std::nullopt},
        {"60", 1, 1000, 60},
        {"1000", 1, 1000, 1000},
        {"1001", 1, 1000, std::nullopt},
        {"0", 1, 1000, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the failing row, since all rows share one expectation.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tools::parseWholeNumber(c.text, c.min, c.max), c.expected);
    }
}

TEST(CommandLine, TimesAreFiniteDecimalsWithinTheirRange) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Digits may be missing on one side of the point but not on both. "1e3" would be 1000, well
    // inside the range, so it is its form that is refused. The long run of nines is a single text,
    // joined from adjacent literals; it holds nothing but digits, so only its size rules it out.
    const Case cases[] = {
        {"0", 0.0},
        {"3", 3.0},
        {"2.5", 2.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"86400", 86400.0},
        {"86400.5", std::nullopt},
        {"inf", std::nullopt},
        {"infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e308", std::nullopt},
        {"1e3", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"0x1p3", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {" 1", std::nullopt},
        {"1,5", std::nullopt},
        {"99999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "99999999999999999999999999999999999999999999999999999999999999999999999999999",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Exact comparison works here because every accepted value, such as 2.5 or 0.5, has an
        // exact binary form.
        EXPECT_EQ(tools::parseDecimal(c.text, 0, 86400), c.expected);
    }
}

// The whole message is compared, so a change of wording or number format fails here too.
TEST(CommandLine, RefusalsNameTheOptionTheRangeAndTheText) {
    EXPECT_EQ(tools::wholeNumberRefusal("--seed", "1e30", 0, kMax),
              "--seed wants a whole number from 0 to 18446744073709551615, not \"1e30\"");
    // The bounds of a time are expected without a decimal part: 86400, not 86400.0.
    EXPECT_EQ(tools::secondsRefusal("--after", "inf", 0, 86400),
              "--after wants a number of seconds from 0 to 86400, not \"inf\"");
}

} // namespace
