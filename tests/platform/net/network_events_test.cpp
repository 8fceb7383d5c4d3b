// The network service's event observer: what a tool hears of the connection and the room,
// each event once and with its cause, just before the behaviours hear of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "host_peer.h"
#include "net_clients.h"
#include "platform/engine/log.h"

using nettest::Client;
using Lines = std::vector<std::string>;

namespace {

// How a client reaches a room and leaves it again: through an in-process host, or alone on
// the device in offline mode. The observer hears the same either way.
struct Road {
    const char* name;
    bool offline;
};

class NetworkEvents : public ::testing::TestWithParam<Road> {};

} // namespace

TEST_P(NetworkEvents, TheObserverHearsAWholeVisitOnceEachBeforeTheBehaviours) {
    const bool offline = GetParam().offline;
    Client a("ann", offline ? nullptr : std::make_shared<net::RoomHost>());
    // Both into one journal, to see who hears first.
    a.net.setEventObserver(
        [&](const net::NetworkEvent& e) { a.journal.add("observer", nettest::describe(e)); });

    if (offline) {
        ASSERT_TRUE(a.net.setOfflineMode(true));
        a.frame();
        ASSERT_TRUE(a.net.joinRandomRoom());
    } else {
        ASSERT_TRUE(a.net.connectToRegion("eu", "1"));
        a.frame();
        ASSERT_TRUE(a.net.createRoom(std::string("meadow"), {}));
    }
    a.frame();
    ASSERT_TRUE(a.net.inRoom());
    const std::string room = a.net.roomName();
    a.net.leaveRoom();
    a.frame();
    if (offline) {
        ASSERT_TRUE(a.net.setOfflineMode(false));
    } else {
        a.net.disconnect();
    }
    a.frame();
    a.frame();

    Lines heard;
    for (const std::string& line : a.journal.lines) {
        if (line.rfind("observer.", 0) == 0) {
            heard.push_back(line.substr(9));
        }
    }
    EXPECT_EQ(heard, (Lines{"connected", "joinedRoom:" + room, "leftRoom",
                            "disconnected:DisconnectByClient:asked"}));
    const Lines& all = a.journal.lines;
    const auto at = [&](const std::string& line) {
        return std::find(all.begin(), all.end(), line) - all.begin();
    };
    EXPECT_LT(at("observer.connected"), at("listener.connectedToMaster"));
    EXPECT_LT(at("observer.joinedRoom:" + room), at("listener.joinedRoom"));
    EXPECT_LT(at("observer.leftRoom"), at("listener.leftRoom"));
    EXPECT_LT(at("observer.disconnected:DisconnectByClient:asked"),
              at("listener.disconnected:DisconnectByClient"));
    EXPECT_NE(at("listener.disconnected:DisconnectByClient"), std::ssize(all));
}

INSTANTIATE_TEST_SUITE_P(Roads, NetworkEvents,
                         ::testing::Values(Road{"Online", false}, Road{"Offline", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkEventsOfFailures, AConnectionThatCannotBeMadeIsHeardWithItsCause) {
    struct Case {
        const char* name;
        const char* region;
        const char* roomServer; // nullptr: an in-process host; "": none at all
        const char* heard;
    };
    const Case cases[] = {
        {"a region that is none", "mars", nullptr, "connectFailed:InvalidRegion"},
        {"no room host to connect to", "eu", "", "connectFailed:ExceptionOnConnect"},
        {"a room server address that is no address", "eu", "ftp://rooms",
         "connectFailed:ExceptionOnConnect"},
    };
    engine::LogCapture quiet;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Client c("cid", k.roomServer ? nullptr : std::make_shared<net::RoomHost>());
        if (k.roomServer && *k.roomServer) {
            c.net.useRoomServer(k.roomServer);
        }
        c.net.connectToRegion(k.region, "1");
        c.frame();
        c.frame();
        EXPECT_EQ(c.observed, Lines{k.heard});
        EXPECT_EQ(c.events(), Lines{k.heard}) << "the behaviours hear the same";
        EXPECT_FALSE(c.net.connected());
    }
}

TEST(NetworkEventsOfFailures, AConnectionTheHostClosesIsOneThisClientDidNotAskToClose) {
    engine::LogCapture quiet;
    auto host = std::make_shared<net::RoomHost>();
    Client a("ann", host), b("bob", host);
    nettest::enterRoom(a);
    nettest::enterRoom(b);
    nettest::frames({&a, &b});
    ASSERT_TRUE(a.net.isMasterClient());
    const net::Player* bob = a.net.otherPlayers().at(0);
    b.observed.clear();
    ASSERT_TRUE(a.net.closeConnection(*bob));
    nettest::frames({&a, &b});
    EXPECT_EQ(b.observed, Lines{"disconnected:DisconnectByServer"});
    EXPECT_EQ(b.net.state(), net::ClientState::Disconnected);
}

// A server whose room keepers are all busy makes a new room wait for one: the join in
// progress says so until it ends (refused here, with the cause, as no keeper comes), and a
// join asked afresh starts without it.
TEST(NetworkEventsOfFailures, AJoinWhoseRoomWaitsForAKeeperSaysSoUntilItEnds) {
    engine::LogCapture quiet;
    nettest::ManualClock clock;
    auto host = std::make_shared<net::RoomHost>(net::RoomHostDef{
        .clock = clock.fn(),
        .keeperPass = "pass-of-the-test",
        .wantKeeper = [](const std::string&, const std::string&,
                         const std::string&) { return false; },
        .keeperWaitSeconds = 3,
    });
    Client a("ann", host);
    ASSERT_TRUE(a.net.connectToRegion("eu", "1"));
    a.frame();
    EXPECT_FALSE(a.net.waitingForRoom()) << "no join yet";
    ASSERT_TRUE(a.net.createRoom(std::nullopt, {.maxPlayers = 4}));
    a.frame();
    EXPECT_EQ(a.observed, (Lines{"connected", "waitingForRoom"}));
    EXPECT_EQ(a.net.state(), net::ClientState::Joining);
    EXPECT_TRUE(a.net.waitingForRoom());

    clock.now += 3.5;
    a.frame();
    a.frame();
    EXPECT_FALSE(a.net.inRoom());
    EXPECT_EQ(a.net.state(), net::ClientState::JoinedLobby) << "refused, still connected";
    EXPECT_FALSE(a.net.waitingForRoom()) << "the join it told of is over";

    ASSERT_TRUE(a.net.joinRoom("elsewhere"));
    EXPECT_EQ(a.net.state(), net::ClientState::Joining);
    EXPECT_FALSE(a.net.waitingForRoom()) << "a new join has not been told to wait";
}
