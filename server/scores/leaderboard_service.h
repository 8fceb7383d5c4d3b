// The leaderboard and score service of arena-server, speaking the game's protocol:
//   /leaderboard_game/addscore.php?f=addscore&name=N&score=S&game=G&uuid=U&hash=H
//       stores a post when H is the MD5 (hex) of N S G U and the shared secret, joined;
//   /leaderboard_game/addscore.php?f=BOARD&game=G&num=K&day=D
//       the top K rows of BOARD, one "name<TAB>score<TAB>uuid" line each;
//   /leaderboard_game/addscore.php?f=BOARD&game=G&uuid=U&day=D
//       the installation's rows of BOARD, one "rank<TAB>name<TAB>score<TAB>uuid" line each;
//   /save.php?score=S&name=N
//       keeps one finished match's score.
// Boards: "BoardMax" (best post per installation), "BoardAll" (every post) and
// "BoardUserMax" (the installation's rank and best on BoardMax; asked by uuid). D > 0 keeps
// only posts of the last D days: today's (in UTC) and those of the D whole days before it. A
// missing or malformed parameter is answered 400 and changes nothing; a wrong hash is answered 403
// and stored nowhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scores/protocol/leaderboard_request.h"
#include "server/http/router.h"
#include "server/metrics/histogram.h"
#include "server/metrics/labelled_counter.h"
#include "server/scores/score_store.h"

namespace server {

class Query;

struct LeaderboardDef {
    std::string secret;                           // the shared secret; never logged
    std::function<std::int64_t()> now;            // Unix seconds; empty: the system clock
    std::int64_t maxRows = leaderboard::kMaxRows; // largest `num` accepted
    std::int64_t maxDays = leaderboard::kMaxDays; // largest `day` accepted
};

class LeaderboardService : public Service {
public:
    LeaderboardService(ScoreStore& store, LeaderboardDef def);
    void addRoutes(Router& router) override;

    HttpResponse leaderboard(const HttpRequest& request);
    HttpResponse save(const HttpRequest& request);

    static constexpr const char* kLeaderboardPath = leaderboard::kScriptPath.data();
    static constexpr const char* kSavePath = "/save.php";

    // Score posts (addscore) and match scores (save.php) by result: "stored", "malformed",
    // "bad_hash" (posts only), "store_failed".
    const LabelledCounter& posts() const { return posts_; }
    const LabelledCounter& saves() const { return saves_; }
    // How long each call to the score store took, waiting for it included.
    const Histogram& storeSeconds() const { return storeSeconds_; }

private:
    std::int64_t now() const;
    HttpResponse addScore(const Query& q);
    HttpResponse saveScore(const HttpRequest& request);
    HttpResponse board(const Query& q, std::string_view name);

    ScoreStore& store_;
    LeaderboardDef def_;
    LabelledCounter posts_{"stored", "malformed", "bad_hash", "store_failed"};
    LabelledCounter saves_{"stored", "malformed", "store_failed"};
    Histogram storeSeconds_{Histogram::latencyBounds()};
};

} // namespace server
