// Several clients, each its own engine, in one room of an in-process host: copies and
// control (is-mine, the master client), remote calls to every copy, networked creation and
// destruction, departures, properties and the room's scene load.
#include <gtest/gtest.h>

#include <algorithm>

#include "net_clients.h"
#include "platform/engine/log.h"

using net::ClientState;
using nettest::Client;
using nettest::Unit;
using Events = std::vector<std::string>;

namespace {

// Three clients, each with its own engine and network service, share one host. What a client asks
// for reaches the others when they run a frame, so the tests call frame() between an action and
// the check of its effect on others.
class SharedRoom : public ::testing::Test {
protected:
    void enter(Client& x) { nettest::enterRoom(x); }
    // Entering one after the other gives ann, bob and cid the actor numbers 1, 2 and 3 and makes
    // ann master. The extra frame lets the earlier ones hear of the later ones, and the events of
    // joining are then thrown away, so a test sees only its own.
    void enterAll() {
        for (Client* x : all) {
            enter(*x);
        }
        frame();
        for (Client* x : all) {
            x->events();
        }
    }
    void frame(int count = 1) { nettest::frames(all, count); }

    // The entity must exist and carry a network view; neither is checked. Take the id before the
    // entity is destroyed, since the pointer is of no use afterwards.
    int idOf(engine::Entity* e) const { return e->getComponent<net::NetworkView>()->viewId(); }
    // The clients whose copy of the view is their own.
    std::vector<std::string> controllers(int viewId) const {
        std::vector<std::string> out;
        for (Client* x : all) {
            // A client without a copy of the view is passed over. More than one name in the result
            // would mean that two clients both believe they control it.
            if (net::NetworkView* v = x->view(viewId); v && v->isMine()) {
                out.push_back(x->net.nickname());
            }
        }
        return out;
    }

    // The clients are given this host when they are built, so it is declared before them.
    std::shared_ptr<net::RoomHost> host = std::make_shared<net::RoomHost>();
    Client a{"ann", host};
    Client b{"bob", host};
    Client c{"cid", host};
    // Pointers to the members above, in actor order; tests that walk it rely on ann coming first.
    std::vector<Client*> all{&a, &b, &c};
};

} // namespace

TEST_F(SharedRoom, ConnectingEntersTheLobbyAndARandomJoinFindsTheRoom) {
    // Connecting only starts here: the state changes at once, while the events and the lobby come
    // with the next frame.
    ASSERT_TRUE(a.net.connectToRegion("eu", "1"));
    EXPECT_EQ(a.net.state(), ClientState::ConnectingToMasterServer);
    EXPECT_FALSE(a.net.connected());
    EXPECT_TRUE(a.events().empty());
    a.frame();
    EXPECT_EQ(a.events(), (Events{"connectedToMaster", "joinedLobby"}));
    EXPECT_TRUE(a.net.insideLobby());
    EXPECT_EQ(a.net.stateName(), "JoinedLobby");

    ASSERT_TRUE(a.net.joinRandomRoom());
    a.frame();
    EXPECT_EQ(a.events(), Events{"randomJoinFailed"}) << "no room yet";
    EXPECT_TRUE(a.net.insideLobby());
    // With no name given the room still gets one, and bob, who joins at random, must see the same
    // name as ann.
    ASSERT_TRUE(a.net.createRoom(std::nullopt, {.maxPlayers = 10}));
    a.frame();
    EXPECT_EQ(a.events(), Events{"joinedRoom"});

    enter(b);
    EXPECT_EQ(b.events(), (Events{"connectedToMaster", "joinedLobby", "joinedRoom"}));
    // bob's joining has reached the host, but ann knows of it only after a frame of her own.
    // Without this her player list would still hold one name.
    a.frame();
    EXPECT_EQ(b.net.roomName(), a.net.roomName());
    for (Client* x : {&a, &b}) {
        ASSERT_EQ(x->net.players().size(), 2u);
        EXPECT_EQ(x->net.players()[0]->nickname, "ann");
        EXPECT_EQ(x->net.players()[1]->nickname, "bob");
        ASSERT_NE(x->net.masterClient(), nullptr);
        EXPECT_EQ(x->net.masterClient()->actorNumber, 1);
    }
    EXPECT_EQ(a.actor(), 1);
    EXPECT_EQ(b.actor(), 2) << "actor numbers in join order";
    EXPECT_TRUE(a.net.isMasterClient());
    EXPECT_FALSE(b.net.isMasterClient());
    ASSERT_EQ(b.net.otherPlayers().size(), 1u);
    EXPECT_EQ(b.net.otherPlayers()[0]->actorNumber, 1);
}

TEST_F(SharedRoom, ARandomJoinAskedForWhileConnectingGoesOutOnceConnected) {
    ASSERT_TRUE(a.net.connectToRegion("eu", "1"));
    EXPECT_EQ(a.net.state(), ClientState::ConnectingToMasterServer);
    // The request is accepted though the client is not in the lobby yet, so it has to be held back
    // until the connection is through.
    EXPECT_TRUE(a.net.joinRandomRoom()) << "a match started before the lobby was through";
    // More than one frame is needed: the join goes out only after the connection is made, and its
    // answer comes later still.
    frame(3);
    EXPECT_EQ(a.events(), (Events{"connectedToMaster", "joinedLobby", "randomJoinFailed"}))
        << "the join was made once connected, and found no room";
}

TEST_F(SharedRoom, WhatAClosedConnectionStillHadQueuedIsDropped) {
    enter(a);
    ASSERT_TRUE(b.net.connectToRegion("eu", "1"));
    b.frame();
    b.events();
    ASSERT_TRUE(b.net.joinRandomRoom()); // the host puts bob in the room at once...
    b.net.disconnect();                  // ...but bob leaves before hearing of it
    // Offline mode puts the client in a new connected state straight away. A join answer left over
    // from the old connection would now show as a joinedRoom event or as being in a room.
    ASSERT_TRUE(b.net.setOfflineMode(true));
    b.frame();
    EXPECT_EQ(b.events(), (Events{"disconnected:DisconnectByClient", "connectedToMaster"}));
    EXPECT_EQ(b.net.state(), ClientState::ConnectedToMasterServer);
    EXPECT_FALSE(b.net.inRoom());
    // ann may hear of bob's coming and going in this frame; what counts is that she is alone at
    // the end of it.
    a.frame();
    EXPECT_EQ(a.net.players().size(), 1u);
}

TEST_F(SharedRoom, RandomJoinSkipsRoomsThatAreFullClosedHiddenOrOfAnotherVersion) {
    struct Case {
        const char* name;
        net::RoomOptions options;
        const char* version;
    };
    // Each row differs from a joinable room in one respect only. The second client always connects
    // with version "1", so in the last row it is the version that keeps the two apart.
    const Case cases[] = {
        {"full", {.maxPlayers = 1}, "1"},
        {"closed", {.isOpen = false}, "1"},
        {"hidden", {.isVisible = false}, "1"},
        {"other game version", {}, "2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A host of its own for each row, so a room from an earlier row can neither be found nor
        // get in the way.
        auto own = std::make_shared<net::RoomHost>();
        Client first("first", own), second("second", own);
        ASSERT_TRUE(first.net.connectToRegion("eu", k.version));
        first.frame();
        ASSERT_TRUE(first.net.createRoom(std::nullopt, k.options));
        first.frame();
        ASSERT_TRUE(first.net.inRoom());
        ASSERT_TRUE(second.net.connectToRegion("eu", "1"));
        second.frame();
        // Drops the events of connecting, so that the failed join is the only one left to compare.
        second.events();
        ASSERT_TRUE(second.net.joinRandomRoom());
        second.frame();
        EXPECT_EQ(second.events(), Events{"randomJoinFailed"});
        EXPECT_FALSE(second.net.inRoom());
    }
}

TEST_F(SharedRoom, CreationDataArrivesIntactAndExactlyOneCopyIsMine) {
    enterAll();
    // Strings and whole numbers mixed, one of them negative: the comparison below covers the type,
    // value and order of every element.
    const net::InstantiationData data{std::string("gust512"), 1, std::string(), -7};
    struct Case {
        const char* name;
        Client* creator;
        bool roomObject;
        const char* controller;
    };
    const Case cases[] = {
        {"a player's own entity", &b, false, "bob"},
        {"a room-owned entity", &a, true, "ann"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        engine::Entity* e =
            k.roomObject ? k.creator->net.instantiateRoomObject("Unit", {5, 6, 0}, {}, 0, data)
                         : k.creator->net.instantiate("Unit", {5, 6, 0}, {}, 0, data);
        ASSERT_NE(e, nullptr);
        const int id = idOf(e);
        // The creator's copy is set up inside the call, before any frame, so the caller can use it
        // at once.
        EXPECT_EQ(e->getComponent<Unit>()->instantiated, 1);
        frame();
        for (Client* x : all) {
            SCOPED_TRACE(x->net.nickname());
            Unit* copy = x->unit(id);
            ASSERT_NE(copy, nullptr);
            // Still one after the frame, on the creator too: its own creation coming round through
            // the room must not set the copy up a second time.
            EXPECT_EQ(copy->instantiated, 1);
            EXPECT_EQ(copy->dataAtCreation, data);
            EXPECT_EQ(copy->networkView()->instantiationData(), data);
            EXPECT_EQ(copy->mineAtCreation, copy->networkView()->isMine())
                << "is-mine is right when the creation handler runs";
            EXPECT_EQ(copy->entity().position(), (engine::Vec3{5, 6, 0}));
            EXPECT_EQ(copy->networkView()->isRoomObject(), k.roomObject);
        }
        // The exact list is compared, so this fails both when nobody controls the entity and when
        // two clients do. A room-owned one is controlled by ann because she is master.
        EXPECT_EQ(controllers(id), std::vector<std::string>{k.controller});
    }

    engine::LogCapture log;
    // The refusal is made on bob's own side: he gets a null pointer and one log line in the same
    // call, with no frame in between.
    EXPECT_EQ(b.net.instantiateRoomObject("Unit", {}, {}, 0, {}), nullptr)
        << "room-owned creation is for the master";
    EXPECT_EQ(log.lines().size(), 1u);
}

// The engine keeps every rotation as a unit quaternion, and a creation goes out with the one
// it keeps: a rotation given longer or of no length reaches the others as the creator holds
// it, and the room refuses nothing.
TEST_F(SharedRoom, ACreationGoesOutWithTheRotationTheEngineKeeps) {
    enterAll();
    struct Case {
        const char* name;
        engine::Quat given;
        engine::Quat kept;
    };
    // {0, 0, 3, 4} has length 5, so dividing by it gives 0.6 and 0.8. A quaternion of length zero
    // cannot be scaled to one, and the engine keeps the default rotation instead.
    const Case cases[] = {
        {"five times too long", {0, 0, 3, 4}, {0, 0, 0.6f, 0.8f}},
        {"of no length", {0, 0, 0, 0}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        engine::Entity* e = b.net.instantiate("Unit", {}, k.given, 0, {});
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->rotation(), k.kept);
        const int id = idOf(e);
        frame();
        // bob made the entity and was checked above, so only the two copies that came over the
        // network are left.
        for (Client* x : {&a, &c}) {
            SCOPED_TRACE(x->net.nickname());
            ASSERT_NE(x->copy(id), nullptr);
            EXPECT_EQ(x->copy(id)->rotation(), k.kept);
        }
    }
    EXPECT_EQ(b.net.refusedCount(), 0);
}

TEST_F(SharedRoom, ALateJoinerReceivesEveryLiveEntity) {
    enter(a);
    enter(b);
    frame();
    // Created and destroyed before cid arrives, to show that a newcomer gets the entities that are
    // alive and not a replay of everything that happened.
    engine::Entity* gone = a.net.instantiate("Unit", {}, {}, 0, {});
    const int goneId = idOf(gone);
    const int botId =
        idOf(a.net.instantiateRoomObject("Unit", {1, 1, 0}, {}, 0, {std::string("bot")}));
    const int heroId = idOf(b.net.instantiate("Unit", {2, 2, 0}, {}, 0, {std::string("hero")}));
    frame();
    a.net.destroy(gone);
    frame();

    // cid enters last, with the room already in its final state: one room-owned entity and one of
    // bob's.
    enter(c);
    EXPECT_EQ(c.view(goneId), nullptr);
    ASSERT_NE(c.unit(botId), nullptr);
    ASSERT_NE(c.unit(heroId), nullptr);
    EXPECT_EQ(c.unit(heroId)->dataAtCreation, net::InstantiationData{std::string("hero")});
    EXPECT_EQ(c.unit(heroId)->networkView()->owner()->nickname, "bob")
        << "the players are known before the entities arrive";
    EXPECT_EQ(c.engine.countWithTag("Unit"), 2);
    EXPECT_EQ(host->rooms().at(0).objectCount, 2);
}

TEST_F(SharedRoom, ARemoteCallToAllRunsOnceOnEveryCopy) {
    enterAll();
    const int id = idOf(a.net.instantiate("Unit", {}, {}, 0, {}));
    frame();
    // The entity is ann's, yet bob and cid call on it: in this room a remote call to all does not
    // need control of the view.
    b.unit(id)->networkView()->rpc("add", net::RpcTarget::All, 5);
    c.unit(id)->networkView()->rpc("ping", net::RpcTarget::All);
    for (Client* x : all) {
        EXPECT_TRUE(x->unit(id)->added.empty()) << "nothing runs inside the call";
    }
    // One frame would do for delivery; the others would show a call that runs twice, on the
    // sender's copy above all, where it could run both locally and when it comes back.
    frame(3);
    for (Client* x : all) {
        SCOPED_TRACE(x->net.nickname());
        Unit* u = x->unit(id);
        EXPECT_EQ(u->added, std::vector<int>{5}) << "the sender's own copy included";
        EXPECT_EQ(u->pings, 1);
        // One call runs on both Unit and Echo of the same entity, since both have a remote method
        // of that name. The child's Echo has it too but lies outside the view's own entity.
        EXPECT_EQ(u->entity().getComponent<nettest::Echo>()->pings, 1)
            << "every component of the view's entity with that remote method";
        EXPECT_EQ(u->entity().children().at(0)->getComponent<nettest::Echo>()->pings, 0)
            << "not the children";
    }
}

TEST_F(SharedRoom, AnUnknownOrNonRemoteMethodIsAnErrorAndNothingIsSent) {
    enterAll();
    const int id = idOf(a.net.instantiate("Unit", {}, {}, 0, {}));
    frame();
    // The first name does not exist at all; the second belongs to a method that is not marked as
    // remote, and must fail in the same way.
    for (const char* method : {"nosuch", "tick"}) {
        SCOPED_TRACE(method);
        // The capture sees the log of every client in the process, so comparing all its lines also
        // shows that no other client received a call it had to drop.
        engine::LogCapture log;
        a.unit(id)->networkView()->rpc(method, net::RpcTarget::All, 1);
        frame(2);
        EXPECT_EQ(log.lines(), std::vector<std::string>{std::string("net: no remote method \"") +
                                                        method + "\" on Unit(Clone)"})
            << "and no client logs a dropped call: none was sent";
    }
}

TEST_F(SharedRoom, NetworkedDestructionReachesEveryClientAndOnlyTheControllerMayDestroy) {
    enterAll();
    engine::Entity* e = b.net.instantiate("Unit", {}, {}, 0, {});
    const int id = idOf(e);
    frame();
    {
        engine::LogCapture log;
        // ann is the master, but the entity is bob's, and being master does not give her control
        // of it. The refusal happens on her side, so her own copy stays as well.
        a.net.destroy(&a.view(id)->entity());
        frame(2);
        EXPECT_EQ(log.count("net: destroy of view " + std::to_string(id) +
                            " refused: another client controls it"),
                  1);
    }
    for (Client* x : all) {
        EXPECT_NE(x->view(id), nullptr) << "a refused destruction changes nothing";
    }
    // bob controls the entity, so the same request from him removes it everywhere, the host's
    // record included.
    b.net.destroy(e);
    frame(2);
    for (Client* x : all) {
        EXPECT_EQ(x->view(id), nullptr);
        EXPECT_EQ(x->engine.countWithTag("Unit"), 0);
    }
    EXPECT_EQ(host->rooms().at(0).objectCount, 0);
}

TEST_F(SharedRoom, DestroyAllIsForTheMasterAndTakesWhatItControlsFromEveryClient) {
    enterAll();
    // One entity for each kind of control: bob's own, cid's own and one of the room's, which is
    // ann's to destroy as long as she is master.
    b.net.instantiate("Unit", {}, {}, 0, {});
    c.net.instantiate("Unit", {}, {}, 0, {});
    a.net.instantiateRoomObject("Unit", {}, {}, 0, {});
    frame();
    {
        engine::LogCapture log;
        b.net.destroyAll();
        frame();
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"net: destroyAll is for the master client"});
    }
    for (Client* x : all) {
        EXPECT_EQ(x->engine.countWithTag("Unit"), 3);
    }
    // Three entities less the room's one leaves two. Despite its name the call takes only what the
    // caller controls.
    a.net.destroyAll();
    frame();
    for (Client* x : all) {
        SCOPED_TRACE(x->net.nickname());
        EXPECT_EQ(x->engine.countWithTag("Unit"), 2)
            << "the room's entity goes; the players' own stay theirs";
    }
    EXPECT_EQ(host->rooms().at(0).objectCount, 2);
}

TEST_F(SharedRoom, SetMasterClientHandsTheRoomsEntitiesOver) {
    enterAll();
    const int bot = idOf(a.net.instantiateRoomObject("Unit", {}, {}, 0, {}));
    const int hero = idOf(a.net.instantiate("Unit", {}, {}, 0, {}));
    frame();
    EXPECT_EQ(controllers(bot), std::vector<std::string>{"ann"});

    // Two requests cross: bob's arrives first, cid's names a master that is no longer one.
    ASSERT_TRUE(a.net.setMasterClient(*a.net.players()[1]));
    // This returns true although cid is not the master and the request comes to nothing: the
    // result does not say that the change took place. That shows only after the frame, when
    // everyone names bob.
    ASSERT_TRUE(c.net.setMasterClient(*c.net.localPlayer()));
    EXPECT_TRUE(a.net.isMasterClient()) << "the change arrives with the next delivery";
    frame();
    for (Client* x : all) {
        SCOPED_TRACE(x->net.nickname());
        ASSERT_NE(x->net.masterClient(), nullptr);
        EXPECT_EQ(x->net.masterClient()->actorNumber, 2);
        // One switch and no second one, so cid's request did not even change the master for a
        // moment.
        EXPECT_EQ(x->events(), Events{"masterSwitched:2"});
    }
    EXPECT_TRUE(b.net.isMasterClient());
    // Control of a room-owned entity follows the master without any message about the entity
    // itself being sent by the test, while ann's own hero is not affected.
    EXPECT_EQ(controllers(bot), std::vector<std::string>{"bob"});
    EXPECT_EQ(controllers(hero), std::vector<std::string>{"ann"}) << "a player's own stay its own";
}

TEST_F(SharedRoom, NextPlayerFollowsActorOrderAndWraps) {
    enterAll();
    const std::vector<const net::Player*> players = a.net.players();
    ASSERT_EQ(players.size(), 3u);
    // Pairs of a player and the one after it. The last one wraps from the highest actor number to
    // the lowest.
    const int next[][2] = {{1, 2}, {2, 3}, {3, 1}};
    for (const auto& [from, to] : next) {
        // Actor numbers run from 1 without gaps here, so number less one is the index into the
        // list.
        EXPECT_EQ(a.net.nextPlayer(*players[static_cast<std::size_t>(from - 1)])->actorNumber, to);
    }
}

TEST_F(SharedRoom, PropertiesAndNicknamesTravel) {
    enter(a);
    enter(b);
    frame();
    b.net.setPlayerProperty(net::kScoreProperty, 30);
    // bob reads his own value back at once, while ann still has none: a property is set locally
    // first and reaches the others with a later frame.
    EXPECT_EQ(b.net.playerProperty(*b.net.localPlayer(), net::kScoreProperty), 30);
    EXPECT_EQ(a.net.playerProperty(*a.net.players()[1], net::kScoreProperty), std::nullopt);
    b.net.setNickname("bobby");
    frame();
    EXPECT_EQ(a.net.playerProperty(*a.net.players()[1], net::kScoreProperty), 30);
    EXPECT_EQ(a.net.players()[1]->nickname, "bobby");

    // cid joins after both changes were delivered, so it can know them only from what the room
    // hands to a newcomer.
    enter(c);
    EXPECT_EQ(c.net.playerProperty(*c.net.players()[1], net::kScoreProperty), 30)
        << "a late joiner sees the properties set before";
    EXPECT_EQ(c.net.players()[1]->nickname, "bobby");
}

TEST_F(SharedRoom, TheRoomsSceneLoadFollowsTheMasterWhereSynchronisationIsOn) {
    enterAll();
    // Only ann and bob turn this on; cid is left out on purpose, to compare against below.
    a.net.setAutomaticallySyncScene(true);
    b.net.setAutomaticallySyncScene(true);
    b.net.loadLevel(nettest::kField); // not the master: only bob's own scene changes
    frame(2);
    // ann synchronises too, but follows only the master's loads, and here she is the master
    // herself.
    EXPECT_EQ(a.engine.sceneName(), nettest::kArena);
    EXPECT_EQ(b.engine.sceneName(), nettest::kField);
    // Puts bob back on the first scene. Otherwise he would already be on the one that ann loads
    // next, and following her would not show.
    b.engine.loadSceneNow(nettest::kArena);

    a.net.loadLevel(nettest::kField);
    frame(2);
    EXPECT_EQ(a.engine.sceneName(), nettest::kField);
    EXPECT_EQ(b.engine.sceneName(), nettest::kField);
    EXPECT_EQ(c.engine.sceneName(), nettest::kArena) << "cid does not synchronise";
    EXPECT_TRUE(b.net.inRoom()) << "the service outlives the scene";
}

// Every way a client can go: its own entities vanish on the others, room-owned ones stay and
// pass to the master (the lowest actor number when the master went).
enum class Departure { Leave, Disconnect, ClosedByMaster };

// Adds the way of leaving as a parameter to the shared fixture, so that one test body runs once
// for each of the three, each time with a new host and new clients.
class DepartureTest : public SharedRoom, public ::testing::WithParamInterface<Departure> {};

TEST_P(DepartureTest, TheLeaversEntitiesVanishAndRoomOwnedOnesPassToTheMaster) {
    enterAll();
    const Departure how = GetParam();
    // In the first two ways ann, the master, goes, so the role has to move on to bob. A master
    // closes someone else's connection, so there bob goes and ann keeps the role.
    Client& leaver = how == Departure::ClosedByMaster ? b : a;
    const std::vector<Client*> stay = how == Departure::ClosedByMaster
                                          ? std::vector<Client*>{&a, &c}
                                          : std::vector<Client*>{&b, &c};
    const std::string newMaster = how == Departure::ClosedByMaster ? "ann" : "bob";
    // Taken while the client is still in the room; the others' playerLeft events are compared with
    // it afterwards.
    const int leaverActor = leaver.actor();

    const int own = idOf(leaver.net.instantiate("Unit", {}, {}, 0, {}));
    // Always made by ann, since only a master may. When she is the one who leaves, both this and
    // the entity above come from her, and only the room-owned one may survive.
    const int bot = idOf(a.net.instantiateRoomObject("Unit", {}, {}, 0, {}));
    const int other = idOf(c.net.instantiate("Unit", {}, {}, 0, {}));
    frame();

    const char* leaverEvent = "leftRoom";
    switch (how) {
    case Departure::Leave:
        leaver.net.leaveRoom();
        break;
    case Departure::Disconnect:
        leaver.net.disconnect();
        leaverEvent = "disconnected:DisconnectByClient";
        break;
    case Departure::ClosedByMaster:
        // Tried first, while bob is still there: cid's refused request must leave him connected
        // for ann's to work on.
        EXPECT_FALSE(c.net.closeConnection(*c.net.players()[1])) << "cid is not the master";
        ASSERT_TRUE(a.net.closeConnection(*a.net.players()[1]));
        leaverEvent = "disconnected:DisconnectByServer";
        break;
    }
    frame(2);

    // The leaver hears of its own going alone, with no playerLeft or masterSwitched event about
    // itself.
    EXPECT_EQ(leaver.events(), Events{leaverEvent});
    EXPECT_FALSE(leaver.net.inRoom());
    EXPECT_EQ(leaver.engine.countWithTag("Unit"), 0) << "the leaver's copies go with the room";
    for (Client* x : stay) {
        SCOPED_TRACE(x->net.nickname());
        EXPECT_EQ(x->view(own), nullptr);
        EXPECT_NE(x->view(bot), nullptr);
        EXPECT_NE(x->view(other), nullptr);
        ASSERT_EQ(x->net.players().size(), 2u);
        ASSERT_NE(x->net.masterClient(), nullptr);
        EXPECT_EQ(x->net.masterClient()->nickname, newMaster);
        // The order is part of the check: the others hear that the player left before they hear of
        // the new master. The second event comes only when the leaver was the master, and the new
        // one is then actor 2.
        Events expected{"playerLeft:" + std::to_string(leaverActor)};
        if (how != Departure::ClosedByMaster) {
            expected.push_back("masterSwitched:2");
        }
        EXPECT_EQ(x->events(), expected);
    }
    // The room's entity has exactly one controller again, so it is not left ownerless when the
    // client that made it goes.
    EXPECT_EQ(controllers(bot), std::vector<std::string>{newMaster});
    EXPECT_EQ(controllers(other), std::vector<std::string>{"cid"});
}

INSTANTIATE_TEST_SUITE_P(Ways, DepartureTest,
                         ::testing::Values(Departure::Leave, Departure::Disconnect,
                                           Departure::ClosedByMaster),
                         [](const ::testing::TestParamInfo<Departure>& info) {
                             // The returned text becomes the end of the test's name, where
                             // GoogleTest allows only letters, digits and underscores.
                             switch (info.param) {
                             case Departure::Leave:
                                 return "Leave";
                             case Departure::Disconnect:
                                 return "Disconnect";
                             case Departure::ClosedByMaster:
                                 return "ClosedByMaster";
                             }
                             // Not reached for the three values above; it gives the function a
                             // result on every path, as an enum may hold other values.
                             return "Unknown";
                         });
