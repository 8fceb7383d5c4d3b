// The one rule for a player's name, for every place a name arrives: the lobby's field and the
// name stored on the device, the room host at a join, the leaderboard server at a score post.
// A name is 1 to `characters` code points of well-formed UTF-8 in at most `bytes` bytes, all
// printable: no control character (C0, DEL, C1) and no line or paragraph separator, since a
// name is shown on one line among others and stored in the leaderboard's line-and-tab lists.
// The limits are the game's (its balance numbers), passed in by whoever applies the rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/utf8_check.h"

namespace engine {

struct NameLimits {
    int characters = 0;    // code points
    std::size_t bytes = 0; // of UTF-8
};

enum class NameFault { None, Empty, NotUtf8, NotPrintable, TooLong };

namespace name_detail {

// The code point of a well-formed sequence of `n` bytes.
inline std::uint32_t codePoint(std::string_view s, std::size_t n) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(s[i]) & 0xFFu; };
    switch (n) {
    case 1:
        return b(0);
    case 2:
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3:
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default:
        return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

inline bool printable(std::uint32_t cp) {
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    const bool separator = cp == 0x2028 || cp == 0x2029;
    return !control && !separator;
}

} // namespace name_detail

// What is wrong with `name` as a player's name; NameFault::None when nothing is.
inline NameFault playerNameFault(std::string_view name, NameLimits limits) {
    if (name.empty()) {
        return NameFault::Empty;
    }
    int characters = 0;
    for (std::size_t i = 0; i < name.size(); ++characters) {
        const std::size_t n = wellFormedUtf8Length(name.substr(i));
        if (n == 0) {
            return NameFault::NotUtf8;
        }
        if (!name_detail::printable(name_detail::codePoint(name.substr(i), n))) {
            return NameFault::NotPrintable;
        }
        i += n;
    }
    if (characters > limits.characters || name.size() > limits.bytes) {
        return NameFault::TooLong;
    }
    return NameFault::None;
}

inline const char* nameFaultText(NameFault fault) {
    switch (fault) {
    case NameFault::None:
        return "a name";
    case NameFault::Empty:
        return "empty";
    case NameFault::NotUtf8:
        return "not UTF-8";
    case NameFault::NotPrintable:
        return "a character that is not printable";
    case NameFault::TooLong:
        return "too long";
    }
    return "";
}

// `name` made to follow the rule: bytes that are not UTF-8 and characters that are not
// printable are left out, and what remains is cut to the limits at a character's end. It is
// empty when nothing of the name can stay; the caller then chooses a name of its own.
inline std::string fitPlayerName(std::string_view name, NameLimits limits) {
    std::string out;
    int characters = 0;
    for (std::size_t i = 0; i < name.size() && characters < limits.characters;) {
        const std::size_t n = wellFormedUtf8Length(name.substr(i));
        if (n == 0) {
            ++i;
            continue;
        }
        if (name_detail::printable(name_detail::codePoint(name.substr(i), n))) {
            if (out.size() + n > limits.bytes) {
                break;
            }
            out.append(name.substr(i, n));
            ++characters;
        }
        i += n;
    }
    return out;
}

} // namespace engine
