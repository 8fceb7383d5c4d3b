/*
 * Answers score posts, board queries and plain match scores out of one ScoreStore. Each request
 * goes through the same stages: the query is parsed, the parameters are checked, the store is
 * called under a timer, and its result becomes the response. A failed check returns before the
 * store is touched, and a post must also match its hash. The status of a post or save picks the
 * counter it is added to, so status codes and counter labels have to stay in step.
 */
#include "server/scores/leaderboard_service.h"

#include <algorithm>
#include <chrono>
#include <openssl/crypto.h>

#include "scores/protocol/leaderboard_answer.h"
#include "scores/protocol/leaderboard_request.h"
#include "server/http/query.h"
#include "server/scores/score_bands.h"
#include "server/scores/score_fields.h"

namespace server {
namespace {

namespace field = leaderboard::field;
namespace board = leaderboard::board;

HttpResponse bad(const std::string& why) {
    return HttpResponse::text(400, "bad request: " + why + "\n");
}

HttpResponse badName() {
    return bad("name must be 1 to " + std::to_string(leaderboard::kMaxNameBytes) +
               " bytes of UTF-8 text without control characters");
}

HttpResponse storageFailed() {
    return HttpResponse::text(503, "storage unavailable\n");
}

// What became of a post, by the status it was answered with.
const char* resultOf(const HttpResponse& r) {
    // Any status without a case of its own counts as malformed, so a new kind of failure needs a
    // case here and a label in the counters. Saves have no "bad_hash" label, which holds because
    // saveScore does not answer 403.
    switch (r.status) {
    case 200:
        return "stored";
    case 403:
        return "bad_hash";
    case 503:
        return "store_failed";
    default:
        return "malformed";
    }
}

// Changes only ASCII A to Z, so the result does not depend on the locale.
std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// No rows give an empty text, so an empty board is answered 200 with an empty body.
std::string lines(const std::vector<BoardRow>& rows, bool withRank) {
    std::string out;
    for (const BoardRow& r : rows) {
        if (withRank) {
            leaderboard::appendRecord(out, {std::to_string(r.rank), r.name, r.scoreText, r.uuid});
        } else {
            leaderboard::appendRecord(out, {r.name, r.scoreText, r.uuid});
        }
    }
    return out;
}

} // namespace

LeaderboardService::LeaderboardService(ScoreStore& store, LeaderboardDef def)
    : store_(store), def_(std::move(def)) {}

void LeaderboardService::addRoutes(Router& router) {
    router.add(kLeaderboardPath, [this](const HttpRequest& r) { return leaderboard(r); });
    router.add(kSavePath, [this](const HttpRequest& r) { return save(r); });
}

std::int64_t LeaderboardService::now() const {
    if (def_.now) {
        return def_.now();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

HttpResponse LeaderboardService::leaderboard(const HttpRequest& request) {
    const auto q = parseQuery(request.query);
    if (!q) {
        return bad("malformed query");
    }
    const auto f = q->get(field::operation);
    if (!f) {
        return bad("f is missing");
    }
    // Counted here and not inside addScore, so each of its many returns is covered. A query that
    // failed to parse above is not counted, since nothing shows that it was a post.
    if (*f == leaderboard::kAddScore) {
        HttpResponse r = addScore(*q);
        posts_.add(resultOf(r));
        return r;
    }
    if (*f == board::best || *f == board::all || *f == board::ownRank) {
        return board(*q, *f);
    }
    return bad("unknown f");
}

HttpResponse LeaderboardService::addScore(const Query& q) {
    const auto name = q.get(field::name);
    // The game writes the score unescaped, so the "+" of a float's exponent ("1.5E+07")
    // arrives as a space; a space has no other meaning in a number, so it is read back as "+".
    std::optional<std::string> scoreText;
    if (const auto raw = q.get(field::score)) {
        scoreText = std::string(*raw);
        std::replace(scoreText->begin(), scoreText->end(), ' ', '+');
    }
    const auto game = q.get(field::game);
    const auto uuid = q.get(field::uuid);
    const auto hash = q.get(field::hash);
    if (!name || !scoreText || !game || !uuid || !hash) {
        return bad("addscore needs name, score, game, uuid and hash");
    }
    if (!validName(*name)) {
        return badName();
    }
    const auto score = postedScore(*scoreText);
    if (!score) {
        return bad("score must be a number above 0");
    }
    if (!validGame(*game) || !validUuid(*uuid) || !validHash(*hash)) {
        return bad("malformed game, uuid or hash");
    }
    // The hash covers the score's text with its "+" put back, not the number: 1.5E+07 and 15000000
    // are equal as numbers but hash differently.
    const std::string expected =
        leaderboard::scorePostHash({*name, *scoreText, *game, *uuid}, def_.secret);
    const std::string given = lowercase(*hash);
    // The comparison takes the same time wherever the first difference lies. It reads
    // expected.size() bytes of both strings, so the given hash must not be shorter; validHash has
    // to stay ahead of it.
    if (CRYPTO_memcmp(expected.data(), given.data(), expected.size()) != 0) {
        return HttpResponse::text(403, "wrong hash\n");
    }
    ScorePost post{std::string(*game),
                   std::string(*uuid),
                   std::string(*name),
                   std::string(*scoreText),
                   *score,
                   now()};
    bool stored = false;
    {
        // The inner block ends the timer as soon as the store has answered, before a response is
        // built.
        ScopedTimer timed(storeSeconds_);
        stored = store_.addPost(post);
    }
    if (!stored) {
        return storageFailed();
    }
    return HttpResponse::text(200, "ok\n");
}

HttpResponse LeaderboardService::board(const Query& q, std::string_view name) {
    const auto game = q.get(field::game);
    const auto dayText = q.get(field::days);
    const auto numText = q.get(field::rows);
    const auto uuid = q.get(field::uuid);
    if (!game || !validGame(*game)) {
        return bad("game is missing or malformed");
    }
    if (!dayText) {
        return bad("day is missing");
    }
    // Asked on day 20000 since 1970, a day of 2 gives since = (20000 - 2) * 86400 = 1727827200,
    // the start of day 19998 in UTC. A day of 0 leaves since at 0, which takes in all posts.
    const auto day = wholeNumber(*dayText, 0, def_.maxDays);
    if (!day) {
        return bad("day must be a whole number from 0 to " + std::to_string(def_.maxDays));
    }
    // Equal means both given or both missing, so exactly one of them gets past this line. That is
    // why uuid can be read without a test once the num branch has returned.
    if (numText.has_value() == uuid.has_value()) {
        return bad("a board is asked with num (top rows) or with uuid (own rows), not both");
    }
    // Today's posts and those of the `day` whole days before it (days in UTC).
    const std::int64_t since = *day > 0 ? (dayOf(now()) - *day) * 86400 : 0;
    const std::string g(*game);
    std::optional<std::vector<BoardRow>> rows;
    if (numText) {
        if (name == board::ownRank) {
            return bad("BoardUserMax is asked with uuid");
        }
        const auto num = wholeNumber(*numText, 0, def_.maxRows);
        if (!num) {
            return bad("num must be a whole number from 0 to " + std::to_string(def_.maxRows));
        }
        {
            ScopedTimer timed(storeSeconds_);
            rows = name == board::all ? store_.all(g, since, *num) : store_.best(g, since, *num);
        }
        // No value means that the store failed; an empty list is a valid answer.
        if (!rows) {
            return storageFailed();
        }
        return HttpResponse::text(200, lines(*rows, false));
    }
    if (!validUuid(*uuid)) {
        return bad("malformed uuid");
    }
    const std::string u(*uuid);
    {
        ScopedTimer timed(storeSeconds_);
        // Both BoardMax and BoardUserMax end in bestOf here. An installation can have many posts,
        // so allOf is capped at maxRows.
        rows = name == board::all ? store_.allOf(g, u, since, def_.maxRows)
                                  : store_.bestOf(g, u, since);
    }
    if (!rows) {
        return storageFailed();
    }
    return HttpResponse::text(200, lines(*rows, true));
}

HttpResponse LeaderboardService::save(const HttpRequest& request) {
    // The work is done in saveScore so that each of its returns, a query that fails to parse
    // included, is counted once.
    HttpResponse r = saveScore(request);
    saves_.add(resultOf(r));
    return r;
}

HttpResponse LeaderboardService::saveScore(const HttpRequest& request) {
    const auto q = parseQuery(request.query);
    if (!q) {
        return bad("malformed query");
    }
    const auto scoreText = q->get("score");
    const auto name = q->get("name");
    if (!scoreText || !name) {
        return bad("save needs score and name");
    }
    // The range is that of a signed 32-bit integer; 0 and negative scores are accepted, unlike in
    // a post.
    const auto score = wholeNumber(*scoreText, -2147483648LL, 2147483647LL);
    if (!score) {
        return bad("score must be a whole number");
    }
    if (!validName(*name)) {
        return badName();
    }
    bool stored = false;
    {
        ScopedTimer timed(storeSeconds_);
        stored = store_.addSave(std::string(*name), *score, now());
    }
    if (!stored) {
        return storageFailed();
    }
    return HttpResponse::text(200, "ok\n");
}

} // namespace server
