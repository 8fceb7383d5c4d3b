/*
 * Pins the exact text of the requests sent to the leaderboard: how names are escaped, how a float
 * score is spelled, how a score post is hashed and joined into a query, and how the two kinds of
 * list are asked for. The tests call the text-building functions directly and compare whole
 * strings, so a change in field order, in letter case or in a separator fails here.
 */
#include "scores/protocol/leaderboard_request.h"

#include <gtest/gtest.h>

namespace {

using namespace leaderboard;

TEST(LeaderboardRequest, EscapesNamesByteByByte) {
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
        // The count-and-character constructor gives a one-byte string even for b = 0, where a C
        // string would come out empty.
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
            // An escape is a percent sign and two digits, three characters in all. This loop
            // checks only the length and the sign; the table above pins the digits and their lower
            // case, as in %2b.
            EXPECT_EQ(e.size(), 3u) << b;
            EXPECT_EQ(e[0], '%') << b;
        }
    }
}

TEST(LeaderboardRequest, ScoresInTheFloatsDefaultTextForm) {
    // The whole numbers here are below 2^24, so a float holds them exactly. The change of form
    // lies between 9999999, written in full, and 10000000, written 1E+07; on the small side 0.25
    // stays plain while 0.00001 becomes 1E-05.
    const std::pair<float, const char*> cases[] = {
        {120.0f, "120"},     {1.0f, "1"},     {9999999.0f, "9999999"}, {1234567.0f, "1234567"},
        {12.5f, "12.5"},     {0.25f, "0.25"}, {10000000.0f, "1E+07"},  {15000000.0f, "1.5E+07"},
        {0.00001f, "1E-05"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(floatText(value), text) << value;
    }
}

// The hash recipe with its expected values worked out apart from this code (the MD5 of the
// joined text by the system's md5sum): the name as typed, unescaped, then the score text, the
// game, the identifier and the secret, with nothing between them.
TEST(LeaderboardRequest, AScorePostIsHashedAndWrittenByTheRecipe) {
    struct Case {
        const char* what;
        ScorePost post;
        const char* secret;
        std::string hashInput;
        const char* hash;
        std::string query;
    };
    const Case cases[] = {
        {"a name that needs escaping",
         {"A B&C", "120", "tobraio", "u-1"},
         "t3s",
         "A B&C120tobraiou-1t3s",
         "e192250956bbe4565eafa2beb06d6006",
         "f=addscore&name=A+B%26C&score=120&game=tobraio&uuid=u-1"
         "&hash=e192250956bbe4565eafa2beb06d6006"},
        {"UTF-8 and a score with an exponent",
         {"\xC3\xA9t\xC3\xA9", "1.5E+07", "tobraio", "0f8c3a4e-2b1d-4c5e-9f00-1234567890ab"},
         "loc",
         "\xC3\xA9t\xC3\xA9"
         "1.5E+07tobraio0f8c3a4e-2b1d-4c5e-9f00-1234567890abloc",
         "4e2f2e5c59d96b154f2151d6c7b06354",
         "f=addscore&name=%c3%a9t%c3%a9&score=1.5E+07&game=tobraio"
         "&uuid=0f8c3a4e-2b1d-4c5e-9f00-1234567890ab&hash=4e2f2e5c59d96b154f2151d6c7b06354"},
        {"no secret",
         {"Ann", "50", "tobraio", "u-1"},
         "",
         "Ann50tobraiou-1",
         "a19fd861642f000f0ff02ed96bdbc312",
         "f=addscore&name=Ann&score=50&game=tobraio&uuid=u-1"
         "&hash=a19fd861642f000f0ff02ed96bdbc312"},
    };
    for (const Case& c : cases) {
        // The joined text, its hash and the finished query are compared apart, so a failure tells
        // which step went wrong. In the first case the hash input holds the raw "A B&C" while the
        // query carries "A+B%26C". With an empty secret the input simply ends at the identifier.
        EXPECT_EQ(scorePostHashInput(c.post, c.secret), c.hashInput) << c.what;
        EXPECT_EQ(scorePostHash(c.post, c.secret), c.hash) << c.what;
        EXPECT_EQ(scorePostQuery(c.post, c.secret), c.query) << c.what;
    }
}

TEST(LeaderboardRequest, ListsAreAskedByBoardWithTheirFieldsInOrder) {
    // The last two arguments become num and day in that order: 10 and 0 here, 3 and 29 below.
    EXPECT_EQ(topRowsQuery(board::best, "tobraio", 10, 0), "f=BoardMax&game=tobraio&num=10&day=0");
    EXPECT_EQ(topRowsQuery(board::all, "g", 3, 29), "f=BoardAll&game=g&num=3&day=29");
    // The identifier travels unescaped, as it was given.
    EXPECT_EQ(ownRowsQuery(board::ownRank, "tobraio", "u-1", 6),
              "f=BoardUserMax&game=tobraio&uuid=u-1&day=6");
}

} // namespace
