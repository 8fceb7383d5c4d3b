// The real game in a desktop window on the dummy video driver, put together the way the
// desktop program does it and entered through the lobby's play button: the match is drawn (arena
// floor, the local vehicle where the main camera puts it, the HUD's text), and a mouse click that
// enters as SDL events reaches the purchase button and buys a part.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "content/art/sprites.h"
#include "content/game/scenes.h"
#include "core/names.h"
#include "game_start.h"
#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/backend/sdl/app.h"
#include "platform/backend/sdl/screenshot.h"
#include "platform/engine/engine.h"
#include "platform/frame/scene_renderer.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/widget.h"
#include "support/sdl_window.h"

namespace {

using namespace desktop_test;

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrameLimit = 600; // ten seconds of game time for anything we wait for

int luma(const Rgba& c) {
    return (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000;
}

// Colours of a sprite's opaque pixels, tinted the way the renderer tints them.
std::vector<Rgba> spriteColours(const char* name, render::Color tint) {
    const art::Image* img = art::findSprite(name);
    std::set<Rgba> found;
    if (!img) {
        return {};
    }
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            const std::uint8_t* c = &img->rgba[(static_cast<std::size_t>(y) * img->width + x) * 4];
            if (c[3] < 250) {
                continue;
            }
            found.insert({static_cast<int>(std::lround(c[0] * tint.r)),
                          static_cast<int>(std::lround(c[1] * tint.g)),
                          static_cast<int>(std::lround(c[2] * tint.b)), 255});
        }
    }
    return {found.begin(), found.end()};
}

bool near(const Rgba& c, const std::vector<Rgba>& palette, int tolerance) {
    return std::any_of(palette.begin(), palette.end(), [&](const Rgba& p) {
        return std::abs(c[0] - p[0]) <= tolerance && std::abs(c[1] - p[1]) <= tolerance &&
               std::abs(c[2] - p[2]) <= tolerance;
    });
}

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override { useDummyDrivers(); }

    // The desktop program's set-up, with a window of a fixed size and fixed frame times.
    void open(sdlbackend::AppDef def) {
        def.video = {
            .width = kWidth, .height = kHeight, .resizable = false, .vsync = false, .hidden = true};
        def.audio = false;
        def.fixedFrameTime = kFrame;
        def.buildFrame = frame::buildDrawList;
        apps::installMedia();
        ASSERT_TRUE(app.open(std::move(def)));
        apps::startGame(app, eng);
    }

    // From the opening scene to a match as a player gets there: wait for the lobby, then a
    // click on its play button.
    void enterMatch() {
        const ui::Widget* play = nullptr;
        for (int i = 0; i < kFrameLimit && !play; ++i) {
            ASSERT_TRUE(app.frame(kFrame));
            engine::Entity* e = eng.sceneName() == names::scenes::room_name
                                    ? eng.find(content_scenes::kPlayButton)
                                    : nullptr;
            play = e ? e->getComponent<ui::Widget>() : nullptr;
        }
        ASSERT_NE(play, nullptr) << "no lobby with a play button";
        click(toWindow(play->screenRect().center()));
        EXPECT_EQ(eng.sceneName(), names::scenes::room_game);
    }

    // Runs frames until the HUD knows the local hero; null if it never comes.
    HeroController* waitForHero() {
        for (int i = 0; i < kFrameLimit; ++i) {
            if (HeroController* hero = localHero()) {
                return hero;
            }
            if (!app.frame(kFrame)) {
                return nullptr;
            }
        }
        return localHero();
    }
    HeroController* localHero() {
        const MatchHud* hud = eng.published<MatchHud>();
        return hud ? hud->hero.get() : nullptr;
    }

    std::string tempPng() {
        return (std::filesystem::temp_directory_path() /
                ("arena-game-" + std::to_string(getpid()) + ".png"))
            .string();
    }

    // SDL's coordinates (window units, y down) of an engine screen point (pixels, y up); the
    // window is not scaled, so units are pixels.
    static SDL_Point toWindow(engine::Vec2 p) {
        return {static_cast<int>(std::lround(p.x)),
                static_cast<int>(std::lround(static_cast<float>(kHeight) - 1 - p.y))};
    }
    void pushMouse(Uint32 type, SDL_Point at) {
        SDL_Event ev{};
        ev.type = type;
        ev.common.timestamp = SDL_GetTicks();
        if (type == SDL_MOUSEMOTION) {
            ev.motion.windowID = SDL_GetWindowID(app.video().window());
            ev.motion.x = at.x;
            ev.motion.y = at.y;
        } else {
            ev.button.windowID = SDL_GetWindowID(app.video().window());
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = 1;
            ev.button.x = at.x;
            ev.button.y = at.y;
        }
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
    // A left click at `at`: the pointer moves there, presses in one frame and releases in the
    // next, as a person's click spans frames.
    void click(SDL_Point at) {
        pushMouse(SDL_MOUSEMOTION, at);
        ASSERT_TRUE(app.frame(kFrame));
        pushMouse(SDL_MOUSEBUTTONDOWN, at);
        ASSERT_TRUE(app.frame(kFrame));
        pushMouse(SDL_MOUSEBUTTONUP, at);
        ASSERT_TRUE(app.frame(kFrame));
    }

    engine::Engine eng{{.seed = 1}};
    sdlbackend::App app{eng}; // declared after the engine, so it goes first
};

TEST_F(GameWindowTest, TheMatchIsDrawnWithArenaVehicleAndHud) {
    const std::string png = tempPng();
    sdlbackend::AppDef def;
    def.screenshotPath = png;
    def.screenshotAfter = 5.0; // the opening scene's 3 s, the lobby, then the match
    open(std::move(def));
    enterMatch();
    ASSERT_NE(waitForHero(), nullptr) << "no local hero";
    // The run ends with the frame that takes the screenshot.
    int frames = 0;
    while (app.frame(kFrame) && ++frames < kFrameLimit) {
    }
    std::filesystem::remove(png);
    ASSERT_TRUE(app.screenshotTaken());
    const sdlbackend::Pixels& shot = app.screenshot();
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);

    // Not a blank frame, nor one of a single colour.
    const sdlbackend::PixelSummary summary = sdlbackend::summarize(shot);
    EXPECT_GE(summary.distinctColours, 64);
    EXPECT_LT(summary.dominantShare, 0.5);

    // The arena: floor colours over most of the screen.
    const std::vector<Rgba> floor = spriteColours("floor", {1, 1, 1, 1});
    ASSERT_FALSE(floor.empty());
    const int floorPixels =
        countWhere(shot, 0, 0, kWidth, kHeight, [&](const Rgba& c) { return near(c, floor, 3); });
    EXPECT_GT(floorPixels, kWidth * kHeight / 2);

    // The local vehicle: around the hero's screen position, the core's (tinted) colours, and
    // mostly its light body rather than the dark floor.
    HeroController* hero = localHero();
    ASSERT_NE(hero, nullptr);
    render::Camera* camera = render::Camera::main(eng);
    ASSERT_NE(camera, nullptr);
    const auto* coreSprite = hero->getComponent<render::SpriteRenderer>();
    ASSERT_NE(coreSprite, nullptr);
    ASSERT_EQ(coreSprite->sprite, "core");
    const std::vector<Rgba> core = spriteColours("core", coreSprite->color);
    const engine::Vec3 s = camera->worldToScreenPoint(hero->entity().position());
    const SDL_Point c = toWindow({s.x, s.y});
    // A square well inside the block whatever its rotation (the block is one unit wide).
    const int half = static_cast<int>(camera->pixelsPerUnit() * 0.3f);
    ASSERT_GE(half, 4) << "the vehicle is too small on screen to check";
    ASSERT_TRUE(c.x - half >= 0 && c.x + half < kWidth && c.y - half >= 0 && c.y + half < kHeight)
        << "the hero is off screen at " << c.x << "," << c.y;
    const int area = (2 * half + 1) * (2 * half + 1);
    const int corePixels =
        countWhere(shot, c.x - half, c.y - half, c.x + half + 1, c.y + half + 1,
                   [&](const Rgba& p) { return !near(p, floor, 3) && near(p, core, 6); });
    EXPECT_GT(corePixels, area / 2) << "at " << c.x << "," << c.y << " of " << area;
    // ...and those colours are the vehicle's, not the whole picture's.
    const int coreAnywhere = countWhere(shot, 0, 0, kWidth, kHeight, [&](const Rgba& p) {
        return !near(p, floor, 3) && near(p, core, 6);
    });
    EXPECT_LT(coreAnywhere - corePixels, kWidth * kHeight / 100);
    const int bright = countWhere(shot, c.x - half, c.y - half, c.x + half + 1, c.y + half + 1,
                                  [](const Rgba& p) { return luma(p) > 120; });
    EXPECT_GT(bright, area / 3);

    // The HUD: the "SCORE" caption's rectangle holds bright text pixels over a dark panel,
    // neither empty nor filled.
    engine::Entity* caption = eng.find("score_caption");
    ASSERT_NE(caption, nullptr);
    const auto* label = caption->getComponent<ui::Label>();
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->text, "SCORE");
    const ui::Rect r = label->screenRect();
    const int x0 = std::max(0, static_cast<int>(r.x));
    const int x1 = std::min(kWidth, static_cast<int>(std::ceil(r.xMax())));
    const int y0 = std::max(0, static_cast<int>(static_cast<float>(kHeight) - r.yMax()));
    const int y1 =
        std::min(kHeight, static_cast<int>(std::ceil(static_cast<float>(kHeight) - r.y)));
    ASSERT_TRUE(x1 > x0 && y1 > y0);
    const int textPixels =
        countWhere(shot, x0, y0, x1, y1, [](const Rgba& p) { return luma(p) > 170; });
    const int boxArea = (x1 - x0) * (y1 - y0);
    EXPECT_GT(textPixels, 40);
    EXPECT_LT(textPixels, boxArea / 2);
    // Outside the caption, at its height to the right of the stats panel, no such text.
    const int beyond =
        countWhere(shot, x0 + 300, y0, x1 + 300, y1, [](const Rgba& p) { return luma(p) > 170; });
    EXPECT_LT(beyond, textPixels / 4);
}

TEST_F(GameWindowTest, AClickOnAPurchaseButtonBuysAPart) {
    open({});
    enterMatch();
    HeroController* hero = waitForHero();
    ASSERT_NE(hero, nullptr) << "no local hero";
    engine::Entity* holder = hero->partHolder.get();
    ASSERT_NE(holder, nullptr);
    engine::Entity* buttonEntity = eng.find("btnB1");
    ASSERT_NE(buttonEntity, nullptr);
    const auto* button = buttonEntity->getComponent<ui::Button>();
    ASSERT_NE(button, nullptr);
    const SDL_Point at = toWindow(button->screenRect().center());

    const int partsBefore = holder->childCount();
    ASSERT_EQ(holder->findChild("box1,0"), nullptr);
    hero->score = 100;
    click(at);
    EXPECT_EQ(hero->score, 100 - 30); // the first button's part costs 30
    EXPECT_EQ(holder->childCount(), partsBefore + 1);
    EXPECT_NE(holder->findChild("box1,0"), nullptr);

    // Too poor for another: the same click buys nothing.
    hero->score = 20;
    click(at);
    EXPECT_EQ(hero->score, 20);
    EXPECT_EQ(holder->childCount(), partsBefore + 1);

    // Pressed on the button but released away from it: no click, nothing bought.
    hero->score = 100;
    pushMouse(SDL_MOUSEBUTTONDOWN, at);
    ASSERT_TRUE(app.frame(kFrame));
    pushMouse(SDL_MOUSEMOTION, {at.x, at.y - 200});
    pushMouse(SDL_MOUSEBUTTONUP, {at.x, at.y - 200});
    ASSERT_TRUE(app.frame(kFrame));
    EXPECT_EQ(hero->score, 100);
    EXPECT_EQ(holder->childCount(), partsBefore + 1);
}

} // namespace
