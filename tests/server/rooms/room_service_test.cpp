// The room service over real WebSockets on 127.0.0.1: clients' network services connect
// through the Beast link, meet in one room whichever workers their connections began on, see
// each other's entities and calls, and learn when the server goes; what breaks the limits of
// a connection closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "../../platform/net/net_clients.h"
#include "content/rules/room_rules.h"
#include "core/names.h"
#include "local_room_server.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/net/link.h"
#include "platform/net/net_messages.h"
#include "platform/net/socket_link.h"
#include "platform/ui/label.h"
#include "scenes/lobby.h"
#include "scenes/match_start.h"
#include "support/game_fixture.h"
#include "support/lobby_fixture.h"

using nettest::Client;
using roomtest::LocalRoomServer;
using Events = std::vector<std::string>;

namespace {

// Runs frames on every client until `done` holds, for at most `seconds` of real time (the
// network is real here); false when it never did.
bool until(const std::vector<Client*>& clients, const std::function<bool()>& done,
           double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        nettest::frames(clients);
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool contains(const Events& events, const std::string& e) {
    return std::find(events.begin(), events.end(), e) != events.end();
}

// Connects and enters a room the way the match does: a random join, and a new room for ten
// when none is found.
void enter(Client& x, const std::string& url, std::vector<Client*> all) {
    x.net.useRoomServer(url);
    ASSERT_TRUE(x.net.connectToRegion("eu", "1"));
    ASSERT_TRUE(until(all, [&] { return x.net.insideLobby(); })) << x.net.stateName();
    ASSERT_TRUE(x.net.joinRandomRoom());
    ASSERT_TRUE(until(
        all, [&] { return x.net.inRoom() || x.net.state() == net::ClientState::JoinedLobby; }));
    if (!x.net.inRoom()) {
        ASSERT_TRUE(x.net.createRoom(std::nullopt, {.maxPlayers = 10}));
        ASSERT_TRUE(until(all, [&] { return x.net.inRoom(); })) << x.net.stateName();
    }
}

} // namespace

TEST(RoomService, ClientsOnDifferentWorkersMeetInOneRoomAndSeeEachOther) {
    engine::LogCapture quiet;
    LocalRoomServer server({.workers = 4});
    ASSERT_TRUE(server.opened) << server.openError;
    Client a("ann");
    Client b("bob");
    Client c("cid");
    std::vector<Client*> all{&a, &b, &c};
    for (Client* x : all) {
        enter(*x, server.url, all);
    }
    EXPECT_EQ(a.net.roomName(), b.net.roomName());
    EXPECT_EQ(a.net.roomName(), c.net.roomName());
    ASSERT_TRUE(until(all, [&] { return a.net.players().size() == 3 && a.net.ping() > 0; }));
    EXPECT_TRUE(a.net.isMasterClient());
    EXPECT_EQ(server.rooms.directory().roomCount(), 1);
    EXPECT_EQ(server.rooms.directory().playerCount(), 3);

    engine::Entity* unit = b.net.instantiate("Unit", {3, 4, 0}, {}, 0, {7});
    const int id = unit->getComponent<net::NetworkView>()->viewId();
    ASSERT_TRUE(until(all, [&] { return a.copy(id) && c.copy(id); }));
    EXPECT_EQ(a.unit(id)->dataAtCreation, net::InstantiationData{7});
    unit->setPosition({10, -5, 0});
    ASSERT_TRUE(until(all, [&] {
        return a.copy(id)->position() == engine::Vec3{10, -5, 0} &&
               c.copy(id)->position() == engine::Vec3{10, -5, 0};
    }));
    c.view(id)->rpc("add", net::RpcTarget::All, 5);
    ASSERT_TRUE(
        until(all, [&] { return b.unit(id)->added.size() == 1 && a.unit(id)->added.size() == 1; }));

    // b leaves: its entity goes from the others, and it can join again.
    b.net.leaveRoom();
    // Back in the lobby (not only out of the room) before it may join again.
    ASSERT_TRUE(until(all, [&] { return !a.copy(id) && !c.copy(id) && b.net.insideLobby(); }));
    EXPECT_TRUE(contains(a.events(), "playerLeft:2"));
    ASSERT_TRUE(b.net.joinRandomRoom());
    ASSERT_TRUE(until(all, [&] { return b.net.inRoom(); }));
    EXPECT_EQ(b.net.roomName(), a.net.roomName());
    EXPECT_EQ(b.net.localPlayer()->actorNumber, 4) << "actor numbers are never reused";
}

TEST(RoomService, RandomJoinsFillTheFullestRoomFirst) {
    engine::LogCapture quiet;
    LocalRoomServer server({.workers = 3});
    ASSERT_TRUE(server.opened) << server.openError;
    std::vector<std::unique_ptr<Client>> owned;
    std::vector<Client*> all;
    for (int i = 0; i < 5; ++i) {
        owned.push_back(std::make_unique<Client>("p" + std::to_string(i)));
        all.push_back(owned.back().get());
    }
    // Two named rooms of their own, then three random joins: all go to one of them.
    for (int i = 0; i < 2; ++i) {
        Client& x = *all[static_cast<std::size_t>(i)];
        x.net.useRoomServer(server.url);
        ASSERT_TRUE(x.net.connectToRegion("eu", "1"));
        ASSERT_TRUE(until(all, [&] { return x.net.insideLobby(); }));
        ASSERT_TRUE(x.net.createRoom("room " + std::to_string(i), {.maxPlayers = 4}));
        ASSERT_TRUE(until(all, [&] { return x.net.inRoom(); }));
    }
    EXPECT_NE(all[0]->net.roomName(), all[1]->net.roomName());
    for (int i = 2; i < 5; ++i) {
        enter(*all[static_cast<std::size_t>(i)], server.url, all);
    }
    const std::string first = all[2]->net.roomName();
    EXPECT_EQ(all[3]->net.roomName(), first);
    EXPECT_EQ(all[4]->net.roomName(), first) << "a room of four: three of them and its maker";
}

TEST(RoomService, AClientLearnsThatTheServerWentAndNothingThereIsAFailedConnection) {
    engine::LogCapture quiet;
    auto server = std::make_unique<LocalRoomServer>();
    ASSERT_TRUE(server->opened) << server->openError;
    const std::string url = server->url;
    Client a("ann");
    enter(a, url, {&a});
    a.events();
    server.reset();
    ASSERT_TRUE(until(
        {&a}, [&] { return a.net.state() == net::ClientState::Disconnected; }, 30));
    const Events events = a.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("disconnected:", 0), 0u) << events[0];
    EXPECT_FALSE(a.net.inRoom());

    // Nobody listens there now: connecting fails, with the cause, and nothing else (the
    // failed link is dropped with it, so nothing can come after).
    Client b("bob");
    b.net.useRoomServer(url);
    ASSERT_TRUE(b.net.connectToRegion("eu", "1"));
    Events seen;
    ASSERT_TRUE(until({&b}, [&] {
        for (const std::string& e : b.events()) {
            seen.push_back(e);
        }
        return b.net.state() == net::ClientState::Disconnected;
    })) << b.net.stateName();
    nettest::frames({&b});
    for (const std::string& e : b.events()) {
        seen.push_back(e);
    }
    ASSERT_EQ(seen.size(), 1u) << testing::PrintToString(seen);
    EXPECT_EQ(seen[0].rfind("connectFailed:", 0), 0u) << seen[0];
    EXPECT_EQ(b.net.state(), net::ClientState::Disconnected);
}

// Closing a link the moment it opens, with writes and its first ping on their way, takes the
// closing handshake after them and never touches the stream while it reads and writes (a
// sanitizer build asserts on that); the server serves the next client as before.
TEST(RoomService, ALinkClosedWithWritesAndAPingOnTheirWayClosesCleanly) {
    engine::LogCapture quiet;
    LocalRoomServer server({.workers = 1, .router = {.rateLimit = {.perSecond = 0}}});
    ASSERT_TRUE(server.opened) << server.openError;
    const auto hello = net::wire::encode(net::wire::Hello{.region = "eu", .gameVersion = "1"});
    const auto property = net::wire::encode(net::wire::PlayerProperty{.key = "k", .value = 1});
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto link = net::connectTo(server.url);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool opened = false;
        while (!opened && std::chrono::steady_clock::now() < end) {
            const auto a = link->take();
            ASSERT_FALSE(a.closed);
            opened = a.opened;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(opened);
        link->send(hello);
        for (int i = 0; i < round % 8; ++i) {
            link->send(property);
        }
        // At varied moments of the first ping's write and the server's answers.
        std::this_thread::sleep_for(std::chrono::microseconds(150 * (round % 5)));
        link->close();
    }
    Client a("ann");
    enter(a, server.url, {&a});
    EXPECT_TRUE(a.net.inRoom());
}

// Sets many properties in one frame's update, so that they go as one batch.
struct Burst : engine::Component {
    net::NetworkService* service = nullptr;
    int count = 0;
    void update() override {
        for (; count > 0; --count) {
            service->setPlayerProperty("key" + std::to_string(count) + std::string(40, 'k'), 1);
        }
    }
};

TEST(RoomService, AMessageTooLongOrTooManyBytesASecondCloseTheConnection) {
    engine::LogCapture quiet;
    LocalRoomServer server(
        {.workers = 1, .sockets = {.maxMessageBytes = 512, .bytesPerSecond = 4096}});
    ASSERT_TRUE(server.opened) << server.openError;
    {
        SCOPED_TRACE("one batch over the limit");
        Client x("x");
        enter(x, server.url, {&x});
        auto* burst = x.engine.createEntity("burst")->addComponent<Burst>();
        burst->service = &x.net;
        burst->count = 20; // about 1000 bytes
        ASSERT_TRUE(until({&x}, [&] { return x.net.state() == net::ClientState::Disconnected; }))
            << x.net.stateName();
        EXPECT_EQ(server.sockets.disconnects().get("message_too_big"), 1u);
    }
    {
        SCOPED_TRACE("more bytes a second than allowed");
        Client x("x");
        enter(x, server.url, {&x});
        for (int i = 0; i < 1000; ++i) {
            x.net.setPlayerProperty("k", i); // outside a frame: one message of 14 bytes each
        }
        ASSERT_TRUE(until({&x}, [&] { return x.net.state() == net::ClientState::Disconnected; }))
            << x.net.stateName();
        EXPECT_EQ(server.sockets.disconnects().get("too_fast"), 1u);
    }
    {
        SCOPED_TRACE("within the limits");
        Client x("x"), watcher("w");
        enter(x, server.url, {&x, &watcher});
        enter(watcher, server.url, {&x, &watcher});
        ASSERT_EQ(watcher.net.roomName(), x.net.roomName());
        for (int i = 0; i < 100; ++i) {
            x.net.setPlayerProperty("k", i);
        }
        // The server passes each on only once it has taken it within the limits: the last
        // one at the other player means none of them closed the connection.
        ASSERT_TRUE(until({&x, &watcher}, [&] {
            for (const net::Player* p : watcher.net.players()) {
                if (p->nickname == "x" && p->properties.count("k") && p->properties.at("k") == 99) {
                    return true;
                }
            }
            return false;
        }));
        EXPECT_TRUE(x.net.inRoom());
        EXPECT_EQ(x.net.state(), net::ClientState::Joined);
    }
}

// A modified client over a real socket: it talks the protocol raw, its forgeries come back
// refused, the honest client in its room loses nothing, and past the rules' patience the
// server closes its connection while the room plays on.
TEST(RoomService, AForgingClientIsRefusedThenDisconnectedAndTheRoomPlaysOn) {
    engine::LogCapture quiet;
    net::RoomRules rules;
    rules.heroTemplate = "Unit";
    rules.controllerCalls = {"add"};
    rules.rewardCall = "ping";
    rules.strikeLimit = 3;
    rules.strikesForgivenPerSecond = 0.01f;
    LocalRoomServer server({.workers = 2, .rules = rules});
    ASSERT_TRUE(server.opened) << server.openError;
    Client honest("ann");
    enter(honest, server.url, {&honest});
    engine::Entity* unit = honest.net.instantiate("Unit", {1, 1, 0}, {}, 0, {});
    const int id = unit->getComponent<net::NetworkView>()->viewId();

    using namespace net::wire;
    std::unique_ptr<net::Link> raw = net::connectTo(server.url);
    raw->send(encode(Hello{"eu", "1", ""}));
    raw->send(encode(JoinRandom{"mallory", {}}));
    int refused = 0;
    bool joined = false, closed = false;
    auto pump = [&] {
        net::Link::Arrivals a = raw->take();
        for (const auto& bytes : a.messages) {
            std::optional<Message> m = decode(bytes);
            std::vector<Message> all;
            if (m && std::holds_alternative<Batch>(*m)) {
                for (const auto& item : std::get<Batch>(*m).items) {
                    all.push_back(*decode(item));
                }
            } else if (m) {
                all.push_back(*m);
            }
            for (const Message& x : all) {
                joined = joined || std::holds_alternative<Joined>(x);
                refused += std::holds_alternative<Refused>(x) ? 1 : 0;
            }
        }
        closed = closed || a.closed;
    };
    ASSERT_TRUE(until({&honest}, [&] {
        pump();
        return joined;
    }));
    raw->send(encode(Transforms{0, {{id, {50, 50, 0}, {}}}})); // moving ann's unit
    raw->send(encode(Rpc{0, id, "add", true, 99}));            // her unit's call
    raw->send(encode(Rpc{0, id, "ping", false, 0}));           // a kill with no death
    ASSERT_TRUE(until({&honest}, [&] {
        pump();
        return refused == 3;
    }));
    EXPECT_FALSE(closed);
    raw->send(encode(Destroy{{id}}));
    ASSERT_TRUE(until({&honest}, [&] {
        pump();
        return closed;
    })) << "the fourth strike closes it";
    // Mallory leaving reaches ann after anything the host passed on from mallory before.
    ASSERT_TRUE(until({&honest}, [&] { return honest.net.players().size() == 1u; }))
        << "mallory is gone";
    EXPECT_TRUE(honest.net.inRoom());
    EXPECT_EQ(unit->position(), (engine::Vec3{1, 1, 0}));
    EXPECT_TRUE(honest.unit(id)->added.empty());
    EXPECT_EQ(honest.unit(id)->pings, 0);
    EXPECT_EQ(honest.net.refusedCount(), 0);
    // The operators' counts: the refusals by the kind of request, the disconnect by its cause.
    EXPECT_EQ(server.rooms.refusals().get("Transforms"), 1u);
    EXPECT_EQ(server.rooms.refusals().get("Rpc"), 2u);
    EXPECT_EQ(server.rooms.refusals().get("Destroy"), 1u);
    EXPECT_EQ(server.sockets.disconnects().get("by_server"), 1u);
}

// The game itself in a room of the service, and the server cut away under it: the match
// scene goes back to the lobby at once, and what the player has stored stays as it was.
TEST(RoomService, AConnectionCutInAMatchTakesTheGameBackToTheLobbyWithItsStoredKeysKept) {
    engine::LogCapture quiet;
    auto server = std::make_unique<LocalRoomServer>(
        roomtest::LocalRoomServerDef{.rules = content::roomRules()});
    ASSERT_TRUE(server->opened) << server->openError;
    gametest::Client game(71);
    engine::SettingsStore& store = game.e().settings();
    store.setInt(names::keys::facebookgame, 0);
    store.setString(names::keys::name, "Ann");
    store.setInt(names::keys::pointmax, 12);
    store.setInt(names::keys::exp, 1);
    store.setInt(names::keys::dorvscore, 340);
    game.net().useRoomServer(server->url);
    game.net().setNickname("Ann");
    ASSERT_TRUE(game.net().connectToRegion("eu", "1"));
    const auto frameUntil = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            game.frame();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    ASSERT_TRUE(frameUntil([&] { return game.net().insideLobby(); }));
    game.loadMatch(0, 0);
    ASSERT_TRUE(frameUntil([&] { return game.localHero() != nullptr; }));

    server.reset();
    ASSERT_TRUE(frameUntil([&] { return game.e().sceneName() == names::scenes::room_name; }));
    EXPECT_EQ(store.getString(names::keys::name), "Ann");
    EXPECT_EQ(store.getInt(names::keys::pointmax), 12);
    EXPECT_EQ(store.getInt(names::keys::exp), 1);
    EXPECT_EQ(store.getInt(names::keys::dorvscore), 340);
}

// A client deployed online (a room server set, as ARENA_ROOM_SERVER does): the lobby's
// switch to offline mode is refused, its connection attempt goes to the server, and its play
// button takes the player into a room there with a hero of its own.
TEST(RoomService, TheLobbyOfAClientDeployedOnlineConnectsThereAndPlayEntersARoom) {
    engine::LogCapture quiet;
    LocalRoomServer server({.rules = content::roomRules()});
    ASSERT_TRUE(server.opened) << server.openError;
    gametest::Client game(72);
    game.net().useRoomServer(server.url);
    scenes::resetOpeningCounters(game.e().settings());
    game.e().loadSceneNow(names::scenes::room_name);
    const auto frameUntil = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            game.frame();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    ASSERT_TRUE(frameUntil([&] { return game.net().insideLobby(); })) << game.net().stateName();
    EXPECT_FALSE(game.net().offlineMode());
    Lobby* lobby = gametest::lobbyOf(game);
    ASSERT_NE(lobby, nullptr);
    game.frame();
    EXPECT_EQ(lobby->statusLabel->text, "online \u00b7 eu") << "the network line, in words";
    lobby->play();
    ASSERT_TRUE(frameUntil([&] { return game.localHero() != nullptr; }));
    EXPECT_TRUE(game.net().inRoom());
    EXPECT_EQ(server.rooms.directory().playerCount(), 1);
}

// A server that drains before it stops: its rooms in play go on, and a player who asks to
// join anything is told this server takes no more players, which the lobby shows.
TEST(RoomService, WhileItDrainsRoomsInPlayGoOnAndJoinsAreRefusedWithACause) {
    engine::LogCapture quiet;
    LocalRoomServer server({.workers = 2});
    ASSERT_TRUE(server.opened) << server.openError;
    Client a("ann"), b("bob"), c("cid");
    std::vector<Client*> all{&a, &b, &c};
    enter(a, server.url, all);
    enter(b, server.url, all);
    c.net.useRoomServer(server.url);
    ASSERT_TRUE(c.net.connectToRegion("eu", "1"));
    ASSERT_TRUE(until(all, [&] { return c.net.insideLobby(); }));
    c.events();

    server.rooms.drain();
    EXPECT_TRUE(server.rooms.draining());
    ASSERT_TRUE(c.net.joinRandomRoom());
    ASSERT_TRUE(until(all, [&] { return contains(c.events(), "connectFailed:MaxCcuReached"); }));
    EXPECT_FALSE(c.net.inRoom());
    ASSERT_TRUE(c.net.createRoom("mine", {.maxPlayers = 4}));
    ASSERT_TRUE(until(all, [&] { return contains(c.events(), "connectFailed:MaxCcuReached"); }));
    EXPECT_EQ(server.rooms.directory().roomCount(), 1) << "no room was made";

    // The room in play goes on: a call of one reaches the other.
    engine::Entity* unit = a.net.instantiate("Unit", {1, 2, 0}, {}, 0, {});
    const int id = unit->getComponent<net::NetworkView>()->viewId();
    ASSERT_TRUE(until(all, [&] { return b.copy(id); }));
    b.view(id)->rpc("add", net::RpcTarget::All, 4);
    ASSERT_TRUE(until(all, [&] { return a.unit(id)->added.size() == 1; }));
    // Those who leave it cannot come back; once the last has left, no player is left.
    b.net.leaveRoom();
    ASSERT_TRUE(until(all, [&] { return b.net.insideLobby(); }));
    b.events();
    ASSERT_TRUE(b.net.joinRandomRoom());
    ASSERT_TRUE(until(all, [&] { return contains(b.events(), "connectFailed:MaxCcuReached"); }));
    a.net.leaveRoom();
    ASSERT_TRUE(until(all, [&] { return server.rooms.directory().playerCount() == 0; }));
}
