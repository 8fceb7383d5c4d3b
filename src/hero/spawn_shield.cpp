/*
 * Draws a ring round a hero's vehicle while the hero is graced. lateUpdate matches the ring
 * entity's active state to the grace, then layOut rebuilds the circle from the vehicle's current
 * reach and sets its width and opacity. layOut uses hero_ without checking it, so it relies on
 * lateUpdate having done so.
 */
#include "hero/spawn_shield.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "balance/balance.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/render/line_renderer.h"

namespace {

constexpr int kSegments = 48;
constexpr float kTurn = 6.2831853f;
constexpr float kCoreHalf = 0.5f; // half a block: the ring of a bare core still clears it

} // namespace

void SpawnShield::start() {
    hero_ = getComponent<HeroController>();
}

void SpawnShield::lateUpdate() {
    render::LineRenderer* line = ring.get();
    const HeroController* hero = hero_.get();
    if (!line || !hero) {
        return;
    }
    const bool shown = hero->graced();
    if (line->entity().activeSelf() != shown) {
        line->entity().setActive(shown);
    }
    if (shown && engine().drawsFrames()) {
        layOut(*line, engine().time().time, hero->graceEndsAt());
    }
}

void SpawnShield::layOut(render::LineRenderer& line, double now, double endsAt) {
    const balance::SpawnGraceDef& g = balance::spawnGrace;
    const HeroController& hero = *hero_.get();
    // The reach is the farthest part's centre plus half a block, and a bare core gives the
    // minimum. A part at local (3, 4) lies 5 away, so the reach is 5.5 before ringMargin is added.
    float reach = kCoreHalf;
    if (const engine::Entity* holder = hero.partHolder.get()) {
        for (const engine::Entity* part : holder->children()) {
            reach = std::max(reach, part->localPosition().xy().length() + kCoreHalf);
        }
    }
    const float radius = reach + g.ringMargin;
    // Built on the first call and kept for later ones. The 49th point is a full turn on from the
    // first and closes the circle.
    static const std::array<engine::Vec2, kSegments + 1> unit = [] {
        std::array<engine::Vec2, kSegments + 1> points;
        for (int i = 0; i <= kSegments; ++i) {
            const float a = static_cast<float>(i) / kSegments * kTurn;
            points[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
        }
        return points;
    }();
    line.setPositionCount(kSegments + 1);
    const engine::Vec3 c = hero.entity().position();
    for (int i = 0; i <= kSegments; ++i) {
        const engine::Vec2 u = unit[static_cast<std::size_t>(i)];
        line.setPosition(i, {c.x + u.x * radius, c.y + u.y * radius, 0});
    }
    line.width = g.ringWidth;
    // Pulses between a faint and a clear ring; in the last moments, on and off quickly.
    const auto t = static_cast<float>(now);
    // The sine swings the opacity between 0.1 and 0.8.
    float alpha = 0.45f + 0.35f * std::sin(t * g.pulsesPerSecond * kTurn);
    if (endsAt - now < g.blinkSeconds) {
        alpha = static_cast<int>(t * g.blinksPerSecond * 2) % 2 == 0 ? 0.85f : 0.1f;
    }
    line.color.a = alpha;
}
