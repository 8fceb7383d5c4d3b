// The hero's per-frame step: aiming, purchases, steering and motion, the arena clamp and the
// wall that keeps the parts inside it.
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
            turnTowards(steeringAngle_, turnRate() * dt);
        } else {
            if (render::Camera* camera = camera_.get()) {
                const engine::Vec3 s = camera->worldToScreenPoint(entity().position());
                const engine::Vec2 m = e.input().mousePosition();
                steeringAngle_ = std::atan2(m.y - s.y, m.x - s.x) * engine::kRadToDeg;
            }
            turnTowards(steeringAngle_, turnRate() * dt);
            forwardStep(dt);
        }
    } else if (mine && isBot) {
        botStep(dt);
    }

    engine::Vec3 p = entity().position();
    p.x = std::clamp(p.x, -balance::kArenaHalf, balance::kArenaHalf);
    p.y = std::clamp(p.y, -balance::kArenaHalf, balance::kArenaHalf);
    entity().setPosition(p);
    keepPartsInside();
}

namespace {

// Parts may slow a vehicle and its turning, never below the least the balance allows; an
// authored value under that least (a test's still vehicle) is left as it is.
float atLeast(float authored, float bonus, float least) {
    return authored >= least ? std::max(authored + bonus, least) : authored + bonus;
}

} // namespace

float HeroController::speed() const {
    return atLeast(baseSpeed, speedBonus, balance::hero.leastSpeed);
}

float HeroController::turnRate() const {
    return atLeast(baseTurnRate, turnBonus, balance::hero.leastTurnRate);
}

// The farthest a part's centre stands from the core, worked out again whenever the number of
// parts changes (parts keep their places on the vehicle; one added in the same frame as one
// lost is counted as it settles).
float HeroController::partReach() {
    const engine::Entity* holder = partHolder.get();
    const int count = holder ? holder->childCount() : 0;
    if (count != reachCount_) {
        reachCount_ = count;
        partReach_ = 0;
        for (int i = 0; i < count; ++i) {
            partReach_ = std::max(partReach_, holder->child(i)->localPosition().xy().length());
        }
    }
    return partReach_;
}

// The arena's clamp holds the core; the parts are kept inside the same square, so none passes
// through the wall: the vehicle stands back from the wall by as much as its farthest part would
// stand beyond it. Far from every wall nothing is looked at.
void HeroController::keepPartsInside() {
    const float half = balance::kArenaHalf;
    engine::Vec3 p = entity().position();
    const float reach = partReach();
    if (std::abs(p.x) + reach <= half && std::abs(p.y) + reach <= half) {
        return;
    }
    engine::Vec2 low{-half, -half}, high{half, half};
    for (const engine::Entity* part : partHolder->children()) {
        const engine::Vec3 q = part->position();
        low = {std::min(low.x, q.x), std::min(low.y, q.y)};
        high = {std::max(high.x, q.x), std::max(high.y, q.y)};
    }
    p.x += (-half - low.x) - (high.x - half); // one of the two is 0
    p.y += (-half - low.y) - (high.y - half);
    entity().setPosition(p);
}

void HeroController::forwardStep(float dt) {
    const float v = dt * speed();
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
    turnTowards(static_cast<float>(a), dt * (turnRate() * balance::hero.botTurnScale));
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
