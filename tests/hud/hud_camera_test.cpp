// The match HUD (platform controls, the refresh every 30th frame, the end of the player's
// match), the camera follower (smoothing and the workshop letterbox) and the minimap.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/names.h"
#include "hud/camera_follower.h"
#include "hud/mini_map.h"
#include "platform/device/device.h"
#include "platform/engine/log.h"
#include "platform/frame/scene_renderer.h"
#include "platform/net/network_service.h"
#include "platform/render/camera.h"
#include "platform/render/render_target.h"
#include "platform/render/text_estimate.h"
#include "platform/ui/label.h"
#include "platform/ui/raw_image.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"

namespace {

using gametest::Client;

// Makes itself the current device for as long as it lives. The destructor sets the current device
// to null instead of restoring an earlier one, so two of these must not overlap.
class PlatformDevice : public device::Device {
public:
    explicit PlatformDevice(device::Platform p) : platform_(p) { device::setCurrent(this); }
    ~PlatformDevice() override { device::setCurrent(nullptr); }
    device::Platform platform() const override { return platform_; }

private:
    device::Platform platform_;
};

// By name, active or not.
engine::Entity* findAnywhere(const engine::Engine& e, std::string_view name) {
    // An explicit stack takes the newest entry first, so when several entities share a name the
    // one returned need not be the first created.
    std::vector<engine::Entity*> open(e.roots().begin(), e.roots().end());
    while (!open.empty()) {
        engine::Entity* at = open.back();
        open.pop_back();
        if (at->name() == name) {
            return at;
        }
        open.insert(open.end(), at->children().begin(), at->children().end());
    }
    return nullptr;
}

// A match counts only at position 0 of the line, which leaves the rest, such as a score, free to
// vary.
int linesStartingWith(const engine::LogCapture& log, std::string_view prefix) {
    return static_cast<int>(
        std::count_if(log.lines().begin(), log.lines().end(),
                      [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

// ---------------------------------------------------------------------------------------
// The HUD

TEST(MatchHud, TheOnScreenControlsShowOnPhonesOnly) {
    struct Case {
        device::Platform platform;
        bool mobile;
    };
    for (const Case& k :
         {Case{device::Platform::Android, true}, Case{device::Platform::IPhone, true},
          Case{device::Platform::Other, false}}) {
        SCOPED_TRACE(static_cast<int>(k.platform));
        PlatformDevice phone(k.platform);
        auto c = gametest::offlineMatch(61, 0, 0);
        const MatchHud* hud = c->e().published<MatchHud>();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->phoneControls, k.mobile);
        engine::Entity* controls = findAnywhere(c->e(), "UICOntrol");
        ASSERT_NE(controls, nullptr);
        EXPECT_TRUE(controls->compareTag(names::tags::UICOntrol));
        EXPECT_EQ(controls->activeSelf(), k.mobile);
    }
}

TEST(MatchHud, TheLabelsRefreshOnEveryThirtiethFrameOnly) {
    auto c = gametest::offlineMatch(62, 0, 0);
    c->e().settings().setString(names::keys::name, "Zed");
    MatchHud* hud = c->e().published<MatchHud>();
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    engine::LogCapture log;
    auto labels = [hud] {
        return std::vector<std::string>{hud->scoreLabel->text, hud->endScoreLabel->text,
                                        hud->boxLabel->text, hud->endNameLabel->text};
    };
    const std::vector<std::string> before = labels();
    hero->score = 123;
    hero->boxCount = 7;
    while (c->e().time().frameCount < 29) {
        c->frame();
        ASSERT_EQ(labels(), before) << "frame " << c->e().time().frameCount;
    }
    c->frame(); // frame 30
    EXPECT_EQ(labels(), (std::vector<std::string>{"123", "123", "7", "Zed"}));
    EXPECT_EQ(log.count("ErSCOROOREEE123"), 1);

    hero->score = 5;
    c->frames(29); // frames 31 to 59
    EXPECT_EQ(hud->scoreLabel->text, "123");
    c->frame();
    EXPECT_EQ(hud->scoreLabel->text, "5");
    EXPECT_EQ(linesStartingWith(log, "ErSCOROOREEE"), 2);

    // Once the hero is gone the labels keep their last values.
    hero->score = 999;
    c->e().destroy(&hero->entity());
    c->frames(61);
    EXPECT_EQ(hud->hero.get(), nullptr);
    EXPECT_EQ(labels(), (std::vector<std::string>{"5", "5", "7", "Zed"}));
    EXPECT_EQ(linesStartingWith(log, "ErSCOROOREEE"), 2);
}

// The part counter does not wait for the hero's periodic refresh: a part bought, picked up or
// lost shows by the next frame.
TEST(MatchHud, ThePartCounterFollowsEveryPartAddedOrLost) {
    auto c = gametest::offlineMatch(64, 0, 0);
    MatchHud* hud = c->e().published<MatchHud>();
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    const std::string cap = "/" + std::to_string(hero->maxParts);
    c->frame();
    ASSERT_EQ(hud->partCountLabel->text, "0" + cap);
    hero->score = 1000;
    c->frame([](engine::Input& in) { in.pressKey(engine::Key::Digit1); }); // a jet, by key
    c->frame();
    EXPECT_EQ(hud->partCountLabel->text, "1" + cap);
    {
        engine::Engine::Scope scope(c->e());
        hero->grow(); // as a pickup grows it
        hero->grow();
    }
    c->frame();
    EXPECT_EQ(hud->partCountLabel->text, "3" + cap);
    {
        engine::Engine::Scope scope(c->e());
        net::NetworkService::of(c->e()).destroy(hero->partHolder->child(0)); // shot off
    }
    c->frames(2);
    EXPECT_EQ(hud->partCountLabel->text, "2" + cap);
}

// Changes the hero's score after every per-frame step has run, then destroys the hero.
class LastWords : public engine::Component {
public:
    engine::Ref<HeroController> hero;
    int score = 0;
    void lateUpdate() override {
        if (HeroController* pc = hero.get()) {
            pc->score = score;
            engine().destroy(&pc->entity());
        }
    }
};

TEST(MatchHud, TheEndStoresTheScoreAtDeathShowsThePanelAndLeavesAMinuteLater) {
    auto c = gametest::offlineMatch(63, 0, 0);
    MatchHud* hud = c->e().published<MatchHud>();
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    hero->score = 40;
    c->frames(30); // a refresh shows 40
    ASSERT_EQ(hud->endScoreLabel->text, "40");
    auto* last = c->e().createEntity("last words")->addComponent<LastWords>();
    last->hero = hero;
    last->score = 88;
    c->frame();
    ASSERT_EQ(hud->hero.get(), nullptr);

    engine::LogCapture log;
    {
        engine::Engine::Scope scope(c->e());
        hud->invoke(names::calls::getEnd, 2); // as the hero's death schedules it
    }
    c->seconds(1.9f);
    EXPECT_FALSE(hud->endPanel->activeSelf());
    EXPECT_FALSE(c->e().settings().hasKey(names::keys::score_online));
    c->seconds(0.2f);
    EXPECT_TRUE(hud->endPanel->activeSelf());
    EXPECT_EQ(c->e().settings().getInt(names::keys::score_online), 88);
    EXPECT_EQ(log.count("addScore88"), 1);
    // Written as the panel opens: the final score, not the last refresh's 40, is what the
    // score server and the gathered points take from it.
    EXPECT_EQ(hud->endScoreLabel->text, "88");
    EXPECT_TRUE(hud->isInvoking(names::calls::getout));

    // The panel counts down to the return it will make by itself.
    const ui::Label* countdown = c->e().find("txt_return")->getComponent<ui::Label>();
    EXPECT_EQ(countdown->text, "back to the lobby in 60 s");
    c->seconds(30.0f, 0.1f);
    EXPECT_EQ(countdown->text, "back to the lobby in 30 s");
    c->seconds(29.8f, 0.1f);
    EXPECT_EQ(countdown->text, "back to the lobby in 1 s");
    EXPECT_TRUE(c->net().connected());
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_game);
    for (int i = 0; i < 4 && c->e().sceneName() == names::scenes::room_game; ++i) {
        c->frame({}, 0.1f);
    }
    // Disconnected, and so back in the lobby, whose start then goes offline again.
    EXPECT_FALSE(c->net().connected());
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
    c->frame();
    EXPECT_TRUE(c->net().connected());
    EXPECT_TRUE(c->net().offlineMode());
}

TEST(MatchHud, DelayReBoxShowsItsEntity) {
    auto c = gametest::offlineMatch(64, 0, 0);
    MatchHud* hud = c->e().published<MatchHud>();
    ASSERT_FALSE(hud->rebuildNotice->activeSelf());
    engine::Engine::Scope scope(c->e());
    hud->showRebuildNotice();
    EXPECT_TRUE(hud->rebuildNotice->activeSelf());
}

// ---------------------------------------------------------------------------------------
// The camera follower

TEST(CameraFollower, CoversItsFractionOfTheRemainingWayEachFrameWhateverTheFrameTime) {
    struct Case {
        float catchUpFraction;
        float dt;
    };
    for (const Case& k : {Case{0.15f, 1.0f / 60}, Case{0.15f, 0.5f}, Case{1, 1.0f / 60},
                          Case{2.5f, 1.0f / 60}, Case{0, 1.0f / 60}, Case{-1, 1.0f / 60}}) {
        SCOPED_TRACE(testing::Message() << k.catchUpFraction << " at " << k.dt);
        engine::Engine e;
        engine::Entity* followerEntity = e.createEntity("camera");
        followerEntity->setPosition({0, 0, -10});
        auto* follower = followerEntity->addComponent<CameraFollower>();
        follower->catchUpFraction = k.catchUpFraction;
        engine::Entity* target = e.createEntity("target");
        target->setPosition({10, 20, 5});
        follower->target = target;

        const float f = std::clamp(k.catchUpFraction, 0.0f, 1.0f);
        engine::Vec3 expected{0, 0, -10};
        for (int i = 0; i < 4; ++i) {
            e.runFrame(k.dt);
            expected.x += (10 - expected.x) * f;
            expected.y += (20 - expected.y) * f;
            const engine::Vec3 p = followerEntity->position();
            EXPECT_NEAR(p.x, expected.x, 1e-4f);
            EXPECT_NEAR(p.y, expected.y, 1e-4f);
            EXPECT_EQ(p.z, -10.0f);
        }
        EXPECT_EQ(e.published<CameraFollower>(), follower);

        // With the target gone (at the end of the frame) it stays where it is.
        e.destroy(target);
        e.runFrame(k.dt);
        const engine::Vec3 at = followerEntity->position();
        e.runFrame(k.dt);
        e.runFrame(k.dt);
        EXPECT_EQ(followerEntity->position(), at);
    }
}

// Near a wall the view stops at the wall's outer edge (the arena and its 2-unit wall, 77
// units from the middle): the arena fills the screen. Away from the walls it follows the hero
// as ever. This moves the seeded match of the determinism test: its scripted pilot places the
// pointer from where the vehicle stands on screen, which near a wall is no longer the middle.
TEST(CameraFollower, InTheMatchTheViewStaysInsideTheArenaAndItsWall) {
    engine::LogCapture quiet;
    struct Case {
        int width, height;
        engine::Vec2 hero, camera;
    };
    const float wide = 15.0f * 1280 / 720;     // half the view's width on a 1280 x 720 screen
    const float tallHalf = 15.0f * 1280 / 720; // held upright it shows 30 units across (half 15)
    const Case cases[] = {
        {1280, 720, {0, 0}, {0, 0}},
        {1280, 720, {40, -20}, {40, -20}},
        {1280, 720, {74, 0}, {77 - wide, 0}},
        {1280, 720, {-75, 75}, {-(77 - wide), 77 - 15}},
        {1280, 720, {60, -70}, {77 - wide, -(77 - 15)}},
        {720, 1280, {-75, -75}, {-(77 - 15), -(77 - tallHalf)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.width << "x" << k.height << " hero at " << k.hero.x << "," << k.hero.y);
        auto c = gametest::offlineMatch(66, 0, 0);
        c->e().setScreenSize(k.width, k.height);
        HeroController* hero = c->localHero();
        ASSERT_NE(hero, nullptr);
        matchtest::pin(*hero, {k.hero.x, k.hero.y, 0});
        c->seconds(3); // the follower has caught up
        // The follower sees the hero after its step, before the pin puts it back: a frame's
        // drive ahead (5 / 60) where it follows freely.
        const engine::Vec3 at = render::Camera::main(c->e())->entity().position();
        EXPECT_NEAR(at.x, k.camera.x, 0.1f);
        EXPECT_NEAR(at.y, k.camera.y, 0.1f);
        EXPECT_LE(std::abs(at.x), 77 - (k.width > k.height ? wide : 15) + 1e-3f);
        EXPECT_EQ(at.z, -10.0f);
    }
}

TEST(CameraFollower, InTheWorkshopTheCameraIsLetterboxedToTheDesignAspect) {
    struct Case {
        std::string_view scene;
        int width, height;
        render::Camera::Rect viewport;
    };
    const float s43 = (4.0f / 3.0f) / 1.775f; // 0.751
    const float sSquare = 1.0f / 1.775f;
    const float wWide = 1.775f / (2560.0f / 1080.0f);
    const Case cases[] = {
        {names::scenes::room_craft, 1775, 1000, {0, 0, 1, 1}},
        {names::scenes::room_craft, 1024, 768, {0, (1 - s43) / 2, 1, s43}},
        {names::scenes::room_craft, 800, 800, {0, (1 - sSquare) / 2, 1, sSquare}},
        {names::scenes::room_craft, 2560, 1080, {(1 - wWide) / 2, 0, wWide, 1}},
        // Held upright, bars would leave a strip of grid: the whole screen.
        {names::scenes::room_craft, 390, 844, {0, 0, 1, 1}},
        {names::scenes::room_game, 1024, 768, {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    EXPECT_NEAR(s43, 0.751f, 1e-3f);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.scene << " " << k.width << "x" << k.height);
        engine::Engine e;
        e.setScreenSize(k.width, k.height);
        render::Camera* camera = nullptr;
        e.registerScene(std::string(k.scene), [&camera](engine::Engine& eng) {
            engine::Entity* follower = eng.createEntity("CameraFollow");
            follower->addComponent<CameraFollower>();
            camera = follower->addComponent<render::Camera>();
            camera->viewport = {0.1f, 0.2f, 0.3f, 0.4f}; // as authored
        });
        e.loadSceneNow(k.scene);
        e.runFrame(gametest::kFrame);
        ASSERT_NE(camera, nullptr);
        EXPECT_NEAR(camera->viewport.x, k.viewport.x, 1e-5f);
        EXPECT_NEAR(camera->viewport.y, k.viewport.y, 1e-5f);
        EXPECT_NEAR(camera->viewport.width, k.viewport.width, 1e-5f);
        EXPECT_NEAR(camera->viewport.height, k.viewport.height, 1e-5f);
    }
}

// ---------------------------------------------------------------------------------------
// The minimap

TEST(MiniMap, ItsCameraDrawsIntoA256SquareTargetShownByTheRawImage) {
    auto c = gametest::offlineMatch(65, 0, 0);
    MiniMap* minimap = findAnywhere(c->e(), "UI_Player")->getComponent<MiniMap>();
    ASSERT_NE(minimap, nullptr);
    ASSERT_NE(minimap->renderTarget, nullptr);
    EXPECT_EQ(minimap->renderTarget->width(), 256);
    EXPECT_EQ(minimap->renderTarget->height(), 256);
    EXPECT_EQ(minimap->renderTarget->depthBits(), 16);
    EXPECT_EQ(minimap->camera->targetTexture, minimap->renderTarget);
    EXPECT_EQ(minimap->image->texture, minimap->renderTarget);

    // refreshTarget shows the same target again, with its storage dropped and the camera off.
    const std::shared_ptr<render::RenderTarget> rt = minimap->renderTarget;
    rt->markCreated();
    engine::Engine::Scope scope(c->e());
    minimap->refreshTarget();
    EXPECT_EQ(minimap->renderTarget, rt);
    EXPECT_EQ(minimap->image->texture, rt);
    EXPECT_FALSE(rt->created());
    EXPECT_FALSE(minimap->camera->entity().activeSelf());
}

// Into its target the minimap draws the vehicles' markers, the holes, the pickups and the
// arena's outline, and nothing else: no blocks, shots or debris at its scale.
TEST(MiniMap, ItsPictureHoldsMarkersHolesPickupsAndTheOutlineOnly) {
    engine::LogCapture quiet;
    auto c = gametest::offlineMatch(65, 20, 6);
    c->seconds(8); // vehicles grow and fire
    MiniMap* minimap = findAnywhere(c->e(), "UI_Player")->getComponent<MiniMap>();
    ASSERT_NE(minimap, nullptr);
    render::DrawList list;
    frame::buildDrawList(c->e(), list, render::EstimatedTextMeasurer());
    const render::Pass* map = nullptr;
    for (const render::Pass& pass : list.passes) {
        if (pass.target == minimap->renderTarget->id()) {
            map = &pass;
        }
    }
    ASSERT_NE(map, nullptr);
    std::map<std::string, int> drawn;
    for (const render::SpriteCmd& s : map->sprites) {
        ++drawn[s.sprite.rfind("pickup_", 0) == 0 ? "pickup" : s.sprite];
    }
    const int heroes = c->e().countWithTag(names::tags::Player);
    ASSERT_GT(heroes, 1);
    EXPECT_EQ(drawn["spark"], heroes) << "one marker a vehicle";
    EXPECT_GT(drawn["hole"], 0);
    EXPECT_GT(drawn["pickup"], 0);
    drawn.erase("spark");
    drawn.erase("hole");
    drawn.erase("pickup");
    EXPECT_TRUE(drawn.empty()) << "also drew " << drawn.begin()->first;
    EXPECT_EQ(map->lines.size(), 1u) << "the outline";
}

} // namespace
