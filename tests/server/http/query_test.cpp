/*
 * Checks how a raw query string becomes an ordered list of decoded pairs, and how single values
 * are then read from it. `parseQuery` gives either the whole list or nothing, so one bad escape
 * refuses the entire query. `decodeComponent` and `wholeNumber` are tested on their own, with
 * refusal again shown as an empty optional.
 */
#include "server/http/query.h"

#include <gtest/gtest.h>

namespace {

using server::parseQuery;

struct Decoded {
    const char* raw;
    std::vector<std::pair<std::string, std::string>> items;
};

TEST(Query, DecodesTheWayTheGameEncodes) {
    const Decoded cases[] = {
        {"f=addscore&name=A+B%26C", {{"f", "addscore"}, {"name", "A B&C"}}},
        {"a=%41%62%2b%2B", {{"a", "Ab++"}}},
        {"name=%C3%A9t%C3%A9", {{"name", "\xC3\xA9t\xC3\xA9"}}},
        {"a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
        {"flag", {{"flag", ""}}},
        {"a=", {{"a", ""}}},
        {"a=x=y", {{"a", "x=y"}}},
        {"", {}},
    };
    for (const Decoded& c : cases) {
        const auto q = parseQuery(c.raw);
        ASSERT_TRUE(q.has_value()) << c.raw;
        EXPECT_EQ(q->items(), c.items) << c.raw;
    }
}

TEST(Query, RefusesWhatCouldMeanTwoThings) {
    // Keys are compared after decoding: in the last text "a+" and "a%20" both become "a" with a
    // space, a duplicate.
    for (const char* raw :
         {"a=%4", "a=%", "a=%zz", "a=%g1", "a=1&a=2", "=1", "a=1&=2", "%zz=1", "a+=1&a%20=2"}) {
        EXPECT_FALSE(parseQuery(raw).has_value()) << raw;
    }
}

TEST(Query, GetFindsOnlyPresentKeys) {
    const auto q = parseQuery("num=10&day=0");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->get("num"), "10");
    EXPECT_EQ(q->get("day"), "0");
    EXPECT_FALSE(q->get("uuid").has_value());
    EXPECT_FALSE(q->has("Num"));
}

TEST(Query, PathDecodingKeepsPlus) {
    EXPECT_EQ(server::decodeComponent("/a+b%2Fc", false), "/a+b/c");
    EXPECT_FALSE(server::decodeComponent("/a%2", false).has_value());
}

TEST(Query, WholeNumbersWithinBounds) {
    using server::wholeNumber;
    EXPECT_EQ(wholeNumber("10", 0, 100), 10);
    EXPECT_EQ(wholeNumber("-3", -5, 5), -3);
    // Here "-1" fails by the lower bound, not its sign, and the twenty nines do not fit in 64
    // bits.
    for (const char* text : {"", "+1", "1x", "x", "101", "-1", "99999999999999999999", " 1"}) {
        EXPECT_FALSE(wholeNumber(text, 0, 100).has_value()) << text;
    }
}

} // namespace
