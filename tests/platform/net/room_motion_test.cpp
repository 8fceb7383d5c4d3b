// Motion as the host judges and relays it: a hero moves and turns no faster than its parts
// allow, never jumps and never leaves the arena, whatever its controller sends, while an
// honest controller's updates pass untouched at any frame rate and under jitter; a batch names
// each view once, and what members receive is bounded by each view's pace and the room's
// budget, the latest update of each view always arriving in the end.
#include "fair_room.h"

#include <cmath>
#include <map>
#include <random>

using engine::Quat;
using engine::Vec3;
using namespace net::wire;
using namespace nettest;

namespace {

using MotionJudging = FairRoom;

// The positions of bob's hero that cid saw since its last take.
std::vector<Vec3> seenOf(const Peer& p, int view) {
    std::vector<Vec3> out;
    for (const Transforms& t : p.all<Transforms>()) {
        for (const ViewTransform& v : t.views) {
            if (v.viewId == view) {
                out.push_back(v.position);
            }
        }
    }
    return out;
}

float degreesBetween(Quat a, Quat b) {
    return 2.0f * std::acos(std::min(1.0f, std::abs(dot(a, b)))) * engine::kRadToDeg;
}

TEST_F(MotionJudging, ASpeedingHeroGoesNoFasterThanItCanDrive) {
    // 100 units a second for two seconds, from x = 10.
    for (int i = 1; i <= 40; ++i) {
        pass(0.05);
        bob.send(moveTo(kHeroB, {10 + 5.0f * static_cast<float>(i) * 0.5f, 0, 0}));
    }
    const std::vector<Vec3> seen = seenOf(cid, kHeroB);
    ASSERT_FALSE(seen.empty());
    // Its top speed (6.25 a second) for the two seconds, a second of it to catch up, and a
    // frame's step.
    EXPECT_LE(seen.back().x, 10 + 6.25f * 3 + 1 + 0.01f);
    EXPECT_GT(seen.back().x, 10 + 6.25f * 2 - 0.01f) << "as fast as it can, though";
    EXPECT_GT(host.traffic().transformsClamped, 30);
    EXPECT_TRUE(bob.all<Refused>().empty()) << "a clamp costs nothing";
}

TEST_F(MotionJudging, AHeroTurnsNoFasterThanItsTurningAllows) {
    // A half turn every 0.05 s for two seconds: 3600 degrees a second.
    float total = 0;
    Quat last{};
    for (int i = 1; i <= 40; ++i) {
        pass(0.05);
        bob.send(moveTo(kHeroB, {10, 0, 0}, Quat::fromZ(i % 2 ? 180.0f : 0.0f)));
        for (const Transforms& t : cid.all<Transforms>()) {
            total += degreesBetween(last, t.views.at(0).rotation);
            last = t.views.at(0).rotation;
        }
        cid.take();
    }
    // 4 of turning: 360 x 4 x 1.25 = 1800 degrees a second, and a second of it at once.
    EXPECT_LE(total, 1800 * 3 + 1);
    EXPECT_GT(host.traffic().transformsClamped, 10);
}

TEST_F(MotionJudging, AJumpIsRefusedAndTheHeroGoesOnAtItsTopSpeedFromWhereItWas) {
    pass(1);
    bob.send(moveTo(kHeroB, {-70, 60, 0}));
    EXPECT_TRUE(cid.all<Transforms>().empty());
    EXPECT_EQ(bob.all<Refused>().size(), 1u);
    EXPECT_EQ(host.traffic().teleportsRefused, 1);
    // It goes on claiming to be there: the others see it drive there, no faster than it can.
    for (int i = 0; i < 20; ++i) {
        pass(0.05);
        bob.send(moveTo(kHeroB, {-70, 60 + 0.01f * static_cast<float>(i % 2), 0}));
    }
    const std::vector<Vec3> seen = seenOf(cid, kHeroB);
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(distance(seen.back(), Vec3{10, 0, 0}), 6.25f * 2 + 1 + 0.01f);
    EXPECT_EQ(host.connectionCount(), 3);
}

TEST_F(MotionJudging, AHeroStaysInsideTheArena) {
    // To the edge at its speed, then on into it.
    for (float x = 10; x < 74.5f; x += 0.25f) {
        pass(0.05);
        bob.send(moveTo(kHeroB, {x, 0, 0}));
    }
    takeAll();
    for (int i = 1; i <= 5; ++i) {
        pass(0.05);
        bob.send(moveTo(kHeroB, {74.5f + 0.25f * static_cast<float>(i), 0, 0}));
    }
    const std::vector<Vec3> seen = seenOf(cid, kHeroB);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().x, 75.0f);
}

TEST_F(MotionJudging, PartsBonusesSetTheTopSpeed) {
    struct Case {
        const char* what;
        int jets;
        int boxes;
        float speed; // driven, units a second
        bool clamped;
    };
    const Case cases[] = {
        {"bare, at its speed", 0, 0, 5, false},
        {"bare, twice its speed", 0, 0, 10, true},
        {"four jets: 9 a second", 4, 0, 9, false},
        {"four jets: 16 a second", 4, 0, 16, true},
        // Parts that slow a hero may make it drive backwards faster than forwards: 5 - 8 x 1.5.
        {"twenty-four boxes, backwards at 7", 0, 24, 7, false},
    };
    int view = 300001;
    int part = 300100;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int hero = view++;
        cid.send(Destroy{{hero - 1}});
        pass(2.1);
        cid.send(heroAt(hero, 3, {-40, -40, 0}));
        for (int i = 0; i < k.jets; ++i) {
            cid.send(partOf(part++, 3, hero, "Jet"));
        }
        for (int i = 0; i < k.boxes; ++i) {
            cid.send(partOf(part++, 3, hero, "Box"));
        }
        pass(1);
        const std::int64_t before = host.traffic().transformsClamped;
        for (int i = 1; i <= 120; ++i) { // six seconds, more than a hero may catch up on
            pass(0.05);
            cid.send(moveTo(hero, {-40 + k.speed * 0.05f * static_cast<float>(i), -40, 0}));
        }
        EXPECT_EQ(host.traffic().transformsClamped > before, k.clamped);
    }
}

// The controller's side of the game's motion: a hero driving at its speed with at most one
// unit a frame, turning towards a pointer that moves (and jumps) with the fraction turning x
// frame time,
// sending what changed twenty times a second of its game time; the updates reach the host
// in order but late and bunched (up to 0.3 s, at random). None is judged.
TEST_F(MotionJudging, HonestMotionPassesUntouchedAtEveryFrameRateAndUnderJitter) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0, 0.3);
    for (const double dt : {1.0 / 60, 1.0 / 30, 0.05, 0.1}) {
        SCOPED_TRACE(dt);
        struct Update {
            double arrives;
            ViewTransform t;
        };
        std::vector<Update> updates;
        Vec3 at{10, 0, 0};
        Quat facing{};
        double t = 0, nextSend = 0, lastArrival = 0;
        const double start = clock.now;
        for (int frame = 0; t < 20; ++frame, t += dt) {
            // The pointer sweeps round, and jumps to the other side every half second.
            const float goal = static_cast<float>(t * 70 + 180 * (static_cast<int>(t * 2) % 2));
            const Quat towards = Quat::fromZ(goal);
            facing = engine::nlerp(facing, towards, static_cast<float>(4 * dt));
            const float v = std::min(1.0f, static_cast<float>(dt * 5));
            at = at + facing.rotate(Vec3{1, 0, 0}) * v;
            at.x = std::clamp(at.x, -75.0f, 75.0f);
            at.y = std::clamp(at.y, -75.0f, 75.0f);
            if (t + 1e-9 >= nextSend) {
                nextSend += 0.05;
                if (t - nextSend > 0.05) {
                    nextSend = t + 0.05;
                }
                lastArrival = std::max(lastArrival, t + late(random));
                updates.push_back({start + lastArrival, {kHeroB, at, facing}});
            }
        }
        for (const Update& u : updates) {
            clock.now = std::max(clock.now, u.arrives);
            host.tick();
            bob.send(Transforms{0, {u.t}});
        }
        EXPECT_EQ(host.traffic().transformsClamped, 0);
        EXPECT_EQ(host.traffic().teleportsRefused, 0);
        EXPECT_TRUE(bob.all<Refused>().empty());
        pass(1);
        const std::vector<Vec3> seen = seenOf(cid, kHeroB);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), updates.back().t.position) << "the last update reaches the others";
        // A new hero where this one began, for the next round.
        bob.send(Destroy{{kHeroB}});
        pass(2.1);
        bob.send(heroAt(kHeroB, 2, {10, 0, 0}));
        takeAll();
    }
}

TEST_F(MotionJudging, ABatchThatRepeatsAViewReachesTheOthersAsOneUpdate) {
    Transforms batch{0, {}};
    for (int i = 0; i < static_cast<int>(kMaxTransformsPerMessage); ++i) {
        batch.views.push_back({kHeroB, {10 + 0.001f * static_cast<float>(i), 0, 0}, {}});
    }
    pass(0.1);
    bob.send(batch);
    const std::vector<Transforms> seen = cid.all<Transforms>();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].views.size(), 1u);
    EXPECT_EQ(seen[0].views[0], batch.views.back()) << "the last one wins";
    EXPECT_EQ(host.traffic().transformsRepeated, 1023);
    EXPECT_EQ(ann.all<Transforms>().size(), 1u);
}

TEST_F(MotionJudging, AViewsUpdatesGoOnAtItsPaceAndTheLatestArrivesInTheEnd) {
    // A hundred updates in half a second, creeping along.
    for (int i = 1; i <= 100; ++i) {
        clock.now += 0.005;
        host.tick();
        bob.send(moveTo(kHeroB, {10 + 0.01f * static_cast<float>(i), 0, 0}));
    }
    const std::size_t seen = seenOf(cid, kHeroB).size();
    EXPECT_LE(seen, 3u + 13u) << "a burst of three, then 25 a second";
    EXPECT_GE(seen, 10u);
    EXPECT_GT(host.traffic().transformsWaited, 80);
    cid.take();
    pass(0.1);
    const std::vector<Vec3> last = seenOf(cid, kHeroB);
    ASSERT_EQ(last.size(), 1u) << "the one that waited, once";
    EXPECT_FLOAT_EQ(last[0].x, 11.0f);
}

TEST_F(MotionJudging, WhatAMemberReceivesIsBoundedByTheRoomsBudget) {
    // ann's hero carries a thousand parts that all move twenty times a second: 640 KB a
    // second for each other member, where the room allows 32 KiB for each of its three.
    constexpr int kParts = 1000;
    for (int i = 0; i < kParts; ++i) {
        ann.send(partOf(100100 + i, 1, kHeroA, "Box"));
    }
    takeAll();
    std::size_t bytes = 0;
    std::map<int, ViewTransform> last; // what cid has of each part
    const auto count = [&] {
        for (const auto& m : cid.got) {
            bytes += m.size();
        }
        for (const Transforms& t : cid.all<Transforms>()) {
            for (const ViewTransform& v : t.views) {
                last[v.viewId] = v;
            }
        }
        cid.take();
    };
    Transforms wiggle{0, {}};
    for (int step = 1; step <= 100; ++step) { // five seconds
        wiggle.views.clear();
        for (int i = 0; i < kParts; ++i) {
            wiggle.views.push_back(
                {100100 + i, {0.01f * static_cast<float>(step % 7), 0, 0}, Quat::identity()});
        }
        pass(0.05);
        ann.send(wiggle);
        count();
    }
    // The room's budget, 96 KiB a second, shared by its two recipients over five seconds, and
    // the one second it may hold at once.
    EXPECT_LE(bytes, static_cast<std::size_t>(3 * 32 * 1024 * 6 / 2) + 1024);
    EXPECT_GT(bytes, static_cast<std::size_t>(3 * 32 * 1024 * 4 / 2));
    // Once they stop, the latest of every part arrives.
    pass(3);
    count();
    ASSERT_EQ(last.size(), static_cast<std::size_t>(kParts));
    for (const ViewTransform& v : wiggle.views) {
        EXPECT_EQ(last[v.viewId], v);
    }
}

} // namespace
