// Growth of a hero: the order of the cells, where a new part sits, the growth limit, the
// template a paid or random growth takes, and who may grow a hero.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "balance/balance.h"
#include "platform/engine/log.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "support/vehicle_fixture.h"

namespace {

using partstest::Garage;
using partstest::holderOf;
using partstest::PartLook;

// The catalogue shared by every engine, edited for one test (a damaged or short asset) and
// put back after it.
struct DamagedCatalogue {
    std::shared_ptr<GameCatalogue> saved = GameCatalogue::cached;
    GameCatalogue& lists;

    DamagedCatalogue()
        : lists(*(GameCatalogue::cached =
                      std::make_shared<GameCatalogue>(*GameCatalogue::current()))) {}
    ~DamagedCatalogue() { restore(); }
    void restore() { GameCatalogue::cached = saved; }
};

// The lines a growth that found nothing to place wrote.
int nothingToPlaceLines(const engine::LogCapture& log) {
    int n = 0;
    for (const std::string& line : log.lines()) {
        n += line.rfind("hero: growth places nothing: ", 0) == 0 ? 1 : 0;
    }
    return n;
}

std::string cellName(int row, int col) {
    return "box" + std::to_string(row) + "," + std::to_string(col);
}

TEST(Growth, FillsRingOneThenRingTwoAndPlacesEachPartNearItsCell) {
    Garage g(3);
    HeroController* hero = g.hero(false, {20, -10, 0});
    ASSERT_NE(hero, nullptr);
    g.frames(1);

    // Sides first, then corners, then ring 2 from (2, 0) (cells met twice are skipped).
    const std::vector<std::pair<int, int>> order = {
        {1, 0}, {-1, 0}, {0, 1},  {0, -1},  {1, 1}, {1, -1}, {-1, 1}, {-1, -1},
        {2, 0}, {-2, 0}, {0, 2},  {0, -2},  {2, 1}, {2, -1}, {-2, 1}, {-2, -1},
        {1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {2, 2}, {2, -2}, {-2, 2}, {-2, -2},
    };
    for (const auto& [row, col] : order) {
        SCOPED_TRACE(cellName(row, col));
        engine::Entity* part = g.grow(*hero);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->name(), cellName(row, col));
        EXPECT_EQ(part->parent(), hero->partHolder.get());
        // Each coordinate lies between one and two times the cell's, in the holder's frame.
        const engine::Vec3 at = part->localPosition();
        for (const auto& [coord, cell] : {std::pair{at.x, row}, std::pair{at.y, col}}) {
            if (cell == 0) {
                EXPECT_EQ(coord, 0.0f);
            } else {
                EXPECT_GE(coord / static_cast<float>(cell), 1.0f);
                EXPECT_LE(coord / static_cast<float>(cell), 2.0f);
            }
        }
        EXPECT_EQ(at.z, 0.0f);
        EXPECT_EQ(part->localRotation(), engine::Quat::identity());
        EXPECT_TRUE(part->getComponent<VehicleBlock>()->connected);
    }
    // The cell name survives the part's start.
    g.frames(1);
    EXPECT_NE(holderOf(*hero).findChild("box1,0"), nullptr);
    EXPECT_EQ(holderOf(*hero).childCount(), static_cast<int>(order.size()));
}

TEST(Growth, FirstPartOfABareHeroGoesToItsRightAtOneToTwoUnits) {
    Garage g(5);
    HeroController* hero = g.hero(false, {-30, 12, 0});
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    hero->entity().setRotation(engine::Quat::fromZ(90));
    engine::Entity* part = g.grow(*hero);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->name(), "box1,0");
    const engine::Vec3 offset =
        hero->entity().inverseTransformPoint(part->position()); // in the hero's own frame
    EXPECT_GE(offset.x, 1.0f);
    EXPECT_LE(offset.x, 2.0f);
    EXPECT_NEAR(offset.y, 0.0f, 1e-4f);
}

TEST(Growth, ALostCellIsRefilledBeforeTheNextRing) {
    Garage g(7);
    HeroController* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    for (int i = 0; i < 9; ++i) { // ring 1 and (2, 0)
        ASSERT_NE(g.grow(*hero), nullptr);
    }
    for (const char* lost : {"box1,0", "box-1,1"}) {
        SCOPED_TRACE(lost);
        engine::Entity* part = holderOf(*hero).findChild(lost);
        ASSERT_NE(part, nullptr);
        g.net().destroy(part);
        g.frames(1);
        ASSERT_EQ(holderOf(*hero).findChild(lost), nullptr);
        engine::Entity* again = g.grow(*hero);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->name(), lost);
    }
    EXPECT_EQ(g.grow(*hero)->name(), "box-2,0");
}

// The limit stops growth only when the part count equals it.
TEST(Growth, TheLimitStopsGrowthOnlyOnEquality) {
    struct Case {
        int limitMinusCount;
        bool grows;
    };
    for (const Case& c : {Case{0, false}, Case{-1, true}, Case{-3, true}, Case{1, true}}) {
        SCOPED_TRACE(c.limitMinusCount);
        Garage g(11);
        HeroController* hero = g.hero();
        ASSERT_NE(hero, nullptr);
        g.frames(1);
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(g.grow(*hero), nullptr);
        }
        hero->maxParts = holderOf(*hero).childCount() + c.limitMinusCount;
        EXPECT_EQ(g.grow(*hero) != nullptr, c.grows);
    }
}

TEST(Growth, PaidChoicesTakeTheirCatalogueElements) {
    Garage g(13);
    HeroController* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    const GameCatalogue* catalogue = GameCatalogue::current();
    ASSERT_NE(catalogue, nullptr);
    const std::map<int, std::string> expected = {
        {1, catalogue->jetParts.at(0)}, {2, catalogue->gunParts.at(0)},
        {3, catalogue->gunParts.at(1)}, {4, catalogue->jetParts.at(1)},
        {5, catalogue->gunParts.at(3)}, {6, catalogue->jetParts.at(2)},
    };
    // Each choice twice, the fourth gun five times: a paid choice never draws at random.
    for (int choice : {1, 2, 3, 4, 5, 6, 6, 4, 3, 2, 1, 5, 5, 5, 5}) {
        SCOPED_TRACE(choice);
        engine::Entity* part = g.grow(*hero, choice);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(PartLook::of(*part), PartLook::ofTemplate(g.e(), expected.at(choice)));
        EXPECT_EQ(hero->pendingPurchase, 0);
    }
}

// Random growth draws a list with weights 2, 3 and 6 out of 11, then any of its elements,
// and never armor.
TEST(Growth, RandomGrowthFollowsTheListWeightsAndNeverTakesArmor) {
    Garage g(17);
    HeroController* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    const GameCatalogue* catalogue = GameCatalogue::current();
    ASSERT_NE(catalogue, nullptr);
    std::map<std::string, std::string> templateByLook; // printable look -> template
    std::vector<std::pair<PartLook, std::string>> looks;
    for (const auto* list : {&catalogue->boxParts, &catalogue->jetParts, &catalogue->gunParts,
                             &catalogue->armorParts}) {
        for (const std::string& name : *list) {
            looks.emplace_back(PartLook::ofTemplate(g.e(), name), name);
        }
    }

    constexpr int kDraws = 1100;
    std::map<PartKind, int> byKind;
    std::map<std::string, int> byTemplate;
    {
        engine::Engine::Scope scope(g.e());
        for (int i = 0; i < kDraws; ++i) {
            engine::Entity* part = g.grow(*hero);
            ASSERT_NE(part, nullptr);
            ASSERT_EQ(part->name(), "box1,0"); // the holder is emptied after each draw
            const PartLook look = PartLook::of(*part);
            ++byKind[look.kind];
            for (const auto& [known, name] : looks) {
                if (known == look) {
                    ++byTemplate[name];
                }
            }
            part->setParent(nullptr);
            g.e().destroy(part);
        }
    }
    g.frames(1);

    EXPECT_EQ(byKind[PartKind::armor], 0);
    EXPECT_EQ(byKind[PartKind::core] + byKind[PartKind::none], 0);
    // Expected 200, 300 and 600; each bound is about five standard deviations wide.
    EXPECT_NEAR(byKind[PartKind::box], kDraws * 2 / 11, 65);
    EXPECT_NEAR(byKind[PartKind::jet], kDraws * 3 / 11, 75);
    EXPECT_NEAR(byKind[PartKind::gun], kDraws * 6 / 11, 85);
    // Every element of the three lists turns up, the last ones included.
    for (const auto* list : {&catalogue->boxParts, &catalogue->jetParts, &catalogue->gunParts}) {
        for (const std::string& name : *list) {
            EXPECT_GT(byTemplate[name], 0) << name;
        }
    }
}

// A purchase made while the holder is full waits for the next growth of any kind.
TEST(Growth, AFullHolderKeepsThePaidChoiceForTheNextPickup) {
    Garage g(19);
    HeroController* hero = g.hero(false, {0, 0, 0});
    ASSERT_NE(hero, nullptr);
    hero->baseSpeed = 0;
    g.frames(1);
    ASSERT_NE(g.grow(*hero), nullptr);
    hero->maxParts = holderOf(*hero).childCount();

    EXPECT_EQ(g.grow(*hero, 5), nullptr);
    EXPECT_EQ(hero->pendingPurchase, 5);

    hero->maxParts += 10;
    {
        engine::Engine::Scope scope(g.e());
        ASSERT_NE(g.e().instantiate(names::templates::BoxI, hero->entity().position()), nullptr);
    }
    g.frames(5);
    ASSERT_EQ(holderOf(*hero).childCount(), 2);
    engine::Entity* bought = holderOf(*hero).child(1);
    EXPECT_EQ(bought->name(), "box-1,0");
    EXPECT_EQ(PartLook::of(*bought),
              PartLook::ofTemplate(g.e(), GameCatalogue::current()->gunParts.at(3)));
    EXPECT_EQ(hero->pendingPurchase, 0);
}

// A paid choice whose list lacks its element: nothing is placed, one line says why, the
// choice stays pending (no random part in its place), and once the catalogue holds the
// element again the pending choice is the part the next growth places.
TEST(Growth, APaidChoiceMissingFromTheCatalogueStaysPendingAndLogsOnce) {
    for (int choice = 1; choice <= 6; ++choice) {
        SCOPED_TRACE(choice);
        Garage g(41);
        HeroController* hero = g.hero();
        ASSERT_NE(hero, nullptr);
        g.frames(1);
        ASSERT_NE(g.grow(*hero), nullptr); // a free cell is not the first one tried
        const balance::PurchaseDef& paid = balance::purchases[static_cast<std::size_t>(choice - 1)];
        DamagedCatalogue damaged;
        std::vector<std::string>& list =
            paid.kind == PartKind::jet ? damaged.lists.jetParts : damaged.lists.gunParts;
        const std::string wanted = list.at(static_cast<std::size_t>(paid.index));
        list.resize(static_cast<std::size_t>(paid.index)); // short by the chosen element

        engine::LogCapture log;
        EXPECT_EQ(g.grow(*hero, choice), nullptr);
        EXPECT_EQ(hero->pendingPurchase, choice);
        EXPECT_EQ(holderOf(*hero).childCount(), 1);
        EXPECT_EQ(nothingToPlaceLines(log), 1);
        EXPECT_EQ(log.lines().size(), 1u);

        damaged.restore();
        {
            engine::Engine::Scope scope(g.e());
            hero->grow(); // a pickup's growth, with the choice still pending
        }
        ASSERT_EQ(holderOf(*hero).childCount(), 2);
        EXPECT_EQ(PartLook::of(*holderOf(*hero).child(1)), PartLook::ofTemplate(g.e(), wanted));
        EXPECT_EQ(hero->pendingPurchase, 0);
        EXPECT_EQ(nothingToPlaceLines(log), 1);
    }
}

// A random growth that draws an empty list places nothing that time, with one line; it never
// draws again for another list.
TEST(Growth, ARandomGrowthFromAnEmptyListPlacesNothingAndLogsOnce) {
    Garage g(43);
    HeroController* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    DamagedCatalogue damaged;
    damaged.lists.boxParts.clear();
    engine::LogCapture log;
    constexpr int kGrowths = 120;
    int placed = 0;
    {
        engine::Engine::Scope scope(g.e());
        for (int i = 0; i < kGrowths; ++i) {
            SCOPED_TRACE(i);
            const int linesBefore = nothingToPlaceLines(log);
            engine::Entity* part = g.grow(*hero);
            const int lines = nothingToPlaceLines(log) - linesBefore;
            EXPECT_EQ(lines, part ? 0 : 1);
            if (part) {
                ++placed;
                EXPECT_NE(part->getComponent<VehicleBlock>()->kind, PartKind::box);
                part->setParent(nullptr);
                g.e().destroy(part);
            }
        }
    }
    // The box list is drawn 2 times in 11: about 22 of 120 growths place nothing.
    EXPECT_GT(kGrowths - placed, 5);
    EXPECT_LT(kGrowths - placed, 45);
    EXPECT_EQ(static_cast<int>(log.lines().size()), kGrowths - placed);

    damaged.lists.jetParts.clear();
    damaged.lists.gunParts.clear();
    log.clear();
    EXPECT_EQ(g.grow(*hero), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

// The key press of a purchase whose part the catalogue lacks: the price is paid as for a full
// holder, the choice waits, one line is written, and no other part is bought in its place.
TEST(Growth, AKeyPurchaseOfAMissingPartKeepsItsChoiceAndWritesOneLine) {
    auto c = gametest::offlineMatch(47, 0, 0);
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    hero->baseSpeed = 0;
    DamagedCatalogue damaged;
    damaged.lists.jetParts.resize(2); // the big jet of key 6 is gone
    hero->score = 200;
    engine::LogCapture log;
    c->frame([](engine::Input& in) { in.pressKey(engine::Key::Digit6); });
    EXPECT_EQ(hero->score, 200 - balance::purchases[5].keyPrice);
    EXPECT_EQ(hero->pendingPurchase, 6);
    EXPECT_EQ(holderOf(*hero).childCount(), 0);
    EXPECT_EQ(nothingToPlaceLines(log), 1);
}

TEST(Growth, ABotGrowsAtRandomTwoSecondsAfterItsStartThenEveryFive) {
    Garage g(23);
    HeroController* bot = g.hero(true, {5, 5, 0});
    ASSERT_NE(bot, nullptr);
    g.frames(1); // started
    ASSERT_TRUE(bot->isBot);
    const int killLayer = g.e().layerFromName(names::layers::box_kill);
    struct Step {
        float seconds;
        int parts;
    };
    // Seconds after the start: 1.9, 2.1, 6.9, 7.1, 12.1.
    for (const Step& s :
         {Step{1.9f, 0}, Step{0.2f, 1}, Step{4.8f, 1}, Step{0.2f, 2}, Step{5.0f, 3}}) {
        g.seconds(s.seconds);
        EXPECT_EQ(holderOf(*bot).childCount(), s.parts) << "at " << g.e().time().time;
    }
    for (engine::Entity* part : holderOf(*bot).children()) {
        EXPECT_EQ(part->layer(), killLayer) << part->name();
        EXPECT_NE(part->getComponent<VehicleBlock>()->kind, PartKind::armor);
    }
}

// Only the controlling client grows a hero; another client's copy keeps a pending choice.
TEST(Growth, AClientThatDoesNotControlTheHeroDoesNotGrowIt) {
    gametest::Room room;
    gametest::Client& a = room.join(31, 0);
    gametest::Client& b = room.join(32, 0);
    partstest::clearPickups(a.e());
    partstest::clearPickups(b.e());
    room.frames(3);
    HeroController* heroB = b.localHero();
    ASSERT_NE(heroB, nullptr);
    net::NetworkView* copyView = a.net().find(partstest::viewIdOf(heroB->entity()));
    ASSERT_NE(copyView, nullptr);
    auto* copy = copyView->entity().getComponent<HeroController>();
    ASSERT_NE(copy, nullptr);
    ASSERT_FALSE(copy->isMine());

    const int before = holderOf(*copy).childCount();
    {
        engine::Engine::Scope scope(a.e());
        copy->pendingPurchase = 3;
        copy->grow();
    }
    room.frames(3);
    EXPECT_EQ(holderOf(*copy).childCount(), before);
    EXPECT_EQ(holderOf(*heroB).childCount(), before);
    EXPECT_EQ(copy->pendingPurchase, 3);
}

} // namespace
