// Transform synchronisation, sent at the end of every frame and taken at once: the
// controlling client moves and turns a networked entity, and every other client's copy
// follows within a frame or two; nobody else can move the copies, entities that stand still
// cost no messages, and a late joiner creates its copies where they are now. (The network
// rate and the glide of the copies are in motion_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>

#include "net_clients.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"

using engine::Quat;
using engine::Vec3;
using nettest::Client;

namespace {

// Runs three clients against one shared room host and compares the local transforms of their
// copies after a counted number of frames. A test enters the clients, creates entities through one
// client's net, moves them, runs frames and checks the copies with at() or follow(). Many tests
// also reset the host's traffic counters first and read them afterwards, to prove what was or was
// not sent. Because the clients run one after another in each round, the number of frames a move
// needs depends on who makes it.
class TransformSync : public ::testing::Test {
protected:
    // A send rate of 0 lets a move go out with the very next frame, and without interpolation a
    // copy takes it whole. The tests count exact frames, so a copy still gliding would fail the
    // comparison.
    void SetUp() override {
        for (Client* x : all) {
            x->net.setMotion({.sendRate = 0, .interpolate = false});
        }
    }
    void enter(Client& x) { nettest::enterRoom(x); }
    // Entering in the order a, b, c makes a the master client and b its successor, which the test
    // of the master's departure relies on.
    void enterAll() {
        for (Client* x : all) {
            enter(*x);
        }
        frame();
    }
    // One round: every client runs a frame, in the order a, b, c.
    void frame(int count = 1) { nettest::frames(all, count); }
    // The entity must be non-null and carry a NetworkView; neither is checked here.
    static int idOf(const engine::Entity* e) {
        return e->getComponent<net::NetworkView>()->viewId();
    }

    // Whether each client's copy of the view holds this local transform.
    static ::testing::AssertionResult at(const Client& x, int viewId, Vec3 p, Quat q) {
        const engine::Entity* e = x.copy(viewId);
        if (!e) {
            return ::testing::AssertionFailure() << x.net.nickname() << " has no copy";
        }
        const Vec3 lp = e->localPosition();
        // The check below takes the absolute value of the dot product because q and -q are the
        // same turn. The position gets no such tolerance.
        const Quat lq = e->localRotation();
        // The receiver normalises what it gets again, which may move the last bit.
        if (lp == p && std::fabs(engine::dot(lq, q)) > 1 - 1e-6f) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << x.net.nickname() << "'s copy is at (" << lp.x << ", " << lp.y << ", " << lp.z
               << ") turned " << lq.zDegrees() << ", not (" << p.x << ", " << p.y << ", " << p.z
               << ") turned " << q.zDegrees();
    }
    // Whether every listed client's copy holds the local transform of `original`.
    static ::testing::AssertionResult follow(const std::vector<Client*>& copies, int viewId,
                                             const engine::Entity& original) {
        // Stops at the first copy that differs, so the message names that client. The original is
        // read at the moment of the call, so frames must run between moving it and checking.
        for (const Client* x : copies) {
            if (auto r = at(*x, viewId, original.localPosition(), original.localRotation()); !r) {
                return r;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Members are built in the order they are declared, so the host has to stand before the
    // clients that are constructed with it.
    std::shared_ptr<net::RoomHost> host = std::make_shared<net::RoomHost>();
    Client a{"ann", host};
    Client b{"bob", host};
    Client c{"cid", host};
    // The order of this list is the order in which clients enter and run. A test may replace the
    // list to leave a client out.
    std::vector<Client*> all{&a, &b, &c};
};

} // namespace

// Both ends of the running order are tried, since a move from the first client arrives within the
// same round and one from the last only in the next.
TEST_F(TransformSync, TheOwnersMovesAndTurnsAreFollowedByEveryOtherCopy) {
    enterAll();
    struct Case {
        const char* name;
        Client* owner;
        std::vector<Client*> others;
        int rounds; // until the others have it
    };
    const Case cases[] = {
        // The owner runs first in the round: it sends at the round's start, the others apply
        // later in the same round.
        {"the first to run, the master", &a, {&b, &c}, 1},
        // The owner runs last: the others have run already and apply in the next round.
        {"the last to run, not the master", &c, {&a, &b}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        engine::Entity* unit = k.owner->net.instantiate("Unit", {4, -2, 0}, {}, 0, {});
        const int id = idOf(unit);
        frame(2);
        ASSERT_TRUE(follow(k.others, id, *unit));
        // Each step moves along the current heading and then turns by 12.5 degrees, so the unit
        // drives a curve and has turned 100 degrees after eight steps.
        for (int step = 1; step <= 8; ++step) {
            SCOPED_TRACE(step);
            // Drives forward and turns, as a hero does every frame.
            unit->setPosition(unit->position() + unit->right() * 0.75f);
            unit->setRotation(unit->rotation() * Quat::fromZ(12.5f));
            // Kept from before the frames run, to show afterwards that no message coming back has
            // changed the owner's own entity.
            const Vec3 p = unit->localPosition();
            const Quat q = unit->localRotation();
            // With c as owner, rounds is 2: a and b have already run when c sends, so after one
            // frame they must still show the old transform. With a as owner, rounds is 1 and there
            // is no earlier moment to check.
            if (k.rounds > 1) {
                frame(k.rounds - 1);
                EXPECT_FALSE(follow(k.others, id, *unit)) << "not before its time";
            }
            frame();
            ASSERT_TRUE(follow(k.others, id, *unit));
            EXPECT_EQ(unit->localPosition(), p) << "nothing moves the original back";
            EXPECT_EQ(unit->localRotation(), q);
        }
    }
}

// A room-owned entity outlives the client that created it: when a leaves, b becomes master and its
// existing copy turns into the one that is followed.
TEST_F(TransformSync, ARoomOwnedEntityFollowsTheMasterAndAfterItsDepartureTheNextMaster) {
    enterAll();
    engine::Entity* onA = a.net.instantiateRoomObject("Unit", {}, {}, 0, {});
    const int bot = idOf(onA);
    frame();
    onA->setPosition({5, 5, 0});
    onA->setRotation(Quat::fromZ(30));
    frame(2);
    EXPECT_TRUE(at(b, bot, {5, 5, 0}, Quat::fromZ(30)));
    EXPECT_TRUE(at(c, bot, {5, 5, 0}, Quat::fromZ(30)));

    a.net.leaveRoom();
    frame(2);
    ASSERT_TRUE(b.net.isMasterClient());
    ASSERT_TRUE(b.view(bot)->isMine());
    // Reset only after the handover, so that the counts below cover nothing but what b sends as
    // the new master.
    host->resetTraffic();
    frame(3);
    EXPECT_EQ(host->traffic().transformBatches, 0)
        << "taking control is no move: the new master sends nothing until it moves the entity";

    engine::Entity* onB = b.copy(bot);
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        onB->setPosition({5.0f - 2 * static_cast<float>(step), 5, 0});
        onB->setRotation(Quat::fromZ(30.0f + 40 * static_cast<float>(step)));
        // One frame is enough here because b runs before c in the round.
        frame();
        EXPECT_TRUE(follow({&c}, bot, *onB));
    }
    // Four steps, each followed by one frame, make four batches. No refusal means the host accepts
    // b as the controller of an entity that a created.
    EXPECT_EQ(host->traffic().transformBatches, 4);
    EXPECT_EQ(host->traffic().transformsRefused, 0);
}

// Local changes to a foreign copy are neither sent nor undone; they last until the controller's
// next move overwrites them.
TEST_F(TransformSync, ACopyMovedByAClientThatDoesNotControlItStaysItsOwnBusiness) {
    enterAll();
    engine::Entity* unit = a.net.instantiate("Unit", {1, 1, 0}, {}, 0, {});
    const int id = idOf(unit);
    engine::Entity* bot = a.net.instantiateRoomObject("Unit", {2, 2, 0}, {}, 0, {});
    const int botId = idOf(bot);
    frame();
    host->resetTraffic();
    b.copy(id)->setPosition({40, 40, 0});
    c.copy(id)->setRotation(Quat::fromZ(90));
    c.copy(botId)->setPosition({-40, 0, 0});
    frame(3);
    EXPECT_EQ(host->traffic().requests, 0) << "nobody sends what it does not control";
    EXPECT_TRUE(at(a, id, {1, 1, 0}, {}));
    // c still sees its own turn of 90 degrees: a's unit stood still, so no message came to replace
    // it.
    EXPECT_TRUE(at(c, id, {1, 1, 0}, Quat::fromZ(90)));
    EXPECT_TRUE(at(a, botId, {2, 2, 0}, {}));
    EXPECT_TRUE(at(b, botId, {2, 2, 0}, {}));

    // The controller's next move puts every copy right again.
    unit->setPosition({3, 1, 0});
    bot->setPosition({2, 3, 0});
    frame();
    // Only positions were changed above, but follow() compares rotations too. c's copy, turned to
    // 90 degrees earlier, passes only because a move carries the whole transform.
    EXPECT_TRUE(follow({&b, &c}, id, *unit));
    EXPECT_TRUE(follow({&b, &c}, botId, *bot));
}

// What is compared and sent is the local transform, so a child counts as moved only when it moves
// relative to its parent.
TEST_F(TransformSync, APartBelowItsUnitKeepsItsLocalTransformAndItsOwnMovesAreFollowed) {
    enterAll();
    engine::Entity* unit = b.net.instantiate("Unit", {10, 0, 0}, Quat::fromZ(90), 0, {});
    const int unitId = idOf(unit);
    // The unit's id goes along as instantiation data. On every client the part ends up below the
    // first child of that client's own copy of the unit, with {1, 2, 0} as its local position.
    engine::Entity* part = b.net.instantiate("Part", {1, 2, 0}, {}, 0, {unitId});
    const int partId = idOf(part);
    frame();
    for (Client* x : all) {
        SCOPED_TRACE(x->net.nickname());
        ASSERT_NE(x->copy(partId), nullptr);
        EXPECT_EQ(x->copy(partId)->parent(), x->copy(unitId)->child(0)) << "below the arm";
        EXPECT_TRUE(at(*x, partId, {1, 2, 0}, {}));
    }

    // The unit drives and turns; the part rides along without being sent.
    host->resetTraffic();
    unit->setPosition({20, 5, 0});
    unit->setRotation(Quat::fromZ(135));
    frame(2);
    // The unit's position and rotation both changed, yet they count as one accepted transform.
    EXPECT_EQ(host->traffic().transformsAccepted, 1) << "the unit only";
    for (Client* x : {&a, &c}) {
        SCOPED_TRACE(x->net.nickname());
        EXPECT_TRUE(at(*x, partId, {1, 2, 0}, {}));
        // World positions are computed through the parent's rotation, where rounding may differ
        // slightly between clients, hence the tolerance.
        const Vec3 there = x->copy(partId)->position();
        const Vec3 here = part->position();
        EXPECT_NEAR(there.x, here.x, 1e-4f);
        EXPECT_NEAR(there.y, here.y, 1e-4f);
    }

    // The part itself moves within its unit.
    part->setLocalPosition({3, -1, 0});
    part->setLocalRotation(Quat::fromZ(270));
    frame(2);
    EXPECT_TRUE(follow({&a, &c}, partId, *part));
    // The count runs on since the reset: one for the unit and now one for the part.
    EXPECT_EQ(host->traffic().transformsAccepted, 2);
}

// c enters only after all the moves are done, so it cannot have received any of them as they
// happened and depends on what it is given on joining.
TEST_F(TransformSync, ALateJoinerCreatesItsCopiesWhereTheyAreNow) {
    enter(a);
    enter(b);
    frame();
    engine::Entity* unit = a.net.instantiate("Unit", {}, {}, 0, {});
    const int unitId = idOf(unit);
    engine::Entity* part = a.net.instantiate("Part", {1, 0, 0}, {}, 0, {unitId});
    const int partId = idOf(part);
    engine::Entity* bot = a.net.instantiateRoomObject("Unit", {}, {}, 0, {});
    const int botId = idOf(bot);
    engine::Entity* own = b.net.instantiate("Unit", {}, {}, 0, {});
    const int ownId = idOf(own);
    const int stillId = idOf(b.net.instantiate("Unit", {-8, -8, 0}, Quat::fromZ(45), 0, {}));
    for (int step = 1; step <= 5; ++step) {
        const float s = static_cast<float>(step);
        unit->setPosition({s, 2 * s, 0});
        unit->setRotation(Quat::fromZ(20 * s));
        bot->setPosition({-s, s, 0});
        own->setRotation(Quat::fromZ(-10 * s));
        frame();
    }
    part->setLocalPosition({2, 3, 0});
    part->setLocalRotation(Quat::fromZ(90));
    frame(2);

    enter(c);
    // The four are unit, bot, own and the one that never moved; the part does not count as a Unit.
    // The checks follow entering directly, with no extra frame() to let late corrections arrive.
    ASSERT_EQ(c.engine.countWithTag("Unit"), 4);
    EXPECT_TRUE(follow({&c}, unitId, *unit));
    EXPECT_TRUE(follow({&c}, partId, *part));
    EXPECT_EQ(c.copy(partId)->parent(), c.copy(unitId)->child(0));
    EXPECT_TRUE(follow({&c}, botId, *bot));
    EXPECT_TRUE(follow({&c}, ownId, *own));
    EXPECT_TRUE(at(c, stillId, {-8, -8, 0}, Quat::fromZ(45))) << "one that never moved";
}

TEST_F(TransformSync, EntitiesThatStandStillCostNothingAndMovesGoInOneBatchPerClient) {
    enterAll();
    std::vector<engine::Entity*> units;
    // Each pass adds a unit, a part below it and a room-owned unit. With bob's unit that makes 19
    // entities standing still, including children and both kinds of ownership.
    for (int i = 0; i < 6; ++i) {
        units.push_back(a.net.instantiate("Unit", {static_cast<float>(i), 0, 0}, {}, 0, {}));
        a.net.instantiate("Part", {0, 1, 0}, {}, 0, {idOf(units.back())});
        a.net.instantiateRoomObject("Unit", {0, static_cast<float>(i), 0}, {}, 0, {});
    }
    engine::Entity* bobs = b.net.instantiate("Unit", {}, {}, 0, {});
    frame(2);

    host->resetTraffic();
    frame(10);
    net::RoomHost::Traffic t = host->traffic();
    EXPECT_EQ(t.requests, 0) << "nothing moved, nothing sent";
    EXPECT_EQ(t.notices, 0);

    for (int round = 1; round <= 5; ++round) {
        units[1]->setPosition(units[1]->position() + Vec3{0, 0.5f, 0});
        // The angle grows from 7 to 35 degrees, so every round brings a real change. A fixed angle
        // would be a change in the first round only, and the count of 10 below would not be
        // reached.
        units[4]->setRotation(Quat::fromZ(7.0f * static_cast<float>(round)));
        frame();
    }
    t = host->traffic();
    EXPECT_EQ(t.requests, 5) << "one message a frame";
    EXPECT_EQ(t.transformBatches, 5);
    EXPECT_EQ(t.transformsAccepted, 10) << "the two that moved";
    EXPECT_EQ(t.notices, 10) << "each batch to the two others";

    host->resetTraffic();
    units[0]->setPosition({0, -3, 0});
    bobs->setPosition({0, 3, 0});
    // Two frames, because a has already run in the first round when b sends and applies bob's move
    // in the second.
    frame(2);
    EXPECT_EQ(host->traffic().transformBatches, 2) << "one from each client that moved";
    EXPECT_TRUE(follow({&b, &c}, idOf(units[0]), *units[0]));
    EXPECT_TRUE(follow({&a, &c}, idOf(bobs), *bobs));
}

TEST_F(TransformSync, MoreMovesThanOneBatchHoldsGoInSeveralBatches) {
    enter(a);
    enter(b);
    // Leaves c, which never entered, out of the frames.
    all = {&a, &b};
    frame();
    // Five more than one message holds: the first batch is full and the second takes the remaining
    // five, which gives the two batches expected below.
    const int count = static_cast<int>(net::wire::kMaxTransformsPerMessage) + 5;
    std::vector<engine::Entity*> units;
    for (int i = 0; i < count; ++i) {
        units.push_back(a.net.instantiate("Unit", {}, {}, 0, {}));
    }
    frame();
    host->resetTraffic();
    for (int i = 0; i < count; ++i) {
        // x is 0 whenever i is a multiple of 100, so the y of 1 is what moves those units off the
        // origin. Without it they would stand still and fewer than count transforms would be
        // accepted.
        units[static_cast<std::size_t>(i)]->setPosition({static_cast<float>(i % 100), 1, 0});
    }
    frame();
    EXPECT_EQ(host->traffic().transformBatches, 2);
    EXPECT_EQ(host->traffic().transformsAccepted, count);
    for (const engine::Entity* u : units) {
        ASSERT_TRUE(follow({&b}, idOf(u), *u));
    }
}

TEST_F(TransformSync, NothingIsSentOutsideARoomAndOfflineAllStaysWhereItWasPut) {
    Client solo("solo");
    ASSERT_TRUE(solo.net.setOfflineMode(true));
    ASSERT_TRUE(solo.net.joinRandomRoom());
    solo.frame();
    engine::Entity* unit = solo.net.instantiate("Unit", {}, {}, 0, {});
    // Starts capturing after the offline room is set up and stays active to the end of the test,
    // so the last check covers the departure as well.
    engine::LogCapture log;
    for (int step = 1; step <= 3; ++step) {
        unit->setPosition({static_cast<float>(step), 0, 0});
        solo.frame();
        EXPECT_EQ(unit->localPosition(), (Vec3{static_cast<float>(step), 0, 0}));
    }
    EXPECT_TRUE(log.lines().empty());

    // A client on its way out of the room sends nothing either.
    enterAll();
    engine::Entity* leaving = a.net.instantiate("Unit", {}, {}, 0, {});
    frame();
    host->resetTraffic();
    // The move and the departure fall between the same two frames, so the move is still unsent
    // when a starts to leave and must be dropped.
    leaving->setPosition({9, 9, 0});
    a.net.leaveRoom();
    frame(2);
    EXPECT_EQ(host->traffic().transformBatches, 0);
    EXPECT_TRUE(log.lines().empty()) << "and the host has nothing to refuse";
}
