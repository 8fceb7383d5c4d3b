// The few UTF-8 operations text editing needs, counting in code points. Input is expected to
// be valid UTF-8 (typed text from the backends); stray continuation bytes count as part of the
// code point before them.
#pragma once

#include <string>
#include <string_view>

namespace ui::utf8 {

inline bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

inline int count(std::string_view s) {
    int n = 0;
    for (char c : s) {
        n += isContinuation(c) ? 0 : 1;
    }
    return n;
}

// Byte offset of code point `index` (the end for index >= count).
inline std::size_t offset(std::string_view s, int index) {
    std::size_t i = 0;
    for (int k = 0; k < index && i < s.size(); ++k) {
        ++i;
        while (i < s.size() && isContinuation(s[i])) {
            ++i;
        }
    }
    return i;
}

// The code point starting at byte i, as bytes.
inline std::string_view at(std::string_view s, std::size_t i) {
    std::size_t end = i + 1;
    while (end < s.size() && isContinuation(s[end])) {
        ++end;
    }
    return s.substr(i, end - i);
}

} // namespace ui::utf8
