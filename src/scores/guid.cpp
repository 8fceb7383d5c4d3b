/*
 * Builds an identifier from four 32-bit random draws cut into 16 bytes, fixes the version and
 * variant bits, and writes the bytes out as text.
 */
#include "scores/guid.h"

#include <cstdint>
#include <random>

namespace leaderboard {

std::string newGuidText() {
    std::random_device entropy;
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t word = entropy();
        for (int k = 0; k < 4; ++k) {
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
    // The low four bits stay random: 0xAB becomes 0x4B, so the third group starts with 4.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    // The low six bits stay random: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, a or
    // b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
    return out;
}

} // namespace leaderboard
