// The MD5 digest (RFC 1321) of our own: the score post's hash must be made the same way in
// every build, the browser's included, where no system library can be linked, and the server
// checks it with this same code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace leaderboard {

std::array<std::uint8_t, 16> md5Digest(std::string_view bytes);
// The usual text form: 32 lowercase hexadecimal digits, two per byte in digest order.
std::string md5Hex(std::string_view bytes);

} // namespace leaderboard
