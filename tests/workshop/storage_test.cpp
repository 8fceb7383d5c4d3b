// The stored design: its keys and types, saving within the budget, loading, the default
// design, damaged entries, and a round trip through the real settings file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/settings_file.h"
#include "platform/ui/label.h"
#include "support/workshop_fixture.h"

namespace {

using gametest::DesignPart;
using gametest::row;
using gametest::storedDesign;
using gametest::storeDesign;
using gametest::Workshop;

// Fields are name, x, y and the turn in degrees. The order counts as well, because designs are
// compared as vectors and a part's position in the list becomes its index in the stored keys.
const std::vector<DesignPart> kDefault = {
    {"jet_twin", -1, 0, 0}, {"jet_small", -1, 1, 0}, {"jet_small", -1, -1, 0},
    {"gun_light", 0, 1, 0}, {"gun_light", 0, -1, 0}, {"armor_light", 1, 0, 0},
    {"box_light", 1, 1, 0}, {"box_light", 1, -1, 0},
};

// Saves by the save button, as the player does; true when the workshop left for the lobby.
bool save(Workshop& w) {
    // The result comes from the scene that is open after the tap, so a refused save shows up as
    // false without any message being read.
    w.tap("btn_save");
    return w.e().sceneName() == names::scenes::room_name;
}

TEST(WorkshopStorage, TheFirstVisitBuildsTheDefaultDesign) {
    Workshop w;
    EXPECT_EQ(w.design(), kDefault);
    EXPECT_EQ(w.craft().designPoints, 83);
    // The pattern stays where it is, hidden.
    EXPECT_EQ(w.craft().defaultDesign->childCount(), 8);
    EXPECT_FALSE(w.craft().defaultDesign->activeInHierarchy());
}

TEST(WorkshopStorage, AStoredCountBelowOneGivesTheDefaultDesign) {
    // Zero is the boundary and -3 stands for negative counts. Both must be treated alike, as no
    // design to load.
    for (const int slot0 : {0, -3}) {
        SCOPED_TRACE(slot0);
        Workshop w([&](engine::SettingsStore& s) {
            // A loadable part is stored first, so the default can only come from the count. The
            // count is set afterwards because storeDesign writes its own.
            storeDesign(s, {{"gun_heavy", 3, 3, 0}});
            s.setInt(names::keys::slot0, slot0);
        });
        EXPECT_EQ(w.design(), kDefault);
    }
}

TEST(WorkshopStorage, SavingWritesEveryPartUnderItsKeysWithTheirTypes) {
    Workshop w;
    ASSERT_TRUE(save(w));
    engine::SettingsStore& s = w.store();
    // The fallback of -1 tells a missing count from a stored one.
    EXPECT_EQ(s.getInt("slot0", -1), 8);
    EXPECT_EQ(storedDesign(s), kDefault);
    for (int i = 0; i < 8; ++i) {
        const std::string k = "slot0_" + std::to_string(i);
        SCOPED_TRACE(k);
        // A key is the slot, the index and the field run together, so the fourth part's x is under
        // "slot0_3px".
        EXPECT_EQ(s.getString(k + "name"), kDefault[static_cast<std::size_t>(i)].name);
        for (const char* f : {"px", "py", "pz", "rx", "ry", "rz"}) {
            SCOPED_TRACE(f);
            // Floats, not ints or texts: a read as another type gives the fallback.
            EXPECT_TRUE(s.hasKey(k + f));
            // No part of the default design has -99 as a value, so getting it back means the store
            // refused to read the float as an int.
            EXPECT_EQ(s.getInt(k + f, -99), -99);
            EXPECT_EQ(s.getString(k + f, "none"), "none");
            // NaN as the fallback cannot be mistaken for a coordinate or an angle, zero included.
            EXPECT_FALSE(std::isnan(s.getFloat(k + f, std::numeric_limits<float>::quiet_NaN())));
        }
        EXPECT_EQ(s.getInt(k + "name", -99), -99) << "the name is a text";
    }
    // Eight parts use the indexes 0 to 7, so 8 is the first that must not exist.
    EXPECT_FALSE(s.hasKey("slot0_8name"));
    EXPECT_FALSE(s.hasKey("slot0_00name")) << "indexes have no leading zeros";
}

TEST(WorkshopStorage, AnEmptyDesignStoresZeroPartsAndTheNextVisitBuildsTheDefault) {
    Workshop w;
    for (engine::Entity* part : w.holder().children()) {
        w.e().destroy(part);
    }
    // A frame runs between the destroy calls and the count, and the check after it makes sure that
    // the save meets an empty holder.
    w.frame();
    ASSERT_EQ(w.holder().childCount(), 0);
    ASSERT_TRUE(save(w));
    EXPECT_EQ(w.store().getInt("slot0", -1), 0);
    EXPECT_FALSE(w.store().hasKey("slot0_0name"));
    // The same store is kept for this visit, so the zero just saved is what the load finds.
    w.open();
    EXPECT_EQ(w.design(), kDefault);
}

TEST(WorkshopStorage, ADesignAtTheBudgetSavesAndOnePointOverIsRefused) {
    // Nine rapid guns (30 each), a plain box (5) and two heavy boxes (8 each): 291 points.
    const std::vector<DesignPart> design =
        row("gun_rapid", 9, -6, 3) + row("box_light", 1, -6, 2) + row("box_heavy", 2, -5, 2);
    struct Case {
        int pointmax; // the budget is 290 + pointmax
        bool saved;
    };
    // With 1 the budget is 291, equal to the design's cost, and the save goes through. With 0 it
    // is 290, one point short.
    for (const Case k : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(k.pointmax);
        Workshop w([&](engine::SettingsStore& s) {
            storeDesign(s, design);
            s.setInt(names::keys::pointmax, k.pointmax);
        });
        ASSERT_EQ(w.craft().designPoints, 291);
        // Move a part so that a save would change the store.
        w.holder().child(0)->setLocalPosition({-7, -5, 0});
        EXPECT_EQ(save(w), k.saved);
        // The first gun was stored at x -6 and then moved to -7, so this value shows whether the
        // save wrote anything.
        EXPECT_EQ(storedDesign(w.store())[0].x, k.saved ? -7.0f : -6.0f);
        if (!k.saved) {
            // Time runs on so that a delayed change to the lobby would be noticed too.
            w.client->seconds(1.5f);
            EXPECT_EQ(w.e().sceneName(), names::scenes::room_craft) << "the player stays";
        }
    }
}

TEST(WorkshopStorage, ABudgetAbove500IsCappedBeforeTheSaveCompares) {
    struct Case {
        int parts; // rapid guns of 30 points
        bool saved;
    };
    // At 30 points each, 17 guns cost 510 and exceed the cap of 500, while 16 cost 480 and fit.
    for (const Case k : {Case{17, false}, Case{16, true}}) {
        SCOPED_TRACE(k.parts);
        // 510 or 480 points, with a budget that computes to 670.
        Workshop w([&](engine::SettingsStore& s) {
            // Fifteen guns from x -7 to 7 fill a whole row of the grid, so the one or two left
            // over go on the row below.
            storeDesign(s, row("gun_rapid", 15, -7, 4) + row("gun_rapid", k.parts - 15, -7, 3));
            s.setInt(names::keys::pointmax, 400);
        });
        EXPECT_EQ(save(w), k.saved);
    }
}

TEST(WorkshopStorage, AShorterDesignLeavesTheOldEntriesUnread) {
    Workshop w([](engine::SettingsStore& s) {
        storeDesign(s, row("armor_heavy", 8, -3, -2));
        // Only the count shrinks. Entries 5 to 7 stay in the store, and the load must stop before
        // them.
        s.setInt("slot0", 5);
    });
    EXPECT_EQ(w.design(), row("armor_heavy", 5, -3, -2));
    ASSERT_TRUE(save(w));
    EXPECT_EQ(w.store().getInt("slot0"), 5);
    // Saving five parts neither erases nor rewrites the later entries. Entry 5, for example, keeps
    // its x of -3 + 5 = 2.
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(w.store().getString("slot0_" + std::to_string(i) + "name"), "armor_heavy");
        EXPECT_EQ(w.store().getFloat("slot0_" + std::to_string(i) + "px"),
                  static_cast<float>(-3 + i));
    }
}

TEST(WorkshopStorage, LoadingThenSavingWritesTheSameNamesOrderAndPositions) {
    const std::vector<DesignPart> design = {
        {"gun_heavy", 2, 0, 270},  {"jet_strong", -2, 0, 0}, {"armor_medium", 0, 2, 90},
        {"box_heavy", 0, -2, 180}, {"gun_spin", 5, -4, 0},   {"jet_small", -7, 5, 270},
    };
    Workshop w([&](engine::SettingsStore& s) { storeDesign(s, design); });
    EXPECT_EQ(w.design(), design);
    // A few frames pass between load and save, so anything that shifted the parts while the
    // workshop runs would show in the stored values.
    w.frames(3);
    ASSERT_TRUE(save(w));
    const std::vector<DesignPart> again = storedDesign(w.store());
    ASSERT_EQ(again.size(), design.size());
    for (std::size_t i = 0; i < design.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again[i].name, design[i].name);
        EXPECT_EQ(again[i].x, design[i].x);
        EXPECT_EQ(again[i].y, design[i].y);
        // Cells must match exactly, but the angle is allowed a small rounding error.
        EXPECT_NEAR(again[i].rz, design[i].rz, 1e-3);
    }
}

TEST(WorkshopStorage, AMissingNumberLoadsAsZero) {
    Workshop w([](engine::SettingsStore& s) {
        storeDesign(s, {{"box_heavy", 3, 2, 90}});
        // Only y and the turn are removed. The part keeps its x of 3, while y goes from 2 to 0 and
        // the turn from 90 to 0.
        s.deleteKey("slot0_0py");
        s.deleteKey("slot0_0rz");
    });
    EXPECT_EQ(w.design(), (std::vector<DesignPart>{{"box_heavy", 3, 0, 0}}));
}

TEST(WorkshopStorage, ANameThatNamesNoPartIsSkippedAndTheRestLoads) {
    // The capture has to exist before the workshop, since the lines checked below are logged while
    // the design loads.
    engine::LogCapture log;
    Workshop w([](engine::SettingsStore& s) {
        storeDesign(s, {{"gun_light", 2, 0, 0},
                        {"no_such_part", 3, 0, 0},
                        {"", 4, 0, 0},
                        {"Player", 5, 0, 0}, // a template, but no part
                        {"BtnItem", 6, 0, 0},
                        {"armor_heavy", 7, 0, 0}});
        s.deleteKey("slot0_2name"); // a missing entry
    });
    EXPECT_EQ(w.design(),
              (std::vector<DesignPart>{{"gun_light", 2, 0, 0}, {"armor_heavy", 7, 0, 0}}));
    // Only the light gun (15) and the heavy armor (18) count; skipped entries add no points.
    EXPECT_EQ(w.craft().designPoints, 15 + 18);
    for (const char* line : {"Load:gun_light", "Load:no_such_part", "Load:", "Load:Player",
                             "Load:BtnItem", "Load:armor_heavy"}) {
        EXPECT_TRUE(log.contains(line)) << line;
    }
    EXPECT_EQ(w.e().countWithTag(names::tags::Player), 1) << "no second hero was made";
}

TEST(WorkshopStorage, AHugeStoredCountStopsAtASaneNumberOfParts) {
    engine::LogCapture log;
    Workshop w([](engine::SettingsStore& s) {
        storeDesign(s, {{"box_light", 1, 2, 0}});
        s.setInt("slot0", 2000000000);
    });
    EXPECT_EQ(w.design(), (std::vector<DesignPart>{{"box_light", 1, 2, 0}}));
    // The load logs a line even for an entry without a name, so the number of lines limits how
    // many entries were tried.
    EXPECT_LT(log.lines().size(), 5000u);
}

TEST(WorkshopStorage, ADesignSurvivesARestartThroughTheSettingsFile) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("arena-workshop-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "settings.txt";
    // Each call builds a new store over the same path, so the second workshop can learn of the
    // design only through the file.
    auto onFile = [&] {
        return engine::EngineDef{.settings = std::make_shared<engine::SettingsStore>(
                                     std::make_unique<engine::FileSettingsBackend>(file))};
    };
    std::vector<DesignPart> placed;
    {
        // The inner block destroys this workshop and its store before the file is checked and
        // opened again.
        Workshop w({}, onFile());
        // Place a heavy gun two cells ahead of the core, turned once, and take the armor off.
        w.choose(2, "gun_heavy");
        w.putGhost(3, 0);
        w.tap("btn_turn");
        w.tap("btn_craft");
        // Deleting acts on the cell under the ghost, here the default design's light armor at (1,
        // 0).
        w.putGhost(1, 0);
        w.tap("btn_delete");
        w.frame();
        placed = w.design();
        // One part was added and one removed, so the count is back at eight.
        ASSERT_EQ(placed.size(), 8u);
        ASSERT_TRUE(save(w));
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    {
        Workshop again({}, onFile());
        const std::vector<DesignPart> loaded = again.design();
        ASSERT_EQ(loaded.size(), placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(loaded[i].name, placed[i].name);
            EXPECT_EQ(loaded[i].x, placed[i].x);
            EXPECT_EQ(loaded[i].y, placed[i].y);
            EXPECT_NEAR(loaded[i].rz, placed[i].rz, 1e-3);
        }
        const engine::Entity* gun = again.partAt(3, 0);
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->name(), "gun_heavy");
        // One turn from 0 gives 270 degrees, a quarter turn clockwise.
        EXPECT_NEAR(gun->rotation().zDegrees(), 270, 1e-3);
        EXPECT_EQ(again.partAt(1, 0), nullptr);
        // The default's 83 points lose 8 for the light armor and gain 25 for the heavy gun, which
        // makes 100.
        EXPECT_EQ(again.craft().designPoints, 83 - 8 + 25);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
