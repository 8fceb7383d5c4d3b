/*
 * Makes quoted entity tags from a SHA-256 digest of the content and looks for a tag in an
 * If-None-Match list. The two sides meet in the exact text: the tag is compared with its quotes
 * and its variant, so the caller passes it just as entityTag() built it.
 */
#include "server/http/entity_tag.h"

#include <array>
#include <cstdio>
#include <openssl/evp.h>

namespace server {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

std::string contentDigest(std::string_view content) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), digest.data(), &length, EVP_sha256(), nullptr);
    // 128 bits tell builds apart well enough for a cache.
    std::string hex;
    // Two hex digits and the closing zero; "%02x" keeps the leading zero, so byte 10 gives "0a"
    // and 16 bytes give 32 digits.
    char two[3];
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string entityTag(std::string_view content, std::string_view variant) {
    return "\"" + contentDigest(content) + std::string(variant) + "\"";
}

bool ifNoneMatchNames(std::string_view ifNoneMatch, std::string_view tag) {
    while (!ifNoneMatch.empty()) {
        const std::size_t comma = ifNoneMatch.find(',');
        std::string_view one = trimmed(ifNoneMatch.substr(0, comma));
        ifNoneMatch =
            comma == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(comma + 1);
        // Dropping the weak mark makes W/"a" equal to "a", on the header's side only.
        if (one.substr(0, 2) == "W/") {
            one.remove_prefix(2);
        }
        if (one == "*" || (!one.empty() && one == tag)) {
            return true;
        }
    }
    return false;
}

} // namespace server
