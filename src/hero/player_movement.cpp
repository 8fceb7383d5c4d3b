// The hero's per-frame step: aiming, purchases, steering and motion, the arena clamp.
#include <algorithm>
#include <cmath>

#include "balance/balance.h"
#include "core/match_hud_port.h"
#include "core/names.h"
#include "hero/player_control.h"
#include "platform/engine/engine.h"
#include "platform/engine/port_registry.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"

namespace {

// Drops the fraction towards zero: 45.9 becomes 45 and -45.9 becomes -45.
int truncatedDegrees(engine::Vec3 d) {
    return static_cast<int>(std::atan2(d.y, d.x) * engine::kRadToDeg);
}

} // namespace

void Player_Control::update() {
    engine::Engine& e = engine();
    const float dt = e.time().deltaTime;

    if (engine::Entity* aim = target.get()) {
        angel_move = truncatedDegrees(aim->position() - entity().position());
        player_atk = true;
    } else {
        // angel_move keeps its last value while there is no target.
        player_atk = false;
    }

    const bool mine = isMine(); // asked once: both tests below read it before anything runs
    if (mine && !ai) {
        // Keys are tested in order, so with several pressed in one frame each later one is checked
        // against the score the earlier ones left.
        for (std::size_t i = 0; i < balance::purchases.size(); ++i) {
            const int choice = static_cast<int>(i) + 1;
            if (!e.input().keyDown(static_cast<engine::Key>(static_cast<int>(engine::Key::Digit1) +
                                                            static_cast<int>(i)))) {
                continue;
            }
            if (player_score >= balance::purchases[i].keyPrice) {
                // Set before AddBox, since ins_box reads and clears it.
                unBox = choice;
                AddBox();
                player_score -= balance::purchases[i].keyPrice;
            } else {
                refusePurchase(choice);
            }
        }
        const MatchHudPort* hud = engine::findPort<MatchHudPort>(e);
        if (hud && hud->touchControls()) {
            const ui::UiSystem& buttons = ui::UiSystem::of(e);
            if (buttons.isHeld(names::inputs::left)) {
                // The held buttons add up into a lasting heading; holding both cancels out.
                hand_angle += balance::hero.phoneTurnRate * dt;
            }
            if (buttons.isHeld(names::inputs::right)) {
                hand_angle -= balance::hero.phoneTurnRate * dt;
            }
            // Touch steering moves along the old heading and then turns; mouse steering below
            // turns first, so its step already uses the new heading.
            forwardStep(dt);
            turnTowards(hand_angle, (player_rotate + player_Addrotate) * dt);
        } else {
            if (render::Camera* camera = cam.get()) {
                const engine::Vec3 s = camera->worldToScreenPoint(entity().position());
                const engine::Vec2 m = e.input().mousePosition();
                // The angle is taken on screen from hero to pointer: 100 pixels right and 100 up
                // give 45 degrees. Without a camera the last angle stands.
                hand_angle = std::atan2(m.y - s.y, m.x - s.x) * engine::kRadToDeg;
            }
            turnTowards(hand_angle, (player_rotate + player_Addrotate) * dt);
            forwardStep(dt);
        }
    } else if (mine && ai) {
        botStep(dt);
    }

    // Runs after the steering and on copies this client doesn't control too, so no path above
    // leaves a hero outside the square.
    engine::Vec3 p = entity().position();
    p.x = std::clamp(p.x, -balance::kArenaHalf, balance::kArenaHalf);
    p.y = std::clamp(p.y, -balance::kArenaHalf, balance::kArenaHalf);
    entity().setPosition(p);
}

void Player_Control::forwardStep(float dt) {
    const float v = dt * (player_speed + player_Addspeed);
    const engine::Vec3 here = entity().position();
    // The goal lies one unit ahead, which caps a frame's travel: a step of 0.2 moves 0.2, one of
    // 1.5 moves 1.
    entity().setPosition(engine::moveTowards(here, here + entity().right(), v));
}

// Covers a fraction of the remaining angle each frame, so the turn slows as it nears the heading;
// 0.1 closes about a tenth of it.
void Player_Control::turnTowards(float degrees, float fraction) {
    entity().setRotation(
        engine::nlerp(entity().rotation(), engine::Quat::fromZ(degrees), fraction));
}

// Steers at AI_move, which getMove chooses; the step comes before the turn, as with touch
// steering.
void Player_Control::botStep(float dt) {
    forwardStep(dt);
    const int a = truncatedDegrees(AI_move - entity().position());
    turnTowards(static_cast<float>(a),
                dt * ((player_rotate + player_Addrotate) * balance::hero.botTurnScale));
}

void Player_Control::buy(int choice) {
    // Buttons have their own price, separate from the keyPrice that update() charges.
    const int price = balance::purchases[static_cast<std::size_t>(choice - 1)].buttonPrice;
    if (player_score < price) {
        refusePurchase(choice);
        return;
    }
    unBox = choice;
    AddBox();
    player_score -= price;
}
