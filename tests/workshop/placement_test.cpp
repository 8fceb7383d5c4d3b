// Touch placement: drags on the touch area move the ghost from cell to cell, and the craft,
// delete and turn buttons act at its cell. Everything goes through the UI's pointer events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "support/workshop_fixture.h"

namespace {

using engine::Vec2;
using gametest::DesignPart;
using gametest::row;
using gametest::storeDesign;
using gametest::Workshop;

engine::Vec2 ghostCell(Workshop& w) {
    return w.ghost().position().xy();
}

TEST(WorkshopPlacement, DragsMoveTheGhostByTheTravelOverThirtyTwoPixels) {
    struct Case {
        const char* what;
        Vec2 start;              // the ghost's cell before the drag
        std::vector<Vec2> steps; // pointer travel, one event each
        Vec2 end;
    };
    const Case cases[] = {
        {"32 px moves nothing", {2, 0}, {{32, 0}}, {2, 0}},
        {"33 px right steps 1.03: one cell", {2, 0}, {{33, 0}}, {3, 0}},
        {"33 px left", {2, 0}, {{-33, 0}}, {1, 0}},
        {"33 px down", {2, 0}, {{0, -33}}, {2, -1}},
        {"(20, 30) steps (0.625, 0.9375)", {2, 0}, {{20, 30}}, {3, 1}},
        {"(16, 28) from an even x stays at x", {2, 0}, {{16, 28}}, {2, 1}},
        {"(16, 28) from an odd x goes to the even x", {3, 0}, {{16, 28}}, {4, 1}},
        {"100 px in one event: three cells", {2, 0}, {{100, 0}}, {5, 0}},
        {"small moves add up until they pass 32 px", {2, 0}, {{20, 0}, {20, 0}}, {3, 0}},
        {"each step starts from the pointer", {2, 0}, {{40, 0}, {40, 0}, {40, 0}}, {5, 0}},
        {"a step off the grid stays put", {7, 0}, {{33, 0}}, {7, 0}},
        {"and its travel is spent", {7, 0}, {{33, 0}, {-20, 0}}, {7, 0}},
        {"the top edge holds too", {0, 5}, {{0, 40}, {0, 40}}, {0, 5}},
        {"the far corner", {-7, -5}, {{-40, -40}}, {-7, -5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Workshop w;
        w.putGhost(k.start.x, k.start.y);
        w.drag(k.steps);
        EXPECT_EQ(ghostCell(w).x, k.end.x);
        EXPECT_EQ(ghostCell(w).y, k.end.y);
    }
}

TEST(WorkshopPlacement, TheStepIsTheTravelOverThirtyTwo) {
    Workshop w;
    const Vec2 at = w.dragStart();
    w.frame([&](engine::Input& in) { in.addPointerEvent({1, engine::PointerPhase::Down, at}); });
    w.frame([&](engine::Input& in) {
        in.addPointerEvent({1, engine::PointerPhase::Move, at + Vec2{20, 30}});
    });
    EXPECT_FLOAT_EQ(w.touch().lastStep().x, -0.625f);
    EXPECT_FLOAT_EQ(w.touch().lastStep().y, -0.9375f);
    w.frame([&](engine::Input& in) {
        in.addPointerEvent({1, engine::PointerPhase::Move, at + Vec2{20, 40}});
    });
    EXPECT_EQ(w.touch().lastStep(), engine::Vec3{}) << "10 px from the new reference point";
}

TEST(WorkshopPlacement, ADragThatStartsOnAControlMovesNothing) {
    Workshop w;
    const Vec2 on = w.centreOf("btn_turn");
    w.frame([&](engine::Input& in) { in.addPointerEvent({1, engine::PointerPhase::Down, on}); });
    w.frame([&](engine::Input& in) {
        in.addPointerEvent({1, engine::PointerPhase::Move, on + Vec2{-100, 0}});
    });
    w.frame([&](engine::Input& in) {
        in.addPointerEvent({1, engine::PointerPhase::Up, on + Vec2{-100, 0}});
    });
    EXPECT_EQ(ghostCell(w).x, 2);
}

TEST(WorkshopPlacement, CraftPlacesTheChosenPartAtTheGhost) {
    engine::LogCapture log;
    Workshop w;
    w.choose(1, "jet_strong");
    w.drag({{33, 33}}); // from (2, 0) to (3, 1)
    w.tap("btn_craft");
    engine::Entity* jet = w.partAt(3, 1);
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(jet->name(), "jet_strong(Clone)") << "until it starts";
    EXPECT_EQ(w.craft().designPoints, 83 + 25) << "added at once";
    w.frame();
    EXPECT_EQ(jet->name(), "jet_strong");
    EXPECT_TRUE(log.contains("hit2Dborder"));
    EXPECT_TRUE(log.contains("jet_strong"));
    w.client->seconds(1.1f);
    EXPECT_EQ(w.craft().designPoints, 83 + 25) << "the recount agrees";
    // The chosen part stays chosen: another copy elsewhere.
    w.putGhost(3, -1);
    w.tap("btn_craft");
    ASSERT_NE(w.partAt(3, -1), nullptr);
    EXPECT_EQ(w.partAt(3, -1)->name(), "jet_strong(Clone)");
}

TEST(WorkshopPlacement, APlacedPartTakesTheIndexOfItsDistanceFromTheCore) {
    struct Case {
        Vec2 cell;
        int index; // in the part holder's child order, of 9 parts
    };
    for (const Case k :
         {Case{{2, 0}, 1}, Case{{2, 2}, 1}, Case{{4, 0}, 3}, Case{{-7, 5}, 7}, Case{{0, 0}, 0}}) {
        SCOPED_TRACE(testing::Message() << k.cell.x << ", " << k.cell.y);
        Workshop w;
        w.choose(0, "box_heavy");
        w.putGhost(k.cell.x, k.cell.y);
        w.tap("btn_craft");
        engine::Entity* part = w.partAt(k.cell.x, k.cell.y);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->siblingIndex(), k.index);
        EXPECT_EQ(w.holder().childCount(), 9);
    }
    // Past the end of a shorter design: last.
    Workshop w([](engine::SettingsStore& s) { storeDesign(s, {{"box_light", 1, 0, 0}}); });
    w.choose(0, "box_heavy");
    w.putGhost(5, 0);
    w.tap("btn_craft");
    EXPECT_EQ(w.design().back(), (DesignPart{"box_heavy(Clone)", 5, 0, 0}));
}

TEST(WorkshopPlacement, CraftOverAPartReplacesIt) {
    Workshop w;
    w.choose(0, "box_heavy");
    w.putGhost(1, 0); // the light armor of the default design
    w.tap("btn_craft");
    w.frame();
    EXPECT_EQ(w.partAt(1, 0)->name(), "box_heavy");
    EXPECT_EQ(w.holder().childCount(), 8);
    EXPECT_EQ(w.craft().designPoints, 83 - 8 + 8);
}

TEST(WorkshopPlacement, CraftOverBudgetStillDeletesThePartThereAndFlashesTheTotal) {
    // 285 points: nine rapid guns, a small jet and a plain box, against 290.
    Workshop w([](engine::SettingsStore& s) {
        storeDesign(s, row("gun_rapid", 9, -6, 3) + row("jet_small", 1, -6, 2) +
                           row("box_light", 1, -5, 2));
    });
    ASSERT_EQ(w.craft().designPoints, 285);
    const render::Color normal = w.craft().pointLabel->color;
    w.choose(2, "gun_rapid");
    w.putGhost(-5, 2); // the plain box (the hero stands at the origin, unrotated)
    ASSERT_NE(w.partAt(-5, 2), nullptr);
    w.tap("btn_craft");
    // 285 + 30 is over 290 even though the box (5) goes: nothing new, the box gone.
    EXPECT_EQ(w.partAt(-5, 2), nullptr);
    EXPECT_EQ(w.holder().childCount(), 10);
    EXPECT_EQ(w.craft().designPoints, 280);
    w.frame();
    EXPECT_NE(w.craft().pointLabel->color.g, normal.g) << "the total flashes";
    w.client->seconds(WorkshopController::kFlashSeconds + 0.1f);
    EXPECT_EQ(w.craft().pointLabel->color.g, normal.g) << "and settles";
    // Within the budget it goes in.
    w.tap("btn_craft");
    EXPECT_EQ(w.partAt(-5, 2), nullptr) << "280 + 30 is still over";
    w.choose(1, "jet_small");
    w.tap("btn_craft");
    EXPECT_NE(w.partAt(-5, 2), nullptr);
    EXPECT_EQ(w.craft().designPoints, 290);
}

TEST(WorkshopPlacement, TheCoreIsNeverDeleted) {
    Workshop w;
    w.putGhost(0, 0);
    w.tap("btn_delete");
    w.frame();
    EXPECT_FALSE(w.hero().destroyRequested());
    EXPECT_EQ(w.e().countWithTag(names::tags::Player), 1);
    // Craft there places the part on top of the core, at the front of the order.
    w.choose(3, "armor_light");
    w.putGhost(0, 0);
    w.tap("btn_craft");
    w.frame();
    EXPECT_EQ(w.e().countWithTag(names::tags::Player), 1);
    ASSERT_NE(w.partAt(0, 0), nullptr);
    EXPECT_EQ(w.partAt(0, 0)->siblingIndex(), 0);
    EXPECT_EQ(w.holder().childCount(), 9);
}

TEST(WorkshopPlacement, CraftWithNothingChosenOnlyDeletes) {
    Workshop w;
    w.putGhost(0, 1); // a light gun
    w.tap("btn_craft");
    w.frame();
    EXPECT_EQ(w.partAt(0, 1), nullptr);
    EXPECT_EQ(w.holder().childCount(), 7);
    EXPECT_EQ(w.craft().designPoints, 83 - 15);
}

TEST(WorkshopPlacement, DeleteRemovesThePartUnderTheGhostOnly) {
    Workshop w;
    w.putGhost(3, 3); // empty
    w.tap("btn_delete");
    EXPECT_EQ(w.holder().childCount(), 8);
    w.putGhost(-1, 0);
    w.tap("btn_delete");
    EXPECT_EQ(w.holder().childCount(), 7);
    EXPECT_EQ(w.partAt(-1, 0), nullptr);
    EXPECT_EQ(w.craft().designPoints, 83 - 15);
}

TEST(WorkshopPlacement, TurnGivesTheGhostAQuarterTurnClockwise) {
    Workshop w;
    const engine::Quat first = w.ghost().rotation();
    for (const float expected : {270.0f, 180.0f, 90.0f}) {
        w.tap("btn_turn");
        EXPECT_NEAR(w.ghost().rotation().zDegrees(), expected, 1e-3);
    }
    w.tap("btn_turn");
    const engine::Vec3 r = w.ghost().rotation().rotate({1, 0, 0});
    const engine::Vec3 r0 = first.rotate({1, 0, 0});
    EXPECT_NEAR(r.x, r0.x, 1e-5);
    EXPECT_NEAR(r.y, r0.y, 1e-5);
    // A part takes the ghost's turn when it is placed, and keeps it.
    w.choose(1, "jet_twin");
    w.tap("btn_turn");
    w.tap("btn_craft");
    w.tap("btn_turn");
    EXPECT_NEAR(w.partAt(2, 0)->rotation().zDegrees(), 270, 1e-3);
}

TEST(WorkshopPlacement, ThePreviewShowsThePartUnderTheGhost) {
    Workshop w;
    const engine::Entity& shown = w.touch().previewImage->entity();
    const engine::Entity& second = w.touch().previewOverlay->entity();
    w.drag({{-33, 0}}); // onto the light armor at (1, 0): no second picture
    EXPECT_TRUE(shown.activeSelf());
    EXPECT_EQ(w.touch().previewImage->sprite, "armor_light");
    EXPECT_FALSE(second.activeSelf());
    w.drag({{-33, 33}}); // onto the light gun at (0, 1): its turret too
    EXPECT_TRUE(shown.activeSelf());
    EXPECT_EQ(w.touch().previewImage->sprite, "gun_base");
    EXPECT_TRUE(second.activeSelf());
    EXPECT_EQ(w.touch().previewOverlay->sprite, "turret_light");
    w.drag({{0, 33}}); // an empty cell
    EXPECT_FALSE(shown.activeSelf());
    EXPECT_FALSE(second.activeSelf());
    // Craft and delete show what their action left under the ghost.
    w.choose(2, "gun_spin");
    w.tap("btn_craft");
    EXPECT_TRUE(shown.activeSelf());
    EXPECT_EQ(w.touch().previewOverlay->sprite, "turret_spread");
    w.tap("btn_delete");
    EXPECT_FALSE(shown.activeSelf());
    EXPECT_FALSE(second.activeSelf());
}

} // namespace
