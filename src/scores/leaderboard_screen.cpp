/*
 * Asks the leaderboard client for the panel's rows and writes the answers into labels cloned from
 * a template row. onEnable schedules postAndRequest by name, and the requests run from there, each
 * handing the client a callback that leads to showBoard, showOwnRow or logPosted. A refused
 * request schedules its own method again through the method table. `ownRow` is both the template
 * and the player's row, so a successful top-ten answer hides it and the own-row answer shows it
 * again.
 */
#include "scores/leaderboard_screen.h"

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/port_registry.h"
#include "platform/engine/settings.h"
#include "platform/ui/clone.h"
#include "platform/ui/label.h"
#include "scores/leaderboard_client.h"
#include "scores/protocol/leaderboard_request.h"

using leaderboard::LeaderboardClient;

namespace {

const std::string kBoardMax(leaderboard::board::best);
const std::string kBoardAll(leaderboard::board::all);
const std::string kBoardUserMax(leaderboard::board::ownRank);

const render::Color kWhite{1, 1, 1, 1};
const render::Color kYellow{1, 0.92156863f, 0.015686275f, 1};

ui::Label* firstLabel(engine::Entity* e) {
    return e ? e->getComponentInChildren<ui::Label>() : nullptr;
}

// The client the screen talks to; the scene always holds one (a missing one is a fault of
// the scene, reported once per request).
LeaderboardClient* client() {
    LeaderboardClient* c = LeaderboardClient::current();
    if (!c) {
        engine::logError("leaderboard: no leaderboard client in this scene");
    }
    return c;
}

} // namespace

LeaderboardScreen* LeaderboardScreen::current() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<LeaderboardScreen>() : nullptr;
}

// Retries are scheduled by name with invoke, so a method whose request may be refused needs its
// entry here.
const engine::MethodTable& LeaderboardScreen::methodTable() const {
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::add), &LeaderboardScreen::postAndRequest),
        engine::scheduled(std::string(names::calls::btnADDScore),
                          &LeaderboardScreen::postLastScore),
        engine::scheduled(std::string(names::calls::btnGetTOP), &LeaderboardScreen::requestTopTen),
        engine::scheduled(std::string(names::calls::btnGetUUID_Score),
                          &LeaderboardScreen::requestOwnRow),
        engine::scheduled(std::string(names::calls::btnGetTOPALL),
                          &LeaderboardScreen::logTopOfMonth),
        engine::scheduled(std::string(names::calls::btnGetTOP7), &LeaderboardScreen::logTopOfWeek),
    };
    return table;
}

void LeaderboardScreen::awake() {
    engine::publishPort<BoardPreviewPort>(engine(), *this);
}

void LeaderboardScreen::onEnable() {
    invoke(names::calls::add, balance::scores::kBoardRetrySeconds);
}

void LeaderboardScreen::start() {
    engine().publish(this);
}

// The order matters because the client takes one request at a time: a score being posted goes
// first, and the two list requests may then be refused and come back through their own retries. A
// score of 0 does not occupy the client, so the top ten can go at once.
void LeaderboardScreen::postAndRequest() {
    if (engine().sceneName() == names::scenes::room_game) {
        postLastScore();
    }
    requestTopTen();
    requestOwnRow();
}

void LeaderboardScreen::postLastScore() {
    LeaderboardClient* c = client();
    if (!c) {
        return;
    }
    const engine::SettingsStore& s = engine().settings();
    engine::Ref<LeaderboardScreen> self(this);
    // The empty identifier lets the client choose one. A score that is not above 0 also counts as
    // accepted, so it is not retried.
    const bool accepted =
        c->postScore(s.getString(names::keys::name),
                     static_cast<float>(s.getInt(names::keys::score_online)), "", [self](bool ok) {
                         // The panel may be destroyed before the answer comes, so the callback
                         // holds a Ref and checks it instead of using `this`.
                         if (LeaderboardScreen* b = self.get()) {
                             b->logPosted(ok);
                         }
                     });
    if (!accepted) {
        invoke(names::calls::btnADDScore, balance::scores::kBoardRetrySeconds);
    }
}

void LeaderboardScreen::requestBoard(const std::string& board, int count, int days,
                                     std::string_view retry) {
    LeaderboardClient* c = client();
    if (!c) {
        return;
    }
    engine::Ref<LeaderboardScreen> self(this);
    const bool accepted = c->requestBoard(
        board, count, days,
        [self](std::string b, std::vector<std::string> n, std::vector<std::string> s,
               std::vector<std::string> u, bool ok) {
            if (LeaderboardScreen* screen = self.get()) {
                screen->showBoard(std::move(b), std::move(n), std::move(s), std::move(u), ok);
            }
        });
    if (!accepted) {
        // `retry` runs without arguments, so it must name the method that asks for this same
        // board, count and days.
        invoke(retry, balance::scores::kBoardRetrySeconds);
    }
}

void LeaderboardScreen::prepareBoard() {
    preparing_ = true;
    requestTopTen();
}

void LeaderboardScreen::requestTopTen() {
    requestBoard(kBoardMax, 10, 0, names::calls::btnGetTOP);
}

void LeaderboardScreen::logTopOfMonth() {
    requestBoard(kBoardAll, 3, 29, names::calls::btnGetTOPALL);
}

void LeaderboardScreen::logTopOfWeek() {
    requestBoard(kBoardAll, 3, 6, names::calls::btnGetTOP7);
}

void LeaderboardScreen::requestOwnRow() {
    LeaderboardClient* c = client();
    if (!c) {
        return;
    }
    engine::Ref<LeaderboardScreen> self(this);
    const bool accepted = c->requestUserRank(
        kBoardUserMax, 0, "",
        [self](std::string b, std::vector<std::string> r, std::vector<std::string> n,
               std::vector<std::string> s, std::vector<std::string> u, bool ok) {
            if (LeaderboardScreen* screen = self.get()) {
                screen->showOwnRow(std::move(b), std::move(r), std::move(n), std::move(s),
                                   std::move(u), ok);
            }
        });
    if (!accepted) {
        invoke(names::calls::btnGetUUID_Score, balance::scores::kBoardRetrySeconds);
    }
}

void LeaderboardScreen::showBoard(std::string board, std::vector<std::string> names,
                                  std::vector<std::string> scores, std::vector<std::string> ids,
                                  bool ok) {
    // This stands before the check of `ok`, so the own row is asked for even when the top ten
    // failed. An answer for another board that arrives in between leaves the flag set.
    if (board == kBoardMax && preparing_) {
        preparing_ = false;
        requestOwnRow();
    }
    if (!ok) {
        engine::logInfo("Error Get!");
        return;
    }
    engine::logInfo(board);
    if (board != kBoardMax) {
        // The client cuts the three lists from whole records, so they are equally long and one
        // index fits them all.
        for (std::size_t i = 0; i < names.size(); ++i) {
            engine::logInfo(names[i] + ":Score: " + scores[i] + ": UUID:" + ids[i]);
        }
        return;
    }
    engine::Entity* row = ownRow.get();
    engine::Entity* list = rowList.get();
    if (!row || !list) {
        return;
    }
    row->setActive(false);
    // The index moves on after each destroy, so the loop needs destroy() to leave the child list
    // unchanged until it ends.
    for (int i = 1; i < list->childCount(); ++i) {
        engine().destroy(list->child(i));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        engine::Entity* clone = ui::cloneTree(*row, list);
        if (ui::Label* label = firstLabel(clone)) {
            // Entry 0 with name "Ann" and score "30" reads "#1.Ann - 30". The colour is set each
            // time because the template may still be yellow from showOwnRow.
            label->text = "#" + std::to_string(i + 1) + "." + names[i] + " - " + scores[i];
            label->color = kWhite;
        }
        clone->setActive(true);
    }
}

void LeaderboardScreen::showOwnRow(std::string board, std::vector<std::string> /*ranks*/,
                                   std::vector<std::string> names, std::vector<std::string> scores,
                                   std::vector<std::string> ids, bool ok) {
    // With no record in the answer the row is left as it is, which means hidden if showBoard has
    // just filled the list.
    if (!ok || board != kBoardUserMax || names.empty()) {
        return;
    }
    if (engine::Entity* row = ownRow.get()) {
        row->setActive(true);
        if (ui::Label* label = firstLabel(row)) {
            label->text = "you." + names[0] + " - " + scores[0];
            label->color = kYellow;
        }
    }
    engine::logInfo(names[0] + ":Score: " + scores[0] + ": UUID:" + ids[0]);
}

void LeaderboardScreen::logPosted(bool ok) {
    engine::logInfo(ok ? "Call : Add" : "Call : Error");
}
