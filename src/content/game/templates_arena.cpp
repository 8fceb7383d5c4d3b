/*
 * Builds the arena's pickup, the burst shown when one is taken, and the ring that marks a sensor's
 * range. Each builder makes one root entity, fills in its components and returns it, and
 * installArena files the builders under their template names. The pickup holds only the name of
 * its effect, so that name must be registered too. The ring starts without points: RangeRing
 * writes them in lateUpdate to the line renderer on the same entity.
 */
#include <array>
#include <cmath>
#include <string>

#include "arena/pickup.h"
#include "balance/balance.h"
#include "content/game/layers.h"
#include "content/game/templates.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"

namespace content_templates {
namespace {

using engine::Engine;
using engine::Entity;

// One constant gives the effect's entity name, its template name and the pickup's takenEffect, so
// the three cannot drift apart.
constexpr const char* kPickupEffect = "Eff_pickup";

Entity* buildPickup(Engine& e) {
    Entity* root = e.createEntity(std::string(names::templates::BoxI));
    root->setTag(std::string(names::tags::BoxI));
    root->setLayer(e.layerFromName(content_layers::pickup));
    root->addComponent<physics::Body>();
    root->addComponent<physics::CircleCollider>(0.45f);
    auto* s = root->addComponent<render::SpriteRenderer>();
    s->sprite = "pickup_0";
    s->size = {0.8f, 0.8f};
    s->order = 2;
    auto* pickup = root->addComponent<Pickup>();
    pickup->looks = {"pickup_0", "pickup_1", "pickup_2"};
    pickup->takenEffect = kPickupEffect;
    return root;
}

Entity* buildPickupEffect(Engine& e) {
    Entity* root = e.createEntity(kPickupEffect);
    root->setLayer(e.layerFromName(content_layers::fx));
    auto* s = root->addComponent<render::SpriteRenderer>();
    s->sprite = "burst";
    s->size = {1.6f, 1.6f};
    s->color = {1.0f, 0.95f, 0.6f, 0.8f};
    s->order = 7;
    auto* sparks = root->addComponent<render::ParticleSystem>();
    // At 60 sparks a second, each living 0.4 seconds, about 60 * 0.4 = 24 are in the air at once.
    sparks->rate = 60;
    sparks->lifetime = 0.4f;
    sparks->speed = 4;
    sparks->spreadDegrees = 180;
    sparks->startColor = {1.0f, 0.95f, 0.5f, 1};
    sparks->endColor = {1.0f, 0.6f, 0.2f, 0};
    sparks->playOnAwake = true;
    return root;
}

// Something the local player sees round the camera: a faint ring at the range of the
// vehicle's sensor, which is where its guns open fire.
class RangeRing : public engine::Component {
public:
    float radius = balance::hero.sensorRange;
    void lateUpdate() override {
        if (!engine().drawsFrames()) {
            return; // the ring only shows; it is laid out again before the first drawn frame
        }
        auto* line = getComponent<render::LineRenderer>();
        if (!line) {
            return;
        }
        // The unit circle's points, worked out once.
        constexpr int kSegments = 64;
        // The extra point repeats the first and closes the ring: i = 64 gives a full turn, back at
        // (1, 0), while i = 16 gives a quarter turn, (0, 1). Being static, the table is shared by
        // all rings; it holds no radius or centre.
        static const std::array<engine::Vec2, kSegments + 1> unit = [] {
            std::array<engine::Vec2, kSegments + 1> points;
            for (int i = 0; i <= kSegments; ++i) {
                const float a = static_cast<float>(i) / kSegments * 6.2831853f;
                points[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
            }
            return points;
        }();
        line->setPositionCount(kSegments + 1);
        // Read on each call, so the ring follows its entity; a changed radius shows on the next
        // call too.
        const engine::Vec3 c = entity().position();
        for (int i = 0; i <= kSegments; ++i) {
            const engine::Vec2 u = unit[static_cast<std::size_t>(i)];
            line->setPosition(i, {c.x + u.x * radius, c.y + u.y * radius, 0});
        }
    }
};

Entity* buildMake(Engine& e) {
    Entity* root = e.createEntity(std::string(names::templates::Make));
    auto* line = root->addComponent<render::LineRenderer>();
    line->width = 0.06f;
    line->color = {0.6f, 0.9f, 1.0f, 0.18f};
    line->order = 1;
    root->addComponent<RangeRing>();
    return root;
}

} // namespace

void installArena(Engine& e) {
    e.resources().addTemplate(std::string(names::templates::BoxI), buildPickup);
    e.resources().addTemplate(kPickupEffect, buildPickupEffect);
    e.resources().addTemplate(std::string(names::templates::Make), buildMake);
}

} // namespace content_templates
