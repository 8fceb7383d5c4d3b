// Numbers on the command lines of the game's programs. Whole numbers are read as integers,
// never through a double, so that a seed keeps all its digits and "1e30", "inf", "1.5" or
// "-1" are refused rather than rounded, wrapped or clamped; times are plain decimals, finite
// and within a range. Each refusal is a sentence the program prints as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// Digits only (no sign, blank, fraction or exponent), within [min, max].
std::optional<std::uint64_t> parseWholeNumber(std::string_view text, std::uint64_t min,
                                              std::uint64_t max);
// Digits with at most one decimal point and at least one digit (no sign, exponent, "inf" or
// "nan"), within [min, max].
std::optional<double> parseDecimal(std::string_view text, double min, double max);

// `--seed wants a whole number from 0 to 18446744073709551615, not "1e30"`
std::string wholeNumberRefusal(std::string_view option, std::string_view text, std::uint64_t min,
                               std::uint64_t max);
// `--after wants a number of seconds from 0 to 86400, not "inf"`
std::string secondsRefusal(std::string_view option, std::string_view text, double min, double max);

} // namespace tools
