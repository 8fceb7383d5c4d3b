// Which copy of a file a client gets, by its Accept-Encoding and the copies at hand.
#include "server/http/content_encoding.h"

#include <gtest/gtest.h>

namespace {

using server::ContentEncoding;

TEST(ContentEncoding, TheClientsWeightsChooseAmongTheCopiesAtHand) {
    constexpr auto I = ContentEncoding::Identity;
    constexpr auto G = ContentEncoding::Gzip;
    constexpr auto B = ContentEncoding::Brotli;
    struct Case {
        const char* header;
        bool gzip, brotli;
        ContentEncoding expected;
    } cases[] = {
        {"", true, true, I},                          // none asked
        {"gzip, deflate, br, zstd", true, true, B},   // a browser: brotli first
        {"gzip, deflate, br", true, false, G},        // no brotli copy
        {"gzip, deflate, br", false, false, I},       // no copy at all
        {"br;q=0.5, gzip", true, true, G},            // gzip weighs more
        {"br;q=1.0, gzip;q=1", true, true, B},        // equal: brotli
        {"gzip;q=0", true, true, I},                  // refused
        {"br;q=0, *", true, true, G},                 // * takes in gzip, not brotli
        {"*", true, true, B},                         // any
        {"*;q=0", true, true, I},                     // none of them
        {"identity", true, true, I},                  // only the file itself
        {"x-gzip", true, false, G},                   // the old name
        {"GZIP", true, false, G},                     // any case
        {" gzip ;q=0.8 , br ; q=0.9", true, true, B}, // spaces around
        {"deflate", true, true, I},                   // a coding with no copy
        {"gzip;q=2", true, true, I},                  // a weight above 1: unreadable
        {"gzip;q=0.12345", true, true, I},            // more than three decimals
        {"gzip;level=9", true, true, I},              // not a weight
        {",,gzip,,", true, false, G},                 // empty elements skipped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server::chooseEncoding(c.header, c.gzip, c.brotli), c.expected)
            << "\"" << c.header << "\" gzip=" << c.gzip << " brotli=" << c.brotli;
    }
}

} // namespace
