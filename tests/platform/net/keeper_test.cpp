// Room keepers at the host: a client of the server's own that joins each new room ahead of
// its players, becomes and stays master, takes no player's place, and is sent away with the
// last player. A new room waits for one (asking again while none is free) and is refused its
// players when none comes in time; only when its keeper fails does a player become master.
#include <gtest/gtest.h>

#include <string>

#include "host_peer.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/room_host.h"

using namespace net::wire;
using net::RoomHost;
using nettest::ManualClock;
using nettest::Peer;

namespace {

class KeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ann.send(Hello{"eu", "1", ""});
        ann.send(CreateRoom{"", true, true, 2, "ann", {}});
    }
    net::RoomHostDef def() {
        net::RoomRules rules;
        rules.playerOnlyProperties = {"score"};
        return net::RoomHostDef{
            .rules = rules,
            .clock = clock.fn(),
            .keeperPass = "pass-of-the-test",
            .wantKeeper =
                [this](const std::string& room, const std::string& region,
                       const std::string& version) {
                    wanted.push_back(room + " " + region + " " + version);
                    return keepersFree;
                },
            .keeperWaitSeconds = 3,
        };
    }
    // The keeper answers the call for the room.
    void keeperJoins() {
        keeper.send(Hello{"eu", "1", "pass-of-the-test"});
        keeper.send(JoinRoom{room(), "", {}});
    }
    std::string room() const { return host.rooms().at(0).name; }
    RoomHost::RoomInfo info() const { return host.rooms().at(0); }

    ManualClock clock;
    std::vector<std::string> wanted;
    bool keepersFree = true;
    RoomHost host{def()};
    Peer ann{host};
    Peer keeper{host};
};

} // namespace

TEST_F(KeeperTest, ANewRoomCallsForAKeeperAndItsPlayerWaitsForItToJoinFirst) {
    ASSERT_EQ(wanted, std::vector<std::string>{room() + " eu 1"});
    EXPECT_EQ(ann.take(), std::vector<Kind>{Kind::Welcome}) << "not joined yet";
    EXPECT_EQ(info().waiting, 1);

    keeperJoins();
    ASSERT_EQ(keeper.all<Joined>().size(), 1u);
    const Joined k = keeper.all<Joined>()[0];
    // Actor numbers follow the order of joining: the keeper gets 1, and ann, though first to
    // arrive, gets 2.
    EXPECT_EQ(k.localActor, 1);
    EXPECT_EQ(k.masterActor, 1);
    ASSERT_EQ(ann.all<Joined>().size(), 1u);
    const Joined a = ann.all<Joined>()[0];
    EXPECT_EQ(a.localActor, 2);
    EXPECT_EQ(a.masterActor, 1) << "the keeper is master";
    ASSERT_EQ(a.players.size(), 2u);
    EXPECT_TRUE(a.players[0].keeper);
    EXPECT_FALSE(a.players[1].keeper);
    EXPECT_EQ(info().keeperActor, 1);
    EXPECT_EQ(info().playerCount, 1) << "the keeper is no player";
}

TEST_F(KeeperTest, TheKeeperTakesNoPlayersPlaceAndKeepsTheMasterRole) {
    keeperJoins();
    Peer bob(host);
    bob.send(Hello{"eu", "1", ""});
    bob.send(JoinRandom{"bob", {}});
    EXPECT_EQ(bob.all<Joined>().size(), 1u) << "two players in a room for two, besides it";
    EXPECT_EQ(info().playerCount, 2);
    Peer cid(host);
    cid.send(Hello{"eu", "1", ""});
    cid.send(JoinRandom{"cid", {}});
    // The keeper does not count towards the two places, but ann and bob fill them.
    EXPECT_EQ(cid.all<JoinFailed>().size(), 1u);

    // The players' requests for the role (the match start's two in ten, the pause handler)
    // are refused: only the master hands it on, and the keeper never does.
    ann.send(MasterChange{2, 1});
    bob.send(MasterChange{3, 1});
    EXPECT_EQ(info().masterActor, 1);
}

TEST_F(KeeperTest, TheKeeperPostsNoScoreAndOwnsNoHeroButMakesTheRoomsEntities) {
    keeperJoins();
    keeper.take();
    keeper.send(PlayerProperty{0, "score", 50});
    // The second field names the owner. Here it is the keeper's own actor number, which is
    // refused; 0 below makes an entity of the room, which is accepted.
    keeper.send(Create{100001, 1, "Unit", {}, {}, 0, {}});
    // One refusal for the property, which the rules list as player-only, and one for the owned
    // entity.
    EXPECT_EQ(keeper.all<Refused>().size(), 2u);
    keeper.send(Create{100002, 0, "Unit", {}, {}, 0, {}});
    EXPECT_EQ(info().objectCount, 1);
}

TEST_F(KeeperTest, AKeeperWithAWrongPassIsClosedAndTheWaitingPlayerIsRefusedTheRoomInTime) {
    engine::LogCapture log;
    keeper.send(Hello{"eu", "1", "guess"});
    EXPECT_EQ(keeper.take(), std::vector<Kind>{Kind::Disconnected});
    EXPECT_EQ(host.connectionCount(), 1);
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("guess"), std::string::npos) << "no pass in the log";
    }

    const std::string name = room();
    clock.now += 2.9;
    host.tick();
    EXPECT_TRUE(ann.all<Joined>().empty()) << "still waiting";
    EXPECT_TRUE(ann.all<JoinFailed>().empty());
    clock.now += 0.2;
    host.tick();
    EXPECT_TRUE(ann.all<Joined>().empty()) << "never the room's master in the keeper's place";
    ASSERT_EQ(ann.all<JoinFailed>().size(), 1u);
    EXPECT_EQ(ann.all<JoinFailed>()[0].reason, "no room keeper came: try again in a moment");
    EXPECT_TRUE(host.rooms().empty());
    EXPECT_EQ(
        log.count("net host: no keeper came for room \"" + name + "\": its players are refused it"),
        1);

    // A keeper that comes late finds no room; the player may ask again.
    Peer late(host);
    late.send(Hello{"eu", "1", "pass-of-the-test"});
    late.send(JoinRoom{name, "", {}});
    EXPECT_EQ(late.all<JoinFailed>().size(), 1u);
    ann.take();
    ann.send(CreateRoom{"", true, true, 2, "ann", {}});
    EXPECT_EQ(info().waiting, 1);
}

TEST_F(KeeperTest, WithNoKeeperFreeANewRoomWaitsAsksAgainEverySecondAndJoinsWhenOneIs) {
    keeperJoins(); // ann's room has its keeper
    keepersFree = false;
    wanted.clear();
    Peer bob(host);
    bob.send(Hello{"eu", "1", ""});
    bob.send(CreateRoom{"", true, true, 2, "bob", {}});
    EXPECT_EQ(bob.all<RoomWaiting>().size(), 1u) << "the lobby can show it waits for a room";
    EXPECT_TRUE(bob.all<Joined>().empty());
    const std::string name = host.rooms().at(1).name;
    clock.now += 1.01;
    host.tick();
    EXPECT_EQ(wanted.size(), 2u) << "at the creation, then once a second";
    keepersFree = true;
    clock.now += 1.01;
    host.tick();
    EXPECT_EQ(wanted.size(), 3u);
    clock.now += 0.9;
    host.tick();
    EXPECT_EQ(wanted.size(), 3u) << "one on its way: not asked again";
    Peer second(host);
    second.send(Hello{"eu", "1", "pass-of-the-test"});
    second.send(JoinRoom{name, "", {}});
    ASSERT_EQ(bob.all<Joined>().size(), 1u);
    EXPECT_EQ(bob.all<Joined>()[0].masterActor, 1) << "its keeper is master";
}

TEST_F(KeeperTest, WithNoKeeperFreeInTimeTheRoomIsRefusedWithTheCause) {
    keeperJoins();
    keepersFree = false;
    Peer bob(host);
    bob.send(Hello{"eu", "1", ""});
    bob.send(CreateRoom{"", true, true, 2, "bob", {}});
    for (int i = 0; i < 31; ++i) {
        clock.now += 0.1;
        host.tick();
    }
    EXPECT_TRUE(bob.all<Joined>().empty());
    ASSERT_EQ(bob.all<JoinFailed>().size(), 1u);
    EXPECT_EQ(bob.all<JoinFailed>()[0].reason, "every room keeper is busy: try again soon");
    EXPECT_EQ(host.rooms().size(), 1u) << "ann's room only";
}

TEST_F(KeeperTest, TheKeeperIsSentAwayWithTheLastPlayerAndTheRoomCloses) {
    keeperJoins();
    keeper.take();
    ann.send(LeaveRoom{});
    EXPECT_EQ(keeper.take(), std::vector<Kind>{Kind::Left});
    // The keeper alone does not hold a room open.
    EXPECT_TRUE(host.rooms().empty());
}

TEST_F(KeeperTest, WhenTheKeeperFailsThePlayersPlayOnWithTheFirstOfThemAsMaster) {
    keeperJoins();
    keeper.send(Create{100001, 0, "Unit", {}, {}, 0, {}});
    ann.take();
    // Cuts the connection without a LeaveRoom, as a crash would. The peer's destructor detaches
    // the same id again later, which the host has to tolerate.
    host.detach(keeper.id);
    const std::vector<MasterChange> changes = ann.all<MasterChange>();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].actor, 2);
    EXPECT_EQ(info().masterActor, 2);
    EXPECT_EQ(info().keeperActor, 0);
    EXPECT_EQ(info().objectCount, 1) << "the room's entities stay, with the new master";
    // ann moves an entity the keeper had made; the host accepts that from the new master.
    ann.send(Transforms{0, {{100001, {3, 3, 0}, {}}}});
    EXPECT_EQ(host.traffic().transformsAccepted, 1);
}

TEST_F(KeeperTest, AKeeperOnlyJoinsTheRoomItWasCalledToByName) {
    keeper.send(Hello{"eu", "1", "pass-of-the-test"});
    keeper.send(JoinRandom{"", {}});
    keeper.send(CreateRoom{"", true, true, 10, "", {}});
    // Joining at random and creating a room are each refused, and the connection stays usable for
    // the proper join below.
    EXPECT_EQ(keeper.all<Refused>().size(), 2u);
    keeper.take();
    keeper.send(JoinRoom{"no-such-room", "", {}});
    EXPECT_EQ(keeper.all<JoinFailed>().size(), 1u);
    keeper.take();
    keeper.send(JoinRoom{room(), "", {}});
    Peer second(host);
    second.send(Hello{"eu", "1", "pass-of-the-test"});
    second.send(JoinRoom{room(), "", {}});
    // The pass is right and the room exists, but the first keeper already holds the one keeper's
    // place.
    EXPECT_EQ(second.all<JoinFailed>().size(), 1u) << "one keeper a room";
}
