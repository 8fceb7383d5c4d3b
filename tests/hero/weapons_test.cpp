// Guns, projectiles and jets: when a gun fires, where and how its projectiles fly, how long
// they live, which layer they take on each client, and when a jet shows its exhaust.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "hero/gun.h"
#include "hero/jet_exhaust.h"
#include "hero/projectile.h"
#include "platform/physics/body.h"
#include "platform/render/particle_system.h"
#include "support/vehicle_fixture.h"

namespace {

using partstest::Garage;

using Seen = std::set<std::pair<std::uint32_t, std::uint32_t>>;

std::pair<std::uint32_t, std::uint32_t> key(const engine::Entity& e) {
    return {e.objectId().index, e.objectId().generation};
}

// The projectiles of an engine that are not in `seen`; they are added to it.
std::vector<engine::Entity*> newShots(engine::Engine& e, Seen& seen) {
    std::vector<engine::Entity*> out;
    for (engine::Entity* shot : e.findAllWithTag(names::tags::Amm)) {
        if (seen.insert(key(*shot)).second) {
            out.push_back(shot);
        }
    }
    return out;
}

// The angle between two turns about z, in degrees, the shorter way.
float degreesBetween(float a, float b) {
    return std::fabs(std::remainder(a - b, 360.0f));
}

float angleBetween(engine::Quat a, engine::Quat b) {
    return degreesBetween(a.zDegrees(), b.zDegrees());
}

// Where the normalised linear interpolation from a turn of `from` degrees about z towards one
// of `to` lands with the fraction t: of the angle d between them, the shorter way, it covers
// 2 atan(t sin(d/2) / (1 - t + t cos(d/2))), as the sum of the two quaternions weighted by
// 1 - t and t points.
float interpolatedTurn(float from, float to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float half = std::remainder(to - from, 360.0f) * engine::kDegToRad / 2;
    return from +
           2 * std::atan2(t * std::sin(half), 1 - t + t * std::cos(half)) * engine::kRadToDeg;
}

// A hero standing still at the origin with one gun; it attacks in the frames in which it is
// given its mark as target.
struct Armed {
    Garage g;
    HeroController* hero = nullptr;
    engine::Entity* gun = nullptr;
    Gun* control = nullptr;
    engine::Entity* turret = nullptr;
    engine::Entity* muzzle = nullptr;
    engine::Ref<engine::Entity> mark;
    Seen seen;

    explicit Armed(std::uint64_t seed, int choice = 2) : g(seed) {
        hero = g.hero();
        hero->baseSpeed = 0;
        g.frames(1);
        gun = g.grow(*hero, choice);
        control = gun->getComponent<Gun>();
        turret = gun->child(0);
        muzzle = turret->child(0);
        mark = g.e().createEntity("mark");
        mark->setPosition({0, 10, 0});
        g.frames(1);
        hero->baseSpeed = -hero->speedBonus; // the gun's weight would move it
    }
    float dt() const { return gametest::kFrame; }
    double now() { return g.e().time().time; }
    // One frame, attacking or not; the projectiles it fired.
    std::vector<engine::Entity*> frame(bool attacking) {
        hero->target = attacking ? mark.get() : nullptr;
        g.frames(1);
        return newShots(g.e(), seen);
    }
};

TEST(Weapons, AGunFiresOnTheFirstAttackingFrameThenOncePerReload) {
    Armed a(1);
    ASSERT_NE(a.control, nullptr);
    ASSERT_TRUE(a.control->enabled());
    const float reload = a.control->reloadSeconds;
    ASSERT_GT(reload, 3 * a.dt());
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(a.frame(false).empty()) << "no shot without a target";
    }
    std::vector<double> shotTimes;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(a.frame(true).size(), 1u) << "the first attacking frame fires";
        shotTimes.push_back(a.now());
        for (int i = 0; i < 90; ++i) {
            const std::size_t n = a.frame(true).size();
            ASSERT_LE(n, 1u);
            if (n == 1) {
                shotTimes.push_back(a.now());
            }
        }
        // A pause longer than the reload: the next attack fires at once again.
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(a.frame(false).empty());
        }
        shotTimes.push_back(-1); // no gap across the pause
    }
    int gaps = 0;
    for (std::size_t i = 1; i < shotTimes.size(); ++i) {
        if (shotTimes[i] < 0 || shotTimes[i - 1] < 0) {
            continue;
        }
        // The shot goes on the first frame whose time is past the last shot plus the reload.
        EXPECT_GT(shotTimes[i], shotTimes[i - 1] + reload);
        EXPECT_LE(shotTimes[i] - a.dt(), shotTimes[i - 1] + reload + 1e-6);
        ++gaps;
    }
    EXPECT_GE(gaps, 6);
}

TEST(Weapons, AReloadShorterThanAFrameFiresOnceEveryFrame) {
    for (float reload : {0.0f, 0.001f, gametest::kFrame * 0.5f}) {
        SCOPED_TRACE(reload);
        Armed a(2);
        a.control->reloadSeconds = reload;
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(a.frame(true).size(), 1u);
        }
    }
}

// A shot goes from the muzzle along the turret's rotation before this frame's turn; the
// turret turns after the shot.
TEST(Weapons, AShotFliesAlongTheTurretsRotationOfThePreviousFrame) {
    Armed a(3);
    a.control->reloadSeconds = 0;
    a.mark->setPosition({-6, 6.5f, 0}); // about 133 degrees
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        const engine::Quat before = a.turret->rotation();
        const engine::Vec3 from = a.muzzle->position();
        const std::vector<engine::Entity*> shots = a.frame(true);
        ASSERT_EQ(shots.size(), 1u);
        const engine::Entity& shot = *shots[0];
        EXPECT_LT(angleBetween(shot.rotation(), before), 0.01f);
        EXPECT_LT(distance(shot.position(), from), 1e-4f);
        const engine::Vec2 v = shot.getComponent<physics::Body>()->velocity;
        const float speed = shot.getComponent<Projectile>()->speed;
        ASSERT_GT(speed, 0.0f);
        const engine::Vec2 along = before.rotate({1, 0, 0}).xy() * speed;
        EXPECT_NEAR(v.x, along.x, 1e-3f) << "the spread is along world y only";
        // The turret then turns towards the aim at seven times the frame's fraction.
        const float turned =
            interpolatedTurn(before.zDegrees(), static_cast<float>(a.hero->aimAngle), 7 * a.dt());
        EXPECT_LT(degreesBetween(a.turret->rotation().zDegrees(), turned), 0.01f);
        EXPECT_GT(angleBetween(a.turret->rotation(), before), 0.1f);
    }
}

// The spread e is drawn from [-2, 2): one of -2, -1, 0, 1, added along world y whatever the
// direction of fire.
TEST(Weapons, TheSpreadIsAWholeNumberFromMinusTwoToOneAlongWorldY) {
    Armed a(4);
    a.control->reloadSeconds = 0;
    std::map<int, int> byValue;
    for (int i = 0; i < 400; ++i) {
        const float t = static_cast<float>(i) * 0.05f;
        a.mark->setPosition({10 * std::cos(t), 10 * std::sin(t), 0});
        for (engine::Entity* shot : a.frame(true)) {
            const engine::Vec2 v = shot->getComponent<physics::Body>()->velocity;
            const engine::Vec2 rest =
                v - shot->right().xy() * shot->getComponent<Projectile>()->speed;
            ASSERT_NEAR(rest.x, 0.0f, 1e-3f);
            const float e = std::round(rest.y);
            ASSERT_NEAR(rest.y, e, 1e-3f);
            ++byValue[static_cast<int>(e)];
        }
    }
    EXPECT_EQ(byValue.size(), 4u);
    for (int e : {-2, -1, 0, 1}) {
        EXPECT_GT(byValue[e], 40) << e;
    }
    EXPECT_EQ(byValue.count(2), 0u);
}

TEST(Weapons, TheTurretTurnsToTheAimEvenWithoutATarget) {
    Armed a(5);
    a.hero->aimAngle = 200;
    for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(a.frame(false).empty());
    }
    EXPECT_LT(angleBetween(a.turret->rotation(), engine::Quat::fromZ(200)), 0.5f);
}

TEST(Weapons, AGunNotAttachedToAHeroNeitherFiresNorTurns) {
    Armed a(6);
    engine::Entity* loose = a.g.part("gun_light", 9999, {0, -3, 0});
    ASSERT_NE(loose, nullptr);
    auto* gun = loose->getComponent<Gun>();
    engine::Entity* turret = loose->child(0);
    a.g.frames(1);
    EXPECT_FALSE(gun->enabled());
    gun->setEnabled(true); // even switched on by hand it has no hero to serve
    a.hero->aimAngle = 90;
    int ownShots = 0;
    for (int i = 0; i < 60; ++i) {
        for (engine::Entity* shot : a.frame(true)) {
            EXPECT_EQ(shot->getComponent<Projectile>()->shooter.get(), &a.hero->entity());
            ++ownShots;
        }
    }
    EXPECT_GT(ownShots, 0) << "the attached gun did fire";
    EXPECT_EQ(turret->rotation(), engine::Quat::identity());
}

// A projectile carries the hero and the gun's damage, moves under the projectile holder with
// its creation values as local values, and is gone 2 s after the shot.
TEST(Weapons, AProjectileJoinsTheHolderAndLivesTwoSeconds) {
    Armed a(7);
    engine::Entity* holder = a.g.e().createEntity("AmmMap");
    holder->setTag(std::string(names::tags::AmmMap));
    holder->setPosition({10, 5, 0});
    holder->setRotation(engine::Quat::fromZ(30));
    a.g.frames(1);

    const engine::Vec3 from = a.muzzle->position();
    const engine::Quat facing = a.turret->rotation();
    const std::vector<engine::Entity*> shots = a.frame(true);
    ASSERT_EQ(shots.size(), 1u);
    const double shotAt = a.now();
    engine::Ref<engine::Entity> shot = shots[0];
    const auto* amm = shot->getComponent<Projectile>();
    EXPECT_EQ(amm->shooter.get(), &a.hero->entity());
    EXPECT_EQ(amm->damage, a.control->damage);

    ASSERT_TRUE(a.frame(false).empty());
    EXPECT_EQ(shot->parent(), holder);
    EXPECT_LT(angleBetween(shot->localRotation(), facing), 0.01f);
    const float reach = shot->getComponent<physics::Body>()->velocity.length() * 0.05f;
    EXPECT_LE(distance(shot->localPosition(), from), reach);
    EXPECT_GT(distance(shot->position(), from), 5.0f) << "the world position is not kept";

    while (a.now() < shotAt + 1.95) {
        a.frame(false);
        ASSERT_TRUE(shot);
    }
    for (int i = 0; i < 6; ++i) {
        a.frame(false);
    }
    EXPECT_FALSE(shot);
}

TEST(Weapons, ASpinningProjectileTurnsClockwiseAtTwoHundredDegreesASecond) {
    struct Case {
        float dt;
        int frames;
    };
    for (const Case& c : {Case{gametest::kFrame, 30}, Case{1.0f / 30, 15}, Case{0.01f, 80}}) {
        SCOPED_TRACE(c.dt);
        Garage g(8);
        engine::Ref<engine::Entity> shot =
            g.e().instantiate("amm_spin", {3, 3, 0}, engine::Quat::fromZ(30));
        ASSERT_NE(shot->getComponent<ProjectileSpin>(), nullptr);
        g.client->frames(c.frames, c.dt);
        const float expected = 30 - 200 * c.dt * static_cast<float>(c.frames);
        EXPECT_LT(angleBetween(shot->rotation(), engine::Quat::fromZ(expected)), 0.05f);
    }
}

// The spin only shows: where no frame is drawn the shot keeps facing where it was fired.
TEST(Weapons, ASpinningProjectileKeepsItsFacingWhileNoFrameIsDrawn) {
    Garage g(8);
    g.e().setDrawsFrames(false);
    engine::Ref<engine::Entity> shot =
        g.e().instantiate("amm_spin", {3, 3, 0}, engine::Quat::fromZ(30));
    ASSERT_NE(shot->getComponent<ProjectileSpin>(), nullptr);
    g.client->frames(30);
    EXPECT_LT(angleBetween(shot->rotation(), engine::Quat::fromZ(30)), 0.05f);
    g.e().setDrawsFrames(true);
    g.client->frames(30);
    EXPECT_LT(angleBetween(shot->rotation(), engine::Quat::fromZ(30 - 200 * gametest::kFrame * 30)),
              0.05f);
}

// On every client, the projectiles of heroes that other clients control take "amm_kill".
TEST(Weapons, ProjectilesOfHeroesControlledElsewhereTakeTheKillLayer) {
    gametest::Room room;
    gametest::Client& a = room.join(51, 0);
    gametest::Client& b = room.join(52, 0);
    std::vector<gametest::Client*> clients{&a, &b};
    for (gametest::Client* c : clients) {
        partstest::clearPickups(c->e());
    }
    partstest::park(*a.localHero(), {20, 15, 0});
    partstest::park(*b.localHero(), {-20, 15, 0});
    for (gametest::Client* c : clients) {
        engine::Engine::Scope scope(c->e());
        c->localHero()->pendingPurchase = 2;
        c->localHero()->grow();
    }
    room.frames(3);

    std::map<gametest::Client*, engine::Ref<engine::Entity>> marks;
    for (gametest::Client* c : clients) {
        marks[c] = c->e().createEntity("mark");
        marks[c]->setPosition({0, 60, 0});
    }
    std::map<gametest::Client*, Seen> seen;
    std::map<gametest::Client*, std::vector<engine::Ref<engine::Entity>>> shots;
    for (int i = 0; i < 10; ++i) {
        for (gametest::Client* c : clients) {
            for (engine::Entity* hero : c->e().findAllWithTag(names::tags::Player)) {
                hero->getComponent<HeroController>()->target = marks[c].get();
            }
            c->frame();
            for (engine::Entity* shot : newShots(c->e(), seen[c])) {
                shots[c].emplace_back(shot);
            }
        }
    }

    for (gametest::Client* c : clients) {
        SCOPED_TRACE(c == &a ? "client a" : "client b");
        engine::Entity* fresh = c->e().instantiate("amm_light");
        const int ownLayer = fresh->layer();
        c->e().destroy(fresh);
        const int killLayer = c->e().layerFromName(names::layers::amm_kill);
        ASSERT_NE(ownLayer, killLayer);
        int own = 0, others = 0;
        for (const engine::Ref<engine::Entity>& shot : shots[c]) {
            ASSERT_TRUE(shot);
            const engine::Entity* from = shot->getComponent<Projectile>()->shooter.get();
            ASSERT_NE(from, nullptr);
            const bool mine = from->getComponent<HeroController>()->isMine();
            EXPECT_EQ(shot->layer(), mine ? ownLayer : killLayer);
            ++(mine ? own : others);
        }
        EXPECT_GT(own, 0);
        EXPECT_GT(others, 0);
    }
}

// The hero, standing, grows one jet; the test sets its measured speed from here on (the
// measuring call is cancelled, the speed is 0). The jet's exhaust, or null without a jet.
render::ParticleSystem* exhaustOfOneJet(Garage& g, HeroController& hero) {
    hero.baseSpeed = 0;
    g.frames(1);
    engine::Entity* jet = g.grow(hero, 1);
    if (!jet) {
        return nullptr;
    }
    hero.cancelInvoke(names::calls::disrobot);
    hero.measuredSpeed = 0;
    return jet->getComponent<JetExhaust>()->exhaust.get();
}

// A jet shows its exhaust while its hero's measured speed is above 1.
TEST(Weapons, AJetsExhaustFollowsTheHerosMeasuredSpeed) {
    Garage g(9);
    HeroController* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    render::ParticleSystem* exhaust = exhaustOfOneJet(g, *hero);
    ASSERT_NE(exhaust, nullptr);
    for (int i = 0; i < 60; ++i) {
        g.frames(1);
        ASSERT_FALSE(exhaust->isPlaying()) << "frame " << i;
    }
    struct Step {
        float measuredSpeed;
        bool playing;
    };
    for (const Step& s :
         {Step{1.0f, false}, Step{1.01f, true}, Step{1.0f, false}, Step{6, true}, Step{6, true},
          Step{0.5f, false}, Step{0, false}, Step{2, true}, Step{0, false}}) {
        SCOPED_TRACE(s.measuredSpeed);
        hero->measuredSpeed = s.measuredSpeed;
        g.frames(3); // at least one physics step
        EXPECT_EQ(exhaust->isPlaying(), s.playing);
    }
}

// Where no frame is drawn the exhaust is left as it is, whatever the speed; once frames are
// drawn again the next physics step puts it right.
TEST(Weapons, AJetsExhaustWaitsWhileNoFrameIsDrawnAndCatchesUpAfter) {
    Garage g(9);
    HeroController* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    render::ParticleSystem* exhaust = exhaustOfOneJet(g, *hero);
    ASSERT_NE(exhaust, nullptr);
    g.frames(3);
    ASSERT_FALSE(exhaust->isPlaying());
    g.e().setDrawsFrames(false);
    hero->measuredSpeed = 6;
    g.frames(6);
    EXPECT_FALSE(exhaust->isPlaying());
    g.e().setDrawsFrames(true);
    g.frames(3); // at least one physics step
    EXPECT_TRUE(exhaust->isPlaying());
}

} // namespace
