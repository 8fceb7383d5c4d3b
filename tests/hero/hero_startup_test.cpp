// The hero's start-up on every copy (player, bot, workshop), its creation handler, the idle
// check, the distance culling with its speed estimate, and the upright name canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "balance/balance.h"
#include "hud/camera_follower.h"
#include "platform/engine/log.h"
#include "platform/net/network_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "support/game_fixture.h"

namespace {

using gametest::Client;
using gametest::Room;

std::vector<HeroController*> heroesOf(Client& c) {
    std::vector<HeroController*> out;
    c.e().forEachComponent([&out](engine::Component& comp) {
        if (auto* pc = dynamic_cast<HeroController*>(&comp)) {
            out.push_back(pc);
        }
    });
    return out;
}

// This client's copy of the hero owned by `owner` (a player of the room).
HeroController* copyOwnedBy(Client& c, const Client& owner) {
    const int actor = net::NetworkService::of(*owner.engine).localPlayer()->actorNumber;
    for (HeroController* pc : heroesOf(c)) {
        if (pc->networkView() && pc->networkView()->ownerActorNumber() == actor) {
            return pc;
        }
    }
    return nullptr;
}

HeroController* addBot(Client& master, const net::InstantiationData& data, engine::Vec3 at) {
    engine::Engine::Scope scope(master.e());
    engine::Entity* root =
        master.net().instantiateRoomObject(names::templates::Player, at, {}, 0, data);
    return root ? root->getComponent<HeroController>() : nullptr;
}

// The scheduled calls of one hero copy, in the order of the table of calls.
std::vector<bool> schedule(const HeroController& pc) {
    std::vector<bool> out;
    for (auto call : {names::calls::setafk, names::calls::disrobot, names::calls::getSensor,
                      names::calls::setScoreai, names::calls::getMove, names::calls::creBotBuild,
                      names::calls::setScore}) {
        out.push_back(pc.isInvoking(call));
    }
    return out;
}
//                                   afk    dis    sense  scoreai move   build  score
const std::vector<bool> kLocalPlayer{true, true, true, false, false, false, true};
const std::vector<bool> kOthersPlayer{true, true, true, false, false, false, false};
const std::vector<bool> kOwnBot{true, false, true, true, true, true, false};
const std::vector<bool> kOthersBot{true, false, true, false, false, false, false};

bool isBoxKill(const HeroController& pc) {
    return pc.entity().layer() == pc.engine().layerFromName(names::layers::box_kill);
}

// ---------------------------------------------------------------------------------------
// Start-up

TEST(HeroStartup, TheLocalHeroBindsTheHudTheCameraAndItsPeriodicWork) {
    auto c = gametest::offlineMatch(21, 0, 0);
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(hero->isBot);
    EXPECT_EQ(hero->playerName, c->e().settings().getString(names::keys::name));
    ASSERT_NE(hero->nameLabel.get(), nullptr);
    EXPECT_EQ(hero->nameLabel->text, hero->playerName);
    EXPECT_EQ(hero->baseTurnRate, balance::hero.baseTurnRate);
    EXPECT_EQ(hero->entity().layer(), c->e().layerFromName("Default"));
    EXPECT_EQ(schedule(*hero), kLocalPlayer);

    const MatchHud* hud = c->e().published<MatchHud>();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->hero.get(), hero);
    EXPECT_EQ(hud->partCountLabel->text, std::to_string(hero->partHolder->childCount()) + "/" +
                                             std::to_string(balance::hero.maxParts));

    CameraFollower* follower = c->e().published<CameraFollower>();
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->target.get(), &hero->entity());
    ASSERT_EQ(follower->entity().childCount(), 1);
    const engine::Entity* make = follower->entity().child(0);
    EXPECT_EQ(make->name().rfind(names::templates::Make, 0), 0u) << make->name();
    EXPECT_EQ(make->localPosition(), engine::Vec3{});
}

TEST(HeroStartup, ABotIsNamedFromItsDataTurnsAtOneHundredAndScoresBelowOneHundred) {
    struct Case {
        net::InstantiationData data;
        std::string name;
    };
    for (const Case& k :
         {Case{{std::string("gust7"), 1}, "gust7"}, Case{{std::string("x"), 2}, "x"},
          Case{{std::string("gust9"), -1}, "gust9"}, Case{{42, 1}, "42"}}) {
        SCOPED_TRACE(k.name);
        auto c = gametest::offlineMatch(22, 0, 0);
        HeroController* bot = addBot(*c, k.data, {10, 10, 0});
        ASSERT_NE(bot, nullptr);
        EXPECT_TRUE(isBoxKill(*bot)); // set on creation, before its start
        c->frame();
        EXPECT_TRUE(bot->isBot);
        EXPECT_EQ(bot->baseTurnRate, 100.0f);
        EXPECT_GE(bot->score, 0);
        EXPECT_LT(bot->score, 100);
        EXPECT_EQ(bot->playerName, k.name);
        EXPECT_EQ(bot->nameLabel->text, k.name);
        EXPECT_EQ(schedule(*bot), kOwnBot);
        // The local hero is still the HUD's and the camera's.
        EXPECT_EQ(c->e().published<MatchHud>()->hero.get(), c->localHero());
        EXPECT_NE(c->e().published<CameraFollower>()->target.get(), &bot->entity());
    }
}

TEST(HeroStartup, EveryClientSeesTheOthersOnBoxKillNamedByTheirOwners) {
    Room room;
    Client& a = room.join(31, 0);
    Client& b = room.join(32, 0);
    HeroController* bot = addBot(a, {std::string("gust1"), 1}, {5, 5, 0});
    ASSERT_NE(bot, nullptr);
    room.frames(4);

    for (Client* viewer : {&a, &b}) {
        Client* other = viewer == &a ? &b : &a;
        SCOPED_TRACE(viewer == &a ? "on the master" : "on the other client");
        HeroController* own = copyOwnedBy(*viewer, *viewer);
        HeroController* theirs = copyOwnedBy(*viewer, *other);
        HeroController* botCopy = nullptr;
        for (HeroController* pc : heroesOf(*viewer)) {
            if (pc->networkView()->isRoomObject()) {
                botCopy = pc;
            }
        }
        ASSERT_NE(own, nullptr);
        ASSERT_NE(theirs, nullptr);
        ASSERT_NE(botCopy, nullptr);
        EXPECT_EQ(viewer->localHero(), own);
        EXPECT_FALSE(isBoxKill(*own));
        EXPECT_TRUE(isBoxKill(*theirs));
        EXPECT_TRUE(isBoxKill(*botCopy));
        EXPECT_EQ(own->playerName, viewer->net().nickname());
        EXPECT_EQ(theirs->playerName, other->net().nickname());
        EXPECT_EQ(theirs->nameLabel->text, other->net().nickname());
        EXPECT_FALSE(theirs->isBot);
        EXPECT_EQ(schedule(*own), kLocalPlayer);
        EXPECT_EQ(schedule(*theirs), kOthersPlayer);
        EXPECT_EQ(schedule(*botCopy), viewer == &a ? kOwnBot : kOthersBot);
        EXPECT_TRUE(botCopy->isBot);
    }

    // Only the owner steers a hero: the other client's copy does not drive itself, it takes
    // the owner's moves (a little behind: the network rate, lower for a far hero, and the
    // glide over one interval).
    HeroController* aOnA = copyOwnedBy(a, a);
    HeroController* aOnB = copyOwnedBy(b, a);
    const engine::Vec3 startOnA = aOnA->entity().position();
    room.frames(30);
    EXPECT_GT(distance(aOnA->entity().position(), startOnA), 1.0f);
    EXPECT_GT(distance(aOnB->entity().position(), startOnA), 1.0f) << "the copy follows";
    const float perFrame = distance(aOnA->entity().position(), startOnA) / 30;
    EXPECT_LT(distance(aOnB->entity().position(), aOnA->entity().position()), 20 * perFrame)
        << "within a third of a second of the owner";
    // With a gone quiet, b's copy stops where a last put it: it never drives on its own.
    const engine::Vec3 last = aOnA->entity().position();
    for (int i = 0; i < 30; ++i) {
        b.frame();
    }
    const engine::Vec3 stopped = aOnB->entity().position();
    b.frame();
    EXPECT_EQ(aOnB->entity().position(), stopped);
    EXPECT_LT(distance(stopped, last), 20 * perFrame);
}

TEST(HeroStartup, ThePurchaseButtonsActOnTheLocalHeroOnly) {
    Room room;
    Client& a = room.join(33, 0);
    Client& b = room.join(34, 0);
    room.frames(2);
    HeroController* own = copyOwnedBy(b, b);
    HeroController* theirs = copyOwnedBy(b, a);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(theirs, nullptr);
    own->score = 100;
    theirs->score = 100;
    {
        engine::Engine::Scope scope(b.e());
        b.e().find(names::inputs::btnB[0])->getComponent<ui::Button>()->click();
    }
    EXPECT_EQ(own->score, 100 - balance::purchases[0].buttonPrice);
    EXPECT_EQ(theirs->score, 100);
}

TEST(HeroStartup, InTheWorkshopTheHeroHidesItsNameCanvasAndStaysOutOfTheMatch) {
    Client c(23);
    HeroController* hero = nullptr;
    c.e().registerScene(std::string(names::scenes::room_craft), [&hero](engine::Engine& e) {
        engine::Entity* root = e.instantiate(names::templates::Player, {3, 4, 0});
        hero = root->getComponent<HeroController>();
        hero->nameLabel->text = "authored";
        hero->score = 500;
    });
    c.e().loadSceneNow(names::scenes::room_craft);
    ASSERT_NE(hero, nullptr);
    c.frame([](engine::Input& in) { in.pressKey(engine::Key::Digit1); });
    c.frames(5);
    EXPECT_FALSE(hero->nameCanvas->activeSelf());
    EXPECT_TRUE(hero->playerName.empty());
    EXPECT_EQ(hero->nameLabel->text, "authored");
    EXPECT_FALSE(hero->isBot);
    EXPECT_EQ(hero->baseTurnRate, balance::hero.baseTurnRate);
    EXPECT_EQ(schedule(*hero), (std::vector<bool>{true, false, true, false, false, false, false}));
    // Not moved, not steered, and the purchase key bought nothing.
    EXPECT_EQ(hero->entity().position(), (engine::Vec3{3, 4, 0}));
    EXPECT_EQ(hero->entity().rotation(), engine::Quat::identity());
    EXPECT_EQ(hero->score, 500);
    EXPECT_EQ(hero->partHolder->childCount(), 0);
}

// ---------------------------------------------------------------------------------------
// The idle check

TEST(HeroIdleCheck, TheMasterClosesTheConnectionOfAPlayerWhoseHeroStoodStill) {
    struct Case {
        const char* what;
        engine::Vec3 recordedOffset;
        int recordedAngleOffset;
        bool closes;
    };
    const Case cases[] = {
        {"still", {0, 0, 0}, 0, true},
        {"moved less than the tolerance", {0.000004f, 0, 0}, 0, true},
        {"moved", {0.001f, 0, 0}, 0, false},
        {"turned towards a new target", {0, 0, 0}, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Room room;
        Client& a = room.join(41, 0);
        Client& b = room.join(42, 0);
        // b's hero stands still for as long as the idle rule asks, as the room sees it too
        // (less what the room allows for the master's clock, so that the master's own check,
        // due at the full time, has not come yet).
        b.localHero()->baseSpeed = 0;
        room.seconds(balance::heroCadence.idleCheck.every -
                         balance::fairPlay::kIdleToleranceSeconds / 2,
                     0.1f);
        HeroController* copy = copyOwnedBy(a, b);
        ASSERT_NE(copy, nullptr);
        copy->entity().setPosition({0.5f, 0.5f, 0});
        copy->aimAngle = 30;
        copy->idlePosition = engine::Vec3{0.5f, 0.5f, 0} + k.recordedOffset;
        copy->idleAimAngle = 30 + k.recordedAngleOffset;
        {
            engine::Engine::Scope scope(a.e());
            copy->checkIdle();
        }
        room.frames(3);
        EXPECT_EQ(b.net().inRoom(), !k.closes);
        EXPECT_TRUE(a.net().inRoom());
        if (!k.closes) {
            EXPECT_EQ(copy->idlePosition, (engine::Vec3{0.5f, 0.5f, 0}));
            EXPECT_EQ(copy->idleAimAngle, 30);
        } else {
            // Closed by the room: b's match shows its end panel with what it knew, then the
            // lobby, which connects again.
            const MatchHud* hud = b.e().published<MatchHud>();
            ASSERT_NE(hud, nullptr);
            EXPECT_TRUE(hud->endPanel->activeSelf());
            room.frames(static_cast<int>((balance::reconnect::kLostMatchPanelSeconds + 0.2f) /
                                         gametest::kFrame));
            EXPECT_EQ(b.e().sceneName(), names::scenes::room_name);
            EXPECT_EQ(a.net().otherPlayers().size(), 0u);
        }
    }
}

TEST(HeroIdleCheck, AClientThatIsNotMasterAsksForNothing) {
    Room room;
    Client& a = room.join(45, 0);
    Client& b = room.join(46, 0);
    room.frames(2);
    HeroController* copy = copyOwnedBy(b, a);
    ASSERT_NE(copy, nullptr);
    copy->idlePosition = copy->entity().position();
    copy->idleAimAngle = copy->aimAngle;
    engine::LogCapture log;
    {
        engine::Engine::Scope scope(b.e());
        copy->checkIdle();
    }
    room.frames(3);
    EXPECT_TRUE(a.net().inRoom());
    EXPECT_EQ(b.net().otherPlayers().size(), 1u);
    EXPECT_EQ(log.count("net: closeConnection is for the master client"), 0);
}

TEST(HeroIdleCheck, AHeroHeldAtTheEdgeIsDisconnectedAtTheSecondCheckByTheMasterOnly) {
    Room room;
    Client& a = room.join(43, 0);
    Client& b = room.join(44, 0);
    // Each player's hero drives straight into an edge and cannot turn; no one is in sight.
    struct Hold {
        Client* owner;
        engine::Vec3 at;
        float facing;
    };
    for (const Hold& h : {Hold{&a, {-60, -70, 0}, 180}, Hold{&b, {70, 60, 0}, 0}}) {
        HeroController* own = h.owner->localHero();
        ASSERT_NE(own, nullptr);
        own->entity().setPosition(h.at);
        own->entity().setRotation(engine::Quat::fromZ(h.facing));
        own->baseTurnRate = 0;
    }
    constexpr float kStep = 0.1f;
    auto runTo = [&](double t) {
        while (a.e().time().time < t) {
            room.frames(1, kStep);
        }
    };
    runTo(59.5);
    EXPECT_TRUE(b.net().inRoom());
    EXPECT_EQ(b.localHero()->entity().position().x, 75.0f);
    EXPECT_EQ(b.localHero()->entity().position().y, 60.0f);
    EXPECT_FALSE(b.localHero()->attacking);
    runTo(61);
    EXPECT_FALSE(b.net().inRoom());
    EXPECT_TRUE(a.net().inRoom()); // b is not master and closes no one; a does not close itself
    EXPECT_EQ(a.e().countWithTag(names::tags::Player), 1);
}

TEST(HeroIdleCheck, APlayerWhoKeepsSteeringStaysInTheRoom) {
    // The master judges the other player by its copy of that player's hero, so the copy must
    // follow the owner's moves: a player steering in circles is never taken for idle.
    Room room;
    Client& a = room.join(45, 0);
    Client& b = room.join(46, 0);
    HeroController* steered = b.localHero();
    ASSERT_NE(steered, nullptr);
    steered->entity().setPosition({0, 0, 0});
    constexpr float kStep = 0.1f;
    float angle = 0;
    while (a.e().time().time < 95) {
        // b's pointer goes round its hero; a's hero is held still at a far edge.
        angle += 0.2f;
        b.e().input().setMousePosition({640 + 200 * std::cos(angle), 360 + 200 * std::sin(angle)});
        if (HeroController* own = a.localHero()) {
            own->entity().setPosition({-75, -75, 0});
        }
        a.frame({}, kStep);
        b.engine->runFrame(kStep);
    }
    EXPECT_TRUE(b.net().inRoom()) << "three idle checks passed while b kept moving";
    EXPECT_EQ(a.e().countWithTag(names::tags::Player), 2);
}

TEST(HeroIdleCheck, ABotStandingStillIsLeftAlone) {
    auto c = gametest::offlineMatch(24, 0, 0);
    HeroController* bot = addBot(*c, {std::string("gust1"), 1}, {20, 20, 0});
    c->frame();
    bot->idlePosition = bot->entity().position();
    bot->idleAimAngle = bot->aimAngle;
    {
        engine::Engine::Scope scope(c->e());
        bot->checkIdle();
    }
    c->frames(3);
    EXPECT_TRUE(c->net().inRoom());
    EXPECT_FALSE(bot->entity().destroyRequested());
}

// ---------------------------------------------------------------------------------------
// Distance culling and the speed estimate

TEST(HeroCulling, PartsHideBeyondFortyUnitsOfTheCameraUntilALaterCheckFindsThemNear) {
    auto c = gametest::offlineMatch(25, 0, 0);
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    hero->baseSpeed = 0; // stays where it is
    CameraFollower* follower = c->e().published<CameraFollower>();
    follower->target.reset();
    const engine::Vec3 at = hero->entity().position();
    const float z = follower->entity().position().z; // the camera stands 10 units off the plane
    ASSERT_EQ(z, -10.0f);
    auto placeFollower = [&](float dx) { follower->entity().setPosition({at.x + dx, at.y, z}); };

    // The distance is taken in 3D: 38.7 across is 39.99 away, 38.8 across 40.07.
    struct Case {
        float dx;
        bool shown;
    };
    for (const Case& k : {Case{0, true}, Case{38.7f, true}, Case{38.8f, false}, Case{-60, false}}) {
        SCOPED_TRACE(k.dx);
        placeFollower(k.dx);
        engine::Engine::Scope scope(c->e());
        hero->cullPartsAndMeasureSpeed();
        EXPECT_EQ(hero->partHolder->activeSelf(), k.shown);
    }

    // Driven by its schedule: hidden while far, shown again only by a later check.
    placeFollower(50);
    c->seconds(1.05f);
    EXPECT_FALSE(hero->partHolder->activeSelf());
    placeFollower(5);
    c->frame();
    c->seconds(1.05f);
    EXPECT_TRUE(hero->partHolder->activeSelf());
}

TEST(HeroCulling, TheSpeedEstimateIsTheDistanceSinceTheLastCheckOverTheFrameTime) {
    constexpr float kStep = 1.0f / 50;
    auto c = gametest::offlineMatch(26, 0, 0);
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    auto runToNextCheck = [&](engine::Vec3 previous) {
        for (int i = 0; i < 200 && hero->lastPositionSeen() == previous; ++i) {
            c->frame({}, kStep);
        }
        return hero->lastPositionSeen();
    };
    const engine::Vec3 first = runToNextCheck({});
    ASSERT_NE(first, engine::Vec3{});
    EXPECT_EQ(first, hero->entity().position());
    EXPECT_FLOAT_EQ(hero->measuredSpeed, first.length() / kStep);

    const engine::Vec3 second = runToNextCheck(first);
    ASSERT_NE(second, first);
    EXPECT_FLOAT_EQ(hero->measuredSpeed, (second - first).length() / kStep);
    // About one second of driving at 5 units a second, over one frame of 1/50 s.
    EXPECT_NEAR(hero->measuredSpeed, balance::hero.baseSpeed / kStep, 0.05f / kStep);

    // A bot keeps its template value.
    HeroController* bot = addBot(*c, {std::string("gust1"), 1}, {-20, -20, 0});
    c->seconds(3, kStep);
    EXPECT_EQ(bot->measuredSpeed, balance::hero.botMeasuredSpeed);
    EXPECT_EQ(bot->lastPositionSeen(), engine::Vec3{});
}

// ---------------------------------------------------------------------------------------
// The late step

TEST(HeroLateStep, TheNameCanvasStaysUprightWhileTheVehicleTurns) {
    auto c = gametest::offlineMatch(27, 0, 0);
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    hero->baseTurnRate = 1000; // faces the pointer at once
    for (const engine::Vec2 mouse :
         {engine::Vec2{0, 0}, engine::Vec2{1280, 300}, engine::Vec2{640, 720}}) {
        c->frame([mouse](engine::Input& in) { in.setMousePosition(mouse); });
        const engine::Quat turned = hero->entity().rotation();
        const engine::Quat upright = hero->nameCanvas->rotation();
        EXPECT_GT(std::fabs(turned.z), 0.05f);
        EXPECT_NEAR(upright.z, 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(upright.w), 1.0f, 1e-5f);
    }
}

} // namespace
