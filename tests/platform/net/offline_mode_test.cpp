// Offline mode: the service carries every operation out on this client alone, and its events
// still arrive between frames.
#include <gtest/gtest.h>

#include "net_clients.h"
#include "platform/engine/log.h"

using net::ClientState;
using net::DisconnectCause;
using nettest::Client;
using nettest::Limb;
using nettest::Listener;
using nettest::Unit;
using Events = std::vector<std::string>;

namespace {

// A client in offline mode, in a room of its own.
class OfflineRoom : public ::testing::Test {
protected:
    // Offline mode has to be on before the join, and the join takes effect during the frame, not
    // inside the call. The last line drops the events of entering, so each test sees just its own.
    void SetUp() override {
        ASSERT_TRUE(solo.net.setOfflineMode(true));
        ASSERT_TRUE(solo.net.joinRandomRoom());
        solo.frame();
        ASSERT_TRUE(solo.net.inRoom());
        solo.events();
    }
    // Built without a room host, so a test that passes here did not lean on one.
    Client solo{"solo"};
};

} // namespace

TEST(OfflineMode, ConnectsWithoutServerAndReportsEventsBetweenFrames) {
    Client solo("solo");
    ASSERT_TRUE(solo.net.setOfflineMode(true));
    EXPECT_TRUE(solo.net.offlineMode());
    EXPECT_TRUE(solo.net.connected());
    EXPECT_FALSE(solo.net.insideLobby());
    EXPECT_EQ(solo.net.state(), ClientState::ConnectedToMasterServer);
    EXPECT_EQ(solo.net.stateName(), "ConnectedToMasterServer");
    EXPECT_EQ(solo.net.ping(), 0);
    // The state has already changed, but the event waits for the next frame. Code that calls the
    // service is therefore not re-entered by its own handlers.
    EXPECT_TRUE(solo.events().empty()) << "nothing is delivered inside the call";
    solo.frame();
    EXPECT_EQ(solo.events(), Events{"connectedToMaster"});

    ASSERT_TRUE(solo.net.joinRandomRoom());
    // Joining is accepted at once, yet the room does not count as entered until the frame delivers
    // it.
    EXPECT_FALSE(solo.net.inRoom());
    EXPECT_TRUE(solo.events().empty());
    solo.frame();
    EXPECT_EQ(solo.events(), Events{"joinedRoom"}) << "a random join makes the room";
    EXPECT_TRUE(solo.net.inRoom());
    EXPECT_EQ(solo.net.stateName(), "Joined");
    // The join gave no name, so the service must have supplied one.
    EXPECT_FALSE(solo.net.roomName().empty());
    ASSERT_EQ(solo.net.players().size(), 1u);
    EXPECT_EQ(solo.net.localPlayer()->actorNumber, 1);
    EXPECT_EQ(solo.net.localPlayer()->nickname, "solo");
    EXPECT_TRUE(solo.net.localPlayer()->isLocal);
    EXPECT_TRUE(solo.net.isMasterClient());
    // Compares pointers: the master and the local player are the same object, not two equal
    // copies.
    EXPECT_EQ(solo.net.masterClient(), solo.net.localPlayer());
    EXPECT_TRUE(solo.net.otherPlayers().empty());
    EXPECT_EQ(solo.net.nextPlayer(*solo.net.localPlayer()), solo.net.localPlayer())
        << "alone, the next player is oneself";
}

TEST(OfflineMode, EventsReachStartedBehavioursInCreationOrder) {
    Client solo("solo");
    solo.engine.createEntity("first")->addComponent<Listener>(solo.journal, "first");
    solo.engine.createEntity("second")->addComponent<Listener>(solo.journal, "second");
    // A behaviour gets events once it has started, and starting takes a frame. Without this one,
    // "first" and "second" would miss the event just as "late" does.
    solo.frame(); // both start
    ASSERT_TRUE(solo.net.setOfflineMode(true));
    // Added after the event was raised but before the frame that delivers it. Delivery comes ahead
    // of its start, so it hears nothing.
    solo.engine.createEntity("late")->addComponent<Listener>(solo.journal, "late");
    solo.frame();
    // Takes the whole journal, because events() would keep just the lines of "listener". That one
    // comes first, as the client's constructor created it.
    EXPECT_EQ(solo.journal.take(), (Events{"listener.connectedToMaster", "first.connectedToMaster",
                                           "second.connectedToMaster"}))
        << "a behaviour that has not started yet gets no event";
}

TEST(OfflineMode, IsRefusedWhileConnectedOnline) {
    auto host = std::make_shared<net::RoomHost>();
    Client online("online", host);
    ASSERT_TRUE(online.net.connectToRegion("eu", "1"));
    // The connection is still pending here, as no frame has run since the call, and that is
    // already enough for a refusal.
    EXPECT_FALSE(online.net.setOfflineMode(true)) << "while connecting";
    online.frame();
    ASSERT_TRUE(online.net.insideLobby());
    EXPECT_FALSE(online.net.setOfflineMode(true)) << "while in the lobby";
    EXPECT_FALSE(online.net.offlineMode());
    // Online, the ping is the host's figure instead of the 0 reported offline, which confirms that
    // the refused calls changed nothing.
    EXPECT_EQ(online.net.ping(), host->pingMs());

    online.net.disconnect();
    // Lets the disconnect be carried through before offline mode is tried again.
    online.frame();
    EXPECT_TRUE(online.net.setOfflineMode(true)) << "once disconnected";
    // The exclusion works in both directions: offline mode has to be left before going online.
    EXPECT_FALSE(online.net.connectToRegion("eu", "1")) << "no online connection while offline";
}

TEST(OfflineMode, IsRefusedForAClientDeployedOnline) {
    Client online("online");
    // The test does not call connectToRegion, so naming a room server is by itself enough to rule
    // offline mode out.
    online.net.useRoomServer("ws://127.0.0.1:9/rooms");
    engine::LogCapture log;
    EXPECT_FALSE(online.net.setOfflineMode(true));
    EXPECT_FALSE(online.net.offlineMode());
    EXPECT_EQ(log.count("net: offline mode refused: this client plays online at "
                        "ws://127.0.0.1:9/rooms"),
              1);
    // Given an in-process host instead, it may be offline again.
    online.net.useRoomHost(std::make_shared<net::RoomHost>());
    EXPECT_TRUE(online.net.setOfflineMode(true));
}

TEST(OfflineMode, LeavingItReportsDisconnected) {
    struct Way {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*leave)(net::NetworkService&);
    };
    const Way ways[] = {
        {"disconnect", [](net::NetworkService& n) { n.disconnect(); }},
        {"setOfflineMode(false)", [](net::NetworkService& n) { n.setOfflineMode(false); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A new client for each way, because the previous one has already left offline mode.
        Client solo("solo");
        ASSERT_TRUE(solo.net.setOfflineMode(true));
        ASSERT_TRUE(solo.net.joinRandomRoom());
        solo.frame();
        // Held as a Ref, which tests false once the entity is gone; a raw pointer would dangle
        // after the frame below.
        const engine::Ref<engine::Entity> unit = solo.net.instantiate("Unit", {}, {}, 0, {});
        // Drops the events of connecting and joining, so what is read later comes from leaving
        // alone.
        solo.events();

        way.leave(solo.net);
        // The flags change inside the call, while the event and the removal of the unit are
        // checked after the frame.
        EXPECT_FALSE(solo.net.offlineMode());
        EXPECT_FALSE(solo.net.connected());
        EXPECT_FALSE(solo.net.inRoom());
        EXPECT_TRUE(solo.events().empty());
        solo.frame();
        EXPECT_EQ(solo.events(), Events{"disconnected:DisconnectByClient"});
        EXPECT_EQ(solo.net.state(), ClientState::Disconnected);
        EXPECT_FALSE(unit) << "the room's entities go with the connection";

        // Already disconnected, so this call must not raise the event a second time.
        solo.net.disconnect();
        solo.frame();
        EXPECT_TRUE(solo.events().empty()) << "a second disconnect reports nothing";
    }
}

TEST(OfflineMode, ConnectingOnlineFailsWithItsCause) {
    struct Case {
        bool withHost;
        const char* region;
        const char* event;
    };
    // Each case has a single thing wrong. "eu" is a region the host accepts, so the first fails
    // for want of a host; the second has a host, so the region is to blame.
    const Case cases[] = {
        {false, "eu", "connectFailed:ExceptionOnConnect"},
        {true, "mars", "connectFailed:InvalidRegion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        Client client("x", c.withHost ? std::make_shared<net::RoomHost>() : nullptr);
        engine::LogCapture log;
        // The call reports failure at once through its result, but the event with the cause still
        // waits for the frame, as a success would.
        EXPECT_FALSE(client.net.connectToRegion(c.region, "1"));
        EXPECT_TRUE(client.events().empty());
        client.frame();
        EXPECT_EQ(client.events(), Events{c.event});
        EXPECT_FALSE(client.net.connected());
        EXPECT_TRUE(client.net.setOfflineMode(true)) << "a failed attempt leaves no connection";
    }
}

TEST_F(OfflineRoom, CreatesLocallyWithTheViewReadyForTheCreationHandler) {
    // A text and a number, so that both sorts of value are compared when the handler's copy is
    // checked.
    const net::InstantiationData data{std::string("gust123"), 1};
    engine::Entity* hero = solo.net.instantiate("Unit", {3, -4, 0}, {}, 0, data);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->name(), "Unit(Clone)");
    EXPECT_EQ(hero->position(), (engine::Vec3{3, -4, 0}));
    // The handler stored what it saw while it ran. Checking those fields proves that the view, its
    // owner and the data were in place by then, not merely after the call returned.
    auto* unit = hero->getComponent<Unit>();
    EXPECT_EQ(unit->instantiated, 1) << "the creation handler runs inside the call";
    EXPECT_TRUE(unit->mineAtCreation);
    EXPECT_EQ(unit->dataAtCreation, data);
    // Child 0 is the template's "arm", which carries a Limb that counts its handler calls.
    EXPECT_EQ(hero->children().at(0)->getComponent<Limb>()->instantiated, 0)
        << "only the root's behaviours get the creation handler";
    // The arm has no view of its own, so its lookup climbs to the root and finds the same one.
    EXPECT_EQ(hero->children().at(0)->getComponent<Limb>()->networkView(), unit->networkView());

    // The template adds no NetworkView, so this one was put there by instantiate.
    net::NetworkView* view = unit->networkView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(solo.net.find(view->viewId()), view);
    EXPECT_TRUE(view->isMine());
    EXPECT_EQ(view->owner(), solo.net.localPlayer());

    // A room object belongs to no player, hence the null owner. It still counts as ours, because
    // control of it falls to the master, which offline is the local player.
    engine::Entity* bot = solo.net.instantiateRoomObject("Unit", {}, {}, 0, data);
    ASSERT_NE(bot, nullptr);
    net::NetworkView* botView = bot->getComponent<net::NetworkView>();
    EXPECT_TRUE(botView->isRoomObject());
    EXPECT_EQ(botView->owner(), nullptr);
    EXPECT_TRUE(botView->isMine()) << "the local player is the master";
    // Both were made by the same client, yet their ids must differ, since find() looks views up by
    // id.
    EXPECT_NE(botView->viewId(), view->viewId());
}

TEST_F(OfflineRoom, RemoteCallsRunOnTheLocalCopyAtTheNextDelivery) {
    engine::Entity* e = solo.net.instantiate("Unit", {}, {}, 0, {});
    auto* unit = e->getComponent<Unit>();
    // Two calls are queued before any frame, one with an argument and one without, and a single
    // frame must run both.
    unit->networkView()->rpc("add", net::RpcTarget::All, 3);
    unit->networkView()->rpc("ping", net::RpcTarget::All);
    EXPECT_TRUE(unit->added.empty()) << "not inside the call";
    EXPECT_EQ(unit->pings, 0);
    solo.frame();
    EXPECT_EQ(unit->added, std::vector<int>{3});
    EXPECT_EQ(unit->pings, 1);
    // A further frame shows that a delivered call is removed from the queue and not run again.
    solo.frame();
    EXPECT_EQ(unit->pings, 1) << "once";
}

TEST_F(OfflineRoom, DestructionPropertiesAndSceneLoadsAreLocal) {
    const engine::Ref<engine::Entity> mine = solo.net.instantiate("Unit", {}, {}, 0, {});
    const engine::Ref<engine::Entity> room = solo.net.instantiateRoomObject("Unit", {}, {}, 0, {});
    // Read before the destruction, since afterwards there is no entity to ask.
    const int mineId = mine->getComponent<net::NetworkView>()->viewId();
    solo.net.destroy(mine.get());
    EXPECT_TRUE(mine) << "destruction takes effect at the end of the frame";
    solo.frame();
    EXPECT_FALSE(mine);
    // The id must stop resolving as well, or a later lookup would lead to a freed view.
    EXPECT_EQ(solo.net.find(mineId), nullptr);
    // Destroying one entity leaves the other in place; destroyAll then takes the room object too,
    // though no player owns it.
    EXPECT_TRUE(room);
    solo.net.destroyAll();
    solo.frame();
    EXPECT_FALSE(room);

    // No frame runs between writing and reading, so the value must be visible at once, unlike
    // events and remote calls.
    solo.net.setPlayerProperty(net::kScoreProperty, 70);
    EXPECT_EQ(solo.net.playerProperty(*solo.net.localPlayer(), net::kScoreProperty), 70);

    // The load happens in the following frame. "field" has no listener, so the checks ask the
    // engine and the service directly.
    solo.net.loadLevel(nettest::kField);
    solo.frame();
    EXPECT_EQ(solo.engine.sceneName(), nettest::kField);
    EXPECT_TRUE(solo.net.inRoom()) << "the service outlives the scene";
}

TEST_F(OfflineRoom, LeavingReturnsToTheMasterStateAndAnotherRoomCanBeJoined) {
    const engine::Ref<engine::Entity> unit = solo.net.instantiate("Unit", {}, {}, 0, {});
    solo.net.leaveRoom();
    // An in-between state that lasts until the next frame, which delivers leftRoom and returns the
    // client to the master state.
    EXPECT_EQ(solo.net.state(), ClientState::Leaving);
    solo.frame();
    EXPECT_EQ(solo.events(), Events{"leftRoom"});
    EXPECT_EQ(solo.net.state(), ClientState::ConnectedToMasterServer);
    // Leaving the room keeps the connection, unlike disconnect(), so another room can be joined
    // without connecting again.
    EXPECT_TRUE(solo.net.connected());
    EXPECT_FALSE(unit) << "the room's copies go with the room";
    EXPECT_TRUE(solo.net.players().empty());

    ASSERT_TRUE(solo.net.joinRandomRoom());
    solo.frame();
    EXPECT_EQ(solo.events(), Events{"joinedRoom"});
    EXPECT_TRUE(solo.net.isMasterClient());
}

TEST_F(OfflineRoom, RefusesWhatNeedsAnotherClientOrIsMalformed) {
    engine::LogCapture log;
    EXPECT_FALSE(solo.net.closeConnection(*solo.net.localPlayer()))
        << "the master cannot close its own connection";
    // From here on, each refused creation returns null and must leave nothing behind in the world.
    EXPECT_EQ(solo.net.instantiate("NoSuchTemplate", {}, {}, 0, {}), nullptr);
    EXPECT_EQ(solo.net.instantiate("Unit", {}, {}, 0, net::InstantiationData(17, 0)), nullptr)
        << "too many values";
    EXPECT_EQ(solo.net.instantiate("Unit", {}, {}, 0, {std::string(300, 'x')}), nullptr)
        << "a text too long";
    EXPECT_EQ(solo.net.instantiate("Unit", {}, {}, 256, {}), nullptr) << "group out of range";
    // Shows that a refused creation is not left half built: the template would have tagged its
    // root "Unit".
    EXPECT_EQ(solo.engine.countWithTag("Unit"), 0);
    // One line for the refused closeConnection and one for each of the four refused creations.
    EXPECT_EQ(log.lines().size(), 5u);

    engine::Entity* plain = solo.engine.createEntity("plain");
    // Clears the five lines above, so the comparison below sees the destroy's message alone.
    log.clear();
    solo.net.destroy(plain);
    // Destruction takes effect at the end of a frame. Without this one, the entity would still be
    // found below even if it had wrongly been marked for removal.
    solo.frame();
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"net: destroy of \"plain\", which is not networked"});
    EXPECT_NE(solo.engine.find("plain"), nullptr) << "refused, not destroyed";
}
