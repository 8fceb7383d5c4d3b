// The leaderboard client: the only component that talks to the leaderboard server. It posts
// a score (with an MD5 hash over the post and the shared secret) and reads top lists and
// this installation's rows back, one GET request at a time in the whole program: the static
// busy flag `busy` refuses new requests until the current one has been answered (callers
// retry a second later). Answers reach the caller through a callback, after the flag has
// been cleared, so a callback may start the next request at once. A component destroyed
// while its request is in flight clears the flag, so that later requests are not refused
// for ever. A list answer that ends in an incomplete record counts as failed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace leaderboard {

class LeaderboardClient : public engine::Component {
public:
    using PostCallback = std::function<void(bool posted)>;
    using BoardCallback =
        std::function<void(std::string board, std::vector<std::string> names,
                           std::vector<std::string> scores, std::vector<std::string> ids, bool ok)>;
    using UserRankCallback = std::function<void(
        std::string board, std::vector<std::string> ranks, std::vector<std::string> names,
        std::vector<std::string> scores, std::vector<std::string> ids, bool ok)>;

    // The published instance of the current engine (set at creation).
    static LeaderboardClient* current();

    LeaderboardClient();

    std::string sharedSecret; // the shared secret (ARENA_LEADERBOARD_SECRET)
    std::string
        scriptUrl; // up to and including "addscore.php?" (ARENA_LEADERBOARD_URL); empty: none
    std::string gameId = "tobraio"; // the game's identifier on the server
    static inline bool busy = false;
    std::string installationId; // this installation's identifier, kept under "uuid"

    // True when the request was started (or, for a score not above 0, skipped: nothing is
    // sent and the callback never runs); false when busy, and then nothing happens.
    bool postScore(std::string name, float score, std::string id, PostCallback callback);
    bool requestBoard(std::string board, int count, int days, BoardCallback callback);
    bool requestUserRank(std::string board, int days, std::string id, UserRankCallback callback);

    void awake() override;
    void onDestroy() override;

private:
    engine::Routine sendPost(std::string name, float score, std::string givenId,
                             PostCallback callback);
    engine::Routine fetchBoard(std::string board, int count, int days, BoardCallback callback);
    engine::Routine fetchUserRank(std::string board, std::string id, int days,
                                  UserRankCallback callback);
    // The caller's identifier, or the device's, or installationId when the device has none.
    std::string resolveId(const std::string& given) const;
    bool claim();
    void release();
    // True when no leaderboard is set (the headless tool and the tests are given none unless a
    // setting points them at one): the request then fails at once, as when the server cannot
    // be reached, and nothing is sent.
    bool unset();

    bool ownsRequest_ = false; // this instance set busy for its request in flight
};

} // namespace leaderboard
