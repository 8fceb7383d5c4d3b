#include <string>

#include "content/game/layers.h"
#include "content/game/templates.h"
#include "content/game/ui_build.h"
#include "core/names.h"
#include "hero/hero_look.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "workshop/palette_button.h"

namespace content_templates {
namespace {

using engine::Engine;
using engine::Entity;

// A palette button: the part's picture on a panel, its price beneath. The palette's layout
// gives it its place and size.
Entity* buildPaletteButton(Engine& e) {
    Entity* root = e.createEntity(std::string(names::templates::BtnItem));
    auto* button = root->addComponent<ui::Button>();
    button->sprite = "ui_panel";
    button->sizeDelta = {88, 104};
    auto* item = root->addComponent<PaletteButton>();
    ui::Image* picture = ui_build::panel(
        e, root, "item_img",
        {.anchor = {0.5f, 1}, .offset = {0, -10}, .size = {60, 60}, .pivot = {0.5f, 1}},
        HeroLook::kOwn, "white");
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    item->image = picture;
    item->priceLabel = ui_build::label(
        e, root, "item_point", "0",
        {.anchor = {0.5f, 0}, .offset = {0, 8}, .size = {80, 24}, .pivot = {0.5f, 0}}, 20,
        {1.0f, 0.86f, 0.35f, 1});
    return root;
}

// One cell of the placement grid: a slot on the floor with a collider on the grid's layer,
// one unit square so that every point of the grid lies in a cell.
Entity* buildGridCell(Engine& e) {
    Entity* root = e.createEntity(std::string(names::templates::border));
    root->setLayer(e.layerFromName(content_layers::craft_grid));
    root->addComponent<physics::BoxCollider>(engine::Vec2{1, 1});
    auto* s = root->addComponent<render::SpriteRenderer>();
    s->sprite = "craft_cell";
    s->order = -60;
    return root;
}

} // namespace

void installWorkshop(Engine& e) {
    e.resources().addTemplate(std::string(names::templates::BtnItem), buildPaletteButton);
    e.resources().addTemplate(std::string(names::templates::border), buildGridCell);
}

} // namespace content_templates
