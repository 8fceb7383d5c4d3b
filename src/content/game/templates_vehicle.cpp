/*
 * Builds the vehicles' entities: the hero with its core, the parts that join it, the shots and the
 * debris. The hero and its parts share VehicleBlock, the collider size and the blocking layers, so
 * the core is a block like the others, with a controller, sensor, name and shield around it. Parts
 * and shots are built from the balance tables, one template for each entry. The builders create
 * child entities first and then hand their pointers to the components on the root that drive them.
 */
#include <string>

#include "balance/balance.h"
#include "content/game/layers.h"
#include "content/game/templates.h"
#include "core/names.h"
#include "hero/bot_mark.h"
#include "hero/gun.h"
#include "hero/hero_controller.h"
#include "hero/hero_look.h"
#include "hero/jet_exhaust.h"
#include "hero/projectile.h"
#include "hero/proximity_sensor.h"
#include "hero/spawn_shield.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/widget.h"

namespace content_templates {
namespace {

using engine::Engine;
using engine::Entity;
using Dir = PartSide;

// The side of a block's collider: blocks one unit apart leave 1 - 0.96 = 0.04 units between
// neighbours. The sprites keep their full 1 x 1 size.
constexpr float kBlock = 0.96f;              // blocks leave a hair of floor between them
constexpr float kNameUnitsPerPixel = 0.025f; // name text: 28 reference pixels = 0.7 units

render::SpriteRenderer* sprite(Entity* e, const char* name, int order, engine::Vec2 size = {1, 1}) {
    auto* s = e->addComponent<render::SpriteRenderer>();
    s->sprite = name;
    s->order = order;
    s->size = size;
    return s;
}

// The core and the parts take the same mask from here, so a change reaches both. The layers are
// looked up by name in the given engine.
physics::LayerMask vehicleLayers(const Engine& e) {
    return physics::LayerMask::named(e, {"Default", names::layers::box_kill});
}

Entity* buildHero(Engine& e) {
    Entity* root = e.createEntity(std::string(names::templates::Player));
    root->setTag(std::string(names::tags::Player));
    root->addComponent<physics::Body>();
    root->addComponent<physics::BoxCollider>(engine::Vec2{kBlock, kBlock});
    // The orders used here form one scale: debris 6, exhaust 8, parts 10, core 12, turrets 14,
    // grace ring 16, shots 20, minimap marker 30. A new sprite has to fit between them.
    sprite(root, "core", 12);

    // An empty child, given to HeroController below as partHolder.
    Entity* holder = e.createEntity("box", root);
    // A dot that only the minimap draws, so vehicles show at the minimap's scale.
    Entity* marker = e.createEntity("marker", root);
    marker->setLayer(e.layerFromName(content_layers::minimap));
    sprite(marker, "spark", 30, {5, 5});
    // The name canvas: a world-space canvas above the core, kept upright by the hero.
    Entity* canvas = e.createEntity("canvas", root);
    canvas->setLayer(e.layerFromName("UI")); // the minimap leaves names out
    canvas->setLocalScale({kNameUnitsPerPixel, kNameUnitsPerPixel, 1});
    auto* nameCanvas = canvas->addComponent<ui::Canvas>();
    nameCanvas->renderMode = ui::RenderMode::WorldSpace;
    // In world units this is 240 * 0.025 = 6 wide and 36 * 0.025 = 0.9 high.
    nameCanvas->sizeDelta = {240, 36};
    // A pivot below the rectangle lifts it: its lower edge lies 1.1 * 36 = 39.6 pixels, or 0.99
    // units, above the centre, clear of the core's half unit.
    nameCanvas->pivot = {0.5f, -1.1f}; // the rectangle sits above the vehicle's centre
    auto* name = e.createEntity("txt_name", canvas)->addComponent<ui::Label>();
    // Anchors at opposite corners with a zero sizeDelta stretch the label over the whole canvas,
    // so it follows the canvas size.
    name->anchorMin = {0, 0};
    name->anchorMax = {1, 1};
    name->sizeDelta = {0, 0};
    name->fontSize = 28;
    name->color = {1, 1, 1, 0.85f};
    name->raycastTarget = false;
    // The badge beside a bot's name (placed and shown by BotMark).
    auto* badge = e.createEntity("bot_mark", canvas)->addComponent<ui::Image>();
    badge->sizeDelta = {46, 24};
    badge->color = {0.8f, 0.22f, 0.2f, 0.9f};
    badge->cornerRadius = 6;
    badge->raycastTarget = false;
    auto* badgeText = e.createEntity("text", &badge->entity())->addComponent<ui::Label>();
    badgeText->anchorMin = {0, 0};
    badgeText->anchorMax = {1, 1};
    badgeText->sizeDelta = {0, 0};
    badgeText->text = "BOT";
    badgeText->fontSize = 16;
    badgeText->bold = true;
    badgeText->raycastTarget = false;
    // Hidden from the start, so a hero shows no badge until something turns it on.
    badge->entity().setActive(false);

    auto* sensor = root->addComponent<ProximitySensor>();
    sensor->range = balance::hero.sensorRange;

    auto* pc = root->addComponent<HeroController>();
    pc->baseSpeed = balance::hero.baseSpeed;
    pc->baseTurnRate = balance::hero.baseTurnRate;
    pc->maxParts = balance::hero.maxParts;
    pc->measuredSpeed = balance::hero.botMeasuredSpeed;
    pc->proximitySensor = sensor;
    pc->partHolder = holder;
    pc->nameCanvas = canvas;
    pc->nameLabel = name;

    auto* core = root->addComponent<VehicleBlock>();
    core->kind = PartKind::core;
    core->hitPoints = balance::hero.coreHitPoints;
    core->sides = {Dir::up, Dir::down, Dir::right, Dir::left};
    core->blockLayers = vehicleLayers(e);

    // The spawn grace's ring, shown and laid out by SpawnShield while the grace lasts.
    Entity* graceRing = e.createEntity("grace_ring", root);
    auto* ring = graceRing->addComponent<render::LineRenderer>();
    ring->color = {0.75f, 0.95f, 1.0f, 0.8f};
    ring->order = 16;
    // Only the ring's child entity is switched off; SpawnShield sits on the root, which stays
    // active.
    graceRing->setActive(false);
    root->addComponent<SpawnShield>()->ring = ring;

    root->addComponent<HeroLook>();
    auto* botMark = root->addComponent<BotMark>();
    botMark->mark = badge;
    botMark->name = name;
    return root;
}

// Makes a part from its table entry: what all kinds share comes first, then the additions for guns
// and jets. Unlike the hero, a part gets no Body of its own.
Entity* buildPart(Engine& e, const balance::PartDef& def) {
    Entity* root = e.createEntity(def.name);
    root->addComponent<physics::BoxCollider>(engine::Vec2{kBlock, kBlock});
    sprite(root, def.sprite, 10);
    auto* part = root->addComponent<VehicleBlock>();
    part->kind = def.kind;
    part->points = def.points;
    part->hitPoints = def.hitPoints;
    part->speedBonus = def.speedBonus;
    part->turnBonus = def.turnBonus;
    part->blockLayers = vehicleLayers(e);
    part->sides = {Dir::up, Dir::down, Dir::right, Dir::left};

    if (def.kind == PartKind::gun) {
        Entity* turret = e.createEntity("turret", root);
        sprite(turret, def.turret, 14);
        // A child of the turret, so it swings round with it. At 0.55 along the turret's x axis it
        // lies 0.07 beyond the collider's edge at 0.48.
        Entity* muzzle = e.createEntity("muzzle", turret);
        muzzle->setLocalPosition({0.55f, 0, 0});
        auto* gun = root->addComponent<Gun>();
        gun->damage = def.damage;
        gun->reloadSeconds = def.reloadSeconds;
        gun->projectileTemplate = def.shot;
        gun->setEnabled(false); // a gun fires only once attached to a hero
    }
    if (def.kind == PartKind::jet) {
        // Replaces the four sides set above, so it has to come after them. The side left out is
        // the left one, where the exhaust sits at x = -0.5 and blows towards -x.
        part->sides = {Dir::up, Dir::down, Dir::right}; // the nozzle side joins nothing
        Entity* nozzle = e.createEntity("exhaust", root);
        nozzle->setLocalPosition({-0.5f, 0, 0});
        auto* ps = nozzle->addComponent<render::ParticleSystem>();
        ps->rate = def.exhaust;
        ps->direction = {-1, 0};
        ps->speed = 3;
        // At speed 3 for 0.35 seconds the flame reaches about 1.05 units, roughly one block's
        // length.
        ps->lifetime = 0.35f;
        ps->startSize = 0.35f;
        ps->endSize = 0.08f;
        ps->startColor = {1.0f, 0.85f, 0.4f, 0.9f};
        ps->endColor = {1.0f, 0.3f, 0.1f, 0};
        ps->order = 8;
        auto* jet = root->addComponent<JetExhaust>();
        jet->exhaust = ps;
    }
    return root;
}

Entity* buildShot(Engine& e, const balance::ShotDef& def) {
    Entity* root = e.createEntity(def.name);
    root->setTag(std::string(names::tags::Amm));
    root->setLayer(e.layerFromName(content_layers::amm));
    root->addComponent<physics::Body>();
    root->addComponent<physics::CircleCollider>(def.radius);
    sprite(root, def.sprite, 20, {def.width, def.height});
    // The shot's template carries speed but no damage; that figure is set on the Gun.
    auto* amm = root->addComponent<Projectile>();
    amm->speed = def.speed;
    if (def.spins) {
        root->addComponent<ProjectileSpin>();
    }
    return root;
}

Entity* buildDebris(Engine& e) {
    Entity* root = e.createEntity(std::string(names::templates::Eff_box));
    root->setLayer(e.layerFromName(content_layers::fx));
    // A body without a collider: debris can move but has no shape to hit anything with.
    root->addComponent<physics::Body>();
    auto* s = sprite(root, "debris", 6, {0.8f, 0.8f});
    s->color = {1, 1, 1, 0.85f};
    return root;
}

} // namespace

void installVehicles(Engine& e) {
    e.resources().addTemplate(std::string(names::templates::Player), buildHero);
    auto addParts = [&e](const auto& defs) {
        for (const balance::PartDef& def : defs) {
            // The builder keeps a reference to the table entry, not a copy, so the entry must
            // outlive the resource store's use of it. That is why addParts takes the tables by
            // reference: a table passed by value would leave the builders pointing at a dead copy.
            e.resources().addTemplate(def.name,
                                      [&def](Engine& eng) { return buildPart(eng, def); });
        }
    };
    addParts(balance::boxes);
    addParts(balance::jets);
    addParts(balance::guns);
    addParts(balance::armors);
    for (const balance::ShotDef& def : balance::shots) {
        e.resources().addTemplate(def.name, [&def](Engine& eng) { return buildShot(eng, def); });
    }
    e.resources().addTemplate(std::string(names::templates::Eff_box), buildDebris);
}

} // namespace content_templates
