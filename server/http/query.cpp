/*
 * Splits a raw query into decoded key and value pairs and reads strict integers from text. Parsing
 * cuts at the separators first and decodes each piece afterwards, so an encoded "&" or "=" stays
 * part of its key or value. Failure comes back as nullopt, with no partial result.
 */
#include "server/http/query.h"

#include <charconv>

namespace server {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<std::string_view> Query::get(std::string_view key) const {
    for (const auto& [k, v] : items_) {
        if (k == key) {
            return std::string_view(v);
        }
    }
    return std::nullopt;
}

// Each escape is decoded once and its result is not looked at again: "%2B" gives 2 * 16 + 11 = 43,
// a plus sign that stays a plus even when plusIsSpace is set.
std::optional<std::string> decodeComponent(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<Query> parseQuery(std::string_view raw) {
    Query q;
    std::size_t pos = 0;
    // The bound is inclusive so that the last pair is handled like the others; end + 1 then steps
    // past the size and ends the loop. An empty query makes one pass and gives an empty Query.
    while (pos <= raw.size()) {
        std::size_t end = raw.find('&', pos);
        if (end == std::string_view::npos) {
            end = raw.size();
        }
        const std::string_view pair = raw.substr(pos, end - pos);
        // "a=1&&b=2" and a trailing "&" are tolerated: an empty pair carries nothing.
        if (!pair.empty()) {
            // Only the first "=" splits, so "a=b=c" is key "a" with value "b=c", and "a" alone has
            // an empty value.
            const std::size_t eq = pair.find('=');
            const std::string_view rawKey = pair.substr(0, eq);
            const std::string_view rawValue =
                eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
            auto key = decodeComponent(rawKey, true);
            auto value = decodeComponent(rawValue, true);
            // Keys are compared after decoding, so "a=1&%61=2" counts as a duplicate.
            if (!key || !value || key->empty() || q.has(*key)) {
                return std::nullopt;
            }
            q.items_.emplace_back(std::move(*key), std::move(*value));
        }
        pos = end + 1;
    }
    return q;
}

std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t min, std::int64_t max) {
    // Twenty characters are enough for the longest 64-bit value, -9223372036854775808.
    if (text.empty() || text.size() > 20 || text.front() == '+') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow shows in ec, and trailing text such as "12x" in end stopping early.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

} // namespace server
