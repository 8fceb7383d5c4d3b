/*
 * Runs leaderboard requests as coroutines over HTTP and hands the parsed answers to callbacks. A
 * public method claims the busy flag through accept() and starts its routine; the routine builds
 * the address, awaits the answer, releases the flag through answered() and only then calls back.
 * With no address set, the routine takes a short way out that also releases the flag and reports
 * failure. awake() has to run before the first request, since it settles the identifier used when
 * the device offers none.
 */
#include "scores/lb_manager_board.h"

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

namespace Board_Game {
namespace {

using leaderboard::BoardColumns;

// The list answer as columns of `width`; false (logged) when it ends in an incomplete record.
bool readColumns(const std::string& board, const std::string& body, std::size_t width,
                 BoardColumns& out) {
    // One stray field spoils the whole answer, not just its last record: seven fields at a width
    // of 3 make two records with one left over, and the result is false.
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

LB_ManagerBoard* LB_ManagerBoard::In() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<LB_ManagerBoard>() : nullptr;
}

// The configuration is read once, here; requests use the members, so a changed member takes effect
// from the next request built.
LB_ManagerBoard::LB_ManagerBoard()
    : privateKey(config::get().leaderboardSecret), AddScoreURL(config::get().leaderboardUrl) {}

void LB_ManagerBoard::awake() {
    engine().publish(this);
    engine::SettingsStore& settings = engine().settings();
    const std::string stored = settings.getString(names::keys::uuid);
    // A stored identifier is kept, so the server sees the same installation on later runs; a new
    // one is made only when the store yields an empty text.
    if (stored.empty()) {
        gen_uuid = newGuidText();
        settings.setString(names::keys::uuid, gen_uuid);
        engine::logInfo("Set UUID NEW");
    } else {
        gen_uuid = stored;
        engine::logInfo("Read UUID" + gen_uuid);
    }
}

// `onLoad` is shared by all instances, and `ownsRequest_` tells whose request is in flight.
// Without that test, destroying an idle client would clear the flag during another client's
// request.
void LB_ManagerBoard::onDestroy() {
    // Its routine will never resume: the flag must not stay set for the rest of the run.
    if (ownsRequest_) {
        ownsRequest_ = false;
        onLoad = false;
    }
}

std::string LB_ManagerBoard::resolveId(const std::string& given) const {
    if (!given.empty()) {
        return given;
    }
    const std::string device = device::current().uniqueId();
    // An empty text and "n/a" both count as the device having no identifier.
    return device.empty() || device == "n/a" ? gen_uuid : device;
}

// Releases the flag itself before returning true, so a routine that sees true has only to call
// back and leave.
bool LB_ManagerBoard::unset() {
    if (!AddScoreURL.empty()) {
        return false;
    }
    answered();
    engine::logInfo("leaderboard: none is set (ARENA_LEADERBOARD_URL); nothing is sent");
    return true;
}

// Claims the flag for this instance. Each true result must be followed by answered(), or by
// onDestroy() if the routine is cut short; otherwise all later requests are refused.
bool LB_ManagerBoard::accept() {
    if (onLoad) {
        return false;
    }
    onLoad = true;
    ownsRequest_ = true;
    return true;
}

void LB_ManagerBoard::answered() {
    ownsRequest_ = false;
    onLoad = false;
}

bool LB_ManagerBoard::addScore(std::string argName, float argScore, std::string argUUid,
                               Board_dataDelegateAdd callback) {
    // Written as a negation so that NaN is turned away too, since each comparison with NaN is
    // false; `argScore <= 0` would let it through.
    if (!(argScore > 0)) {
        return true; // not a positive number: nothing to post
    }
    // Claimed before the routine starts, because the routine does not check the flag itself.
    if (!accept()) {
        return false;
    }
    startRoutine(AddScore(std::move(argName), argScore, std::move(argUUid), std::move(callback)));
    return true;
}

bool LB_ManagerBoard::getScore(std::string argBoard, int argNum, int argDay,
                               Board_dataDelegateGetBoard callback) {
    if (!accept()) {
        return false;
    }
    startRoutine(GetScore(std::move(argBoard), argNum, argDay, std::move(callback)));
    return true;
}

bool LB_ManagerBoard::getUUID_Score(std::string argName, int argDay, std::string arguuid,
                                    Board_dataDelegateGetBoardUserRank callback) {
    const std::string id = resolveId(arguuid);
    if (!accept()) {
        return false;
    }
    startRoutine(GetUUID_Score(std::move(argName), id, argDay, std::move(callback)));
    return true;
}

// The parameters are taken by value because the coroutine outlives the call to addScore();
// references to that call's arguments would dangle after the co_await. The same holds for the two
// routines below.
engine::Routine LB_ManagerBoard::AddScore(std::string name, float score, std::string uuid,
                                          Board_dataDelegateAdd callback) {
    if (unset()) {
        if (callback) {
            callback(false);
        }
        co_return;
    }
    // An empty `uuid` is replaced here, so the post carries the same kind of identifier that
    // getUUID_Score later asks for.
    const std::string id = resolveId(uuid);
    const std::string scoreText = leaderboard::floatText(score);
    const std::string url =
        AddScoreURL + leaderboard::scorePostQuery({name, scoreText, iGameID, id}, privateKey);
    const http::HttpResult r = co_await http::HttpClient::of(engine()).get(url);
    answered();
    if (callback) {
        callback(r.success);
    }
}

engine::Routine LB_ManagerBoard::GetScore(std::string board, int num, int day,
                                          Board_dataDelegateGetBoard callback) {
    if (unset()) {
        if (callback) {
            callback(board, {}, {}, {}, false);
        }
        co_return;
    }
    const std::string url = AddScoreURL + leaderboard::topRowsQuery(board, iGameID, num, day);
    const http::HttpResult r = co_await http::HttpClient::of(engine()).get(url);
    // Released before the result is examined, so none of the exits below has to do it and the
    // callback finds the client free.
    answered();
    engine::logInfo(r.body);
    BoardColumns c;
    if (!r.success) {
        if (callback) {
            callback(board, {}, {}, {}, false);
        }
        engine::logInfo("error!");
        co_return;
    }
    // A request can succeed and still bring an unusable list; the caller gets the same empty
    // columns and false as for a failed request.
    if (!readColumns(board, r.body, leaderboard::kTopRowFields, c)) {
        if (callback) {
            callback(board, {}, {}, {}, false);
        }
        co_return;
    }
    if (callback) {
        // The indexes follow the order of fields in a record, which is name, score, identifier,
        // and match the callback's parameters.
        callback(board, std::move(c.columns[0]), std::move(c.columns[1]), std::move(c.columns[2]),
                 true);
    }
}

// Goes through the same steps as GetScore, but asks for the rows of one identifier, which
// getUUID_Score has already resolved.
engine::Routine LB_ManagerBoard::GetUUID_Score(std::string board, std::string uuid, int day,
                                               Board_dataDelegateGetBoardUserRank callback) {
    if (unset()) {
        if (callback) {
            callback(board, {}, {}, {}, {}, false);
        }
        co_return;
    }
    const std::string url = AddScoreURL + leaderboard::ownRowsQuery(board, iGameID, uuid, day);
    const http::HttpResult r = co_await http::HttpClient::of(engine()).get(url);
    answered();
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
        // Records here are one field wider than in GetScore: index 0 is the rank, which moves
        // name, score and identifier to 1, 2 and 3.
        callback(board, std::move(c.columns[0]), std::move(c.columns[1]), std::move(c.columns[2]),
                 std::move(c.columns[3]), true);
    }
}

} // namespace Board_Game
