// The hero's per-frame step: aiming at the target, the purchase keys and buttons, steering by
// mouse or by the phone's turn buttons, the forward step, the arena clamp and the walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "balance/balance.h"
#include "hero/vehicle_block.h"
#include "platform/device/device.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "support/game_fixture.h"

namespace {

using gametest::Client;
using Kind = PartKind;

// kRadToDeg is degrees per radian, so its reciprocal turns the degrees used in these tests into
// the radians that std::cos and std::sin take.
constexpr float kDegToRad = 1.0f / engine::kRadToDeg;

// Turns an angle and a length into an offset in the arena plane: 0 degrees points along +x, 90
// along +y. A negative length points the opposite way, which the backwards case of the forward
// step relies on: along(30, -0.1) is about (-0.087, -0.05, 0).
engine::Vec3 along(float degrees, float length) {
    return {std::cos(degrees * kDegToRad) * length, std::sin(degrees * kDegToRad) * length, 0};
}

// An offline match with the local hero alone in the arena (no pickups, no bots).
struct Solo {
    std::unique_ptr<Client> c;
    HeroController* hero = nullptr;

    explicit Solo(std::uint64_t seed = 51) : c(gametest::offlineMatch(seed, 0, 0)) {
        hero = c->localHero();
    }
    engine::Entity& body() const { return hero->entity(); }
    // Puts the hero somewhere, facing a direction, unable to turn.
    void place(engine::Vec3 at, float facing) {
        body().setPosition(at);
        body().setRotation(engine::Quat::fromZ(facing));
        hero->baseTurnRate = 0;
        hero->turnBonus = 0;
    }
    int parts() const { return hero->partHolder->childCount(); }
    // The kind of the last part grown.
    Kind lastPart() const {
        const engine::Entity* part = hero->partHolder->child(parts() - 1);
        return part->getComponent<VehicleBlock>()->kind;
    }
    void press(std::vector<engine::Key> keys) {
        c->frame([&keys](engine::Input& in) {
            for (engine::Key k : keys) {
                in.pressKey(k);
            }
        });
    }
    // One frame in which a pointer goes down and/or up on a HUD button.
    void touch(std::string_view button, int pointer, bool down, bool up) {
        engine::Entity* e = c->e().find(button);
        ASSERT_NE(e, nullptr) << button;
        const engine::Vec2 at = e->getComponent<ui::Button>()->screenRect().center();
        c->frame([&](engine::Input& in) {
            if (down) {
                in.addPointerEvent({pointer, engine::PointerPhase::Down, at});
            }
            if (up) {
                in.addPointerEvent({pointer, engine::PointerPhase::Up, at});
            }
        });
    }
    engine::Vec2 heroOnScreen() const {
        const engine::Vec3 s = render::Camera::main(c->e())->worldToScreenPoint(body().position());
        return {s.x, s.y};
    }
};

// Relies on the digit keys having consecutive values: choice 3 gives Digit1 + 2, which is Digit3.
engine::Key digit(int choice) {
    return static_cast<engine::Key>(static_cast<int>(engine::Key::Digit1) + choice - 1);
}

// The kind of part each paid choice grows.
const Kind kChoiceKind[6] = {Kind::jet, Kind::gun, Kind::gun, Kind::jet, Kind::gun, Kind::jet};

// A phone for one test.
class PhoneDevice : public device::Device {
public:
    // The tests here create the phone before the match, so the HUD is built with it in place. As
    // locals go in reverse order, the match is also gone before the phone is.
    PhoneDevice() { device::setCurrent(this); }
    // Clears the current device, which would otherwise point at a destroyed object and carry over
    // into later tests.
    ~PhoneDevice() override { device::setCurrent(nullptr); }
    device::Platform platform() const override { return device::Platform::Android; }
};

// ---------------------------------------------------------------------------------------
// Aiming

TEST(HeroAiming, TheAngleToTheTargetIsTruncatedTowardsZeroOnEveryCopy) {
    struct Case {
        float degrees;
        int angle;
    };
    const Case cases[] = {{90, 90},      {-90, -90},      {89.9f, 89}, {-89.9f, -89}, {0, 0},
                          {179.9f, 179}, {-179.9f, -179}, {30.7f, 30}, {-0.5f, 0}};
    Solo s;
    // A copy this client does not control (no network view): it aims all the same.
    engine::Entity* other = s.c->e().instantiate(names::templates::Player, {-30, -30, 0});
    HeroController* otherHero = other->getComponent<HeroController>();
    s.c->frame();
    s.hero->baseSpeed = 0; // stays put while it aims
    s.place({20, 20, 0}, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.degrees);
        for (HeroController* pc : {s.hero, otherHero}) {
            engine::Entity* target = s.c->e().createEntity("target");
            target->setPosition(pc->entity().position() + along(k.degrees, 10));
            pc->target = target;
            pc->attacking = false;
        }
        s.c->frame();
        for (HeroController* pc : {s.hero, otherHero}) {
            EXPECT_EQ(pc->aimAngle, k.angle);
            EXPECT_TRUE(pc->attacking);
        }
    }
}

TEST(HeroAiming, WithoutATargetTheGunsStopAndTheAngleStays) {
    Solo s;
    engine::Entity* target = s.c->e().createEntity("target");
    s.hero->baseSpeed = 0;
    target->setPosition(s.body().position() + engine::Vec3{-5, 0, 0});
    s.hero->target = target;
    s.c->frame();
    ASSERT_TRUE(s.hero->attacking);
    const int aimed = s.hero->aimAngle;
    ASSERT_EQ(aimed, 180);

    s.hero->target.reset();
    s.c->frames(3);
    EXPECT_FALSE(s.hero->attacking);
    EXPECT_EQ(s.hero->aimAngle, aimed);

    // A target that is destroyed counts as none.
    s.hero->target = target;
    s.c->frame();
    s.c->e().destroy(target);
    s.c->frames(2);
    EXPECT_FALSE(s.hero->attacking);
    EXPECT_EQ(s.hero->aimAngle, aimed);
}

// ---------------------------------------------------------------------------------------
// Purchases

TEST(HeroPurchase, EachKeyBuysItsChoiceAtItsKeyPrice) {
    for (int choice = 1; choice <= 6; ++choice) {
        SCOPED_TRACE(choice);
        const int price = balance::purchases[static_cast<std::size_t>(choice - 1)].keyPrice;
        {
            Solo s;
            s.hero->score = price - 1;
            s.press({digit(choice)});
            EXPECT_EQ(s.hero->score, price - 1);
            EXPECT_EQ(s.parts(), 0);
            EXPECT_EQ(s.hero->pendingPurchase, 0);
        }
        {
            Solo s;
            s.hero->score = price;
            s.press({digit(choice)});
            EXPECT_EQ(s.hero->score, 0);
            ASSERT_EQ(s.parts(), 1);
            EXPECT_EQ(s.lastPart(), kChoiceKind[choice - 1]);
            EXPECT_EQ(s.hero->pendingPurchase, 0); // the growth used the choice
            // Holding the key buys nothing more.
            s.hero->score = 1000;
            s.c->frames(3);
            EXPECT_EQ(s.hero->score, 1000);
            EXPECT_EQ(s.parts(), 1);
        }
    }
}

TEST(HeroPurchase, SeveralKeysInOneFrameActInTheOrderOneToSix) {
    struct Case {
        const char* what;
        int score;
        std::vector<engine::Key> keys;
        int scoreAfter;
        std::vector<Kind> grown;
    };
    const Case cases[] = {
        {"all three afforded",
         100,
         {digit(3), digit(1), digit(2)},
         0,
         {Kind::jet, Kind::gun, Kind::gun}},
        {"key 1 first leaves too little for key 2", 20, {digit(2), digit(1)}, 10, {Kind::jet}},
        {"key 6 still afforded after key 1", 160, {digit(6), digit(1)}, 0, {Kind::jet, Kind::jet}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Solo s;
        s.hero->score = k.score;
        s.press(k.keys);
        EXPECT_EQ(s.hero->score, k.scoreAfter);
        ASSERT_EQ(s.parts(), static_cast<int>(k.grown.size()));
        for (int i = 0; i < s.parts(); ++i) {
            EXPECT_EQ(s.hero->partHolder->child(i)->getComponent<VehicleBlock>()->kind, k.grown[i]);
        }
    }
}

TEST(HeroPurchase, AFullPartHolderStillCostsThePriceAndKeepsTheChoice) {
    Solo s;
    s.hero->maxParts = 0;
    s.hero->score = 200;
    s.press({digit(3)});
    EXPECT_EQ(s.hero->score, 130);
    EXPECT_EQ(s.parts(), 0);
    EXPECT_EQ(s.hero->pendingPurchase, 3);
    {
        engine::Engine::Scope scope(s.c->e());
        s.hero->pressPurchaseButton(5);
    }
    EXPECT_EQ(s.hero->score, 10);
    EXPECT_EQ(s.hero->pendingPurchase, 5);

    // The pending choice is the next growth once there is room.
    s.hero->maxParts = 1;
    {
        engine::Engine::Scope scope(s.c->e());
        s.hero->grow();
    }
    ASSERT_EQ(s.parts(), 1);
    EXPECT_EQ(s.lastPart(), Kind::gun);
    EXPECT_EQ(s.hero->pendingPurchase, 0);
}

TEST(HeroPurchase, EachButtonBuysItsChoiceAtItsButtonPrice) {
    for (const bool onPhone : {false, true}) {
        std::optional<PhoneDevice> phone;
        if (onPhone) {
            phone.emplace(); // the turn buttons' panel lies over the purchase bar
        }
        for (int choice = 1; choice <= 6; ++choice) {
            SCOPED_TRACE(testing::Message() << (onPhone ? "phone " : "") << choice);
            const int price = balance::purchases[static_cast<std::size_t>(choice - 1)].buttonPrice;
            Solo s;
            ASSERT_EQ(s.c->e().published<MatchHud>()->phoneControls, onPhone);
            const std::string_view button = names::inputs::btnB[choice - 1];
            s.hero->score = price - 1;
            s.touch(button, 1, true, true);
            EXPECT_EQ(s.hero->score, price - 1);
            EXPECT_EQ(s.parts(), 0);

            s.hero->score = price;
            s.touch(button, 1, true, true);
            EXPECT_EQ(s.hero->score, 0);
            ASSERT_EQ(s.parts(), 1);
            EXPECT_EQ(s.lastPart(), kChoiceKind[choice - 1]);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Steering and the forward step

TEST(HeroSteering, OffAPhoneTheHeroTurnsTowardsTheMouseThenAdvances) {
    Solo s;
    EXPECT_FALSE(s.c->e().published<MatchHud>()->phoneControls);
    s.place({0, 0, 0}, 0);
    s.hero->baseTurnRate = 1000; // a fraction of 1 or more: it faces the angle at once
    const engine::Vec3 before = s.body().position();
    const engine::Vec2 mouse = s.heroOnScreen() + engine::Vec2{0, 120};
    s.c->frame([mouse](engine::Input& in) { in.setMousePosition(mouse); });
    EXPECT_NEAR(s.hero->steeringAngle(), 90.0f, 1e-3f);
    const float v = gametest::kFrame * balance::hero.baseSpeed;
    EXPECT_NEAR(s.body().position().x - before.x, 0.0f, 1e-5f);
    EXPECT_NEAR(s.body().position().y - before.y, v, 1e-5f);

    // The angle is not truncated.
    const engine::Vec2 slanted =
        s.heroOnScreen() + engine::Vec2{100, 100 * std::tan(30.5f * kDegToRad)};
    s.c->frame([slanted](engine::Input& in) { in.setMousePosition(slanted); });
    EXPECT_NEAR(s.hero->steeringAngle(), 30.5f, 1e-3f);
    EXPECT_NEAR(s.body().rotation().zDegrees(), 30.5f, 1e-2f);
}

TEST(HeroSteering, TheTurnCoversTheTurningFractionOfTheWay) {
    Solo s;
    s.place({0, 0, 0}, 0);
    s.hero->baseTurnRate = 3;
    s.hero->turnBonus = 3; // 6 x 1/60: a tenth of the way in one frame
    const engine::Vec2 mouse = s.heroOnScreen() + engine::Vec2{0, 120};
    s.c->frame([mouse](engine::Input& in) { in.setMousePosition(mouse); });
    // A tenth of the way from 0 to 90 degrees by normalised linear interpolation of the two
    // rotations: 2 atan(0.1 sin 45 / (0.9 + 0.1 cos 45)), less than the 9 of a steady turn.
    EXPECT_NEAR(s.body().rotation().zDegrees(), 8.3326f, 1e-3f);
}

TEST(HeroSteering, TheForwardStepMovesAtMostOneUnitAlongTheFacing) {
    struct Case {
        const char* what;
        float dt, speed, addSpeed;
        float distance; // signed, along the facing
    };
    const Case cases[] = {
        {"a normal frame", 1.0f / 60, 5, 0, 5.0f / 60},
        {"with the parts' bonus", 1.0f / 60, 5, 1, 6.0f / 60},
        {"v reaches exactly 1", 0.25f, 4, 0, 1},
        {"a long frame", 0.5f, 5, 0, 1},
        {"a very long frame", 2.0f, 5, 3, 1},
        // Parts slow a vehicle down to the least speed at most: it never stops or backs.
        {"heavy parts: the least speed", 1.0f / 60, 5, -11, balance::hero.leastSpeed / 60},
        {"a speed authored below zero: backwards", 1.0f / 60, -6, 0, -6.0f / 60},
        {"no speed", 1.0f / 60, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Solo s;
        s.place({-10, 5, 0}, 30);
        s.hero->baseSpeed = k.speed;
        s.hero->speedBonus = k.addSpeed;
        s.c->frame({}, k.dt);
        const engine::Vec3 moved = s.body().position() - engine::Vec3{-10, 5, 0};
        const engine::Vec3 expected = along(30, k.distance);
        EXPECT_NEAR(moved.x, expected.x, 1e-5f);
        EXPECT_NEAR(moved.y, expected.y, 1e-5f);
        EXPECT_EQ(moved.z, 0.0f);
    }
}

TEST(HeroSteering, TheArenaEdgeHoldsOneCoordinateWhileTheOtherMoves) {
    struct Case {
        const char* what;
        engine::Vec3 start;
        float facing;
        engine::Vec3 end;
    };
    // About 3.54. Sine and cosine are equal at 45 degrees, so one value serves both axes.
    const float d = 5 * std::sin(45 * kDegToRad); // one second at 5 units a second
    // From 73 the blocked coordinate reaches 75 after roughly 0.57 s and stays there, while the
    // other covers the full 3.54 units. Each coordinate is clamped by itself, so the hero slides
    // along the edge instead of stopping.
    const Case cases[] = {
        {"right edge", {73, 0, 0}, 45, {75, d, 0}},
        {"left edge", {-73, 10, 0}, 135, {-75, 10 + d, 0}},
        {"top edge", {10, 73, 0}, 45, {10 + d, 75, 0}},
        {"bottom edge", {10, -73, 0}, -135, {10 - d, -75, 0}},
        {"a corner holds both", {74, -74, 0}, -45, {75, -75, 0}},
        {"inside nothing is held", {0, 0, 0}, 45, {d, d, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Solo s;
        s.place(k.start, k.facing);
        s.c->frames(60);
        const engine::Vec3 p = s.body().position();
        EXPECT_NEAR(p.x, k.end.x, 1e-3f);
        EXPECT_NEAR(p.y, k.end.y, 1e-3f);
        // No tolerance here: the position must not pass the edge even by a rounding error.
        EXPECT_GE(p.x, -75.0f);
        EXPECT_LE(p.x, 75.0f);
        EXPECT_GE(p.y, -75.0f);
        EXPECT_LE(p.y, 75.0f);
    }
}

TEST(HeroSteering, PartsSlowTheSpeedAndTheTurningDownToTheirLeastAtMost) {
    struct Case {
        float base, bonus, expected;
    };
    const float least = balance::hero.leastSpeed;
    const float leastTurn = balance::hero.leastTurnRate;
    const Case speeds[] = {{5, 0, 5},
                           {5, 1, 6},
                           {5, -1, 4},
                           {5, -11, least},
                           {least, -2, least},
                           {0, 0, 0},
                           // authored under the least: a still vehicle of a test stays still
                           {0, 0.35f, 0.35f},
                           {0.05f, -0.05f, 0}};
    const Case turns[] = {
        {4, 0, 4}, {4, -0.5f, 3.5f}, {4, -4, leastTurn}, {100, -200, leastTurn}, {0, 0, 0}};
    Solo s;
    for (const Case& k : speeds) {
        s.hero->baseSpeed = k.base;
        s.hero->speedBonus = k.bonus;
        EXPECT_FLOAT_EQ(s.hero->speed(), k.expected) << k.base << " " << k.bonus;
    }
    for (const Case& k : turns) {
        s.hero->baseTurnRate = k.base;
        s.hero->turnBonus = k.bonus;
        EXPECT_FLOAT_EQ(s.hero->turnRate(), k.expected) << k.base << " " << k.bonus;
    }
    EXPECT_LT(balance::hero.leastSpeed, balance::hero.baseSpeed);
    EXPECT_LT(balance::hero.leastTurnRate, balance::hero.baseTurnRate);
}

TEST(HeroSteering, CopiesThisClientDoesNotControlAreOnlyClamped) {
    Solo s;
    engine::Entity* other = s.c->e().instantiate(names::templates::Player, {100, -80, 0});
    other->getComponent<HeroController>()->score = 500;
    s.c->frame([](engine::Input& in) { in.pressKey(engine::Key::Digit6); });
    s.c->frames(5);
    EXPECT_EQ(other->position(), (engine::Vec3{75, -75, 0}));
    EXPECT_EQ(other->rotation(), engine::Quat::identity());
    EXPECT_EQ(other->getComponent<HeroController>()->score, 500);
}

// ---------------------------------------------------------------------------------------
// The walls

// Vehicles of every kind for the wall tests: a bare core, one grown from pickups as in play,
// and one so laden with cannons that its parts would take all its speed and turning.
struct Build {
    const char* what;
    int parts;
    int paidChoice; // 0: free growth
};
const Build kBuilds[] = {{"a bare core", 0, 0}, {"grown in play", 24, 0}, {"forty cannons", 40, 3}};

void build(Solo& s, const Build& b) {
    for (int i = 0; i < b.parts; ++i) {
        s.hero->pendingPurchase = b.paidChoice;
        s.hero->grow();
    }
    s.c->frames(2);
}

// Where a vehicle can be pressed against the wall: the four corners and the four walls, with
// the direction straight away from them.
struct Spot {
    float x, y, away;
};
const Spot kSpots[] = {{-75, -75, 45}, {75, -75, 135}, {-75, 75, -45}, {75, 75, -135},
                       {75, 0, 180},   {-75, 0, 0},    {0, 75, -90},   {0, -75, 90}};

// How far the vehicle (its core or any part) stands from the wall lines it touches: 0 while
// pressed against one of them.
float clearance(const Solo& s, const Spot& at) {
    float gap = 1e9f;
    auto look = [&](engine::Vec3 p) {
        if (at.x != 0) {
            gap = std::min(gap, 75 - std::abs(p.x));
        }
        if (at.y != 0) {
            gap = std::min(gap, 75 - std::abs(p.y));
        }
    };
    look(s.body().position());
    for (const engine::Entity* part : s.hero->partHolder->children()) {
        look(part->position());
    }
    return gap;
}

// One frame with the pointer held where a player steering that way would hold it.
void steer(Solo& s, float degrees) {
    const engine::Vec2 at = s.heroOnScreen() + engine::Vec2{std::cos(degrees * kDegToRad) * 200,
                                                            std::sin(degrees * kDegToRad) * 200};
    s.c->frame([at](engine::Input& in) { in.setMousePosition(at); });
}

// Whatever way it faces when pressed into a corner or against a wall, a vehicle steered away
// from it (within 30 degrees of straight away) is off it within a second: a corner holds a
// vehicle only while its nose comes round, and heavy parts cannot take its turning or its
// speed away.
TEST(HeroWalls, AVehicleSteeredAwayFromAWallLeavesItWithinASecond) {
    for (const Build& b : kBuilds) {
        Solo s;
        build(s, b);
        SCOPED_TRACE(testing::Message() << b.what << ": " << s.parts() << " parts, speed "
                                        << s.hero->speed() << ", turning " << s.hero->turnRate());
        for (const Spot& at : kSpots) {
            for (int facing = 0; facing < 360; facing += 30) {
                for (float off : {-30.0f, 0.0f, 30.0f}) {
                    // Pressed against it: the core on the wall line, or its parts (the first
                    // frame stands it back until they are).
                    s.body().setPosition({at.x, at.y, 0});
                    s.body().setRotation(engine::Quat::fromZ(static_cast<float>(facing)));
                    int frames = 0;
                    do {
                        steer(s, at.away + off);
                        ++frames;
                    } while (clearance(s, at) < 0.05f && frames < 120);
                    EXPECT_LE(frames, 60) << "at " << at.x << "," << at.y << " facing " << facing
                                          << ", steered " << at.away + off;
                }
            }
        }
    }
}

// The clamp holds the core at the wall; the parts round it are held inside the same square, so
// none passes through the wall however the vehicle drives and turns against it.
TEST(HeroWalls, NoPartPassesThroughTheWall) {
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.what);
        Solo s;
        build(s, b);
        s.hero->baseTurnRate = 8; // swings its parts round quickly
        for (const Spot& at : kSpots) {
            s.body().setPosition({at.x * 0.9f, at.y * 0.9f, 0});
            float worst = -1e9f;
            // Into the wall, then round in circles against it for four seconds.
            for (int f = 0; f < 300; ++f) {
                steer(s, f < 60 ? at.away + 180 : at.away + 180 + 6.0f * static_cast<float>(f));
                for (const engine::Entity* part : s.hero->partHolder->children()) {
                    const engine::Vec3 q = part->position();
                    worst = std::max({worst, std::abs(q.x) - 75, std::abs(q.y) - 75});
                }
                const engine::Vec3 p = s.body().position();
                ASSERT_LE(std::abs(p.x), 75.0f);
                ASSERT_LE(std::abs(p.y), 75.0f);
            }
            EXPECT_LE(worst, 1e-3f) << "at " << at.x << "," << at.y;
            if (b.parts > 0) {
                EXPECT_GT(worst, -0.5f) << "it did reach the wall";
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The phone's turn buttons

TEST(HeroPhoneSteering, TheTurnButtonsTurnAtOneEightyAndCancelWhenBothAreHeld) {
    PhoneDevice phone;
    Solo s;
    ASSERT_TRUE(s.c->e().published<MatchHud>()->phoneControls);
    s.place({0, 0, 0}, 0);
    const float dt = gametest::kFrame;
    const float v = dt * balance::hero.baseSpeed;
    const float perFrame = balance::hero.phoneTurnRate * dt;

    // The button is held from the pointer slot of the frame it is pressed in.
    s.touch(names::inputs::left, 1, true, false);
    EXPECT_EQ(s.hero->steeringAngle(), 0.0f);
    float expected = 0;
    for (int i = 0; i < 10; ++i) {
        s.c->frame();
        expected += perFrame;
    }
    EXPECT_FLOAT_EQ(s.hero->steeringAngle(), expected);

    // Both held: no turn, but the hero still advances.
    s.touch(names::inputs::right, 2, true, false);
    expected += perFrame; // that frame still turned left only
    for (int i = 0; i < 10; ++i) {
        const engine::Vec3 before = s.body().position();
        s.c->frame();
        EXPECT_NEAR(distance(s.body().position(), before), v, 1e-5f);
    }
    EXPECT_FLOAT_EQ(s.hero->steeringAngle(), expected);

    // Right alone turns the other way, and the angle does not wrap.
    s.touch(names::inputs::left, 1, false, true);
    for (int i = 0; i < 200; ++i) {
        s.c->frame();
        expected -= perFrame;
    }
    EXPECT_NEAR(s.hero->steeringAngle(), expected, 1e-3f);
    EXPECT_LT(s.hero->steeringAngle(), -360.0f);
}

TEST(HeroPhoneSteering, OnAPhoneTheHeroAdvancesThenTurns) {
    PhoneDevice phone;
    Solo s;
    s.place({0, 0, 0}, 0);
    s.hero->baseTurnRate = 1000; // faces hand_angle at once
    s.touch(names::inputs::left, 1, true, false);
    s.c->frames(5);
    // Each frame moves along the facing the hero had before the frame's turn; the mouse plays
    // no part on a phone.
    for (int i = 0; i < 3; ++i) {
        const engine::Vec3 before = s.body().position();
        const float facing = s.body().rotation().zDegrees();
        s.c->frame([](engine::Input& in) { in.setMousePosition({0, 0}); });
        const engine::Vec3 moved = s.body().position() - before;
        const engine::Vec3 expected = along(facing, gametest::kFrame * balance::hero.baseSpeed);
        EXPECT_NEAR(moved.x, expected.x, 1e-5f);
        EXPECT_NEAR(moved.y, expected.y, 1e-5f);
        EXPECT_NEAR(s.body().rotation().zDegrees(), s.hero->steeringAngle(), 1e-2f);
        EXPECT_NEAR(s.body().rotation().zDegrees() - facing, 180 * gametest::kFrame, 1e-2f);
    }
}

} // namespace
