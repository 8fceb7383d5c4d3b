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
#include "local_room_server.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/socket_link.h"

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
    ASSERT_TRUE(until(all, [&] { return !a.copy(id) && !c.copy(id) && !b.net.inRoom(); }));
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

    // Nobody listens there now: connecting fails, with the cause, and nothing else.
    Client b("bob");
    b.net.useRoomServer(url);
    ASSERT_TRUE(b.net.connectToRegion("eu", "1"));
    ASSERT_TRUE(until({&b}, [&] { return !b.events().empty() || !b.net.connected(); }));
    until(
        {&b}, [] { return false; }, 0.2);
    EXPECT_EQ(b.net.state(), net::ClientState::Disconnected);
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
    }
    {
        SCOPED_TRACE("within the limits");
        Client x("x");
        enter(x, server.url, {&x});
        for (int i = 0; i < 100; ++i) {
            x.net.setPlayerProperty("k", i);
        }
        until(
            {&x}, [] { return false; }, 0.5);
        EXPECT_TRUE(x.net.inRoom());
    }
}
