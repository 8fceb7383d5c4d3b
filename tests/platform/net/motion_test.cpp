// Motion on the wire: the controller sends what changed at the network rate (20 a second by
// default, whatever the frame rate), the other copies glide between the last two updates so
// that they move every frame, and the host sends far heroes to a client at a lower rate.
#include <gtest/gtest.h>

#include "host_peer.h"
#include "net_clients.h"
#include "platform/net/net_messages.h"

using engine::Vec3;
using namespace net::wire;
using nettest::Client;
using nettest::ManualClock;
using nettest::Peer;

namespace {

class Motion : public ::testing::Test {
protected:
    void SetUp() override {
        for (Client* x : all) {
            nettest::enterRoom(*x);
        }
        nettest::frames(all, 2);
    }
    std::shared_ptr<net::RoomHost> host = std::make_shared<net::RoomHost>();
    Client a{"ann", host};
    Client b{"bob", host};
    std::vector<Client*> all{&a, &b};
};

} // namespace

TEST_F(Motion, TheControllerSendsTwentyTimesASecondAtAnyFrameRate) {
    ASSERT_EQ(a.net.motion().sendRate, 20.0f);
    engine::Entity* unit = a.net.instantiate("Unit", {}, {}, 0, {});
    nettest::frames(all, 2);
    for (const int fps : {60, 144, 30}) {
        SCOPED_TRACE(fps);
        host->resetTraffic();
        const float dt = 1.0f / static_cast<float>(fps);
        for (int i = 0; i < fps; ++i) { // one second
            unit->setPosition(unit->position() + Vec3{0.1f, 0, 0});
            a.engine.runFrame(dt);
            b.engine.runFrame(dt);
        }
        EXPECT_NEAR(static_cast<double>(host->traffic().transformBatches), 20.0, 1.0);
    }
}

TEST_F(Motion, TheOtherCopyGlidesEveryFrameBetweenTheLastTwoUpdatesAndStopsOnTheLast) {
    engine::Entity* unit = a.net.instantiate("Unit", {}, {}, 0, {});
    const int id = unit->getComponent<net::NetworkView>()->viewId();
    nettest::frames(all, 3);
    engine::Entity* copy = b.copy(id);
    ASSERT_NE(copy, nullptr);
    // Drives at 6 units a second along x, at 60 frames a second.
    float last = copy->position().x;
    int stood = 0;
    for (int i = 0; i < 60; ++i) {
        unit->setPosition(unit->position() + Vec3{0.1f, 0, 0});
        nettest::frames(all);
        const float x = copy->position().x;
        EXPECT_GE(x, last) << "never backwards";
        stood += x == last ? 1 : 0;
        last = x;
        EXPECT_LT(unit->position().x - x, 1.0f) << "a few frames behind at most";
    }
    EXPECT_LE(stood, 1) << "a copy that moves every frame, not every third";
    // The original stops: the copy comes to rest exactly where the original did.
    nettest::frames(all, 12);
    EXPECT_EQ(copy->position(), unit->position());
    EXPECT_EQ(copy->rotation(), unit->rotation());
}

TEST(MotionAtTheHost, AFarHeroReachesAClientFiveTimesASecondAndItsLastMoveIsNotLost) {
    ManualClock clock;
    net::RoomRules rules;
    rules.heroTemplate = "Hero";
    rules.farDistance = 40;
    rules.farRate = 5;
    net::RoomHost host{net::RoomHostDef{.rules = rules, .clock = clock.fn()}};
    Peer ann(host);
    Peer bob(host);
    ann.send(Hello{"eu", "1", ""});
    bob.send(Hello{"eu", "1", ""});
    ann.send(CreateRoom{"arena", true, true, 10, "ann", {}});
    bob.send(JoinRandom{"bob", {}});
    ann.send(Create{100001, 1, "Hero", {0, 0, 0}, {}, 0, {}});
    bob.send(Create{200001, 2, "Hero", {10, 0, 0}, {}, 0, {}});
    ann.take();
    bob.take();

    auto move = [&](Peer& p, int view, float x) { p.send(Transforms{0, {{view, {x, 0, 0}, {}}}}); };
    // Near: every update of ann's hero goes to bob at once.
    for (int i = 1; i <= 20; ++i) {
        clock.now += 0.05;
        move(ann, 100001, 0.1f * static_cast<float>(i));
    }
    EXPECT_EQ(bob.all<Transforms>().size(), 20u);
    bob.take();

    // Far (bob's hero 60 units away): a fifth of a second apart at most.
    move(bob, 200001, 62);
    ann.take();
    for (int i = 1; i <= 20; ++i) {
        clock.now += 0.05;
        move(ann, 100001, 2 + 0.1f * static_cast<float>(i));
        host.tick();
    }
    const std::vector<Transforms> seen = bob.all<Transforms>();
    EXPECT_GE(seen.size(), 4u);
    EXPECT_LE(seen.size(), 6u);
    EXPECT_GT(host.traffic().transformsHeld, 10);
    EXPECT_TRUE(ann.all<Transforms>().empty()) << "ann gets bob's one move at once";
    // The last one, held back, goes out once it is due even if nothing else moves.
    bob.take();
    clock.now += 0.25;
    host.tick();
    ASSERT_EQ(bob.all<Transforms>().size(), 1u);
    EXPECT_FLOAT_EQ(bob.all<Transforms>()[0].views[0].position.x, 4.0f);
}
