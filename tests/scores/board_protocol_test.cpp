/*
 * Checks the text forms used to talk to the score board: names escaped for a URL, scores written
 * as text, and answers split into columns. Each test runs a table of inputs with their expected
 * results through one function. The escaping is also tried on all 256 byte values, so a change to
 * the set of plain characters shows up at once.
 */
#include "scores/board_protocol.h"

#include <gtest/gtest.h>

namespace {

using namespace Board_Game;

TEST(BoardProtocol, EscapesNamesByteByByte) {
    // Escapes use lowercase hex and work on bytes, so a letter of two UTF-8 bytes becomes two
    // escapes, such as %c3%a9. The explicit length 3 keeps the zero byte inside "a\0b", which
    // would otherwise end after the a.
    const std::pair<std::string, std::string> cases[] = {
        {"A B&C", "A+B%26C"},
        {"Player123", "Player123"},
        {"()*-._~", "()*-._~"},
        {"!\"#$%&'", "%21%22%23%24%25%26%27"},
        {"+,/", "%2b%2c%2f"},
        {":;<=>?@", "%3a%3b%3c%3d%3e%3f%40"},
        {"[\\]^`{|}", "%5b%5c%5d%5e%60%7b%7c%7d"},
        {"\xC3\xA9t\xC3\xA9", "%c3%a9t%c3%a9"},
        {std::string("\t\n\x1f\x7f", 4), "%09%0a%1f%7f"},
        {std::string("a\0b", 3), "a%00b"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(urlEscape(text), escaped) << text;
    }
    // Every byte: exactly the unreserved ones stay, and nothing else but the space.
    for (int b = 0; b < 256; ++b) {
        // The count-and-character form builds a one-byte string even for byte 0.
        const std::string one(1, static_cast<char>(b));
        const std::string e = urlEscape(one);
        const bool plain = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
                           (b >= 'A' && b <= 'Z') ||
                           std::string("()*-._~").find(static_cast<char>(b)) != std::string::npos;
        if (b == ' ') {
            EXPECT_EQ(e, "+");
        } else if (plain && b != 0) {
            EXPECT_EQ(e, one) << b;
        } else {
            EXPECT_EQ(e.size(), 3u) << b;
            EXPECT_EQ(e[0], '%') << b;
        }
    }
}

TEST(BoardProtocol, ScoresInTheFloatsDefaultTextForm) {
    // The switch to exponent form lies at ten million: 9999999 keeps its digits, while 10000000
    // becomes 1E+07.
    const std::pair<float, const char*> cases[] = {
        {120.0f, "120"},     {1.0f, "1"},     {9999999.0f, "9999999"}, {1234567.0f, "1234567"},
        {12.5f, "12.5"},     {0.25f, "0.25"}, {10000000.0f, "1E+07"},  {15000000.0f, "1.5E+07"},
        {0.00001f, "1E-05"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(floatText(value), text) << value;
    }
}

struct Listed {
    const char* what;
    std::string body;
    std::size_t width;
    // Stored by field, not by record: columns[1] holds the second field of each record.
    std::vector<std::vector<std::string>> columns;
    // Fields left after the last full record. Five fields at width 3 give one record and a
    // leftover of 2.
    std::size_t leftover;
};

TEST(BoardProtocol, ReadsLineAndTabLists) {
    // Empty fields are dropped before the records are cut, which is why "a\t\tb\tc" reads as the
    // record a, b, c and blank lines do no harm.
    const Listed cases[] = {
        {"two records", "a\tb\tc\nd\te\tf\n", 3, {{"a", "d"}, {"b", "e"}, {"c", "f"}}, 0},
        {"blank lines anywhere",
         "\n\na\tb\tc\n\n\nd\te\tf\n\n",
         3,
         {{"a", "d"}, {"b", "e"}, {"c", "f"}},
         0},
        {"no final line feed", "a\tb\tc\nd\te\tf", 3, {{"a", "d"}, {"b", "e"}, {"c", "f"}}, 0},
        {"CR LF keeps the CR on each line's last field",
         "a\tb\tc\r\nd\te\tf\r\n",
         3,
         {{"a", "d"}, {"b", "e"}, {"c\r", "f\r"}},
         0},
        {"user rank, four per line",
         "2\tAnn\t30\tu-a\n7\tBob\t5\tu-b\n",
         4,
         {{"2", "7"}, {"Ann", "Bob"}, {"30", "5"}, {"u-a", "u-b"}},
         0},
        {"a trailing incomplete record", "a\tb\tc\nd\te\n", 3, {{"a"}, {"b"}, {"c"}}, 2},
        {"an empty field shifts the rest", "a\t\tb\tc\n", 3, {{"a"}, {"b"}, {"c"}}, 0},
        {"empty", "", 3, {{}, {}, {}}, 0},
        {"separators only", "\n\t\n\t\t\n", 3, {{}, {}, {}}, 0},
        {"spaces are kept", "A B&C\t120\tu 1\n", 3, {{"A B&C"}, {"120"}, {"u 1"}}, 0},
    };
    for (const Listed& c : cases) {
        const BoardColumns got = boardColumns(c.body, c.width);
        EXPECT_EQ(got.columns, c.columns) << c.what;
        EXPECT_EQ(got.leftover, c.leftover) << c.what;
        EXPECT_EQ(got.records, c.columns.empty() ? 0 : c.columns[0].size()) << c.what;
    }
}

} // namespace
