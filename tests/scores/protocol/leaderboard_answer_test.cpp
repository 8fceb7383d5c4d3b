/*
 * Checks how the text of a leaderboard answer is cut into columns, and that the writer and the
 * reader of records agree. One test runs a table of bodies through boardColumns and compares
 * columns, leftover and record count. The other builds text with appendRecord and reads it back
 * with the field counts for top rows and own rows.
 */
#include "scores/protocol/leaderboard_answer.h"

#include <gtest/gtest.h>

namespace {

using namespace leaderboard;

struct Listed {
    const char* what;
    std::string body;
    std::size_t width;
    std::vector<std::vector<std::string>> columns;
    // Fields after the last complete record. Five fields at width 3 make one record, and the two
    // that remain are counted here and appear in no column.
    std::size_t leftover;
};

TEST(LeaderboardAnswer, ReadsLineAndTabLists) {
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
        // The record count must equal the length of the first column. The guard keeps an empty
        // list of columns from being indexed; an empty body still gives three empty columns, so
        // its 0 comes from columns[0].
        EXPECT_EQ(got.records, c.columns.empty() ? 0 : c.columns[0].size()) << c.what;
    }
}

// What the server writes is what the game reads back, a rank or not.
TEST(LeaderboardAnswer, RecordsWrittenAsLinesReadBackAsColumns) {
    std::string top;
    appendRecord(top, {"A B&C", "120", "u-1"});
    appendRecord(top, {"Bob", "7.5", "u-2"});
    EXPECT_EQ(top, "A B&C\t120\tu-1\nBob\t7.5\tu-2\n");
    const BoardColumns read = boardColumns(top, kTopRowFields);
    EXPECT_EQ(read.columns, (std::vector<std::vector<std::string>>{
                                {"A B&C", "Bob"}, {"120", "7.5"}, {"u-1", "u-2"}}));
    EXPECT_EQ(read.leftover, 0u);

    std::string own;
    appendRecord(own, {"3", "Ann", "50", "u-1"});
    EXPECT_EQ(own, "3\tAnn\t50\tu-1\n");
    EXPECT_EQ(boardColumns(own, kOwnRowFields).records, 1u);
}

} // namespace
