// The hero's per-frame step: aiming, purchases, steering and motion, the arena clamp.
#include <algorithm>
#include <cmath>

#include "balance/balance.h"
#include "core/match_hud_port.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/port_registry.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"

namespace {

int truncatedDegrees(engine::Vec3 d) {
    return static_cast<int>(std::atan2(d.y, d.x) * engine::kRadToDeg);
}

} // namespace

void HeroController::update() {
    engine::Engine& e = engine();
    const float dt = e.time().deltaTime;

    if (engine::Entity* aim = target.get()) {
        aimAngle = truncatedDegrees(aim->position() - entity().position());
        attacking = true;
    } else {
        attacking = false;
    }

    const bool mine = isMine(); // asked once: both tests below read it before anything runs
    if (mine && !isBot) {
        for (std::size_t i = 0; i < balance::purchases.size(); ++i) {
            const int choice = static_cast<int>(i) + 1;
            if (!e.input().keyDown(static_cast<engine::Key>(static_cast<int>(engine::Key::Digit1) +
                                                            static_cast<int>(i)))) {
                continue;
            }
            if (score >= balance::purchases[i].keyPrice) {
                pendingPurchase = choice;
                grow();
                score -= balance::purchases[i].keyPrice;
            } else {
                refusePurchase(choice);
            }
        }
        const MatchHudPort* hud = engine::findPort<MatchHudPort>(e);
        if (hud && hud->touchControls()) {
            const ui::UiSystem& buttons = ui::UiSystem::of(e);
            if (buttons.isHeld(names::inputs::left)) {
                steeringAngle_ += balance::hero.phoneTurnRate * dt;
            }
            if (buttons.isHeld(names::inputs::right)) {
                steeringAngle_ -= balance::hero.phoneTurnRate * dt;
            }
            forwardStep(dt);
            turnTowards(steeringAngle_, (baseTurnRate + turnBonus) * dt);
        } else {
            if (render::Camera* camera = camera_.get()) {
                const engine::Vec3 s = camera->worldToScreenPoint(entity().position());
                const engine::Vec2 m = e.input().mousePosition();
                steeringAngle_ = std::atan2(m.y - s.y, m.x - s.x) * engine::kRadToDeg;
            }
            turnTowards(steeringAngle_, (baseTurnRate + turnBonus) * dt);
            forwardStep(dt);
        }
    } else if (mine && isBot) {
        botStep(dt);
    }

    engine::Vec3 p = entity().position();
    p.x = std::clamp(p.x, -balance::kArenaHalf, balance::kArenaHalf);
    p.y = std::clamp(p.y, -balance::kArenaHalf, balance::kArenaHalf);
    entity().setPosition(p);
}

void HeroController::forwardStep(float dt) {
    const float v = dt * (baseSpeed + speedBonus);
    const engine::Vec3 here = entity().position();
    entity().setPosition(engine::moveTowards(here, here + entity().right(), v));
}

void HeroController::turnTowards(float degrees, float fraction) {
    entity().setRotation(
        engine::nlerp(entity().rotation(), engine::Quat::fromZ(degrees), fraction));
}

void HeroController::botStep(float dt) {
    forwardStep(dt);
    const int a = truncatedDegrees(botDestination_ - entity().position());
    turnTowards(static_cast<float>(a),
                dt * ((baseTurnRate + turnBonus) * balance::hero.botTurnScale));
}

void HeroController::pressPurchaseButton(int choice) {
    const int price = balance::purchases[static_cast<std::size_t>(choice - 1)].buttonPrice;
    if (score < price) {
        refusePurchase(choice);
        return;
    }
    pendingPurchase = choice;
    grow();
    score -= price;
}
