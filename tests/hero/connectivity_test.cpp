// The connectivity check of a vehicle: run on the core, it marks the parts that reach the
// core side to side and, unless the hero keeps loose parts, removes the others at the end
// of its pass. Nothing in a match starts it; these tests start it on small vehicles whose
// parts sit exactly on the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vehicle_fixture.h"

namespace {

using partstest::Garage;
using partstest::holderOf;
using partstest::viewIdOf;

struct Placed {
    const char* part;
    int x, y;
    float degrees; // the part's turn in the holder
    bool connected;
};

// A vehicle standing still at the origin, built part by part on the grid.
struct Vehicle {
    Garage g;
    HeroController* hero = nullptr;
    VehicleBlock* core = nullptr;
    std::vector<engine::Ref<engine::Entity>> parts;
    double passStart = 0;

    explicit Vehicle(const std::vector<Placed>& layout, bool bot = false, bool reBox = false)
        : g(21) {
        hero = g.hero(bot);
        hero->keepsCutOffParts = reBox;
        core = hero->entity().getComponent<VehicleBlock>();
        g.frames(1);
        for (const Placed& p : layout) {
            engine::Entity* part = g.part(p.part, viewIdOf(hero->entity()),
                                          {static_cast<float>(p.x), static_cast<float>(p.y), 0});
            part->setLocalRotation(engine::Quat::fromZ(p.degrees));
            part->getComponent<VehicleBlock>()->connected = true; // as growth leaves it
            parts.emplace_back(part);
        }
        g.frames(1);
        hero->baseSpeed = -hero->speedBonus; // jets would drive it off
    }
    // Starts the check on the core; the first pass lasts 0.1 s, 0.1 s per side of the core,
    // then 0.1 s per part.
    void startCheck() {
        passStart = g.e().time().time;
        engine::Engine::Scope scope(g.e());
        core->startRoutine(core->checkConnectivity());
    }
    // How long one pass of the core takes with `n` parts.
    double passLength(std::size_t n) const {
        return 0.1 + 0.1 * static_cast<double>(core->sides.size()) + 0.1 * static_cast<double>(n);
    }
    void runUntil(double t) {
        while (g.e().time().time < t) {
            g.frames(1);
        }
    }
};

TEST(Connectivity, TheCoresPassRemovesPartsThatDoNotReachIt) {
    struct Case {
        const char* what;
        std::vector<Placed> layout;
        bool bot;
    };
    const std::vector<Case> cases = {
        {"a line with a gap",
         {{"box_light", 1, 0, 0, true},
          {"box_heavy", 2, 0, 0, true},
          {"gun_light", 3, 0, 0, true},
          {"box_light", 5, 0, 0, false}},
         false},
        {"a corner and a stray below",
         {{"box_light", 0, 1, 0, true},
          {"box_light", 1, 1, 0, true},
          {"box_light", 1, 3, 0, false},
          {"armor_light", 0, -2, 0, false}},
         false},
        // A jet joins nothing on its nozzle side (its left in its own frame).
        {"a jet with its nozzle to the core",
         {{"jet_small", 1, 0, 0, false}, {"box_light", 2, 0, 0, false}},
         false},
        {"a jet turned round",
         {{"jet_small", 1, 0, 180, true}, {"box_light", 2, 0, 0, false}},
         false},
        {"a bot's line with a gap",
         {{"box_light", -1, 0, 0, true},
          {"box_light", -2, 0, 0, true},
          {"box_light", -4, 0, 0, false}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vehicle v(c.layout, c.bot);
        v.startCheck();
        for (const engine::Ref<engine::Entity>& part : v.parts) {
            EXPECT_FALSE(part->getComponent<VehicleBlock>()->connected)
                << "cleared at the pass start";
        }
        EXPECT_TRUE(v.core->connected);

        // After the core's sides, before the parts are gone through.
        const double length = v.passLength(v.parts.size());
        v.runUntil(v.passStart + length - 0.1 * static_cast<double>(v.parts.size()) - 0.05);
        for (std::size_t i = 0; i < v.parts.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(v.parts[i]);
            EXPECT_EQ(v.parts[i]->getComponent<VehicleBlock>()->connected, c.layout[i].connected);
        }
        v.runUntil(v.passStart + length + 0.05);
        for (std::size_t i = 0; i < v.parts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(static_cast<bool>(v.parts[i]), c.layout[i].connected);
        }
    }
}

TEST(Connectivity, AHeroThatKeepsLoosePartsKeepsThemUnmarked) {
    Vehicle v(
        {{"box_light", 1, 0, 0, true}, {"box_light", 2, 0, 0, true}, {"box_light", 4, 0, 0, false}},
        false, true);
    v.startCheck();
    v.runUntil(v.passStart + v.passLength(0) - 0.05); // the core's sides are done
    const std::vector<bool> marked = {true, true, false};
    for (std::size_t i = 0; i < v.parts.size(); ++i) {
        EXPECT_EQ(v.parts[i]->getComponent<VehicleBlock>()->connected, marked[i]) << i;
    }
    v.runUntil(v.passStart + v.passLength(3) + 0.05);
    for (const engine::Ref<engine::Entity>& part : v.parts) {
        EXPECT_TRUE(part);
    }
    EXPECT_EQ(holderOf(*v.hero).childCount(), 3);
}

// The check runs again and again: a chain cut later loses its far end at the next pass.
TEST(Connectivity, ThePassRepeatsAndCatchesALaterCut) {
    Vehicle v(
        {{"box_light", 1, 0, 0, true}, {"box_light", 2, 0, 0, true}, {"box_light", 3, 0, 0, true}});
    v.startCheck();
    const double secondPass = v.passStart + v.passLength(3);
    v.runUntil(secondPass + 0.05);
    ASSERT_EQ(holderOf(*v.hero).childCount(), 3);

    v.g.net().destroy(v.parts[1].get()); // before the second pass looks at the sides
    v.g.frames(1);
    v.runUntil(secondPass + v.passLength(2) + 0.05);
    EXPECT_TRUE(v.parts[0]);
    EXPECT_FALSE(v.parts[1]);
    EXPECT_FALSE(v.parts[2]);
    EXPECT_EQ(v.g.e().pendingRoutineCount(), 1);
}

// A part's own run asks its neighbours; one with no sides at all waits between its runs.
TEST(Connectivity, APartsOwnRunMarksNeighboursThatReachItAndNeverSpins) {
    Vehicle v({{"box_light", 1, 0, 0, true}, {"box_light", 2, 0, 0, true}});
    for (const engine::Ref<engine::Entity>& part : v.parts) {
        part->getComponent<VehicleBlock>()->connected = false;
    }
    VehicleBlock* near = v.parts[0]->getComponent<VehicleBlock>();
    VehicleBlock* far = v.parts[1]->getComponent<VehicleBlock>();
    {
        engine::Engine::Scope scope(v.g.e());
        near->startRoutine(near->checkConnectivity());
    }
    v.g.seconds(0.5f);
    EXPECT_TRUE(far->connected) << "its left side reaches the asking part";
    EXPECT_TRUE(near->connected) << "and the neighbour asks back";

    far->sides.clear();
    {
        engine::Engine::Scope scope(v.g.e());
        far->startRoutine(far->checkConnectivity());
    }
    v.g.seconds(0.5f);
    EXPECT_EQ(v.g.e().pendingRoutineCount(), 2);
    EXPECT_EQ(holderOf(*v.hero).childCount(), 2);
}

} // namespace
