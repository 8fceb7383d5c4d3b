// A vehicle design as data: the rules it keeps (a limit for each thing a design can get wrong,
// at its edge), and its texts in a hero's creation data, which must give back the same design
// and nothing from texts that are no design's.
#include "core/vehicle_design.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A catalogue of three parts and a grid of x in [-2, 3], y in [-1, 1].
DesignLimits limits(int budget = 100, int maxParts = 4) {
    DesignLimits l;
    l.budget = budget;
    l.maxParts = maxParts;
    l.minX = -2;
    l.maxX = 3;
    l.minY = -1;
    l.maxY = 1;
    // The budget and the grid are plain numbers, but prices come from this function. It answers -1
    // for a name that is no part, which keeps an unknown name apart from a part that costs
    // nothing. The transparent std::less<> lets find() take the string_view without building a
    // string.
    l.pointsOf = [](std::string_view name) {
        static const std::map<std::string, int, std::less<>> points{
            {"jet", 10}, {"gun", 25}, {"armor", 40}};
        const auto it = points.find(name);
        return it == points.end() ? -1 : it->second;
    };
    return l;
}

VehicleDesign design(std::vector<DesignedPart> parts) {
    return VehicleDesign{std::move(parts)};
}

TEST(VehicleDesign, TheRulesRefuseEachThingADesignCanGetWrongAtItsEdge) {
    struct Case {
        const char* what;
        VehicleDesign design;
        int budget;
        const char* fault; // a piece of the fault; empty: the design keeps the rules
    };
    // Each refused design breaks one rule only, so the expected piece of text names the rule that
    // was tested. The corner design costs 10 + 25 + 10 + 10 = 55, exactly its budget, and uses all
    // four parts allowed. The five jets cost only 50 of 100, so their number alone is at fault.
    const Case cases[] = {
        {"an empty design", design({}), 0, ""},
        {"the grid's four corners, at the budget",
         design({{"jet", -2, -1, 0}, {"gun", 3, 1, 1}, {"jet", -2, 1, 2}, {"jet", 3, -1, 3}}), 55,
         ""},
        {"a point over the budget", design({{"armor", 1, 0, 0}, {"gun", -1, 0, 0}}), 64,
         "costs 65 points, over the budget of 64"},
        {"a name that is no part", design({{"jet", 1, 0, 0}, {"rocket", 2, 0, 0}}), 100,
         "part 1 (\"rocket\") is no part of the catalogue"},
        {"left of the grid", design({{"jet", -3, 0, 0}}), 100, "outside the workshop's grid"},
        {"right of the grid", design({{"jet", 4, 0, 0}}), 100, "outside the workshop's grid"},
        {"above the grid", design({{"jet", 0, 2, 0}}), 100, "outside the workshop's grid"},
        {"below the grid", design({{"jet", 0, -2, 0}}), 100, "outside the workshop's grid"},
        {"on the core", design({{"jet", 0, 0, 0}}), 100, "stands on the core"},
        {"two parts on one cell", design({{"jet", 1, 1, 0}, {"gun", 1, 1, 2}}), 100,
         "part 1 (\"gun\") stands where another part does, at (1, 1)"},
        {"four quarter turns", design({{"jet", 1, 0, 4}}), 100, "4 quarter turns"},
        {"a turn below none", design({{"jet", 1, 0, -1}}), 100, "-1 quarter turns"},
        {"more parts than a vehicle holds",
         design({{"jet", 1, 0, 0},
                 {"jet", 2, 0, 0},
                 {"jet", 3, 0, 0},
                 {"jet", -1, 0, 0},
                 {"jet", -2, 0, 0}}),
         100, "5 parts, more than the 4 a vehicle holds"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string fault = designFault(k.design, limits(k.budget));
        // An empty piece needs its own branch: find("") succeeds at position 0 of any string, so
        // the check below would accept every fault for a design that should have none.
        if (std::string(k.fault).empty()) {
            EXPECT_EQ(fault, "");
        } else {
            EXPECT_NE(fault.find(k.fault), std::string::npos) << fault;
        }
    }
    // 40 + 10 = 50; adding the -1 of the unknown "rocket" would give 49.
    EXPECT_EQ(
        designPoints(design({{"armor", 1, 0, 0}, {"rocket", 2, 0, 0}, {"jet", 3, 0, 0}}), limits()),
        50)
        << "what is no part costs nothing";
}

TEST(VehicleDesign, ItsTextsGiveBackTheSameDesignSplitBetweenPartsWithinTheirSize) {
    VehicleDesign d;
    // Names of two lengths, negative numbers and all four turns are mixed. x runs from -6 to 5,
    // beyond the grid used above, which is fine because writing and reading texts take no limits.
    for (int i = 0; i < 12; ++i) {
        d.parts.push_back({i % 2 ? "armor_medium" : "jet", i - 6, (i % 3) - 1, i % 4});
    }
    // The first two parts, "jet -6 -1 0" and "armor_medium -5 0 1", take 11 and 19 characters, 31
    // with the semicolon. The third needs 10 more and a semicolon, 42 in all, so it can't share
    // their text of 40.
    const auto texts = designTexts(d, 40, 16);
    ASSERT_TRUE(texts);
    EXPECT_GT(texts->size(), 1u);
    for (const std::string& t : *texts) {
        EXPECT_LE(t.size(), 40u);
        EXPECT_NE(t.back(), ';') << "split between parts";
    }
    std::string why;
    EXPECT_EQ(readDesignTexts(*texts, &why), d) << why;
    EXPECT_EQ(*designTexts(design({{"gun", -3, 2, 1}}), 40, 1),
              std::vector<std::string>{"gun -3 2 1"});
    // No parts need no texts, so even a limit of 0 is met: the result is an empty list, which
    // differs from no result.
    EXPECT_EQ(designTexts(VehicleDesign{}, 40, 0), std::vector<std::string>{});

    // One text fewer than needed gives no result at all, not a design that has lost its last
    // parts.
    EXPECT_FALSE(designTexts(d, 40, texts->size() - 1)) << "too many texts";
    EXPECT_FALSE(designTexts(design({{"a_long_part_name", 1, 0, 0}}), 12, 4))
        << "a part longer than a text";
    // A space separates fields and a semicolon separates parts, so names holding them would be
    // read back as something else. An empty name would give a text that starts with a space, which
    // the reader refuses.
    EXPECT_FALSE(designTexts(design({{"two words", 1, 0, 0}}), 40, 4));
    EXPECT_FALSE(designTexts(design({{"a;b", 1, 0, 0}}), 40, 4));
    EXPECT_FALSE(designTexts(design({{"", 1, 0, 0}}), 40, 4));
}

TEST(VehicleDesign, TextsThatAreNoDesignsGiveNone) {
    // A text must match the written form exactly: four fields, single spaces, whole decimal
    // numbers that fit an int, and no empty part. One bad part or text spoils the whole list, even
    // after a good one.
    const std::vector<std::vector<std::string>> bad = {
        {"jet 1 0"},
        {"jet 1 0 0 0"},
        {"jet one 0 0"},
        {"jet 1.5 0 0"},
        {" 1 0 0"},
        {"jet 1 0 0;"},
        {""},
        {"jet 1 0 0", ""},
        {"jet 1  0 0"},
        {"jet 1 0 +"},
        {"jet 1 0 0x1"},
        {"jet 99999999999 0 0"},
        {"jet 1 0 0;gun 2"},
        {"jet\t1\t0\t0"},
    };
    for (const auto& texts : bad) {
        SCOPED_TRACE(texts.front());
        // Declared anew for each case, so a reason found below was set by this call.
        std::string why;
        EXPECT_FALSE(readDesignTexts(texts, &why));
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    EXPECT_EQ(readDesignTexts({"jet -2 1 3;gun 2 -1 0"}, &why),
              design({{"jet", -2, 1, 3}, {"gun", 2, -1, 0}}))
        << why;
    // An empty list is the empty design, while a list holding one empty text was refused above.
    EXPECT_EQ(readDesignTexts({}, &why), VehicleDesign{});
}

TEST(VehicleDesign, APartTakesTheCellNameGrowthGivesIt) {
    EXPECT_EQ(cellName(1, 0), "box1,0");
    EXPECT_EQ(cellName(-2, 1), "box-2,1");
    EXPECT_EQ(cellName(0, -5), "box0,-5");
}

} // namespace
