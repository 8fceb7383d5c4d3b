// The leaderboard panel. One second after it is shown it posts the last match's score (only
// in the match scene), then asks the leaderboard client for the top ten of "BoardMax" and for
// this installation's row of "BoardUserMax", and shows them as rows under `rowList`: the
// top rows in white, numbered from 1, and the player's own row ("you.") in yellow on
// `ownRow`. A request refused because the client is busy is asked again a second later,
// until it is accepted. logTopOfMonth and logTopOfWeek read "BoardAll" and only log the rows.
// As the board preview port, it also fetches the rows before the panel opens (prepareBoard).
#pragma once

#include <string>
#include <vector>

#include "core/board_preview_port.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

class LeaderboardScreen : public engine::Component, public BoardPreviewPort {
public:
    static LeaderboardScreen* current();

    engine::Ref<engine::Entity> ownRow;  // the row template, and the player's own row
    engine::Ref<engine::Entity> rowList; // the rows' parent; its first child stays

    void awake() override;
    void onEnable() override;
    void start() override;
    const engine::MethodTable& methodTable() const override;

    // Each also a scheduled call, by its name in the method table.
    void postLastScore(); // "btnADDScore": the stored "score_online"
    void requestTopTen(); // "btnGetTOP"
    void requestOwnRow(); // "btnGetUUID_Score"
    void logTopOfMonth(); // "btnGetTOPALL": three rows of the last 29 days
    void logTopOfWeek();  // "btnGetTOP7": three rows of the last 6 days

    // The board preview port: the top ten, then the own row.
    void prepareBoard() override;

private:
    void postAndRequest(); // "add"
    void showBoard(std::string board, std::vector<std::string> names,
                   std::vector<std::string> scores, std::vector<std::string> ids, bool ok);
    void showOwnRow(std::string board, std::vector<std::string> ranks,
                    std::vector<std::string> names, std::vector<std::string> scores,
                    std::vector<std::string> ids, bool ok);
    void logPosted(bool ok);
    void requestBoard(const std::string& board, int count, int days, std::string_view retry);

    bool preparing_ = false; // prepareBoard's top ten is on its way: the own row follows it
};
