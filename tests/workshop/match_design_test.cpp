// The stored design as a match reads it: the lobby's switch "MY DESIGN" (stored, and on by
// itself once a design is saved), the parts a match can place and those it leaves out, the
// player's budget, and the bare core whenever the design cannot be used.
#include "workshop/match_design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "balance/balance.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "support/workshop_fixture.h"
#include "workshop/design_budget.h"
#include "workshop/stored_design.h"

namespace {

using gametest::DesignPart;
using gametest::storeDesign;

// A store holding the design with the switch on.
engine::SettingsStore withDesign(const std::vector<DesignPart>& parts, int pointmax = 0) {
    engine::SettingsStore store;
    storeDesign(store, parts);
    // With the default of 0 the budget is 290; a test whose design costs more passes a larger
    // bonus, which adds to that point for point.
    store.setInt(names::keys::pointmax, pointmax);
    // Set outright, so no test built on this helper depends on the switch coming on by itself for
    // a stored design.
    workshop::setDesignSwitch(store, true);
    return store;
}

// One store goes through every state in turn, so the order of the steps matters: until the switch
// is set it follows whether a design is stored, and from then on only the stored value counts.
TEST(MatchDesign, TheSwitchIsOffBeforeADesignIsStoredOnAfterAndAsStoredOnceSet) {
    engine::SettingsStore store;
    EXPECT_FALSE(workshop::designSwitchOn(store));
    storeDesign(store, {{"jet_small", -1, 0, 0}});
    EXPECT_TRUE(workshop::designSwitchOn(store)) << "a design stored before the switch was set";
    workshop::setDesignSwitch(store, false);
    EXPECT_FALSE(workshop::designSwitchOn(store));
    // Off has to be a value of its own: with nothing set, this same store read as on a few steps
    // earlier.
    EXPECT_EQ(store.getInt(names::keys::mydesign), 0);
    workshop::setDesignSwitch(store, true);
    EXPECT_TRUE(workshop::designSwitchOn(store));
    // A zero here leaves the store without a usable design. The switch still reads on because it
    // was set explicitly, so a caller can't take "on" to mean that there are parts to place;
    // designForMatch answers that separately.
    store.setInt(names::keys::slot0, 0);
    EXPECT_TRUE(workshop::designSwitchOn(store)) << "as stored";
    EXPECT_EQ(workshop::designForMatch(store).design, VehicleDesign{}) << "but nothing to use";
}

TEST(MatchDesign, SavingADesignInTheWorkshopSwitchesItOnAndAnEmptyOneDoesNot) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty design" : "the default design");
        // The switch starts explicitly off, so finding it on afterwards can only be the work of
        // the save.
        gametest::Workshop w([](engine::SettingsStore& s) { workshop::setDesignSwitch(s, false); });
        if (empty) {
            for (engine::Entity* part : w.holder().children()) {
                w.e().destroy(part);
            }
            // Destroyed parts stay in the holder until the frame ends; without this frame the save
            // would still find them and the design would not be empty.
            w.frame();
        }
        w.tap("btn_save");
        // Both cases leave the workshop, so an empty design doesn't block the button; it just
        // leaves the switch as it was.
        ASSERT_EQ(w.e().sceneName(), names::scenes::room_name);
        EXPECT_EQ(workshop::designSwitchOn(w.store()), !empty);
    }
}

TEST(MatchDesign, TheStoredDesignStartsTheMatchOnItsCellsWithItsQuarterTurns) {
    engine::LogCapture log;
    // Stored turns are in degrees, the match's design counts quarter turns from 0 to 3. 270 and
    // -90 both become 3, 450 wraps round to 1, and 180.3 is near enough to a half turn to become
    // 2.
    const engine::SettingsStore store = withDesign({{"jet_twin", -1, 0, 0},
                                                    {"gun_light", 0, 1, 90},
                                                    {"armor_light", 1, 0, 270},
                                                    {"jet_small", -1, -1, -90},
                                                    {"box_light", 2, 0, 180.3f},
                                                    {"gun_heavy", 3, -2, 450}});
    const workshop::MatchDesign chosen = workshop::designForMatch(store);
    EXPECT_EQ(chosen.bareBecause, "");
    EXPECT_EQ(chosen.design, (VehicleDesign{{{"jet_twin", -1, 0, 0},
                                             {"gun_light", 0, 1, 1},
                                             {"armor_light", 1, 0, 3},
                                             {"jet_small", -1, -1, 3},
                                             {"box_light", 2, 0, 2},
                                             {"gun_heavy", 3, -2, 1}}}));
    EXPECT_EQ(log.count("match: the hero starts with the stored design (6 parts, 78 of 290 "
                        "points)"),
              1);
}

TEST(MatchDesign, PartsAMatchCannotPlaceAreLeftOutEachWithALine) {
    engine::LogCapture log;
    // Only the first part survives. Stored parts are numbered from 0, so the box at x 1.5 is
    // "stored part 2" in the log. The light gun is sound in itself but shares (-1, 0) with the
    // small jet, and the earlier part keeps the cell.
    engine::SettingsStore store = withDesign({{"jet_small", -1, 0, 0},
                                              {"rocket", 2, 0, 0},
                                              {"box_light", 1.5f, 0, 0},
                                              {"box_light", 2, 1, 45},
                                              {"box_light", 0, 0, 0},
                                              {"gun_light", -1, 0, 0},
                                              {"box_light", 3, 3, 0}});
    // Its cell and its turn about z are both fine, so the turn about x is the sole reason for part
    // 6 to be left out.
    store.setFloat(workshop::storedPartKey(6, "rx"), 180); // upside down
    const workshop::MatchDesign chosen = workshop::designForMatch(store);
    EXPECT_EQ(chosen.design, (VehicleDesign{{{"jet_small", -1, 0, 0}}}));
    // Parts with an unusable position or turn are reported by their stored number, the others by
    // name and cell. Each line must appear exactly once, so no part is reported twice.
    for (const char* line : {
             "match: the design leaves out stored part 2 (\"box_light\"): it stands off the cells "
             "of the part holder",
             "match: the design leaves out stored part 3 (\"box_light\"): it is not turned by "
             "quarter turns about the core",
             "match: the design leaves out stored part 6 (\"box_light\"): it is not turned by "
             "quarter turns about the core",
             "match: the design leaves out \"rocket\" at (2, 0): it names no part",
             "match: the design leaves out \"box_light\" at (0, 0): its cell is the core's",
             "match: the design leaves out \"gun_light\" at (-1, 0): its cell is another part's",
         }) {
        EXPECT_EQ(log.count(line), 1) << line;
    }
}

TEST(MatchDesign, ADesignOverThePlayersBudgetOrThePartCapIsHeldToThem) {
    engine::LogCapture log;
    // 31 light armor parts cost 248 and 37 cost 296: within a new player's 290, and not.
    const auto armor = [](int n) {
        std::vector<DesignPart> parts;
        for (int i = 0; i < n; ++i) {
            // Fills rows of 15 from x -7 to 7, starting at y 1 so that no part lands on the core's
            // cell. Part 36, the last of 37, stands at (-1, 3).
            parts.push_back(
                {"armor_light", static_cast<float>(i % 15 - 7), static_cast<float>(i / 15 + 1), 0});
        }
        return parts;
    };
    EXPECT_FALSE(workshop::designForMatch(withDesign(armor(31))).design.empty());
    // Going over the budget costs the whole design: it isn't trimmed to the parts that would fit,
    // unlike a design with too many parts.
    const workshop::MatchDesign over = workshop::designForMatch(withDesign(armor(37)));
    EXPECT_TRUE(over.design.empty());
    EXPECT_EQ(over.bareBecause,
              "the stored design breaks the rules: it costs 296 points, over the budget of 290");
    // A bonus of 6 makes the budget 296, exactly what the 37 parts cost, so a design may use up
    // its budget to the last point.
    EXPECT_EQ(workshop::designForMatch(withDesign(armor(37), 6)).design.parts.size(), 37u)
        << "the budget the player has earned";

    // More parts than a vehicle holds: its first ones, within the budget.
    std::vector<DesignPart> many;
    for (int i = 0; i < balance::hero.maxParts + 5; ++i) {
        many.push_back(
            {"box_light", static_cast<float>(i % 15 - 7), static_cast<float>(i / 15 + 1), 0});
    }
    // At 5 points each, even all 45 boxes cost 225, well inside the budget of 340, so the part cap
    // alone decides here.
    const workshop::MatchDesign capped = workshop::designForMatch(withDesign(many, 50));
    ASSERT_EQ(capped.design.parts.size(), static_cast<std::size_t>(balance::hero.maxParts));
    // The last part kept is number 39, at x 39 % 15 - 7 = 2. That shows the cut keeps the stored
    // order and drops the tail.
    EXPECT_EQ(capped.design.parts.back().x, (balance::hero.maxParts - 1) % 15 - 7);
    // The expected text spells out 45 and 40, so it has to change together with
    // balance::hero.maxParts.
    EXPECT_EQ(log.count("match: the design holds 45 parts; a vehicle holds 40, its first ones"), 1);
}

TEST(MatchDesign, TheHeroStartsBareWhenTheSwitchIsOffOrNothingCanBeUsed) {
    engine::LogCapture log;
    struct Case {
        const char* what;
        engine::SettingsStore store;
        const char* because;
    };
    // The design itself is usable, which leaves the switch as the only reason for the bare start.
    engine::SettingsStore off = withDesign({{"jet_small", -1, 0, 0}});
    workshop::setDesignSwitch(off, false);
    engine::SettingsStore onWithout;
    workshop::setDesignSwitch(onWithout, true);
    // The store that never held a design gives the same reason as the one switched off, because an
    // unset switch without a design reads as off. "no design is stored" therefore needs the switch
    // set by hand. In the last case one part sits on the core's cell and the other names no part.
    Case cases[] = {
        {"switched off", std::move(off), "\"MY DESIGN\" is off"},
        {"never stored", engine::SettingsStore{}, "\"MY DESIGN\" is off"},
        {"switched on without a design", std::move(onWithout), "no design is stored"},
        {"nothing placeable", withDesign({{"jet_small", 0, 0, 0}, {"nothing", 1, 0, 0}}),
         "the stored design has no part a match can place"},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string line = "match: the hero starts bare: " + std::string(k.because);
        // The log runs across all the cases and the first two expect the same line, so each case
        // checks for one more than before instead of a total.
        const int before = log.count(line);
        const workshop::MatchDesign chosen = workshop::designForMatch(k.store);
        EXPECT_TRUE(chosen.design.empty());
        EXPECT_EQ(chosen.bareBecause, k.because);
        EXPECT_EQ(log.count(line), before + 1);
    }
}

TEST(DesignBudget, TheBudgetInForceIsTheComputedOneCapped) {
    struct Case {
        int pointmax, computed, inForce;
    };
    // The bonus stops counting at 380 (290 + 380 = 670), which also keeps the largest int from
    // overflowing the sum; the cap of 500 comes after that. 210 is the last bonus that counts in
    // full, and 211 computes 501 but is held to 500.
    for (const Case& k : {Case{0, 290, 290}, Case{150, 440, 440}, Case{210, 500, 500},
                          Case{211, 501, 500}, Case{380, 670, 500}, Case{2147483647, 670, 500}}) {
        SCOPED_TRACE(k.pointmax);
        EXPECT_EQ(workshop::computedBudget(k.pointmax), k.computed);
        EXPECT_EQ(workshop::designBudget(k.pointmax), k.inForce);
    }
}

} // namespace
