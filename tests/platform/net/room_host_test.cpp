// The room host on its own, spoken to in raw messages: what it sends in which order, and what
// it refuses from a client that may not do it.
#include <gtest/gtest.h>

#include <functional>

#include "host_peer.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/room_host.h"

using namespace net::wire;
using net::RoomHost;

namespace {

using nettest::Peer;

// Each test starts from the same state: actor 1 as master, actor 2 as a plain member, one entity
// 100001 owned by actor 1, and both inboxes emptied. A test therefore sees only the messages it
// causes itself, and can compare whole lists of them.
class HostRoom : public ::testing::Test {
protected:
    // The order gives the actor numbers: whoever creates the room is actor 1 and its master, and
    // the next to join is actor 2. The view ids and sender numbers in the tests below depend on
    // it.
    void SetUp() override {
        master.send(Hello{"eu", "1"});
        master.send(CreateRoom{"arena", true, true, 4, "ann", {}});
        other.send(Hello{"eu", "1"});
        other.send(JoinRandom{"bob", {}});
        master.send(Create{100001, 1, "Unit", {}, {}, 0, {}});
        master.take();
        other.take();
    }
    // Declared before the peers because they are built on it. Members are destroyed in reverse
    // order, so it also outlives them.
    RoomHost host;
    Peer master{host}; // actor 1
    Peer other{host};  // actor 2
};

} // namespace

TEST_F(HostRoom, ALateJoinerLearnsThePlayersBeforeTheEntities) {
    Peer late(host);
    late.send(Hello{"eu", "1"});
    late.send(JoinRandom{"cid", {}});
    // The whole list is compared, so an entity sent ahead of Joined fails here, as does anything
    // extra. The client thus knows actor 1 before it gets the entity that names actor 1 as owner.
    EXPECT_EQ(late.take(), (std::vector<Kind>{Kind::Welcome, Kind::Joined, Kind::Create}));
    EXPECT_EQ(master.take(), std::vector<Kind>{Kind::PlayerJoined});
    ASSERT_EQ(host.rooms().size(), 1u);
    EXPECT_EQ(host.rooms()[0].playerCount, 3);
    EXPECT_EQ(host.rooms()[0].objectCount, 1);
}

// A call goes back to its sender too, unlike a batch of transforms, which skips the sender. It
// leaves with sender 0 and reaches both peers with sender 2.
TEST_F(HostRoom, RemoteCallsReachEveryMemberWithTheSenderFilledIn) {
    other.send(Rpc{0, 100001, "ping", false, 0});
    for (Peer* p : {&master, &other}) {
        ASSERT_EQ(p->got.size(), 1u);
        EXPECT_TRUE(p->last() == Message(Rpc{2, 100001, "ping", false, 0}));
    }
}

TEST_F(HostRoom, AnEmptyRoomCloses) {
    master.send(LeaveRoom{});
    EXPECT_EQ(master.take(), std::vector<Kind>{Kind::Left});
    // The one who stays is told in this order: the leaver's entity goes first, then the leaver,
    // then the master's role passes on.
    EXPECT_EQ(other.take(),
              (std::vector<Kind>{Kind::Destroy, Kind::PlayerLeft, Kind::MasterChange}));
    // A dropped connection empties the room just as a leave does. The first peer only left the
    // room and is still connected, hence the count of one below.
    host.detach(other.id);
    EXPECT_TRUE(host.rooms().empty());
    EXPECT_EQ(host.connectionCount(), 1);
}

TEST_F(HostRoom, RefusesWhatTheSenderMayNotDoAndTellsOnlyTheSender) {
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* logged; // a part of the log line
    };
    // The cases run in turn against one room and one connection, so a refusal must neither close
    // the connection nor change what a later case relies on.
    const Case cases[] = {
        {"bytes that are no message",
         [&] {
             // Handed to the host as raw bytes, since a peer's send takes a typed message and
             // could not produce these.
             host.receive(other.id, std::vector<std::uint8_t>{0xff, 1, 2});
         },
         "net: dropped a message"},
        {"a view id of another player's range",
         [&] {
             other.send(Create{100002, 2, "Unit", {}, {}, 0, {}});
         },
         "outside the range"},
        {"a room-owned creation from a non-master",
         [&] {
             // The id is from the sender's own range here, so that the owner 0 is the only ground
             // for refusal.
             other.send(Create{200001, 0, "Unit", {}, {}, 0, {}});
         },
         "owned by actor 0"},
        {"destroying another player's entity", [&] { other.send(Destroy{{100001}}); },
         "does not control it"},
        {"destroying everything", [&] { other.send(DestroyAll{}); }, "for the master client"},
        {"closing the master's connection", [&] { other.send(CloseConnection{1}); },
         "for the master client"},
        {"loading the room's scene", [&] { other.send(LoadScene{"field"}); },
         "for the master client"},
        {"another player's property",
         [&] {
             other.send(PlayerProperty{1, "score", 9});
         },
         "for another player"},
        {"a message only the host sends",
         [&] {
             other.send(Joined{"x", 1, 1, {{1, "", {}}}});
         },
         "is not a request"},
        {"a second hello",
         [&] {
             other.send(Hello{"eu", "1"});
         },
         "a second hello"},
        {"moving another player's entity",
         [&] {
             other.send(Transforms{0, {{100001, {9, 9, 0}, {}}}});
         },
         "which does not control view 100001"},
        {"transforms in the name of another player",
         [&] {
             // The view is not the sender's either, yet the expected line speaks of the name: a
             // wrong sender refuses the batch before its views are looked at.
             other.send(Transforms{1, {{100001, {9, 9, 0}, {}}}});
         },
         "in the name of actor 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh capture for each case, so that exactly one line can be demanded of it.
        engine::LogCapture log;
        k.send();
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(k.logged), std::string::npos) << log.lines()[0];
        EXPECT_TRUE(master.take().empty());
        ASSERT_EQ(other.take(), std::vector<Kind>{Kind::Refused}) << "the sender is told";
    }
    // The counter runs from the host's creation, so this also proves that the set-up was not
    // refused anything.
    EXPECT_EQ(host.traffic().refused, static_cast<std::int64_t>(std::size(cases)));
    EXPECT_EQ(host.rooms()[0].objectCount, 1) << "the master's entity is still there";
    EXPECT_EQ(host.rooms()[0].masterActor, 1);

    Peer late(host);
    late.send(Hello{"eu", "1"});
    late.send(JoinRandom{"cid", {}});
    EXPECT_TRUE(late.last() == Message(Create{100001, 1, "Unit", {}, {}, 0, {}}))
        << "the refused moves did not reach the creation record";
}

TEST_F(HostRoom, TransformsGoToTheOthersAndIntoTheCreationRecord) {
    const ViewTransform moved{100001, {3, -4, 0}, engine::Quat::fromZ(90)};
    master.send(Transforms{0, {moved}});
    EXPECT_TRUE(master.take().empty()) << "not back to the sender";
    ASSERT_EQ(other.got.size(), 1u);
    EXPECT_TRUE(other.last() == Message(Transforms{1, {moved}})) << "with the sender filled in";
    other.take();

    // The entity was created at the origin and unturned. Only a host that writes accepted moves
    // into its record can give a newcomer (3, -4, 0) and the quarter turn.
    Peer late(host);
    late.send(Hello{"eu", "1"});
    late.send(JoinRandom{"cid", {}});
    ASSERT_FALSE(late.got.empty());
    const Message created = late.last();
    ASSERT_TRUE(std::holds_alternative<Create>(created));
    EXPECT_EQ(std::get<Create>(created).position, moved.position);
    EXPECT_EQ(std::get<Create>(created).rotation, moved.rotation);

    const RoomHost::Traffic t = host.traffic();
    EXPECT_EQ(t.transformBatches, 1);
    EXPECT_EQ(t.transformsAccepted, 1);
    EXPECT_EQ(t.transformsRefused, 0);
}

TEST_F(HostRoom, OfABatchOnlyTheSendersOwnViewsPassAndGoneOnesAreSkippedQuietly) {
    other.send(Create{200001, 2, "Unit", {}, {}, 0, {}});
    master.take();
    // Clears what the set-up and the creation counted, so that the numbers below are this batch's
    // alone.
    host.resetTraffic();
    const ViewTransform own{200001, {1, 1, 0}, {}};
    engine::LogCapture log;
    // Three views go in: one of actor 1, the sender's own, and one that does not exist. One comes
    // out, one counts as refused, and the missing one counts as neither.
    other.send(Transforms{0, {{100001, {5, 5, 0}, {}}, own, {200077, {2, 2, 0}, {}}}});
    ASSERT_EQ(master.got.size(), 1u);
    EXPECT_TRUE(master.last() == Message(Transforms{2, {own}}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"net host: refused: 1 transform(s) from "
                                                    "actor 2, which does not control view 100001"})
        << "the unknown view 200077 is not worth a line";
    EXPECT_EQ(host.traffic().transformsAccepted, 1);
    EXPECT_EQ(host.traffic().transformsRefused, 1);

    other.send(Transforms{0, {{200077, {2, 2, 0}, {}}}});
    // The inbox was not emptied since the first batch, so a size still at one means that nothing
    // new came.
    EXPECT_EQ(master.got.size(), 1u) << "a batch of gone views only is passed to nobody";
}

TEST_F(HostRoom, ARoomOwnedEntityIsMovedByWhoeverIsMasterNow) {
    master.send(Create{100002, 0, "Unit", {}, {}, 0, {}});
    // From here actor 2 is master. The id 100002 stays in actor 1's range, but control of an
    // entity owned by actor 0 follows the role and not the number.
    master.send(MasterChange{2, 1});
    master.take();
    // The creation and the change of master are cleared away, or the empty inbox expected below
    // would not show that the move was held back.
    other.take();
    engine::LogCapture log;
    master.send(Transforms{0, {{100002, {5, 0, 0}, {}}}});
    EXPECT_TRUE(other.take().empty()) << "the former master's move is refused";
    ASSERT_EQ(log.lines().size(), 1u);
    other.send(Transforms{0, {{100002, {6, 0, 0}, {}}}});
    ASSERT_EQ(master.got.size(), 1u);
    EXPECT_TRUE(master.last() == Message(Transforms{2, {{100002, {6, 0, 0}, {}}}}));
}

TEST(RoomHost, NothingBeforeTheHello) {
    RoomHost host;
    Peer p(host);
    engine::LogCapture log;
    p.send(JoinRandom{"ann", {}});
    EXPECT_EQ(p.take(), std::vector<Kind>{Kind::Refused});
    EXPECT_EQ(log.lines(), std::vector<std::string>{"net host: refused: JoinRandom before hello"});
}

// Every rotation on the wire is a unit quaternion, a creation's as well: one that is not (a
// forged one 403 long, one of no length, one a little too long) is refused, counted like any
// other refusal, and reaches nobody; one within float rounding of unit goes through.
TEST_F(HostRoom, ACreationWhoseRotationIsNoUnitQuaternionIsRefusedAndCounted) {
    host.resetTraffic();
    // The last one has a squared length of 0.36 + 0.64 * 1.002001, about 1.00128, so it is some
    // 0.06 percent too long: small, but well beyond float rounding.
    const engine::Quat notUnit[] = {{403, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0.6f, 0.8f * 1.001f}};
    for (const engine::Quat& q : notUnit) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        engine::LogCapture log;
        other.send(Create{200001, 2, "Unit", {}, q, 0, {}});
        // Copied out before the take on the next line empties the inbox, as the reason is read
        // after it.
        const std::vector<Refused> told = other.all<Refused>();
        ASSERT_EQ(other.take(), std::vector<Kind>{Kind::Refused}) << "the sender is told";
        EXPECT_NE(told[0].reason.find("Create: field \"rotation\" is not a unit rotation"),
                  std::string::npos)
            << told[0].reason;
        EXPECT_TRUE(master.take().empty()) << "nothing reaches the others";
        ASSERT_FALSE(log.lines().empty());
        EXPECT_NE(log.lines()[0].find("not a unit rotation"), std::string::npos);
    }
    EXPECT_EQ(host.traffic().refused, static_cast<std::int64_t>(std::size(notUnit)));
    EXPECT_EQ(host.rooms()[0].objectCount, 1) << "only the master's entity";

    // The same id as in the refused creations, which shows that none of them used it up. Sine and
    // cosine rounded to float seldom give a length of exactly one, so the host has to allow a
    // little.
    other.send(Create{200001, 2, "Unit", {}, engine::Quat::fromZ(33), 0, {}});
    EXPECT_EQ(master.take(), std::vector<Kind>{Kind::Create});
    EXPECT_EQ(host.rooms()[0].objectCount, 2);
    EXPECT_EQ(host.traffic().refused, static_cast<std::int64_t>(std::size(notUnit)));
}
