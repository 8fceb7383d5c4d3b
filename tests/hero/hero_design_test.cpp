// A player's hero starts its match with the stored design when "MY DESIGN" is on: the parts
// where the workshop placed them, on their cells, counting towards the part cap and growing from
// there; every copy in a room shows them, and bots keep the template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../platform/net/host_peer.h"
#include "balance/balance.h"
#include "core/vehicle_design.h"
#include "hero/gun.h"
#include "hud/match_hud.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/network_view.h"
#include "platform/ui/label.h"
#include "support/combat_fixture.h"
#include "support/workshop_fixture.h"
#include "workshop/match_design.h"

namespace {

using gametest::DesignPart;

// Two jets behind the core, a gun turned a quarter on top, armor turned back in front, a box
// below: 15 + 10 + 15 + 8 + 5 = 53 points.
const std::vector<DesignPart> kDesign = {
    {"jet_twin", -1, 0, 0},     {"jet_small", -2, 0, 0}, {"gun_light", 0, 1, 90},
    {"armor_light", 1, 0, 270}, {"box_light", 0, -1, 0},
};

void storeWithSwitch(engine::SettingsStore& store, const std::vector<DesignPart>& parts, bool on) {
    gametest::storeDesign(store, parts);
    workshop::setDesignSwitch(store, on);
}

// An offline match with no pickups and no bots, the design stored before it starts.
std::unique_ptr<gametest::Client> matchWith(const std::vector<DesignPart>& parts, bool on = true) {
    auto c = std::make_unique<gametest::Client>(17);
    storeWithSwitch(c->e().settings(), parts, on);
    scenes::prepareMatchStart(c->e());
    c->loadMatch(0, 0);
    c->frames(3);
    return c;
}

float zTurn(const engine::Entity& part) {
    return part.localRotation().zDegrees();
}

// The part whose local position is the cell, or nullptr.
engine::Entity* partOn(const HeroController& hero, int x, int y) {
    for (engine::Entity* part : hero.partHolder->children()) {
        const engine::Vec3 p = part->localPosition();
        if (std::abs(p.x - static_cast<float>(x)) < 1e-4f &&
            std::abs(p.y - static_cast<float>(y)) < 1e-4f) {
            return part;
        }
    }
    return nullptr;
}

TEST(HeroDesign, TheHeroStartsWithTheDesignAsTheWorkshopPlacedItCountingTowardsTheCap) {
    engine::LogCapture quiet;
    auto c = matchWith(kDesign);
    HeroController* me = c->localHero();
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(me->partHolder->childCount(), static_cast<int>(kDesign.size()));
    EXPECT_EQ(me->designParts(), 5);
    EXPECT_EQ(me->partsAtStart(), 5);
    float speed = 0;
    for (const DesignPart& want : kDesign) {
        SCOPED_TRACE(want.name);
        const int x = static_cast<int>(want.x), y = static_cast<int>(want.y);
        engine::Entity* part = partOn(*me, x, y);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->name(), cellName(x, y)) << "its cell, as growth names one";
        EXPECT_NEAR(std::remainder(zTurn(*part) - want.rz, 360.0f), 0, 0.01f);
        const auto* block = part->getComponent<VehicleBlock>();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->hero.get(), &me->entity());
        EXPECT_TRUE(block->connected);
        speed += block->speedBonus;
    }
    EXPECT_NEAR(me->speedBonus, speed, 1e-5f) << "the parts' bonuses count";
    const auto* gun = partOn(*me, 0, 1)->getComponent<Gun>();
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(gun->enabled()) << "an attached gun fires";
    const MatchHud* hud = c->e().published<MatchHud>();
    EXPECT_EQ(hud->partCountLabel->text, "5/" + std::to_string(me->maxParts));
}

TEST(HeroDesign, GrowthFillsTheCellsTheDesignLeftFreeAndStopsAtTheCap) {
    engine::LogCapture quiet;
    // The four cells beside the core are taken: the first growth goes to a corner.
    auto c = matchWith({{"box_light", 1, 0, 0},
                        {"box_light", -1, 0, 0},
                        {"box_light", 0, 1, 0},
                        {"box_light", 0, -1, 0}});
    HeroController* me = c->localHero();
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(me->partHolder->childCount(), 4);
    engine::Entity* grown = matchtest::addPart(*c, *me, 1);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->name(), cellName(1, 1));

    // A design of the part cap leaves no room to grow.
    std::vector<DesignPart> full;
    for (int i = 0; i < balance::hero.maxParts; ++i) {
        full.push_back(
            {"box_light", static_cast<float>(i % 15 - 7), static_cast<float>(i / 15 + 1), 0});
    }
    auto packed = matchWith(full);
    HeroController* big = packed->localHero();
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->partHolder->childCount(), big->maxParts);
    EXPECT_EQ(matchtest::addPart(*packed, *big, 1), nullptr);
}

TEST(HeroDesign, WithTheSwitchOffOrForABotTheHeroKeepsTheBareCore) {
    engine::LogCapture quiet;
    auto c = matchWith(kDesign, false);
    HeroController* me = c->localHero();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->partHolder->childCount(), 0);
    EXPECT_EQ(me->designParts(), 0);
    EXPECT_EQ(me->partsAtStart(), 0);

    auto on = matchWith(kDesign);
    HeroController* bot = matchtest::spawnBot(*on, {30, 30, 0});
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->partHolder->childCount(), 0) << "bots keep the template";
    EXPECT_EQ(bot->designParts(), 0);
}

TEST(HeroDesign, EveryCopyInARoomShowsTheDesignAndTheRoomTakesIt) {
    engine::LogCapture quiet;
    gametest::Room room;
    gametest::Client& a =
        room.join(61, 0, 0, [](engine::SettingsStore& s) { storeWithSwitch(s, kDesign, true); });
    gametest::Client& b = room.join(62, 0);
    room.frames(10);
    HeroController* heroA = a.localHero();
    ASSERT_NE(heroA, nullptr);
    HeroController* copy = matchtest::copyOn(b, *heroA);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->partHolder->childCount(), static_cast<int>(kDesign.size()));
    for (std::size_t i = 0; i < kDesign.size(); ++i) {
        SCOPED_TRACE(kDesign[i].name);
        const engine::Entity& seen = *copy->partHolder->child(static_cast<int>(i));
        EXPECT_EQ(seen.name(), kDesign[i].name) << "the other copies keep the template's name";
        EXPECT_NEAR(seen.localPosition().x, kDesign[i].x, 1e-4f);
        EXPECT_NEAR(seen.localPosition().y, kDesign[i].y, 1e-4f);
        EXPECT_NEAR(std::remainder(zTurn(seen) - kDesign[i].rz, 360.0f), 0, 0.01f);
    }
    EXPECT_EQ(b.localHero()->partHolder->childCount(), 0) << "b stored no design";
    EXPECT_EQ(a.net().refusedCount() + b.net().refusedCount(), 0);
    // The room holds the two heroes and a's parts, for a late joiner.
    EXPECT_EQ(room.host->rooms().at(0).objectCount, 2 + static_cast<int>(kDesign.size()));
    gametest::Client& late = room.join(63, 0);
    room.frames(10);
    HeroController* lateCopy = matchtest::copyOn(late, *heroA);
    ASSERT_NE(lateCopy, nullptr);
    EXPECT_EQ(lateCopy->partHolder->childCount(), static_cast<int>(kDesign.size()));
}

// A modified client claims a design the game's rules refuse (over the budget's cap, or of a
// part the catalogue lacks) and sends its parts: the room takes the hero bare, and that is how
// the others see it; the same client's design within the rules is seen whole.
TEST(HeroDesign, AForgedDesignIsRefusedAndTheOthersSeeTheHeroBare) {
    using namespace net::wire;
    engine::LogCapture quiet;
    struct Case {
        const char* what;
        std::vector<DesignedPart> parts;
        bool taken;
        std::size_t refusals; // the design, and a creation of what is no part
    };
    std::vector<DesignedPart> dear;   // 21 heavy armor parts: 378 points
    std::vector<DesignedPart> capped; // 27: 486 points, within the cap of 500
    for (int i = 0; i < 27; ++i) {
        (i < 21 ? dear : capped).push_back({"armor_heavy", i % 15 - 7, i / 15 + 1, 0});
    }
    capped.insert(capped.begin(), dear.begin(), dear.end());
    std::vector<DesignedPart> over = capped; // 28: 504 points
    over.push_back({"armor_heavy", 0, -1, 0});
    const Case cases[] = {
        {"within the cap", capped, true, 0},
        {"over the cap", over, false, 1},
        {"a part the catalogue lacks", {{"jet_small", -1, 0, 0}, {"laser", 1, 0, 0}}, false, 2},
        {"off the grid", {{"jet_small", -8, 0, 0}}, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        gametest::Room room;
        gametest::Client& a = room.join(64, 0);
        room.frames(3);
        nettest::Peer raw(*room.host);
        raw.send(Hello{"eu", "test", ""});
        raw.send(JoinRandom{"forger", {}});
        const int forger = raw.all<Joined>().at(0).localActor;
        const int heroView = forger * kViewsPerActor + 1;
        net::InstantiationData data{std::string(), 0};
        const auto texts = designTexts({k.parts}, kMaxText, 14);
        ASSERT_TRUE(texts);
        data.insert(data.end(), texts->begin(), texts->end());
        std::vector<Message> batch{
            Create{heroView, forger, names::templates::Player.data(), {5, 5, 0}, {}, 0, data}};
        int entry = 0;
        for (const DesignedPart& p : k.parts) {
            ++entry;
            batch.push_back(Create{heroView + entry,
                                   forger,
                                   p.templateName,
                                   {static_cast<float>(p.x), static_cast<float>(p.y), 0},
                                   engine::Quat::fromZ(90.0f * p.quarterTurns),
                                   0,
                                   net::InstantiationData{heroView, entry}});
        }
        raw.sendBatch(batch);
        room.frames(5);
        net::NetworkView* seen = a.net().find(heroView);
        ASSERT_NE(seen, nullptr) << "the hero is taken either way";
        const auto* copy = seen->entity().getComponent<HeroController>();
        const int known = static_cast<int>(
            std::count_if(k.parts.begin(), k.parts.end(),
                          [](const DesignedPart& p) { return p.templateName != "laser"; }));
        EXPECT_EQ(copy->partHolder->childCount(), k.taken ? known : 0);
        EXPECT_EQ(raw.all<Refused>().size(), k.refusals);
        EXPECT_TRUE(a.net().inRoom());
    }
}

} // namespace
