#include "hero/hero_look.h"

#include <vector>

#include "hero/player_control.h"
#include "platform/engine/engine.h"
#include "platform/render/sprite_renderer.h"

namespace {

constexpr render::Color kOwn{0.55f, 0.92f, 1.0f, 1};
constexpr render::Color kOtherPlayer{1.0f, 0.78f, 0.42f, 1};
constexpr render::Color kBot{1.0f, 0.55f, 0.5f, 1};

void tintTree(engine::Entity& e, render::Color c) {
    for (auto* sprite : e.getComponents<render::SpriteRenderer>()) {
        sprite->color = {c.r, c.g, c.b, sprite->color.a};
    }
    for (engine::Entity* child : e.children()) {
        tintTree(*child, c);
    }
}

} // namespace

void HeroLook::lateUpdate() {
    auto* hero = getComponent<Player_Control>();
    if (!hero) {
        return;
    }
    const int kind = hero->isLocalPlayerHero() ? 0 : hero->ai ? 2 : 1;
    const int parts = hero->box ? hero->box->childCount() : 0;
    // New parts arrive untinted; re-tint when the vehicle changes, not every frame.
    if (kind == lastKind_ && parts == lastParts_ && engine().time().frameCount % 30 != 0) {
        return;
    }
    lastKind_ = kind;
    lastParts_ = parts;
    tintTree(entity(), kind == 0 ? kOwn : kind == 1 ? kOtherPlayer : kBot);
}
