/*
 * Checks md5Hex in two ways: against the known digests of RFC 1321, and against OpenSSL's result
 * for the same bytes. The second way covers lengths, byte values and a large input that the short
 * text vectors do not reach.
 */
#include "scores/protocol/md5.h"

#include <gtest/gtest.h>
#include <random>

#include "support/openssl_md5.h"

namespace {

using leaderboard::md5Hex;
using testing_support::opensslMd5;

TEST(Md5, GivesTheRfc1321Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : vectors) {
        EXPECT_EQ(md5Hex(text), hex) << text;
    }
}

TEST(Md5, AgreesWithOpensslAcrossBlockBoundariesAndEveryByte) {
    // A fixed seed gives the same bytes on each run, so a failing size can be repeated.
    std::mt19937 random(7);
    // MD5 works on 64-byte blocks and pads the end: 55 bytes still fit one block with their
    // padding, 56 need a second. Going up to 300 crosses such edges several times.
    for (std::size_t size = 0; size <= 300; ++size) {
        std::string text(size, '\0');
        for (char& c : text) {
            c = static_cast<char>(random() & 0xFF);
        }
        ASSERT_EQ(md5Hex(text), opensslMd5(text)) << "size " << size;
    }
    const std::string big(1 << 20, 'x');
    EXPECT_EQ(md5Hex(big), opensslMd5(big));
    // A score post's hash input: the name as typed, UTF-8 included.
    const std::string post = "A B&C\xC3\xA9"
                             "120tobraio0f8c3a4e-2b1d-4c5e-9f00-1234567890abt3s";
    EXPECT_EQ(md5Hex(post), opensslMd5(post));
}

} // namespace
