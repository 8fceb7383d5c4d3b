// The palette (one part kind at a time, rebuilt whole), the choice of a part (the ghost's
// pictures, what craft creates) and the placement grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_catalogue.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "support/workshop_fixture.h"
#include "workshop/marker.h"
#include "workshop/placement_grid.h"

namespace {

using gametest::Workshop;

const std::vector<std::string>& kindList(int kind) {
    // The order of the lists is the palette's numbering of kinds: 0 boxes, 1 jets, 2 guns, 3
    // armor. The number indexes the array directly, so callers must stay within 0 to 3.
    const GameCatalogue& c = *GameCatalogue::current();
    const std::vector<std::string>* lists[4] = {&c.boxParts, &c.jetParts, &c.gunParts,
                                                &c.armorParts};
    return *lists[kind];
}

std::vector<std::string> paletteNames(Workshop& w) {
    std::vector<std::string> out;
    for (PaletteButton* b : w.paletteButtons()) {
        // A button without a part yields "?", so it shows up as a difference between the lists
        // instead of a null access.
        out.push_back(b->part ? b->part->name() : "?");
    }
    return out;
}

TEST(WorkshopPalette, EachKindShowsItsTemplatesInCatalogueOrder) {
    Workshop w;
    EXPECT_EQ(paletteNames(w), kindList(0)) << "the palette opens on the plain boxes";
    const char* tabs[4] = {"btn_BOXES", "btn_JETS", "btn_GUNS", "btn_ARMOR"};
    // Boxes come last because the palette already opens on them; in this order every tap really
    // changes the kind.
    for (int kind : {1, 2, 3, 0}) {
        SCOPED_TRACE(kind);
        w.tap(tabs[kind]);
        // The previous kind's buttons only go at the end of a frame, so the palette is read after
        // one.
        w.frame();
        ASSERT_EQ(paletteNames(w), kindList(kind));
        for (PaletteButton* b : w.paletteButtons()) {
            const engine::Entity& part = *b->part;
            SCOPED_TRACE(part.name());
            // The part's own picture and its price.
            EXPECT_EQ(b->image->sprite, part.getComponent<render::SpriteRenderer>()->sprite);
            EXPECT_EQ(b->priceLabel->text,
                      std::to_string(part.getComponent<VehicleBlock>()->points));
            // A gun's second picture lies over the first, keeping its shape.
            const ui::Image* overlay = nullptr;
            for (engine::Entity* child : b->entity().children()) {
                // The button's main picture is an Image as well, so the overlay is picked out by
                // its name and by not being that picture.
                if (auto* img = child->getComponent<ui::Image>();
                    img && img != b->image.get() && child->name() == "overlay") {
                    overlay = img;
                }
            }
            // Only guns carry a second picture, taken from the template's first child. For the
            // other kinds the overlay must not exist at all, not merely be hidden.
            if (kind == 2) {
                ASSERT_NE(overlay, nullptr);
                EXPECT_EQ(overlay->sprite,
                          part.child(0)->getComponent<render::SpriteRenderer>()->sprite);
                EXPECT_TRUE(overlay->preserveAspect);
            } else {
                EXPECT_EQ(overlay, nullptr);
            }
        }
    }
}

TEST(WorkshopPalette, AButtonShowsTheTemplatesPriceWhateverTheDesignHolds) {
    Workshop w;
    w.tap("btn_GUNS");
    w.frame();
    ASSERT_FALSE(w.paletteButtons().empty());
    EXPECT_EQ(w.paletteButtons()[0]->part->name(), "gun_light");
    // The default design already holds two light guns, yet the button shows the price of one,
    // neither multiplied nor reduced.
    EXPECT_EQ(w.paletteButtons()[0]->priceLabel->text, "15") << "two are in the design";
}

TEST(WorkshopPalette, AKindOutsideTheFourOrAnEmptyListLeavesThePaletteEmpty) {
    for (int kind : {-1, 4, 99}) {
        SCOPED_TRACE(kind);
        Workshop w;
        // Called directly, since the four tabs only lead to kinds 0 to 3. The palette opens with
        // boxes, so an empty one afterwards shows that an unknown kind still clears the old
        // buttons.
        w.craft().showPalette(kind);
        w.frame();
        EXPECT_TRUE(w.paletteButtons().empty());
        EXPECT_EQ(w.craft().paletteRoot->childCount(), 0);
    }
    // The catalogue is shared by every engine of the process: put it back whatever happens.
    struct Restore {
        // The copy is taken when the guard is built, so the guard must stay ahead of the clear()
        // below. Its destructor also runs when an assertion ends the test early.
        std::vector<std::string> armor = GameCatalogue::current()->armorParts;
        ~Restore() { GameCatalogue::current()->armorParts = armor; }
    } restore;
    GameCatalogue::current()->armorParts.clear();
    Workshop w;
    w.tap("btn_ARMOR");
    w.frame();
    EXPECT_EQ(w.craft().paletteRoot->childCount(), 0);
}

TEST(WorkshopPalette, TwoKindsChosenInOneFrameLeaveOnlyTheSecond) {
    Workshop w;
    // Both positions are looked up beforehand, so that the two complete taps can be queued as
    // events of a single frame.
    const engine::Vec2 jets = w.centreOf("btn_JETS"), guns = w.centreOf("btn_GUNS");
    w.frame([&](engine::Input& in) {
        in.addPointerEvent({1, engine::PointerPhase::Down, jets});
        in.addPointerEvent({1, engine::PointerPhase::Up, jets});
        in.addPointerEvent({1, engine::PointerPhase::Down, guns});
        in.addPointerEvent({1, engine::PointerPhase::Up, guns});
    });
    // The boxes' buttons and the jets' went at the frame's end; the guns' stay.
    EXPECT_EQ(paletteNames(w), kindList(2));
    // Counting the root's children as well catches leftovers that the list of buttons might not
    // include.
    EXPECT_EQ(w.craft().paletteRoot->childCount(), static_cast<int>(kindList(2).size()));
}

TEST(WorkshopPalette, ChoosingAPartDressesTheGhostAndTheNextCraftMakesIt) {
    Workshop w;
    auto* temp = w.ghost().getComponent<Marker>();
    ASSERT_NE(temp, nullptr);
    engine::Entity& second = *w.ghost().child(0);
    const engine::Vec3 before = w.ghost().position();

    w.choose(2, "gun_heavy");
    // The ghost's marker and the touch placement each hold the chosen part, and a choice has to
    // reach both.
    EXPECT_EQ(temp->chosenPart->name(), "gun_heavy");
    EXPECT_EQ(w.touch().chosenPart->name(), "gun_heavy");
    EXPECT_EQ(temp->sprite->sprite, "gun_base");
    EXPECT_TRUE(second.activeSelf()) << "a gun shows its second picture";
    EXPECT_EQ(second.getComponent<render::SpriteRenderer>()->sprite, "turret_heavy");
    EXPECT_TRUE(w.craft().partChosen);
    EXPECT_EQ(w.ghost().position(), before) << "a choice moves nothing";

    w.choose(3, "armor_medium"); // another kind: the choice changes at once
    EXPECT_EQ(temp->sprite->sprite, "armor_medium");
    EXPECT_FALSE(second.activeSelf()) << "no second picture";
    w.tap("btn_craft");
    // No drag has moved the ghost, so the part appears at its starting cell, (2, 0).
    ASSERT_NE(w.partAt(2, 0), nullptr);
    // The "(Clone)" ending is still there because the new part hasn't started yet; it loses it in
    // the next frame.
    EXPECT_EQ(w.partAt(2, 0)->name(), "armor_medium(Clone)");
    EXPECT_TRUE(w.ghost().activeSelf()) << "the ghost stays for the whole visit";
}

TEST(WorkshopGrid, ElevenRowsOfFifteenCellsAtWholeLocalCoordinates) {
    Workshop w;
    engine::Entity* robot = nullptr;
    for (engine::Entity* root : w.e().roots()) {
        if (auto* r = root->getComponent<PlacementGrid>()) {
            robot = r->cellParent.get();
        }
    }
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->childCount(), 165);
    for (const engine::Entity* cell : robot->children()) {
        EXPECT_EQ(cell->name(), "border(Clone)");
    }
    // Cells are created row by row from the top left, so a cell's index is row * 15 + column.
    // Child 14 ends the top row at x -3 + 14 = 11, and child 150 opens the eleventh row at y 4 -
    // 10 = -6.
    EXPECT_EQ(robot->child(0)->localPosition(), (engine::Vec3{-3, 4, 0}));
    EXPECT_EQ(robot->child(14)->localPosition(), (engine::Vec3{11, 4, 0}));
    EXPECT_EQ(robot->child(150)->localPosition(), (engine::Vec3{-3, -6, 0}));
    EXPECT_EQ(robot->child(164)->localPosition(), (engine::Vec3{11, -6, 0}));
    // What the touch placement finds on the grid's layer.
    const physics::PhysicsWorld& world = physics::PhysicsWorld::of(w.e());
    auto onGrid = [&](float lx, float ly) {
        // The cases are in the grid's local coordinates while the physics query wants world ones,
        // hence the conversion. The query uses the touch placement's own layer mask, so it finds
        // what a drag would find.
        const engine::Vec3 at = robot->transformPoint({lx, ly, 0});
        return world.overlapPoint(at.xy(), w.touch().gridLayers) != nullptr;
    };
    struct Case {
        float x, y;
        bool inside;
    };
    // The four corner cells and the middle one must be hit, and a point one cell beyond each of
    // the four sides must not.
    for (const Case k : {Case{-3, 4, true}, Case{11, 4, true}, Case{-3, -6, true},
                         Case{11, -6, true}, Case{4, -1, true}, Case{12, 0, false},
                         Case{-4, 0, false}, Case{0, 5, false}, Case{0, -7, false}}) {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
        EXPECT_EQ(onGrid(k.x, k.y), k.inside);
    }
}

} // namespace
