// The leaderboard panel. One second after it is shown it posts the last match's score (only
// in the match scene), then asks the leaderboard client for the top ten of "BoardMax" and for
// this installation's row of "BoardUserMax", and shows them as rows under `board_list`: the
// top rows in white, numbered from 1, and the player's own row ("you.") in yellow on
// `txt_list`. A request refused because the client is busy is asked again a second later,
// until it is accepted. btnGetTOPALL and btnGetTOP7 read "BoardAll" and only log the rows.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class LB_Board_Ex : public engine::Component {
public:
    static LB_Board_Ex* In();

    engine::Ref<engine::Entity> txt_list;   // the row template, and the player's own row
    engine::Ref<engine::Entity> board_list; // the rows' parent; its first child stays

    void onEnable() override;
    void start() override;
    const engine::MethodTable& methodTable() const override;

    void btnADDScore();
    void btnGetTOP();
    void btnGetUUID_Score();
    void btnGetTOPALL();
    void btnGetTOP7();

private:
    void add();
    void CallBackGetBoard(std::string baord_, std::vector<std::string> board_name,
                          std::vector<std::string> board_score, std::vector<std::string> board_uuid,
                          bool bool_send);
    void CallBackGetBoardUserRank(std::string baord_, std::vector<std::string> board_rank,
                                  std::vector<std::string> board_name,
                                  std::vector<std::string> board_score,
                                  std::vector<std::string> board_uuid, bool bool_send);
    void CallBackAdd(bool bool_send);
    void getBoard(const std::string& board, int num, int day, std::string_view retry);
};
