// The leaderboard's request, as the game sends it and arena-server reads it: one GET to the
// script path, whose first query parameter "f" names the operation (a score post, or the
// board a list is read from). Both ends take the field names, the limits and the score post's
// hash from here, so that what one writes the other reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace leaderboard {

inline constexpr std::string_view kScriptPath = "/leaderboard_game/addscore.php";

namespace field {
inline constexpr std::string_view operation = "f";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view score = "score";
inline constexpr std::string_view game = "game";
inline constexpr std::string_view uuid = "uuid";
inline constexpr std::string_view hash = "hash";
inline constexpr std::string_view rows = "num"; // how many top rows
inline constexpr std::string_view days = "day"; // only posts of the last days (0: all)
} // namespace field

// The operation of a score post; a list names its board instead.
inline constexpr std::string_view kAddScore = "addscore";
namespace board {
inline constexpr std::string_view best = "BoardMax";        // the best post per installation
inline constexpr std::string_view all = "BoardAll";         // every post
inline constexpr std::string_view ownRank = "BoardUserMax"; // an installation's rank on best
} // namespace board

// What the server accepts. Names are bytes of UTF-8 text; the game and the installation's
// identifier travel unescaped, so they are address-safe characters (A-Z a-z 0-9 . _ -).
inline constexpr std::size_t kMaxNameBytes = 64;
inline constexpr std::size_t kMaxGameBytes = 32;
inline constexpr std::size_t kMaxUuidBytes = 64;
inline constexpr std::size_t kMaxScoreTextBytes = 32;
inline constexpr std::size_t kHashDigits = 32;
inline constexpr std::int64_t kMaxRows = 100;
inline constexpr std::int64_t kMaxDays = 36500;

// A score post's fields as they travel: the name exactly as the player gave it, the score in
// a float's default text form (floatText).
struct ScorePost {
    std::string_view name;
    std::string_view score;
    std::string_view game;
    std::string_view uuid;
};

// The hash input: name, score, game and identifier, then the shared secret, with nothing
// between them.
std::string scorePostHashInput(const ScorePost& post, std::string_view secret);
// The MD5 of the hash input's bytes, as 32 lowercase hexadecimal digits.
std::string scorePostHash(const ScorePost& post, std::string_view secret);

// The query strings (after the script's "?"), fields in this order. Only the name is escaped.
std::string scorePostQuery(const ScorePost& post, std::string_view secret);
std::string topRowsQuery(std::string_view board, std::string_view game, int rows, int days);
std::string ownRowsQuery(std::string_view board, std::string_view game, std::string_view uuid,
                         int days);

// UTF-8 bytes of `text`: a space becomes "+"; control bytes, bytes above 0x7E and the 25
// reserved characters !"#$%&'+,/:;<=>?@[\]^`{|} become "%" and two lowercase hex digits;
// letters, digits and ()*-._~ stay as they are.
std::string urlEscape(std::string_view text);

// The default text form of a float: a whole number below 10,000,000 as its plain digits,
// other numbers with up to 7 significant digits, switching to an exponent ("1.5E+07") from
// 10,000,000 up and below 0.0001.
std::string floatText(float value);

} // namespace leaderboard
