/*
 * Decides which texts from a request are accepted, without changing them. Games and uuids share
 * one character rule under different size limits, names go to the engine's rule, and a hash needs
 * an exact length. postedScore checks the whole grammar before it converts, so strtod never meets
 * the other forms it would take, such as leading spaces, a sign, "inf" or hexadecimal.
 */
#include "server/scores/score_fields.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "balance/balance.h"
#include "platform/engine/player_name.h"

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

} // namespace

bool validName(std::string_view name) {
    return engine::playerNameFault(name, {balance::lobby::kNameLimit,
                                          leaderboard::kMaxNameBytes}) == engine::NameFault::None;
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
    // Moves the shared i past a run of digits and returns its length, so 0 means digits are
    // missing: ".5" fails at the first call and "12." at the second.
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
    // strtod needs a terminating NUL, which a string_view does not promise.
    const std::string copy(text);
    const double value = std::strtod(copy.c_str(), nullptr);
    // The grammar still lets through "0", "1e999" (infinity as a double) and "1e-999" (0 as a
    // double).
    if (!std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace server
