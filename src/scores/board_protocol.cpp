/*
 * Converts text in both directions: urlEscape and floatText build what is sent, while boardColumns
 * splits an answer with boardFields and deals the fields out by position.
 */
#include "scores/board_protocol.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Board_Game {
namespace {

// The plus and percent signs are included, so a literal one cannot be confused with an escaped
// space or the start of an escape.
bool reserved(unsigned char c) {
    return (c >= 0x21 && c <= 0x27) || c == 0x2B || c == 0x2C || c == 0x2F ||
           (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5E) || c == 0x60 ||
           (c >= 0x7B && c <= 0x7D);
}

} // namespace

std::string urlEscape(std::string_view text) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, a UTF-8 byte above 0x7F would be negative and give a wrong table
        // index; as unsigned, 0xC3 becomes "%c3".
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0x20) {
            out.push_back('+');
        } else if (c < 0x20 || c > 0x7E || reserved(c)) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string floatText(float value) {
    // Handled first, because printf would write "nan" and "inf" here.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[48];
    // %.7g switches to an exponent from 1e7 up and below 1e-4, like the float's own text.
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    std::string text = buffer;
    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
        text[e] = 'E';
    }
    return text;
}

std::vector<std::string> boardFields(std::string_view body) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= body.size(); ++i) {
        // The extra pass at the end closes the last field, and testing the index first keeps
        // body[i] in range. "a\t\tb" gives "a" and "b".
        if (i == body.size() || body[i] == '\n' || body[i] == '\t') {
            if (i > start) {
                fields.emplace_back(body.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return fields;
}

BoardColumns boardColumns(std::string_view body, std::size_t width) {
    BoardColumns out;
    // Returns no columns and avoids a division by zero below.
    if (width == 0) {
        return out;
    }
    std::vector<std::string> fields = boardFields(body);
    out.records = fields.size() / width;
    out.leftover = fields.size() % width;
    out.columns.assign(width, {});
    for (auto& column : out.columns) {
        column.reserve(out.records);
    }
    // With width 3 and 7 fields there are 2 records and 1 field left over; field 4 becomes
    // columns[1][1], and field 6 is not copied.
    for (std::size_t i = 0; i < out.records * width; ++i) {
        out.columns[i % width].push_back(std::move(fields[i]));
    }
    return out;
}

} // namespace Board_Game
