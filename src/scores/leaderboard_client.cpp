/*
 * Carries one leaderboard request at a time and turns its answer into a callback. A public request
 * method claims the program-wide flag and starts a routine; the routine builds the address, waits
 * for the GET, releases the flag, splits the body into columns if it asked for a list, and calls
 * back. A request that finds the flag taken is refused before any routine starts. Identifiers are
 * settled by resolveId, which relies on awake having loaded or made the installation's own.
 */
#include "scores/leaderboard_client.h"

#include "core/game_config.h"
#include "core/names.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/http/http_client.h"
#include "scores/guid.h"
#include "scores/protocol/leaderboard_answer.h"
#include "scores/protocol/leaderboard_request.h"

namespace leaderboard {
namespace {

using leaderboard::BoardColumns;

// The list answer as columns of `width`; false (logged) when it ends in an incomplete record.
bool readColumns(const std::string& board, const std::string& body, std::size_t width,
                 BoardColumns& out) {
    // The complete records are in `out` even when this returns false; the callers drop them then.
    // With width 3, a body of 7 fields gives 2 records and 1 field left over, so the whole answer
    // is refused.
    out = leaderboard::boardColumns(body, width);
    if (out.leftover == 0) {
        return true;
    }
    engine::logWarning("leaderboard: the answer for " + board + " ends in an incomplete record (" +
                       std::to_string(out.leftover) + " of " + std::to_string(width) +
                       " fields); not used");
    return false;
}

} // namespace

LeaderboardClient* LeaderboardClient::current() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<LeaderboardClient>() : nullptr;
}

LeaderboardClient::LeaderboardClient()
    : sharedSecret(config::get().leaderboardSecret), scriptUrl(config::get().leaderboardUrl) {}

void LeaderboardClient::awake() {
    engine().publish(this);
    engine::SettingsStore& settings = engine().settings();
    const std::string stored = settings.getString(names::keys::uuid);
    // An empty stored value counts as no identifier; the new one is written back under the same
    // key, so that later starts read it instead of making another.
    if (stored.empty()) {
        installationId = newGuidText();
        settings.setString(names::keys::uuid, installationId);
        engine::logInfo("Set UUID NEW");
    } else {
        installationId = stored;
        engine::logInfo("Read UUID" + installationId);
    }
}

void LeaderboardClient::onDestroy() {
    // Its routine will never resume: the flag must not stay set for the rest of the run.
    if (ownsRequest_) {
        ownsRequest_ = false;
        busy = false;
    }
}

std::string LeaderboardClient::resolveId(const std::string& given) const {
    if (!given.empty()) {
        return given;
    }
    const std::string device = device::current().uniqueId();
    return device.empty() || device == "n/a" ? installationId : device;
}

// Each routine calls this first, with the flag held. On true the flag is already released, so the
// routine only has to report failure and end; on false the claim stays in force for the GET.
bool LeaderboardClient::unset() {
    if (!scriptUrl.empty()) {
        return false;
    }
    release();
    engine::logInfo("leaderboard: none is set (ARENA_LEADERBOARD_URL); nothing is sent");
    return true;
}

bool LeaderboardClient::claim() {
    if (busy) {
        return false;
    }
    busy = true;
    ownsRequest_ = true;
    return true;
}

void LeaderboardClient::release() {
    ownsRequest_ = false;
    busy = false;
}

bool LeaderboardClient::postScore(std::string name, float score, std::string id,
                                  PostCallback callback) {
    // Written as a negation so that NaN, for which `>` is false, is skipped too. It comes before
    // claim(), so the flag is not touched, and returns true so that the caller does not retry.
    if (!(score > 0)) {
        return true; // not a positive number: nothing to post
    }
    if (!claim()) {
        return false;
    }
    startRoutine(sendPost(std::move(name), score, std::move(id), std::move(callback)));
    return true;
}

bool LeaderboardClient::requestBoard(std::string board, int count, int days,
                                     BoardCallback callback) {
    if (!claim()) {
        return false;
    }
    startRoutine(fetchBoard(std::move(board), count, days, std::move(callback)));
    return true;
}

bool LeaderboardClient::requestUserRank(std::string board, int days, std::string givenId,
                                        UserRankCallback callback) {
    const std::string id = resolveId(givenId);
    if (!claim()) {
        return false;
    }
    startRoutine(fetchUserRank(std::move(board), id, days, std::move(callback)));
    return true;
}

// The strings are taken by value because the routine's frame must own them across the co_await,
// when the caller's own may be gone.
engine::Routine LeaderboardClient::sendPost(std::string name, float score, std::string givenId,
                                            PostCallback callback) {
    if (unset()) {
        if (callback) {
            callback(false);
        }
        co_return;
    }
    const std::string id = resolveId(givenId);
    const std::string scoreText = leaderboard::floatText(score);
    const std::string url =
        scriptUrl + leaderboard::scorePostQuery({name, scoreText, gameId, id}, sharedSecret);
    const http::HttpResult r = co_await http::HttpClient::of(engine()).get(url);
    release();
    if (callback) {
        // Only the GET's success is reported; the answer's body is not looked at.
        callback(r.success);
    }
}

engine::Routine LeaderboardClient::fetchBoard(std::string board, int count, int days,
                                              BoardCallback callback) {
    if (unset()) {
        if (callback) {
            callback(board, {}, {}, {}, false);
        }
        co_return;
    }
    const std::string url = scriptUrl + leaderboard::topRowsQuery(board, gameId, count, days);
    const http::HttpResult r = co_await http::HttpClient::of(engine()).get(url);
    release();
    engine::logInfo(r.body);
    BoardColumns c;
    if (!r.success) {
        if (callback) {
            callback(board, {}, {}, {}, false);
        }
        engine::logInfo("error!");
        co_return;
    }
    if (!readColumns(board, r.body, leaderboard::kTopRowFields, c)) {
        if (callback) {
            callback(board, {}, {}, {}, false);
        }
        co_return;
    }
    if (callback) {
        // The three indexes exist even for an empty body, because boardColumns makes `width`
        // columns before it fills them; the caller then gets empty lists with ok true.
        callback(board, std::move(c.columns[0]), std::move(c.columns[1]), std::move(c.columns[2]),
                 true);
    }
}

engine::Routine LeaderboardClient::fetchUserRank(std::string board, std::string id, int days,
                                                 UserRankCallback callback) {
    if (unset()) {
        if (callback) {
            callback(board, {}, {}, {}, {}, false);
        }
        co_return;
    }
    const std::string url = scriptUrl + leaderboard::ownRowsQuery(board, gameId, id, days);
    const http::HttpResult r = co_await http::HttpClient::of(engine()).get(url);
    release();
    engine::logInfo(r.body);
    BoardColumns c;
    if (!r.success) {
        if (callback) {
            callback(board, {}, {}, {}, {}, false);
        }
        engine::logInfo("error!");
        co_return;
    }
    if (!readColumns(board, r.body, leaderboard::kOwnRowFields, c)) {
        if (callback) {
            callback(board, {}, {}, {}, {}, false);
        }
        co_return;
    }
    if (callback) {
        // The rank comes first here, so name, score and identifier sit one column further on than
        // in fetchBoard.
        callback(board, std::move(c.columns[0]), std::move(c.columns[1]), std::move(c.columns[2]),
                 std::move(c.columns[3]), true);
    }
}

} // namespace leaderboard
