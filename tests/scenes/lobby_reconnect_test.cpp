// The lobby of a client deployed online when its room server does not answer: it tries again
// by itself at growing waits, says so, and keeps play and the region list working meanwhile;
// once the server answers, the press of play that waited starts the match.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "balance/balance.h"
#include "content/rules/room_rules.h"
#include "platform/engine/log.h"
#include "platform/net/room_host.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/label.h"
#include "support/lobby_fixture.h"

namespace {

using gametest::click;
using gametest::Client;
using gametest::lobbyOf;

// A client whose room server is at an address nothing can be reached at (each attempt fails
// at the next frame), in the lobby as after the opening scene, with the game time of every
// attempt that failed.
struct UnansweredLobby {
    std::unique_ptr<Client> c = std::make_unique<Client>(31);
    std::vector<double> failedAt;

    UnansweredLobby() {
        c->net().useRoomServer("nowhere");
        c->net().setEventObserver([this](const net::NetworkEvent& ev) {
            if (ev.kind == net::NetworkEvent::Kind::ConnectFailed) {
                failedAt.push_back(c->e().time().time);
            }
        });
        gametest::enterLobby(*c);
    }
    Lobby* lobby() { return lobbyOf(*c); }
    std::string line() { return lobby()->statusLabel->text; }
};

TEST(LobbyReconnect, AServerThatDoesNotAnswerIsTriedAgainAtGrowingWaitsOfAtMostFiveSeconds) {
    engine::LogCapture quiet;
    UnansweredLobby l;
    l.c->seconds(40);
    // 0.5, 1, 2, 4, then 5 s at most (each up to a quarter shorter): 10 or more attempts in
    // 40 s, the first at once.
    ASSERT_GE(l.failedAt.size(), 10u);
    EXPECT_LT(l.failedAt.front(), 0.1);
    const float steps[] = {0.5f, 1, 2, 4, 5};
    const double frames = 2 * gametest::kFrame; // an attempt fails at the frame after it
    for (std::size_t i = 1; i < l.failedAt.size(); ++i) {
        SCOPED_TRACE(i);
        const float step = steps[std::min<std::size_t>(i - 1, 4)];
        const double gap = l.failedAt[i] - l.failedAt[i - 1];
        EXPECT_GE(gap, step * (1 - balance::reconnect::kJitter));
        EXPECT_LE(gap, step + frames);
    }
    EXPECT_FALSE(l.lobby()->connectingPanel->activeSelf()) << "the lobby is not hidden";
    EXPECT_EQ(l.line(), "the server could not be reached \u2014 trying again");
    EXPECT_EQ(l.c->e().sceneName(), names::scenes::room_name);
}

TEST(LobbyReconnect, PlayWaitsForTheConnectionAndTheMatchStartsOnceTheServerAnswers) {
    engine::LogCapture log;
    UnansweredLobby l;
    l.c->seconds(12); // the waits have grown to their longest
    engine::Ref<Lobby> lobby = l.lobby();
    ASSERT_TRUE(click(*l.c, "btn_play"));
    EXPECT_EQ(l.c->e().sceneName(), names::scenes::room_name);
    EXPECT_TRUE(lobby->waitingToPlay());
    EXPECT_EQ(l.c->e().settings().getInt(names::keys::adsadin), 1) << "the press counted";
    l.c->frame();
    EXPECT_EQ(l.line(), "trying again \u2014 the match starts once connected");
    EXPECT_TRUE(log.contains("lobby: the match starts once connected"));

    // The server comes back: the next attempt reaches it, and the match starts by itself.
    auto host = std::make_shared<net::RoomHost>(net::RoomHostDef{.rules = content::roomRules()});
    l.c->net().useRoomHost(host);
    const double back = l.c->e().time().time;
    for (int i = 0; i < 6 * 60 && !l.c->net().inRoom(); ++i) {
        l.c->frame();
    }
    ASSERT_TRUE(l.c->net().inRoom());
    EXPECT_EQ(l.c->e().sceneName(), names::scenes::room_game);
    // The wait after the last failure is 5 s at most; then the connection, the load and the
    // join take a few frames.
    EXPECT_LE(l.c->e().time().time - back,
              balance::reconnect::kLongestWaitSeconds + 10 * gametest::kFrame);
    l.c->frames(3);
    EXPECT_NE(l.c->localHero(), nullptr);
    EXPECT_TRUE(log.contains("lobby: connected; the match starts"));
}

TEST(LobbyReconnect, ANewRegionIsTriedAtOnceInTheSameLobby) {
    engine::LogCapture quiet;
    UnansweredLobby l;
    l.c->seconds(12);
    // Right after an attempt failed, so that none is on its way as the region changes (the
    // waits are drawn at random: a change during an attempt drops it and reloads the lobby).
    const std::size_t failed = l.failedAt.size();
    for (int i = 0; i < 6 * 60 && l.failedAt.size() == failed; ++i) {
        l.c->frame();
    }
    ASSERT_GT(l.failedAt.size(), failed);
    engine::Ref<Lobby> lobby = l.lobby();
    const std::size_t before = l.failedAt.size();
    ui::Dropdown* list = lobby->regionDropdown.get();
    ASSERT_TRUE(click(*l.c, "dropboxSV"));
    ASSERT_TRUE(list->expanded());
    const engine::Vec2 us = list->optionRect(1).center();
    l.c->frame([us](engine::Input& in) {
        in.addPointerEvent({0, engine::PointerPhase::Down, us});
        in.addPointerEvent({0, engine::PointerPhase::Up, us});
    });
    EXPECT_EQ(l.c->e().settings().getString(names::keys::server), "us");
    l.c->frames(3);
    ASSERT_TRUE(lobby) << "no reload: there was no connection to drop";
    EXPECT_EQ(lobby->region, "us");
    EXPECT_EQ(l.failedAt.size(), before + 1) << "the new region was tried at once";
    // And the waits start from the first again.
    l.c->seconds(0.6f);
    EXPECT_EQ(l.failedAt.size(), before + 2);
}

} // namespace
