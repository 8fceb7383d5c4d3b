// The workshop's budget (earned with kills), its cap, the point total and its display.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "support/workshop_fixture.h"

namespace {

using gametest::DesignPart;
using gametest::Workshop;

// A stored design that loads no part: the workshop opens empty.
void emptyDesign(engine::SettingsStore& store) {
    gametest::storeDesign(store, {{"no_such_part", 0, 0, 0}});
}

TEST(WorkshopBudget, TheBudgetFollowsTheStoredBonusAndIsCappedAfterTheFirstFrame) {
    struct Case {
        std::optional<int> pointmax;
        int firstFrame; // computed at the start
        int after;      // from the end of the first frame on
    };
    const Case cases[] = {
        {std::nullopt, 290, 290},
        {0, 290, 290},
        {150, 440, 440},
        {210, 500, 500},
        {211, 501, 500},
        {380, 670, 500},
        {1000, 670, 500},
        // Damaged stored values: the top of the int range does not overflow the sum, and a
        // negative bonus lowers the budget as the formula says.
        {std::numeric_limits<int>::max(), 670, 500},
        {-200, 90, 90},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "pointmax " << k.pointmax.value_or(-1));
        Workshop w([&](engine::SettingsStore& s) {
            emptyDesign(s);
            if (k.pointmax) {
                s.setInt(names::keys::pointmax, *k.pointmax);
            }
        });
        // The first frame's display stands as computed; the late step caps it after.
        EXPECT_EQ(w.craft().pointLabel->text, "0/" + std::to_string(k.firstFrame));
        EXPECT_EQ(w.craft().budget, k.after);
        w.frame();
        EXPECT_EQ(w.craft().pointLabel->text, "0/" + std::to_string(k.after));
        // The recount every second computes it again and the late step caps it again.
        w.client->seconds(1.5f);
        EXPECT_EQ(w.craft().budget, k.after);
        EXPECT_EQ(w.craft().pointLabel->text, "0/" + std::to_string(k.after));
    }
}

TEST(WorkshopBudget, TheFirstVisitCreatesTheExperienceCounter) {
    Workshop w([](engine::SettingsStore& s) { EXPECT_FALSE(s.hasKey(names::keys::exp)); });
    EXPECT_TRUE(w.store().hasKey(names::keys::exp));
    EXPECT_EQ(w.store().getInt(names::keys::exp, -1), 0);

    Workshop kept([](engine::SettingsStore& s) { s.setInt(names::keys::exp, 3); });
    EXPECT_EQ(kept.store().getInt(names::keys::exp), 3) << "an existing counter is kept";
}

TEST(WorkshopBudget, TheDisplayShowsTheTotalAgainstTheBudgetAndDividesAsFloats) {
    Workshop w;
    EXPECT_EQ(w.craft().designPoints, 83) << "the default design";
    EXPECT_EQ(w.craft().pointLabel->text, "83/290");
    w.craft().designPoints = 145;
    w.frame();
    EXPECT_FLOAT_EQ(w.craft().pointSlider->value, 0.5f);
    EXPECT_EQ(w.craft().pointLabel->text, "145/290");
    // The recount every second makes the total exact again.
    w.client->seconds(1.1f);
    EXPECT_EQ(w.craft().designPoints, 83);
}

TEST(WorkshopBudget, KillsInAMatchRaiseTheWorkshopBudget) {
    auto c = gametest::offlineMatch(71, 0, 0);
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    // "pointmax" rises with each kill while it is below 10: five kills make it 5.
    for (int i = 0; i < 5; ++i) {
        hero->creditKill();
    }
    EXPECT_EQ(c->e().settings().getInt(names::keys::pointmax), 5);
    c->e().loadSceneNow(names::scenes::room_craft);
    c->frames(2);
    const auto* craft = c->e().published<WorkshopController>();
    ASSERT_NE(craft, nullptr);
    EXPECT_EQ(craft->budget, 295);
}

TEST(WorkshopBudget, ARemovedPartGivesItsPointsBackAtTheEndOfTheFrame) {
    Workshop w;
    engine::Entity* armor = w.partAt(1, 0);
    ASSERT_NE(armor, nullptr);
    const int price = armor->getComponent<VehicleBlock>()->points;
    ASSERT_GT(price, 0);
    w.e().destroy(armor);
    EXPECT_EQ(w.craft().designPoints, 83) << "until the destruction takes effect";
    w.frame();
    EXPECT_EQ(w.craft().designPoints, 83 - price);
    EXPECT_EQ(w.partAt(1, 0), nullptr);
}

} // namespace
