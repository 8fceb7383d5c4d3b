/*
 * Turns command-line text into range-checked numbers and words the sentence for text that is
 * refused. Both parsers check the characters first, then convert, then test the range, and return
 * an empty optional on failure. The refusal functions only format, so the caller must pass them
 * the same limits it gave the parser.
 */
#include "tools/command_line.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace tools {

std::optional<std::uint64_t> parseWholeNumber(std::string_view text, std::uint64_t min,
                                              std::uint64_t max) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone may still not fit: 18446744073709551616 sets `ec` and leaves `value` at 0,
    // which a range starting at 0 would let through.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseDecimal(std::string_view text, double min, double max) {
    const std::size_t point = text.find('.');
    const bool oneDigit = text.find_first_of("0123456789") != std::string_view::npos;
    // "5." and ".5" pass; "." has no digit and "1.2.3" has a second point, so both are refused.
    if (!oneDigit || text.find_first_not_of("0123456789.") != std::string_view::npos ||
        (point != std::string_view::npos && text.find('.', point + 1) != std::string_view::npos)) {
        return std::nullopt;
    }
    // Only digits and one point are left, which strtod reads the same in every locale that
    // uses a point; a long run of digits overflows to infinity, which the range refuses.
    const std::string copy(text);
    // The copy supplies the terminating null that strtod needs and a string_view does not promise.
    const double value = std::strtod(copy.c_str(), nullptr);
    if (!(value >= min && value <= max)) {
        return std::nullopt;
    }
    return value;
}

std::string wholeNumberRefusal(std::string_view option, std::string_view text, std::uint64_t min,
                               std::uint64_t max) {
    return std::string(option) + " wants a whole number from " + std::to_string(min) + " to " +
           std::to_string(max) + ", not \"" + std::string(text) + "\"";
}

std::string secondsRefusal(std::string_view option, std::string_view text, double min, double max) {
    char range[64];
    // %g keeps six significant digits and drops trailing zeros: 86400 prints as "86400", but
    // 1000000 as "1e+06".
    std::snprintf(range, sizeof range, "from %g to %g", min, max);
    return std::string(option) + " wants a number of seconds " + range + ", not \"" +
           std::string(text) + "\"";
}

} // namespace tools
