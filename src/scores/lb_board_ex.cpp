/*
 * Fills a leaderboard panel from requests made through the leaderboard client. Enabling the panel
 * schedules add() by name, and add() issues the requests one after another without waiting for
 * answers. The client takes one request at a time, so a refused one schedules its own method
 * again, and the requests sort themselves out through these retries. Answers arrive later in the
 * CallBack methods, which log them or write labels. The top list and the player's own row share
 * the `txt_list` entity: the first hides it and copies it, the second shows it.
 */
#include "scores/lb_board_ex.h"

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/ui/clone.h"
#include "platform/ui/label.h"
#include "scores/lb_manager_board.h"
#include "scores/protocol/leaderboard_request.h"

using Board_Game::LB_ManagerBoard;

namespace {

const std::string kBoardMax(leaderboard::board::best);
const std::string kBoardAll(leaderboard::board::all);
const std::string kBoardUserMax(leaderboard::board::ownRank);

const render::Color kWhite{1, 1, 1, 1};
const render::Color kYellow{1, 0.92156863f, 0.015686275f, 1};

// Gives null both for a null entity and for one without a label, so callers need only one test.
ui::Label* firstLabel(engine::Entity* e) {
    return e ? e->getComponentInChildren<ui::Label>() : nullptr;
}

// The client the screen talks to; the scene always holds one (a missing one is a fault of
// the scene, reported once per request).
LB_ManagerBoard* client() {
    LB_ManagerBoard* c = LB_ManagerBoard::In();
    if (!c) {
        engine::logError("leaderboard: no leaderboard client in this scene");
    }
    return c;
}

} // namespace

LB_Board_Ex* LB_Board_Ex::In() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<LB_Board_Ex>() : nullptr;
}

// Links the names passed to invoke() with the methods they run. A method that is scheduled by
// name, as add() and each refused request are, needs its entry here. The table is static: it is
// built on the first call and shared by all panels.
const engine::MethodTable& LB_Board_Ex::methodTable() const {
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::add), &LB_Board_Ex::add),
        engine::scheduled(std::string(names::calls::btnADDScore), &LB_Board_Ex::btnADDScore),
        engine::scheduled(std::string(names::calls::btnGetTOP), &LB_Board_Ex::btnGetTOP),
        engine::scheduled(std::string(names::calls::btnGetUUID_Score),
                          &LB_Board_Ex::btnGetUUID_Score),
        engine::scheduled(std::string(names::calls::btnGetTOPALL), &LB_Board_Ex::btnGetTOPALL),
        engine::scheduled(std::string(names::calls::btnGetTOP7), &LB_Board_Ex::btnGetTOP7),
    };
    return table;
}

void LB_Board_Ex::onEnable() {
    // The retry delay also serves as the pause before the first round of requests.
    invoke(names::calls::add, balance::scores::kBoardRetrySeconds);
}

void LB_Board_Ex::start() {
    engine().publish(this);
}

// The calls do not wait for one another. While a post is in flight both reads are refused and come
// back through their own retries; without one, the top list normally takes the client and only the
// own-row read has to wait.
void LB_Board_Ex::add() {
    if (engine().sceneName() == names::scenes::room_game) {
        btnADDScore();
    }
    btnGetTOP();
    btnGetUUID_Score();
}

void LB_Board_Ex::btnADDScore() {
    LB_ManagerBoard* c = client();
    if (!c) {
        return;
    }
    const engine::SettingsStore& s = engine().settings();
    // The answer may come after this panel is gone, so the callback holds a Ref and not `this`;
    // when get() gives null, the answer is dropped.
    engine::Ref<LB_Board_Ex> self(this);
    const bool accepted =
        c->addScore(s.getString(names::keys::name),
                    static_cast<float>(s.getInt(names::keys::score_online)), "", [self](bool ok) {
                        if (LB_Board_Ex* b = self.get()) {
                            b->CallBackAdd(ok);
                        }
                    });
    // False means the client was busy. A score of zero or less is reported as accepted although
    // nothing is sent, so it causes no endless retry.
    if (!accepted) {
        invoke(names::calls::btnADDScore, balance::scores::kBoardRetrySeconds);
    }
}

// Common path of the three list requests. `retry` must be the scheduled name of the calling
// method, so that a refused request is repeated with the same board, row count and day value.
void LB_Board_Ex::getBoard(const std::string& board, int num, int day, std::string_view retry) {
    LB_ManagerBoard* c = client();
    if (!c) {
        return;
    }
    engine::Ref<LB_Board_Ex> self(this);
    const bool accepted =
        c->getScore(board, num, day,
                    [self](std::string b, std::vector<std::string> n, std::vector<std::string> s,
                           std::vector<std::string> u, bool ok) {
                        if (LB_Board_Ex* screen = self.get()) {
                            screen->CallBackGetBoard(std::move(b), std::move(n), std::move(s),
                                                     std::move(u), ok);
                        }
                    });
    if (!accepted) {
        invoke(retry, balance::scores::kBoardRetrySeconds);
    }
}

void LB_Board_Ex::btnGetTOP() {
    getBoard(kBoardMax, 10, 0, names::calls::btnGetTOP);
}

void LB_Board_Ex::btnGetTOPALL() {
    getBoard(kBoardAll, 3, 29, names::calls::btnGetTOPALL);
}

void LB_Board_Ex::btnGetTOP7() {
    getBoard(kBoardAll, 3, 6, names::calls::btnGetTOP7);
}

void LB_Board_Ex::btnGetUUID_Score() {
    LB_ManagerBoard* c = client();
    if (!c) {
        return;
    }
    engine::Ref<LB_Board_Ex> self(this);
    // The empty identifier leaves the choice to the client, which takes the device's own or the
    // generated one.
    const bool accepted = c->getUUID_Score(
        kBoardUserMax, 0, "",
        [self](std::string b, std::vector<std::string> r, std::vector<std::string> n,
               std::vector<std::string> s, std::vector<std::string> u, bool ok) {
            if (LB_Board_Ex* screen = self.get()) {
                screen->CallBackGetBoardUserRank(std::move(b), std::move(r), std::move(n),
                                                 std::move(s), std::move(u), ok);
            }
        });
    if (!accepted) {
        invoke(names::calls::btnGetUUID_Score, balance::scores::kBoardRetrySeconds);
    }
}

// Takes the answer as columns: index i in the three vectors is one row. The client passes equally
// long columns on success and empty ones on failure, so one index can serve all three.
void LB_Board_Ex::CallBackGetBoard(std::string baord_, std::vector<std::string> board_name,
                                   std::vector<std::string> board_score,
                                   std::vector<std::string> board_uuid, bool bool_send) {
    if (!bool_send) {
        engine::logInfo("Error Get!");
        return;
    }
    engine::logInfo(baord_);
    // Answers for all the list requests land here, so the board's name decides whether rows are
    // built or only logged.
    if (baord_ != kBoardMax) {
        for (std::size_t i = 0; i < board_name.size(); ++i) {
            engine::logInfo(board_name[i] + ":Score: " + board_score[i] +
                            ": UUID:" + board_uuid[i]);
        }
        return;
    }
    engine::Entity* row = txt_list.get();
    engine::Entity* list = board_list.get();
    if (!row || !list) {
        return;
    }
    // Hidden while it serves as the template; CallBackGetBoardUserRank shows it again when the
    // player's own row arrives.
    row->setActive(false);
    // Clears the rows of the previous answer, or they would pile up with each refresh. The rising
    // index relies on destroy() leaving the child list unchanged until the loop is over.
    for (int i = 1; i < list->childCount(); ++i) {
        engine().destroy(list->child(i));
    }
    for (std::size_t i = 0; i < board_name.size(); ++i) {
        engine::Entity* clone = ui::cloneTree(*row, list);
        if (ui::Label* label = firstLabel(clone)) {
            // The score stays the text the server sent. Index 0 with "Player100" and "42" reads
            // "#1.Player100 - 42".
            label->text =
                "#" + std::to_string(i + 1) + "." + board_name[i] + " - " + board_score[i];
            label->color = kWhite;
        }
        // The clone is copied from the hidden template, so it is switched on here, once its text
        // is set.
        clone->setActive(true);
    }
}

void LB_Board_Ex::CallBackGetBoardUserRank(std::string baord_,
                                           std::vector<std::string> /*board_rank*/,
                                           std::vector<std::string> board_name,
                                           std::vector<std::string> board_score,
                                           std::vector<std::string> board_uuid, bool bool_send) {
    // A successful answer can still hold no row for this player; testing for that here keeps index
    // 0 valid below. On these exits the shared row stays as it was, which is hidden if the top
    // list has just been built.
    if (!bool_send || baord_ != kBoardUserMax || board_name.empty()) {
        return;
    }
    if (engine::Entity* row = txt_list.get()) {
        row->setActive(true);
        if (ui::Label* label = firstLabel(row)) {
            // Only the first record is shown, and the rank column is left out of the text.
            label->text = "you." + board_name[0] + " - " + board_score[0];
            label->color = kYellow;
        }
    }
    engine::logInfo(board_name[0] + ":Score: " + board_score[0] + ": UUID:" + board_uuid[0]);
}

// A post that was sent and failed is only logged; retries are for requests the client refused.
void LB_Board_Ex::CallBackAdd(bool bool_send) {
    engine::logInfo(bool_send ? "Call : Add" : "Call : Error");
}
