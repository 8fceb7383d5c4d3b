// OpenSSL's MD5 as the usual hexadecimal text: what the tests check the score post's hash by,
// apart from the game's own digest. A test program that includes it links OpenSSL::Crypto.
#pragma once

#include <cstdio>
#include <openssl/evp.h>
#include <string>

namespace testing_support {

inline std::string opensslMd5(const std::string& text) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), d, &n, EVP_md5(), nullptr);
    std::string out;
    char two[3];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", d[i]);
        out += two;
    }
    return out;
}

} // namespace testing_support
