#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "balance/balance.h"
#include "content/game/scenes.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/widget.h"
#include "tools/scripted_pilot.h"

namespace tools {

struct ScriptedPilot::State {
    engine::Random random;
    engine::Ref<engine::Entity> goal;
    double goalUntil = 0;
    double nextPurchase = 4;
    float wobblePhase = 0;
    double lobbySince = -1; // game time the lobby was first seen in; < 0: not in it
    double lobbyWait;       // how long the lobby shows before the first click
    bool clicked = false;   // play was clicked in this visit to the lobby
    State(std::uint64_t seed, double wait) : random(seed ^ 0x5EEDu), lobbyWait(wait) {}
};

ScriptedPilot::ScriptedPilot(std::uint64_t seed, double lobbySeconds)
    : state_(new State(seed, lobbySeconds)) {}
ScriptedPilot::~ScriptedPilot() {
    delete state_;
}

namespace {

// The active entities with the tag, in creation order, read from the engine's own list
// (what findAllWithTag copies out), since the pilot asks every frame.
template <class F> void forEachTagged(engine::Engine& e, std::string_view tag, F&& f) {
    if (const std::vector<engine::Entity*>* list = e.tagged(tag)) {
        for (engine::Entity* c : *list) {
            if (c->activeInHierarchy()) {
                f(c);
            }
        }
    }
}

// The nearest entity with the tag, skipping `self`.
engine::Entity* nearest(engine::Engine& e, std::string_view tag, engine::Vec3 from,
                        const engine::Entity* self) {
    engine::Entity* best = nullptr;
    float bestD = 0;
    forEachTagged(e, tag, [&](engine::Entity* c) {
        if (c == self) {
            return;
        }
        const float d = (c->position() - from).xy().lengthSquared();
        if (!best || d < bestD) {
            best = c;
            bestD = d;
        }
    });
    return best;
}

} // namespace

void ScriptedPilot::drive(engine::Engine& e) {
    State& s = *state_;
    if (e.sceneName() == names::scenes::room_name) {
        enterMatch(e);
        return;
    }
    s.lobbySince = -1;
    MatchHud* hud = e.published<MatchHud>();
    HeroController* hero = hud ? hud->hero.get() : nullptr;
    render::Camera* camera = render::Camera::main(e);
    if (!hero || !camera) {
        return;
    }
    const double now = e.time().time;
    const engine::Vec3 here = hero->entity().position();

    // A new goal every few seconds: mostly the nearest pickup; a vehicle to fight once it
    // carries a few parts.
    const int parts = hero->partHolder ? hero->partHolder->childCount() : 0;
    if (!s.goal || now >= s.goalUntil) {
        const bool hunt = parts >= 6 && s.random.range(0, 10) < 5;
        s.goal = nearest(e, hunt ? names::tags::Player : names::tags::BoxI, here, &hero->entity());
        s.goalUntil = now + s.random.range(3.0f, 7.0f);
    }
    engine::Vec3 aim = s.goal ? s.goal->position() : engine::Vec3{0, 0, 0};
    // While small, keep away from vehicles that come close.
    if (engine::Entity* threat = nearest(e, names::tags::Player, here, &hero->entity());
        threat && parts < 6 && distance(threat->position(), here) < 9) {
        aim = here + (here - threat->position());
    }
    // Keep off the edges and the holes: steer back to the middle when close to them.
    if (std::abs(here.x) > 68 || std::abs(here.y) > 68) {
        aim = {0, 0, 0};
    }
    forEachTagged(e, names::tags::Hole, [&](engine::Entity* hole) {
        if (distance(hole->position(), here) < 5) {
            aim = here + (here - hole->position());
        }
    });
    s.wobblePhase += e.time().deltaTime;
    const engine::Vec3 screenHero = camera->worldToScreenPoint(here);
    engine::Vec3 screenAim = camera->worldToScreenPoint(aim);
    // A hand never holds quite still.
    screenAim.x += std::sin(s.wobblePhase * 1.7f) * 25.0f;
    screenAim.y += std::cos(s.wobblePhase * 1.3f) * 25.0f;
    // Point along the direction, a comfortable distance from the hero on screen.
    engine::Vec2 d{screenAim.x - screenHero.x, screenAim.y - screenHero.y};
    const float len = d.length();
    if (len > 1) {
        d = d / len * std::min(len, 220.0f);
    } else {
        d = {200, 0};
    }
    const float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
    e.input().setMousePosition(
        {std::clamp(screenHero.x + d.x, 0.0f, w - 1), std::clamp(screenHero.y + d.y, 0.0f, h - 1)});

    // Spend the score now and then, on the dearest part it can afford.
    if (now >= s.nextPurchase) {
        s.nextPurchase = now + s.random.range(3.0f, 8.0f);
        for (int k = 6; k >= 1; --k) {
            if (hero->score >= balance::purchases[static_cast<std::size_t>(k - 1)].keyPrice &&
                s.random.range(0, 3) > 0) {
                e.input().pressKey(
                    static_cast<engine::Key>(static_cast<int>(engine::Key::Digit1) + k - 1));
                e.input().releaseKey(
                    static_cast<engine::Key>(static_cast<int>(engine::Key::Digit1) + k - 1));
                break;
            }
        }
    }
}

void ScriptedPilot::enterMatch(engine::Engine& e) {
    State& s = *state_;
    const double now = e.time().time;
    if (s.lobbySince < 0) {
        s.lobbySince = now;
        s.clicked = false;
    }
    engine::Entity* play = e.find(content_scenes::kPlayButton);
    const auto* w = play ? play->getComponent<ui::Widget>() : nullptr;
    if (!w || now - s.lobbySince < (s.clicked ? kLobbySeconds : s.lobbyWait)) {
        return;
    }
    s.clicked = true;
    // A click in the middle of the button, as a person would make it.
    const engine::Vec2 at = w->screenRect().center();
    e.input().setMousePosition(at);
    e.input().addPointerEvent({0, engine::PointerPhase::Down, at});
    e.input().addPointerEvent({0, engine::PointerPhase::Up, at});
    s.lobbySince = now; // once more after kLobbySeconds, should the click be lost
}

void scriptedPlayerInput(engine::Engine& e, long long /*frame*/) {
    static ScriptedPilot pilot(1);
    pilot.drive(e);
}

} // namespace tools
