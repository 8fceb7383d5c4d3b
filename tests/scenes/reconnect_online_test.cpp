// The real game headless, as a player uses it online, against the real arena-server that goes
// away in the middle of a match and comes back on the same port: the match shows its end panel
// with what it knew, the lobby says it reconnects and keeps play and the region list working,
// and once the server is back the press of play that waited puts the player in a match again.
#include <gtest/gtest.h>

#ifdef ARENA_SERVER_PROGRAM

#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "hud/end_summary.h"
#include "hud/match_hud.h"
#include "platform/engine/log.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/label.h"
#include "support/arena_server_process.h"
#include "support/lobby_fixture.h"

namespace {

using gametest::click;
using gametest::Client;
using gametest::lobbyOf;
using testing_support::ArenaServerProcess;

// Frames at the pace of the wall clock (the server and the network thread live on it) until
// `done`, for at most `bound` seconds of wall time.
bool playUntil(Client& c, const std::function<bool()>& done, double bound = 60) {
    const auto start = std::chrono::steady_clock::now();
    const auto frame = std::chrono::duration<double>(gametest::kFrame);
    for (long long n = 1; !done(); ++n) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(bound)) {
            return false;
        }
        c.frame();
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        frame * static_cast<double>(n)));
    }
    return true;
}

ui::Label* endLabel(const MatchHud& hud, std::string_view name) {
    engine::Entity* e = hud.endPanel->findChild(name);
    return e ? e->getComponent<ui::Label>() : nullptr;
}

bool startServer(ArenaServerProcess& server, int port) {
    return server.start(ARENA_SERVER_PROGRAM,
                        {.http = true, .port = port, .extraArgs = {"--keepers", "1"}});
}

TEST(ReconnectOnline, AServerThatGoesAndComesBackOnItsPortPutsThePlayerInAMatchAgain) {
    engine::LogCapture log;
    auto server = std::make_unique<ArenaServerProcess>();
    ASSERT_TRUE(startServer(*server, 0)) << server->output();
    const int port = server->port();
    Client c(71);
    c.net().useRoomServer("ws://127.0.0.1:" + std::to_string(port) + "/rooms");
    gametest::enterLobby(c);
    ASSERT_TRUE(playUntil(c, [&] { return c.net().insideLobby(); })) << c.net().stateName();
    ASSERT_TRUE(click(c, "btn_play"));
    ASSERT_TRUE(playUntil(c, [&] { return c.net().inRoom() && c.localHero(); }));
    playUntil(
        c, [] { return false; }, 1); // a second of play

    // The server goes: the match shows its end panel with what it knew.
    ASSERT_EQ(::kill(server->process().pid(), SIGKILL), 0);
    server->stop();
    MatchHud* hud = c.e().published<MatchHud>();
    ASSERT_NE(hud, nullptr);
    engine::Ref<HeroController> hero = c.localHero();
    int scoreAtLoss = -1;
    ASSERT_TRUE(playUntil(c, [&] {
        if (HeroController* h = hero.get()) {
            scoreAtLoss = h->score;
        }
        return hud->endPanel->activeSelf();
    }));
    EXPECT_EQ(c.e().sceneName(), names::scenes::room_game);
    EXPECT_EQ(endLabel(*hud, "title")->text, EndSummary::kLostTitle);
    EXPECT_EQ(endLabel(*hud, "txt_killer")->text, EndSummary::kLostCause);
    EXPECT_EQ(endLabel(*hud, "txt_scoreE")->text, std::to_string(scoreAtLoss));
    EXPECT_EQ(c.e().settings().getInt(names::keys::score_online), scoreAtLoss);
    EXPECT_NE(endLabel(*hud, "txt_lived")->text, "0:00") << "it played for more than a second";

    // Then the lobby, which says what happened and tries again by itself.
    ASSERT_TRUE(playUntil(c, [&] { return c.e().sceneName() == names::scenes::room_name; }));
    c.frame();
    engine::Ref<Lobby> lobby = lobbyOf(c);
    ASSERT_TRUE(lobby);
    EXPECT_FALSE(lobby->connectingPanel->activeSelf()) << "nothing stands over the lobby";
    EXPECT_EQ(lobby->statusLabel->text, "connection lost \u2014 reconnecting");
    ASSERT_TRUE(playUntil(c, [&] { return log.contains("lobby: connecting again (attempt 2)"); }));

    // Play and the region list answer meanwhile.
    ASSERT_TRUE(click(c, "btn_play"));
    EXPECT_TRUE(lobby->waitingToPlay());
    EXPECT_EQ(c.e().sceneName(), names::scenes::room_name);
    {
        engine::Engine::Scope scope(c.e());
        lobby->regionDropdown->select(1);
    }
    EXPECT_EQ(c.e().settings().getString(names::keys::server), "us");
    c.frame();
    EXPECT_TRUE(lobby) << "the same lobby goes on trying, in its new region";

    // The server comes back on its port: the lobby connects and the waiting press of play
    // starts the match.
    ArenaServerProcess again;
    ASSERT_TRUE(startServer(again, port)) << again.output();
    ASSERT_TRUE(playUntil(c, [&] { return c.net().inRoom() && c.localHero(); }))
        << c.e().sceneName() << " " << c.net().stateName();
    EXPECT_FALSE(c.net().lostConnection());
    EXPECT_TRUE(log.contains("lobby: connected; the match starts"));
}

} // namespace

#endif
