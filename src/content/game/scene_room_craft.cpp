// The workshop scene "room_craft": the unrotated workshop hero at the origin with the design
// in its part holder, the placement grid around it, the ghost, the default design's pattern
// (Car1), the camera (fitted by its follower and the layout), and the workshop's screen: the
// palette, the point bar, the preview and the craft, delete, turn and save buttons, the touch area
// under everything and the help panel, laid out for a wide screen or one held upright.
#include <array>
#include <string>

#include "balance/balance.h"
#include "content/game/layers.h"
#include "content/game/scenes.h"
#include "content/game/ui_build.h"
#include "core/names.h"
#include "hero/hero_look.h"
#include "hud/camera_follower.h"
#include "platform/engine/engine.h"
#include "platform/physics/layer_mask.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/slider.h"
#include "workshop/marker.h"
#include "workshop/placement_grid.h"
#include "workshop/touch_placement.h"
#include "workshop/workshop_controller.h"
#include "workshop/workshop_layout.h"

namespace content_scenes {
namespace {

using engine::Engine;
using engine::Entity;
using engine::Vec2;
using ui_build::onClick;
using ui_build::Place;

constexpr render::Color kGold{1.0f, 0.86f, 0.35f, 1};
constexpr render::Color kSoft{0.85f, 0.9f, 1.0f, 1};
// The alpha of 0.78 lets the workshop show faintly through the panels.
constexpr render::Color kPanel{0.05f, 0.07f, 0.1f, 0.78f};
// Kind tabs: the chosen one at full colour, the others dimmed.
constexpr render::Color kTabChosen{1, 1, 1, 1};
constexpr render::Color kTabOther{0.5f, 0.56f, 0.68f, 1};
constexpr render::Color kSave{1.0f, 0.9f, 0.55f, 1};

// Adds a renderer to the entity and returns it, so that the caller can keep it, as the ghost's
// marker does. Size and colour default to one unit square and untinted.
render::SpriteRenderer* sprite(Entity* e, const char* name, int order, Vec2 size = {1, 1},
                               render::Color c = {1, 1, 1, 1}) {
    auto* s = e->addComponent<render::SpriteRenderer>();
    s->sprite = name;
    s->order = order;
    s->size = size;
    s->color = c;
    return s;
}

// Creates everything that lives in the world and not on the canvas. It fills in the controller's
// hero, marker and default design on the way, and returns the camera because the screen layout has
// to drive it later.
render::Camera* buildWorld(Engine& e, WorkshopController& craft, physics::LayerMask parts,
                           physics::LayerMask cells) {
    const balance::WorkshopDef& w = balance::workshop;
    // The floor around the grid, the arena's own tiles.
    Entity* floor = e.createEntity("floor");
    constexpr float kTile = 10;
    // Six columns by four rows, 24 tiles, cover -30 to 30 by -20 to 20. Each tile is placed by its
    // centre, hence the half tile added: the first one lands at (-25, -15).
    for (float x = -30; x < 30; x += kTile) {
        for (float y = -20; y < 20; y += kTile) {
            Entity* tile = e.createEntity("tile", floor);
            tile->setLayer(e.layerFromName(content_layers::floor));
            tile->setPosition({x + kTile / 2, y + kTile / 2, 0});
            sprite(tile, "floor", -100, {kTile, kTile}, {0.8f, 0.82f, 0.9f, 1});
        }
    }

    // The workshop hero, unrotated at the origin; its part holder is the design.
    Entity* hero = e.instantiate(names::templates::Player, {0, 0, 0}, {});
    craft.hero = hero;

    // The grid's parent, at whole coordinates.
    Entity* robot = e.createEntity("robot");
    robot->setPosition({w.robotX, w.robotY, 0});
    // The grid's own entity is the parent of its cells, so they take their place from it.
    robot->addComponent<PlacementGrid>()->cellParent = robot;

    // The ghost: the chosen part's pictures (its own, then its second one as the first child)
    // under a bright frame.
    Entity* ghost = e.createEntity("ghost");
    ghost->setPosition({w.ghostX, w.ghostY, 0});
    auto* ghostBox = ghost->addComponent<Marker>();
    const render::Color seeThrough = render::withAlpha(HeroLook::kOwn, w.ghostAlpha);
    ghostBox->sprite = sprite(ghost, "", 40, {1, 1}, seeThrough);
    // The marker keeps two separate masks, one for the empty cells of the grid and one for placed
    // parts. Mixing them up would make it look for parts among cells.
    ghostBox->gridLayers = cells;
    ghostBox->partLayers = parts;
    Entity* second = e.createEntity("second", ghost);
    sprite(second, "", 41, {1, 1}, seeThrough);
    // Starts hidden, since a part need not have a second picture.
    second->setActive(false);
    Entity* frame = e.createEntity("frame", ghost);
    sprite(frame, "craft_cursor", 42, {1.12f, 1.12f});
    craft.marker = ghost;

    // The default design as a pattern: named after part templates, never shown.
    Entity* car = e.createEntity("Car1");
    // Each sample carries just a name, a position and a rotation local to the pattern, with no
    // renderer or collider added here. The name is what ties it to a part template.
    for (const balance::DesignPart& p : balance::defaultDesign) {
        Entity* sample = e.createEntity(p.name, car);
        sample->setLocalPosition({p.x, p.y, 0});
        sample->setLocalRotation(engine::Quat::fromZ(p.rz));
    }
    car->setActive(false);
    craft.defaultDesign = car;

    Entity* follower = e.createEntity("CameraFollow");
    follower->setTag("MainCamera");
    follower->setPosition({w.cameraX, w.cameraY, -10});
    follower->addComponent<CameraFollower>();
    auto* camera = follower->addComponent<render::Camera>();
    camera->orthographicSize = w.cameraSize;
    camera->background = {0.05f, 0.06f, 0.08f, 1};
    // Shifts a single bit to the layer's number and removes it from the mask. If the layer had
    // number 9, bit 9 would be cleared and the others kept. The layer has to be named before this
    // scene is built.
    camera->cullingMask &= ~(1u << static_cast<unsigned>(e.layerFromName(content_layers::minimap)));
    return camera;
}

// Both places of a widget: on a screen wider than tall, and on one held upright.
struct Laid {
    // A reference, so this helper must not outlive the layout; it is a local of the scene builder.
    WorkshopLayout& layout;
    // Records both places for a widget and hands the widget back, so a call can wrap the creation
    // itself. That is why widgets passed through here are created with an empty place.
    template <class W> W* operator()(W* w, Place wide, Place tall) {
        auto spot = [](const Place& p) {
            return WorkshopLayout::Spot{p.anchor, p.offset, p.size, p.pivot};
        };
        layout.items.push_back({w, spot(wide), spot(tall)});
        return w;
    }
};

// The palette: the four kind tabs and the container of the part buttons.
void buildPalette(Engine& e, Entity* canvasRoot, WorkshopController& craft, Laid& laid) {
    using namespace ui_build;
    ui::Image* box = panel(e, canvasRoot, "palette", {}, kPanel);
    // Wide: the top-left corner. Tall: centred, 88 px down, which clears the point bar, whose
    // lower edge is at 16 + 60 = 76.
    laid(box, {.anchor = {0, 1}, .offset = {16, -16}, .size = {304, 392}, .pivot = {0, 1}},
         {.anchor = {0.5f, 1}, .offset = {0, -88}, .size = {400, 232}, .pivot = {0.5f, 1}});
    Entity* panelEntity = &box->entity();
    label(e, panelEntity, "title", "PARTS",
          {.anchor = {0, 1}, .offset = {16, -8}, .size = {200, 30}, .pivot = {0, 1}}, 20, kSoft,
          render::TextAlign::Left);

    const char* captions[4] = {"BOXES", "JETS", "GUNS", "ARMOR"};
    std::array<ui::Button*, 4> tabs{};
    // On a wide screen the tabs form two rows of two, with i % 2 as the column and i / 2 as the
    // row. Tab 3 starts at x = 154 and ends at 292 in a panel 304 wide. On a tall screen they form
    // one row, where tab 3 runs from 294 to 384 of 400.
    for (int i = 0; i < 4; ++i) {
        const float x = 12 + static_cast<float>(i % 2) * 142;
        const float y = -44 - static_cast<float>(i / 2) * 48;
        tabs[static_cast<std::size_t>(i)] =
            laid(button(e, panelEntity, std::string("btn_") + captions[i], captions[i], {}, 18),
                 {.anchor = {0, 1}, .offset = {x, y}, .size = {138, 44}, .pivot = {0, 1}},
                 {.anchor = {0, 1},
                  .offset = {12 + static_cast<float>(i) * 94, -40},
                  .size = {90, 44},
                  .pivot = {0, 1}});
    }
    // The order must match the captions above and the index that the listeners pass to
    // showPalette: 0 boxes, 1 jets, 2 guns, 3 armor.
    craft.boxTab = tabs[0];
    craft.jetTab = tabs[1];
    craft.gunTab = tabs[2];
    craft.armorTab = tabs[3];
    // The listeners hold references that are checked at each press, not raw pointers, so a press
    // after the controller or a tab is gone does nothing to it.
    engine::Ref<WorkshopController> craftRef(&craft);
    std::array<engine::Ref<ui::Button>, 4> tabRefs{tabs[0], tabs[1], tabs[2], tabs[3]};
    for (int i = 0; i < 4; ++i) {
        tabs[static_cast<std::size_t>(i)]->color = i == 0 ? kTabChosen : kTabOther;
        tabs[static_cast<std::size_t>(i)]->addListener([craftRef, tabRefs, i] {
            if (WorkshopController* c = craftRef.get()) {
                c->showPalette(i);
            }
            // Recolours all four tabs on each press, so exactly one is lit without having to
            // remember which was lit before.
            for (int k = 0; k < 4; ++k) {
                if (ui::Button* t = tabRefs[static_cast<std::size_t>(k)].get()) {
                    t->color = k == i ? kTabChosen : kTabOther;
                }
            }
        });
    }

    // As many columns of buttons as fit: three beside the grid, four above it.
    Entity* inventory = e.createEntity("inventory", panelEntity);
    auto* grid = inventory->addComponent<ui::GridLayout>();
    // The container widths below match these numbers exactly: 3 * 88 + 2 * 8 = 280 and 4 * 88 + 3
    // * 8 = 376. A wider cell or gap would cost a column unless the widths grow too.
    grid->cellSize = {88, 104};
    grid->spacing = {8, 12};
    grid->columns = 0;
    grid->raycastTarget = false;
    // The container starts just below the tabs. In the wide layout their second row ends at 92 +
    // 44 = 136, 12 px above it; in the tall one the single row ends at 84, 8 px above it.
    laid(grid, {.anchor = {0, 1}, .offset = {12, -148}, .size = {280, 232}, .pivot = {0, 1}},
         {.anchor = {0, 1}, .offset = {12, -92}, .size = {376, 110}, .pivot = {0, 1}});
    // The container is handed over empty; no part buttons are made in this function.
    craft.paletteRoot = inventory;
}

// The point bar: the total against the budget, as text and as a filled bar.
void buildPointBar(Engine& e, Entity* canvasRoot, WorkshopController& craft, Laid& laid) {
    using namespace ui_build;
    ui::Image* box = panel(e, canvasRoot, "point_bar", {}, kPanel);
    laid(box, {.anchor = {0.5f, 1}, .offset = {40, -16}, .size = {460, 60}, .pivot = {0.5f, 1}},
         {.anchor = {0.5f, 1}, .offset = {0, -16}, .size = {460, 60}, .pivot = {0.5f, 1}});
    Entity* bar = &box->entity();
    label(e, bar, "caption", "POINTS",
          {.anchor = {0, 0.5f}, .offset = {18, 0}, .size = {90, 30}, .pivot = {0, 0.5f}}, 18, kSoft,
          render::TextAlign::Left);
    auto* slider = e.createEntity("slider_point", bar)->addComponent<ui::Slider>();
    // With both anchors on one point, sizeDelta is the slider's actual size and not a margin.
    slider->anchorMin = slider->anchorMax = {0, 0.5f};
    slider->pivot = {0, 0.5f};
    // The bar is 460 px wide. The caption ends at 108, the slider covers 110 to 310, and the
    // number's box covers 314 to 444, so widening one of them means moving its neighbours.
    slider->anchoredPosition = {110, 0};
    slider->sizeDelta = {200, 18};
    // The slider is a gauge here, so it must neither react to a drag nor take the pointer.
    slider->interactable = false;
    slider->raycastTarget = false;
    slider->fillColor = kGold;
    craft.pointSlider = slider;
    craft.pointLabel =
        label(e, bar, "txt_point", "0/0",
              {.anchor = {1, 0.5f}, .offset = {-16, 0}, .size = {130, 40}, .pivot = {1, 0.5f}}, 28,
              {1, 1, 1, 1}, render::TextAlign::Right);
}

// The actions: what lies under the ghost, and the craft, delete, turn and save buttons; a
// column beside the grid, or a row below it.
void buildActions(Engine& e, Entity* canvasRoot, WorkshopController& craft, TouchPlacement& touch,
                  Laid& laid) {
    using namespace ui_build;
    ui::Image* box = panel(e, canvasRoot, "panel_mobi", {}, kPanel);
    // In the wide column, 476 px tall, the preview ends at 134, the three action buttons fill 150
    // to 340, and the save button covers 404 to 462.
    laid(box, {.anchor = {1, 0.5f}, .offset = {-16, -20}, .size = {196, 476}, .pivot = {1, 0.5f}},
         {.anchor = {0.5f, 0}, .offset = {0, 88}, .size = {620, 150}, .pivot = {0.5f, 0}});
    Entity* column = &box->entity();
    craft.touchPanel = column;
    laid(label(e, column, "preview_caption", "UNDER MARKER", {}, 15, kSoft),
         {.anchor = {0.5f, 1}, .offset = {0, -10}, .size = {180, 24}, .pivot = {0.5f, 1}},
         {.anchor = {0, 1}, .offset = {4, -6}, .size = {124, 20}, .pivot = {0, 1}});
    ui::Image* slotImage = panel(e, column, "preview", {}, {0.02f, 0.03f, 0.05f, 0.9f});
    laid(slotImage, {.anchor = {0.5f, 1}, .offset = {0, -38}, .size = {96, 96}, .pivot = {0.5f, 1}},
         {.anchor = {0, 0}, .offset = {18, 14}, .size = {96, 96}, .pivot = {0, 0}});
    // Makes two images of the same size in the same place, the part's picture and its overlay. The
    // conditional at the end of the body names the field to assign, so the first goes to
    // previewImage and the second to previewOverlay.
    for (int i = 0; i < 2; ++i) {
        ui::Image* img = panel(e, &slotImage->entity(), i == 0 ? "img_showitem" : "img_showitem2",
                               {.size = {72, 72}}, HeroLook::kOwn, "white");
        img->preserveAspect = true;
        img->raycastTarget = false;
        // Both images start hidden, as nothing lies under the marker yet.
        img->entity().setActive(false);
        (i == 0 ? touch.previewImage : touch.previewOverlay) = img;
    }

    // Pairs each button with the TouchPlacement method it calls, so a new action needs a row here
    // plus a larger array and loop bound.
    struct Action {
        const char* name;
        const char* caption;
        void (TouchPlacement::*method)();
    };
    const Action actions[3] = {{"btn_craft", "CRAFT", &TouchPlacement::placePart},
                               {"btn_delete", "DELETE", &TouchPlacement::deletePart},
                               {"btn_turn", "TURN", &TouchPlacement::turnMarker}};
    // Place of the k-th button in the tall layout's row. The steps of 122 leave 10 px between
    // buttons: they start at 128, 250, 372 and 494, and the last ends at 606 in a panel 620 wide.
    // The preview ends at 114, just before the first.
    auto inRow = [](int k) {
        return Place{.anchor = {0, 0.5f},
                     .offset = {128 + static_cast<float>(k) * 122, -8},
                     .size = {112, 64},
                     .pivot = {0, 0.5f}};
    };
    // In the wide column the buttons step down by 66 px and are 58 tall, which leaves 8 px between
    // them.
    for (int i = 0; i < 3; ++i) {
        auto* b = laid(button(e, column, actions[i].name, actions[i].caption, {}, 22),
                       {.anchor = {0.5f, 1},
                        .offset = {0, -150 - static_cast<float>(i) * 66},
                        .size = {168, 58},
                        .pivot = {0.5f, 1}},
                       inRow(i));
        onClick(b, &touch, actions[i].method);
    }
    // Kept out of the loop because it calls the controller and not the touch handler, and because
    // it hangs from the column's bottom edge when wide. In the tall row it takes the fourth slot.
    auto* save = laid(
        button(e, column, "btn_save", "SAVE", {}, 22),
        {.anchor = {0.5f, 0}, .offset = {0, 14}, .size = {168, 58}, .pivot = {0.5f, 0}}, inRow(3));
    save->color = kSave;
    onClick(save, &craft, &WorkshopController::saveDesign);
}

// How the workshop works, shown by the help button.
Entity* buildHelp(Engine& e, Entity* canvasRoot) {
    using namespace ui_build;
    Entity* help =
        &panel(e, canvasRoot, "help", {.size = {620, 440}}, {0.04f, 0.05f, 0.08f, 0.96f})->entity();
    label(e, help, "title", "WORKSHOP", {.offset = {0, 172}, .size = {560, 48}}, 36, kGold);
    const char* lines[] = {
        "Pick a part: boxes, jets, guns or armor.",
        "Drag on the grid to move the marker.",
        "CRAFT places the part at the marker,",
        "DELETE takes one off, TURN turns the marker.",
        "Every part costs points: stay within the budget.",
        "Kills in matches raise the budget.",
        "SAVE keeps the design for your next visit.",
    };
    // The seven lines run from 116 down to -100 in steps of 36. An eighth would land at -136, just
    // 40 px from the close button, which is 52 px tall, so more text needs a taller panel.
    float y = 116;
    for (const char* line : lines) {
        label(e, help, "line", line, {.offset = {0, y}, .size = {580, 30}}, 20, kSoft);
        y -= 36;
    }
    auto* close =
        button(e, help, "btn_help_close", "GOT IT", {.offset = {0, -176}, .size = {180, 52}}, 20);
    // The listener looks the panel up again at each press and does nothing if it no longer exists.
    engine::Ref<Entity> helpRef(help);
    close->addListener([helpRef] {
        if (Entity* h = helpRef.get()) {
            h->setActive(false);
        }
    });
    // The panel is returned as built, without being hidden here; the caller passes it on to the
    // controller.
    return help;
}

} // namespace

void buildRoomCraft(Engine& e) {
    using namespace ui_build;
    // The same two masks go to the controller, the marker and the touch handler, so that they
    // agree on what counts as a part and what as a cell.
    const physics::LayerMask parts = physics::LayerMask::named(e, {"Default"});
    const physics::LayerMask cells = physics::LayerMask::named(e, {content_layers::craft_grid});

    auto* craft = e.createEntity("Scr_InventoryCraft")->addComponent<WorkshopController>();
    craft->partLayers = parts;
    // The controller must exist before this call, which stores the hero, the marker and the
    // default design in it. The marker is read again further down.
    render::Camera* camera = buildWorld(e, *craft, parts, cells);

    Entity* canvasRoot = canvas(e, "Workshop", 0);
    auto* layout = canvasRoot->addComponent<WorkshopLayout>();
    const balance::WorkshopDef& w = balance::workshop;
    layout->camera = camera;
    // The wide view is given by position and camera size, the tall one by half the width it must
    // show, since width is the scarce side on an upright screen.
    layout->wideView = {{w.cameraX, w.cameraY}, w.cameraSize};
    layout->tallView = {.position = {0, 0}, .halfWidth = w.tallViewHalfWidth};
    Laid laid{*layout};

    // Under every other widget: a drag anywhere else than on a control moves the ghost.
    Entity* area = fill(e, canvasRoot, "touch_area");
    // Switched on so that the area receives drags, which the placement component added next turns
    // into moves of the ghost.
    area->getComponent<ui::Widget>()->raycastTarget = true;
    auto* touch = area->addComponent<TouchPlacement>();
    touch->gridLayers = cells;
    touch->partLayers = parts;

    buildPalette(e, canvasRoot, *craft, laid);
    buildPointBar(e, canvasRoot, *craft, laid);
    buildActions(e, canvasRoot, *craft, *touch, laid);
    // The marker was made with the world, before the preview images existed, so the two can be
    // joined only here, after both builders have run.
    if (auto* ghostBox = craft->marker->getComponent<Marker>()) {
        ghostBox->previewImage = touch->previewImage;
        ghostBox->previewOverlay = touch->previewOverlay;
    }
    // In the tall layout the action panel ends at 88 + 150 = 238 px from the bottom, so 254 puts
    // the hint 16 px above it.
    laid(label(e, canvasRoot, "hint", "Drag on the grid to move the marker", {}, 20,
               {kSoft.r, kSoft.g, kSoft.b, 0.7f}),
         {.anchor = {0.5f, 0}, .offset = {40, 18}, .size = {640, 30}, .pivot = {0.5f, 0}},
         {.anchor = {0.5f, 0}, .offset = {0, 254}, .size = {600, 30}, .pivot = {0.5f, 0}});

    // Help, and the way back to the lobby without saving.
    auto* helpButton =
        laid(button(e, canvasRoot, "btn_help", "?", {}, 28, "ui_round"),
             {.anchor = {1, 1}, .offset = {-16, -16}, .size = {56, 56}, .pivot = {1, 1}},
             {.anchor = {1, 0}, .offset = {-16, 16}, .size = {56, 56}, .pivot = {1, 0}});
    // Wide: to the left of the help button, which takes up 16 + 56 = 72 px from the right edge,
    // leaving a gap of 12. Tall: in the opposite bottom corner, below the action panel that starts
    // at 88.
    auto* back = laid(button(e, canvasRoot, "btn_back", "BACK", {}, 20),
                      {.anchor = {1, 1}, .offset = {-84, -16}, .size = {112, 56}, .pivot = {1, 1}},
                      {.anchor = {0, 0}, .offset = {16, 16}, .size = {112, 56}, .pivot = {0, 0}});
    // Asks for the current engine when pressed, so the listener needs to capture nothing.
    back->addListener([] { engine::Engine::current().loadScene(names::scenes::room_name); });
    Entity* help = buildHelp(e, canvasRoot);
    craft->helpPanel = help;
    engine::Ref<Entity> helpRef(help);
    // Flips the panel's own active flag, so the same button opens and closes it, whichever way it
    // was closed last.
    helpButton->addListener([helpRef] {
        if (Entity* h = helpRef.get()) {
            h->setActive(!h->activeSelf());
        }
    });
}

} // namespace content_scenes
