// The match room: where the local hero is created, how the room's departures, lost
// connections, failed connections and pauses end or change the match for this client, and
// the back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device.h"
#include "platform/engine/log.h"
#include "platform/net/network_view.h"
#include "scenes/match_room.h"
#include "scenes/quit_on_escape_or_back.h"
#include "support/fake_services.h"
#include "support/game_fixture.h"

namespace {

using gametest::Client;
using gametest::Room;

// Checks one client's match by calling its room handlers directly or by raising network, pause and
// key events, then reading what is left in settings, network state, entities, scene name and log.
// Handlers called by hand run inside an engine::Engine::Scope of the client that owns them, and
// frames are advanced afterwards where an answer or a timer has to arrive. Offline cases use one
// client alone; cases about other players share a Room, whose host is asked for the room's own
// view of things. Scene changes are observed through SceneLoads, which has to be watching before
// the change happens.
MatchRoom* roomOf(Client& c) {
    return c.e().published<MatchRoom>();
}

// Counts the loads of one scene in one client, with the game time of each; the scene it
// builds is empty.
struct SceneLoads {
    // Game time in seconds of each load, in the order they happened, so at[0] is the first.
    std::vector<double> at;
    void watch(Client& c, std::string_view scene) {
        // The registered builder keeps this object's address, so a SceneLoads must stay where it
        // is for as long as its client can still load the scene.
        c.e().registerScene(std::string(scene),
                            [this](engine::Engine& e) { at.push_back(e.time().time); });
    }
    int count() const { return static_cast<int>(at.size()); }
};

// A device with a chosen reachability, installed for one test.
class ReachabilityDevice : public device::Device {
public:
    // Installs itself as the current device. The destructor sets none rather than restoring an
    // earlier one, so two of these must not overlap.
    explicit ReachabilityDevice(device::Reachability r) : reach_(r) { device::setCurrent(this); }
    ~ReachabilityDevice() override { device::setCurrent(nullptr); }
    device::Reachability reachability() const override { return reach_; }

private:
    device::Reachability reach_;
};

// Lists the owner of each NetworkView as a raw pointer. The callers look at the entities before
// running another frame, because a frame may carry out a destruction and leave the pointers
// dangling.
std::vector<engine::Entity*> networkedEntities(engine::Engine& e) {
    std::vector<engine::Entity*> out;
    e.forEachComponent([&out](engine::Component& c) {
        if (dynamic_cast<net::NetworkView*>(&c)) {
            out.push_back(&c.entity());
        }
    });
    return out;
}

// ---------------------------------------------------------------------------------------
// Joining

TEST(MatchRoomJoin, TheHeroStartsOnAGridPointOfTheSpawnSquareDrawnXFirst) {
    int lowest = INT_MAX;
    int highest = INT_MIN;
    // Five seeds with 250 heroes of two coordinates each give 2500 draws over 120 possible values,
    // enough to expect both ends of the range to turn up.
    for (std::uint64_t seed : {1u, 2u, 3u, 42u, 977u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto c = gametest::offlineMatch(seed, 0, 0);
        MatchRoom* room = roomOf(*c);
        ASSERT_NE(room, nullptr);
        engine::Engine::Scope scope(c->e());
        for (int i = 0; i < 250; ++i) {
            // A copy of the client's generator foretells the next two draws without advancing the
            // original. If the room drew y first, or drew anything else before the position, the
            // hero would land elsewhere and the comparison would fail.
            engine::Random expected = c->e().random();
            const int x = expected.range(-60, 60);
            const int y = expected.range(-60, 60);
            // Calling the handler again makes another hero without leaving the room, and
            // room->hero then refers to the newest one.
            room->onJoinedRoom();
            engine::Entity* hero = room->hero.get();
            ASSERT_NE(hero, nullptr);
            const engine::Vec3 p = hero->position();
            // Exact comparison is sound here: whole numbers this small have an exact float value.
            ASSERT_EQ(p.x, static_cast<float>(x));
            ASSERT_EQ(p.y, static_cast<float>(y));
            ASSERT_EQ(p.z, 0.0f);
            EXPECT_EQ(hero->rotation(), engine::Quat::identity());
            lowest = std::min({lowest, x, y});
            highest = std::max({highest, x, y});
        }
        // Every hero so made is the player's own, with the creation data ("", 0).
        const net::NetworkView* view = room->hero->getComponent<net::NetworkView>();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isMine());
        EXPECT_FALSE(view->isRoomObject());
        EXPECT_EQ(view->instantiationData(), (net::InstantiationData{std::string(), 0}));
    }
    // The lower bound of the range is included and the upper one is not: range(-60, 60) gives -60
    // to 59.
    EXPECT_EQ(lowest, -60);
    EXPECT_EQ(highest, 59);
}

TEST(MatchRoomJoin, WithNoRoomToJoinTheFirstClientOpensOneForTen) {
    Room room;
    Client& a = room.join(11, 0);
    ASSERT_EQ(room.host->rooms().size(), 1u);
    const net::RoomHost::RoomInfo info = room.host->rooms()[0];
    EXPECT_EQ(info.maxPlayers, 10);
    EXPECT_TRUE(info.isOpen);
    EXPECT_TRUE(info.isVisible);
    EXPECT_FALSE(info.name.empty());
    EXPECT_TRUE(a.net().inRoom());
    EXPECT_NE(a.localHero(), nullptr);
    EXPECT_EQ(a.net().backgroundTimeout(), 5.0f);

    // The next client finds that room at random.
    room.join(12, 0);
    // Still one room, now with two players: the second client joined instead of opening its own.
    ASSERT_EQ(room.host->rooms().size(), 1u);
    EXPECT_EQ(room.host->rooms()[0].playerCount, 2);
}

// ---------------------------------------------------------------------------------------
// Leaving

TEST(MatchRoomLeave, TheLobbyLoadsTwoSecondsAfterTheFirstOfTwoDepartures) {
    auto c = gametest::offlineMatch(5, 0, 0);
    SceneLoads lobby;
    lobby.watch(*c, names::scenes::room_name);
    const double left = c->e().time().time;
    {
        engine::Engine::Scope scope(c->e());
        roomOf(*c)->exitMatch();
    }
    c->seconds(1);
    {
        // A second departure while the first is pending changes nothing.
        engine::Engine::Scope scope(c->e());
        roomOf(*c)->onLeftRoom();
    }
    // Now 1.9 s after the exit, just short of the two seconds, so the match scene must still be
    // there.
    c->seconds(0.9f);
    EXPECT_EQ(lobby.count(), 0);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_game);
    // Runs to 4.9 s after the exit. Had the second departure restarted the wait, the load would
    // have come at about 3 s, which the time check below would catch.
    c->seconds(3);
    ASSERT_EQ(lobby.count(), 1);
    EXPECT_NEAR(lobby.at[0] - left, 2.0, 2 * gametest::kFrame);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
}

TEST(MatchRoomLeave, EveryDepartureAddsOneAdStep) {
    struct Case {
        std::optional<int> before;
        int after;
    };
    // A missing key counts from zero: it gives 1 after the first departure and 2 after the second,
    // the same as a stored 0.
    for (const Case& k : {Case{std::nullopt, 1}, Case{0, 1}, Case{7, 8}}) {
        SCOPED_TRACE(k.before ? std::to_string(*k.before) : "missing");
        auto c = gametest::offlineMatch(6, 0, 0);
        SceneLoads lobby;
        lobby.watch(*c, names::scenes::room_name);
        engine::SettingsStore& store = c->e().settings();
        if (k.before) {
            store.setInt(names::keys::ads, *k.before);
        } else {
            // Deleted explicitly, so that this case does not depend on what setting up the match
            // has stored.
            store.deleteKey(names::keys::ads);
        }
        {
            engine::Engine::Scope scope(c->e());
            roomOf(*c)->exitMatch();
        }
        // Long enough for the leave to be answered, yet far short of the two seconds to the lobby,
        // so the match room still exists for the second report below.
        c->frames(3);
        EXPECT_FALSE(c->net().inRoom());
        EXPECT_EQ(store.getInt(names::keys::ads), k.after);
        // A second departure reported meanwhile counts as well.
        {
            engine::Engine::Scope scope(c->e());
            roomOf(*c)->onLeftRoom();
        }
        EXPECT_EQ(store.getInt(names::keys::ads), k.after + 1);
    }
}

TEST(MatchRoomLeave, OfflineTheExitDestroysEveryNetworkedEntityBeforeLeaving) {
    auto c = gametest::offlineMatch(7, 0, 3);
    c->seconds(3); // two bots join the local hero
    const std::vector<engine::Entity*> networked = networkedEntities(c->e());
    ASSERT_GE(networked.size(), 3u);
    {
        engine::Engine::Scope scope(c->e());
        roomOf(*c)->exitMatch();
    }
    // Requested in the call, before the service has even answered the leave.
    EXPECT_EQ(c->net().state(), net::ClientState::Leaving);
    // No frame has run since the exit, so the entities still exist and carry the request as a
    // flag.
    for (engine::Entity* e : networked) {
        EXPECT_TRUE(e->destroyRequested()) << e->name();
    }
}

TEST(MatchRoomLeave, OnlineTheExitOnlyLeavesAndTheOthersKeepTheirHeroes) {
    Room room;
    Client& a = room.join(11, 0);
    Client& b = room.join(12, 0);
    room.frames(3);
    SceneLoads lobby;
    lobby.watch(b, names::scenes::room_name);
    const std::vector<engine::Entity*> networked = networkedEntities(b.e());
    // b's own hero and its copy of a's hero.
    ASSERT_EQ(networked.size(), 2u);
    {
        engine::Engine::Scope scope(b.e());
        roomOf(b)->exitMatch();
    }
    EXPECT_EQ(b.net().state(), net::ClientState::Leaving);
    // Checked at the same moment as in the offline case: a destruction asked for by exitMatch
    // itself would already show here.
    for (engine::Entity* e : networked) {
        EXPECT_FALSE(e->destroyRequested());
    }
    room.frames(3);
    // The player left is a itself: b's hero is gone from a's game once the leave has gone through.
    EXPECT_EQ(a.e().countWithTag(names::tags::Player), 1);
    EXPECT_EQ(a.net().otherPlayers().size(), 0u);
    // Together with the three frames above this passes the two-second wait, although the cast
    // drops a fraction of a frame.
    room.frames(static_cast<int>(2.1f / gametest::kFrame));
    EXPECT_EQ(lobby.count(), 1);
    EXPECT_EQ(a.e().sceneName(), names::scenes::room_game);
}

// ---------------------------------------------------------------------------------------
// Lost and failed connections

TEST(MatchRoomConnection, ALostConnectionGoesToTheLobbyOrWithoutInternetToTheOpening) {
    struct Case {
        device::Reachability reach;
        std::string_view scene;
    };
    for (const Case& k :
         {Case{device::Reachability::NotReachable, names::scenes::room_start},
          Case{device::Reachability::ReachableViaCarrier, names::scenes::room_name},
          Case{device::Reachability::ReachableViaLocalArea, names::scenes::room_name}}) {
        SCOPED_TRACE(std::string(k.scene));
        // Declared before the client, so it is in place while the match is set up and is removed
        // after the client is gone.
        ReachabilityDevice deviceGuard(k.reach);
        auto c = gametest::offlineMatch(8, 0, 0);
        SceneLoads opening, lobby;
        // Watching puts an empty scene in place of the opening, whose own start would set the ad
        // counter to 0 and blur the comparison at the end.
        opening.watch(*c, names::scenes::room_start);
        lobby.watch(*c, names::scenes::room_name);
        const int ads = c->e().settings().getInt(names::keys::ads);
        c->net().disconnect();
        c->frame(); // the event arrives and the scene changes at the end of this frame
        EXPECT_EQ(c->e().sceneName(), k.scene);
        // The sum shows that one of the two scenes was loaded, once, and the other not at all.
        EXPECT_EQ(opening.count() + lobby.count(), 1);
        EXPECT_EQ(c->e().settings().getInt(names::keys::ads), ads); // no ad on this road
    }
}

TEST(MatchRoomConnection, AFailedConnectionIsLoggedWithItsCauseAndNothingElse) {
    struct Case {
        std::string_view region;
        const char* cause;
    };
    // The first region is not a known one; the second is, but there is no host behind it, so the
    // attempt fails later and with another cause.
    for (const Case& k : {Case{"mars", "InvalidRegion"}, Case{"eu", "ExceptionOnConnect"}}) {
        SCOPED_TRACE(k.cause);
        Client c(9); // online, with no room host to reach
        c.e().settings().setInt(names::keys::facebookgame, 0);
        c.loadMatch(0, 0);
        c.frames(2);
        // Capturing starts after the match has loaded, so the count covers the attempt below and
        // not the setup.
        engine::LogCapture log;
        c.net().connectToRegion(k.region, "1.0.0");
        c.frames(3);
        EXPECT_EQ(log.count(std::string("Cause: ") + k.cause), 1);
        EXPECT_EQ(c.e().sceneName(), names::scenes::room_game);
        // The scene name alone would miss a change that was requested but not yet carried out.
        EXPECT_TRUE(c.e().pendingScene().empty());
    }
}

// ---------------------------------------------------------------------------------------
// Pausing

TEST(MatchRoomPause, AloneAPauseKeepsTheMasterAndIsLogged) {
    auto c = gametest::offlineMatch(10, 0, 0);
    engine::LogCapture log;
    c->e().pause(true);
    c->frames(2);
    c->e().pause(false);
    c->frames(2);
    // One line for the pause and one for the resume.
    EXPECT_EQ(log.count("Pause"), 2);
    EXPECT_TRUE(c->net().isMasterClient());
}

TEST(MatchRoomPause, WithOthersEachPauseAndResumeOfTheMasterHandTheRoleToTheNextPlayer) {
    Room room;
    Client& a = room.join(11, 0);
    Client& b = room.join(12, 0);
    Client& c = room.join(13, 0);
    room.frames(3);
    ASSERT_TRUE(a.net().isMasterClient());
    // Asks the host anew on each call, so the checks compare the room's own record and not what a
    // client believes.
    auto masterActor = [&] { return room.host->rooms()[0].masterActor; };
    const int actorA = a.net().localPlayer()->actorNumber;
    const int actorB = b.net().localPlayer()->actorNumber;
    const int actorC = c.net().localPlayer()->actorNumber;

    engine::LogCapture log;
    // A client that is not the master asks too, and the room refuses it: only the master
    // hands its role on.
    b.e().pause(true);
    room.frames(2);
    EXPECT_EQ(masterActor(), actorA);
    // b asked for c, the player after itself in actor order, just as it would if it were the
    // master.
    EXPECT_EQ(log.count("net host: refused: master change to actor " + std::to_string(actorC) +
                        " from actor " + std::to_string(actorB) + ", which is not the master"),
              1);
    EXPECT_EQ(b.net().refusedCount(), 0) << "the game's own request is no rule breaking";

    // The master's pause hands the role to its next player in actor order, b; b's resume
    // then hands it to c.
    a.e().pause(true);
    room.frames(2);
    EXPECT_EQ(masterActor(), actorB);
    EXPECT_TRUE(b.net().isMasterClient());
    // b has been paused since its refused request, and received the role in that state. Resuming
    // runs the same hand-over as pausing, so the role moves on to c.
    b.e().pause(false);
    room.frames(2);
    EXPECT_EQ(masterActor(), actorC);
    EXPECT_TRUE(c.net().isMasterClient());

    // The last player in actor order wraps round to the first.
    c.e().pause(true);
    room.frames(2);
    EXPECT_EQ(masterActor(), actorA);
    // b's pause, a's pause, b's resume and c's pause: the line is logged for the refused request
    // too.
    EXPECT_EQ(log.count("Pause"), 4);
}

// ---------------------------------------------------------------------------------------
// The back key

TEST(QuitOnEscapeOrBack, OnlyTheEscapeKeyGoingDownQuits) {
    engine::Engine e;
    e.createEntity("quit")->addComponent<QuitOnEscapeOrBack>();
    auto frameWith = [&e](std::optional<engine::Key> key) {
        // The test feeds the input by hand: the frame's input is opened first, then the key is
        // pressed, and runFrame lets the component see it.
        e.input().beginFrame();
        if (key) {
            e.input().pressKey(*key);
        }
        e.runFrame(gametest::kFrame);
    };
    frameWith(std::nullopt);
    frameWith(engine::Key::Digit1);
    frameWith(engine::Key::Backspace);
    EXPECT_FALSE(e.quitRequested());
    frameWith(engine::Key::Escape);
    EXPECT_TRUE(e.quitRequested());
}

// A web page cannot close itself: there Escape ends nothing, and the game plays on.
TEST(QuitOnEscapeOrBack, InAPageEscapeEndsNothing) {
    // The device is not passed to the engine but takes effect by existing, so it has to outlive
    // the frame run below.
    fakes::FakeDevice page;
    page.inAPage();
    engine::Engine e;
    e.createEntity("quit")->addComponent<QuitOnEscapeOrBack>();
    e.input().beginFrame();
    e.input().pressKey(engine::Key::Escape);
    e.runFrame(gametest::kFrame);
    // The same key press quits in the test above, so the page is what makes the difference.
    EXPECT_FALSE(e.quitRequested());
}

} // namespace
