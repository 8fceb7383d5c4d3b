// The leaderboard client: the only component that talks to the leaderboard server. It posts
// a score (with an MD5 hash over the post and the shared secret) and reads top lists and
// this installation's rows back, one GET request at a time in the whole program: the static
// busy flag `onLoad` refuses new requests until the current one has been answered (callers
// retry a second later). Answers reach the caller through a callback, after the flag has
// been cleared, so a callback may start the next request at once. A component destroyed
// while its request is in flight clears the flag, so that later requests are not refused
// for ever. A list answer that ends in an incomplete record counts as failed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace Board_Game {

class LB_ManagerBoard : public engine::Component {
public:
    using Board_dataDelegateAdd = std::function<void(bool bool_send)>;
    using Board_dataDelegateGetBoard = std::function<void(
        std::string baord_name, std::vector<std::string> board_name,
        std::vector<std::string> board_score, std::vector<std::string> board_uuid, bool bool_send)>;
    using Board_dataDelegateGetBoardUserRank = std::function<void(
        std::string baord_name, std::vector<std::string> board_rank,
        std::vector<std::string> board_name, std::vector<std::string> board_score,
        std::vector<std::string> board_uuid, bool bool_send)>;

    // The published instance of the current engine (set at creation).
    static LB_ManagerBoard* In();

    LB_ManagerBoard();

    std::string privateKey; // the shared secret (ARENA_LEADERBOARD_SECRET)
    std::string
        AddScoreURL; // up to and including "addscore.php?" (ARENA_LEADERBOARD_URL); empty: none
    std::string iGameID = "tobraio"; // the game's identifier on the server
    static inline bool onLoad = false;
    std::string gen_uuid; // this installation's identifier, kept under "uuid"

    // True when the request was started (or, for a score not above 0, skipped: nothing is
    // sent and the callback never runs); false when busy, and then nothing happens.
    bool addScore(std::string argName, float argScore, std::string argUUid,
                  Board_dataDelegateAdd callback);
    bool getScore(std::string argBoard, int argNum, int argDay,
                  Board_dataDelegateGetBoard callback);
    bool getUUID_Score(std::string argName, int argDay, std::string arguuid,
                       Board_dataDelegateGetBoardUserRank callback);

    void awake() override;
    void onDestroy() override;

private:
    engine::Routine AddScore(std::string name, float score, std::string uuid,
                             Board_dataDelegateAdd callback);
    engine::Routine GetScore(std::string board, int num, int day,
                             Board_dataDelegateGetBoard callback);
    engine::Routine GetUUID_Score(std::string board, std::string uuid, int day,
                                  Board_dataDelegateGetBoardUserRank callback);
    // The caller's identifier, or the device's, or gen_uuid when the device has none.
    std::string resolveId(const std::string& given) const;
    bool accept();
    void answered();
    // True when no leaderboard is set (the headless tool and the tests are given none unless a
    // setting points them at one): the request then fails at once, as when the server cannot
    // be reached, and nothing is sent.
    bool unset();

    bool ownsRequest_ = false; // this instance set onLoad for its request in flight
};

} // namespace Board_Game
