#include "server/scores/score_fields.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace server {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool safeIdentifier(std::string_view text, std::size_t maxSize) {
    if (text.empty() || text.size() > maxSize) {
        return false;
    }
    for (char c : text) {
        const bool ok = isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Length of the UTF-8 sequence starting at `s[i]`, 0 when it is not a valid one (overlong
// forms, surrogates and code points above U+10FFFF are refused).
std::size_t utf8Sequence(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    // C1 control characters (U+0080 to U+009F).
    if (cp >= 0x80 && cp <= 0x9F) {
        return 0;
    }
    return n;
}

} // namespace

bool validName(std::string_view name) {
    if (name.empty() || name.size() > leaderboard::kMaxNameBytes) {
        return false;
    }
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x20 || b == 0x7F) {
            return false;
        }
        const std::size_t n = utf8Sequence(name, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

bool validGame(std::string_view game) {
    return safeIdentifier(game, leaderboard::kMaxGameBytes);
}

bool validUuid(std::string_view uuid) {
    return safeIdentifier(uuid, leaderboard::kMaxUuidBytes);
}

bool validHash(std::string_view hash) {
    if (hash.size() != leaderboard::kHashDigits) {
        return false;
    }
    for (char c : hash) {
        if (!isDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F')) {
            return false;
        }
    }
    return true;
}

std::optional<double> postedScore(std::string_view text) {
    // digits [ "." digits ] [ ("E" | "e") [ "+" | "-" ] digits ], nothing else.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        return i - from;
    };
    if (text.size() > leaderboard::kMaxScoreTextBytes || digits() == 0) {
        return std::nullopt;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0) {
            return std::nullopt;
        }
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    const std::string copy(text);
    const double value = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace server
