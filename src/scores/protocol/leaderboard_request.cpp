/*
 * Builds the query strings of the three requests and the texts they carry. scorePostQuery escapes
 * the name for the address but hashes it unescaped, so the receiver has to undo the escaping
 * before it checks the hash. The list queries carry no hash. addField joins the fields but escapes
 * nothing itself, so its callers must pass values already fit for an address.
 */
#include "scores/protocol/leaderboard_request.h"

#include <cmath>
#include <cstdio>

#include "scores/protocol/md5.h"

namespace leaderboard {
namespace {

bool reserved(unsigned char c) {
    return (c >= 0x21 && c <= 0x27) || c == 0x2B || c == 0x2C || c == 0x2F ||
           (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5E) || c == 0x60 ||
           (c >= 0x7B && c <= 0x7D);
}

// "name=value", after a "&" unless it is the first field.
void addField(std::string& query, std::string_view name, std::string_view value) {
    if (!query.empty()) {
        query += '&';
    }
    query.append(name);
    query += '=';
    query.append(value);
}

} // namespace

std::string scorePostHashInput(const ScorePost& post, std::string_view secret) {
    std::string input;
    // The order is part of the hash: name "Al", score "250", game "tobraio" and identifier "x1"
    // give "Al250tobraiox1", followed by the secret.
    for (std::string_view part : {post.name, post.score, post.game, post.uuid, secret}) {
        input.append(part);
    }
    return input;
}

std::string scorePostHash(const ScorePost& post, std::string_view secret) {
    return md5Hex(scorePostHashInput(post, secret));
}

std::string scorePostQuery(const ScorePost& post, std::string_view secret) {
    std::string query;
    addField(query, field::operation, kAddScore);
    addField(query, field::name, urlEscape(post.name));
    addField(query, field::score, post.score);
    addField(query, field::game, post.game);
    addField(query, field::uuid, post.uuid);
    addField(query, field::hash, scorePostHash(post, secret));
    return query;
}

std::string topRowsQuery(std::string_view board, std::string_view game, int rows, int days) {
    std::string query;
    addField(query, field::operation, board);
    addField(query, field::game, game);
    addField(query, field::rows, std::to_string(rows));
    addField(query, field::days, std::to_string(days));
    return query;
}

std::string ownRowsQuery(std::string_view board, std::string_view game, std::string_view uuid,
                         int days) {
    std::string query;
    addField(query, field::operation, board);
    addField(query, field::game, game);
    addField(query, field::uuid, uuid);
    addField(query, field::days, std::to_string(days));
    return query;
}

std::string urlEscape(std::string_view text) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Without the cast a byte above 0x7F would be negative where char is signed, and `c >> 4`
        // would index before kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0x20) {
            // A literal plus is reserved and becomes "%2b", so it cannot be mistaken for a space:
            // "a+b c" gives "a%2bb+c".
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
    // NaN and the infinities are answered first because snprintf has its own spellings for them,
    // such as "nan" and "inf".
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
        // A finite number's text has at most one "e", the exponent's: 12345678 is printed as
        // "1.234568e+07" and returned as "1.234568E+07".
        text[e] = 'E';
    }
    return text;
}

} // namespace leaderboard
