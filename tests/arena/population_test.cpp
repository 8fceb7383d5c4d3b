// The arena population: pickups scattered and topped up, bots added by the master client,
// their names and places, and the order of the random draws within a pass.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "arena/arena_population.h"
#include "content/game/game_content.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"
#include "scenes/match_start.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"
#include "tools/match_stats.h"

namespace {

using engine::Entity;
using engine::Ref;
using engine::Vec3;

// Out of reach of every pickup (they lie within [-70, 69]) and of every hole.
constexpr Vec3 kCorner{74, 74, 0};

// Exact comparison is sound here because the coordinates come from whole random numbers converted
// to float, and numbers this small convert without rounding. 12 passes and 12.5 does not.
bool isWhole(float v) {
    return v == std::floor(v);
}

int pickups(gametest::Client& c) {
    return c.e().countWithTag(names::tags::BoxI);
}
// Counts bots and the copies of other clients' heroes as well as the local one, which is why two
// clients in a room each count 2.
int heroes(gametest::Client& c) {
    return c.e().countWithTag(names::tags::Player);
}

// Runs frames until the game time reaches `t`.
void until(gametest::Client& c, double t) {
    // Stops at the first frame at or past `t`, so it can overshoot by part of a frame, and it runs
    // nothing when `t` has already passed. Callers that need a settled count aim between two
    // passes.
    while (c.e().time().time < t) {
        c.frame();
    }
}

TEST(ArenaPopulation, FacebookgameOneMeansAHundredPickupsTwelveHeroesAndOfflineMode) {
    struct Case {
        std::optional<int> facebookgame; // empty: missing
        bool offlineBefore;
        int wantPickups, wantHeroes;
        bool wantOffline;
    };
    // Only the value 1 raises the targets and switches offline mode on. The last case starts
    // offline with 0, showing that other values leave the mode alone and do not switch it off.
    const Case cases[] = {
        {1, false, 100, 12, true}, {{}, false, 50, 4, false}, {0, false, 50, 4, false},
        {2, false, 50, 4, false},  {0, true, 50, 4, true}, // offline mode is left as it was
    };
    engine::LogCapture quiet;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "facebookgame " << k.facebookgame.value_or(-1));
        gametest::Client c(2);
        // A missing key must stay missing, so nothing is written for the empty case. The setting
        // and the offline mode both have to be in place before the match loads.
        if (k.facebookgame) {
            c.e().settings().setInt(names::keys::facebookgame, *k.facebookgame);
        }
        c.net().setOfflineMode(k.offlineBefore);
        c.loadMatch();
        c.frame();
        ArenaPopulation* map = c.arenaPopulation();
        EXPECT_EQ(map->pickupTarget(), k.wantPickups);
        EXPECT_EQ(map->heroTarget(), k.wantHeroes);
        EXPECT_EQ(c.net().offlineMode(), k.wantOffline);
    }
}

TEST(ArenaPopulation, WithFacebookgameOnePickupsOpenAtFiftyAndGrowByOneASecondToAHundred) {
    engine::LogCapture quiet;
    gametest::Client c(4);
    scenes::prepareMatchStart(c.e());
    // The -1 leaves the pickup target as the match sets it, here 100. A hero target of 1 is
    // already met by the local hero, so no bot arrives to take pickups and upset the count.
    c.loadMatch(-1, 1);
    c.frame();
    EXPECT_EQ(pickups(c), 51) << "50 scattered, the 51st from the first pass at once";
    c.frames(2);
    matchtest::pin(*c.localHero(), kCorner);
    for (int k = 1; k <= 52; ++k) {
        // Reading half a second past each whole one keeps the check clear of the moment a pass
        // runs.
        until(c, k + 0.5);
        // The count is 52 after the first second and reaches 100 at k = 49. The three further
        // rounds check that it stops there.
        ASSERT_EQ(pickups(c), std::min(51 + k, 100)) << "after " << k << " s";
    }
    until(c, 60);
    EXPECT_EQ(pickups(c), 100);
}

TEST(ArenaPopulation, OtherwiseFiftyPickupsStayAndEachTakenOneIsReplacedWithinASecond) {
    engine::LogCapture quiet;
    gametest::Client c(4); // "facebookgame" missing: online, and not in a room
    c.loadMatch();
    c.frame();
    EXPECT_EQ(pickups(c), 50);
    until(c, 2.5);
    EXPECT_EQ(pickups(c), 50);
    std::vector<Entity*> all = c.e().findAllWithTag(names::tags::BoxI);
    for (int i = 0; i < 3; ++i) {
        c.e().destroy(all[static_cast<std::size_t>(i)]);
    }
    // The pickups were destroyed outside the population's own work, and one frame later the count
    // is still 47, so the refill waits for the next pass.
    c.frame();
    EXPECT_EQ(pickups(c), 47);
    // One pickup returns per second until the target is met, and the two extra rounds at 50 show
    // that the passes do not overfill.
    for (const int want : {48, 49, 50, 50, 50}) {
        until(c, c.e().time().time + 1);
        EXPECT_EQ(pickups(c), want);
    }
    EXPECT_EQ(c.stats->botsCreated, 0) << "not in a room: no bots";
}

TEST(ArenaPopulation, TheMasterAddsOneBotASecondWhileTheRoomIsShortOfHeroes) {
    engine::LogCapture quiet;
    // With a target of 1 the local hero is enough and no bot may appear; with 4, three bots are
    // needed. Six seconds leave time to spare for both.
    for (const int target : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "hero target " << target);
        auto c = gametest::offlineMatch(6, 0, target);
        matchtest::pin(*c->localHero(), kCorner);
        int last = heroes(*c);
        EXPECT_EQ(last, 1);
        for (int s = 1; s <= 6; ++s) {
            c->seconds(1);
            const int now = heroes(*c);
            EXPECT_LE(now - last, 1) << "at most one bot a second";
            last = now;
        }
        EXPECT_EQ(heroes(*c), target);
        // The local hero counts towards the target, so a target of 4 takes 3 created bots.
        // Replacing a lost one below brings the total created to 4.
        EXPECT_EQ(c->stats->botsCreated, target - 1);

        if (target > 1) { // a lost bot is replaced within a second
            std::vector<Entity*> all = c->e().findAllWithTag(names::tags::Player);
            // The last hero in the list is taken to be a bot, since the local hero was there
            // before any were added. It is removed through the network layer, not directly from
            // the scene.
            c->net().destroy(all.back());
            c->frame();
            EXPECT_EQ(heroes(*c), target - 1);
            c->seconds(1);
            EXPECT_EQ(heroes(*c), target);
            EXPECT_EQ(c->stats->botsCreated, target);
        }
    }
}

TEST(ArenaPopulation, OnlyTheMasterCreatesBotsAndANewMasterCarriesOn) {
    engine::LogCapture quiet;
    gametest::Room room;
    // The master's own target of 0 keeps it from adding bots, while b would add some if it were
    // allowed to. Any bot seen before a leaves would thus come from the wrong client.
    gametest::Client& a = room.join(41, -1, 0);
    gametest::Client& b = room.join(42, -1, 4); // short of heroes, but not the master
    ASSERT_TRUE(a.net().isMasterClient());
    room.frames(5 * 60);
    EXPECT_EQ(b.stats->botsCreated, 0);
    EXPECT_EQ(heroes(a), 2);
    EXPECT_EQ(heroes(b), 2);

    a.net().leaveRoom();
    room.frames(6);
    ASSERT_TRUE(b.net().isMasterClient());
    EXPECT_EQ(heroes(b), 1) << "a's hero left with it";
    b.frames(5 * 60); // a stays out (it would go back to the lobby)
    EXPECT_EQ(heroes(b), 4);
    // After a has left, b's own hero remains, so its target of 4 needs three more.
    EXPECT_EQ(b.stats->botsCreated, 3);
}

// What the benchmarks use to fill a room at once.
TEST(ArenaPopulation, FillingToARaisedTargetAddsTheMissingBotsAtOnceOnTheMasterOnly) {
    engine::LogCapture quiet;
    gametest::Room room;
    gametest::Client& a = room.join(41, -1, 0);
    gametest::Client& b = room.join(42, -1, 0);
    room.frames(6);
    ASSERT_TRUE(a.net().isMasterClient());
    // Looks for the component on the scene's root entities only and gives null when none of them
    // has it, hence the two assertions before it is used.
    auto population = [](gametest::Client& c) {
        ArenaPopulation* found = nullptr;
        for (Entity* root : c.e().roots()) {
            if (auto* p = root->getComponent<ArenaPopulation>()) {
                found = p;
            }
        }
        return found;
    };
    ASSERT_NE(population(a), nullptr);
    ASSERT_NE(population(b), nullptr);
    // The client that is not the master goes first, while the room is still short of heroes. After
    // the master had filled it, b adding nothing would prove nothing.
    population(b)->overrideTargets(-1, 9);
    population(b)->fillToTarget();
    room.frames(2);
    EXPECT_EQ(b.stats->botsCreated, 0) << "not the master";
    EXPECT_EQ(heroes(a), 2);
    population(a)->overrideTargets(-1, 9);
    population(a)->fillToTarget();
    room.frames(2); // far less than the second a bot takes otherwise
    EXPECT_EQ(heroes(a), 9);
    EXPECT_EQ(heroes(b), 9);
    // Two heroes were present, one per client, so reaching 9 takes 7 bots, all created by the
    // master and then seen by both clients.
    EXPECT_EQ(a.stats->botsCreated, 7);
    population(a)->fillToTarget();
    room.frames(2);
    EXPECT_EQ(a.stats->botsCreated, 7) << "a full room gets none";
}

TEST(ArenaPopulation, PickupsAndBotsAreBornOnWholeUnitsInsideTheirSquares) {
    engine::LogCapture quiet;
    gametest::Client c(8);
    scenes::prepareMatchStart(c.e());
    c.loadMatch();
    Entity* holder = c.e().findWithTag(names::tags::BoxMapp);
    // Moving the holder off the origin makes local and world positions differ, so a pickup placed
    // in world coordinates would fail the checks below.
    holder->setPosition({200, -100, 0}); // pickups lie relative to it
    std::set<Entity*> seenPickups, seenHeroes;
    std::set<std::string> botNames;
    auto check = [&] {
        for (Entity* p : c.e().findAllWithTag(names::tags::BoxI)) {
            // Each entity is checked only when first seen. For heroes this matters because they
            // move afterwards and would no longer stand on whole units.
            if (!seenPickups.insert(p).second) {
                continue;
            }
            const Vec3 at = p->localPosition();
            EXPECT_EQ(p->parent(), holder);
            EXPECT_TRUE(isWhole(at.x) && isWhole(at.y)) << at.x << ", " << at.y;
            // The upper bound is 69 because the random range of -70 to 70 leaves out its upper
            // end; for the same reason bots reach only 59.
            EXPECT_TRUE(at.x >= -70 && at.x <= 69 && at.y >= -70 && at.y <= 69)
                << at.x << ", " << at.y;
            EXPECT_EQ(at.z, 0);
            EXPECT_NEAR(distance(p->position(), holder->position() + at), 0, 1e-4);
        }
        for (Entity* h : c.e().findAllWithTag(names::tags::Player)) {
            if (!seenHeroes.insert(h).second) {
                continue;
            }
            const net::NetworkView* view = h->getComponent<net::NetworkView>();
            if (!view->isRoomObject()) {
                continue; // the local hero: the room places it, and it moves in its first frame
            }
            const Vec3 at = h->position(); // not moved yet: created in this frame's pass
            EXPECT_TRUE(isWhole(at.x) && isWhole(at.y)) << at.x << ", " << at.y;
            EXPECT_TRUE(at.x >= -60 && at.x <= 59 && at.y >= -60 && at.y <= 59)
                << at.x << ", " << at.y;
            EXPECT_EQ(at.z, 0);
            const auto& data = view->instantiationData();
            // A bot carries its name first and the number 1 second. A failed ASSERT here ends only
            // this call of the lambda, and the frame loop goes on.
            ASSERT_EQ(data.size(), 2u);
            EXPECT_EQ(net::toInt(data[1]), 1);
            const std::string name = net::toText(data[0]);
            // Four letters and a number from 100 to 999 make seven characters.
            ASSERT_EQ(name.size(), 7u) << name;
            EXPECT_EQ(name.substr(0, 4), "gust");
            const int n = std::stoi(name.substr(4));
            EXPECT_TRUE(n >= 100 && n <= 999) << name;
            botNames.insert(name);
        }
    };
    for (int f = 0; f < 60 * 14; ++f) {
        // The check follows each single frame, so a new bot is examined before its first move.
        c.frame();
        check();
    }
    // These minimums keep the checks above from passing on an almost empty scene, and two
    // different names show that the number is really drawn.
    EXPECT_GE(seenHeroes.size(), 11u);
    EXPECT_GE(seenPickups.size(), 63u);
    EXPECT_GE(botNames.size(), 2u);
    // Started bots show their name.
    for (Entity* h : c.e().findAllWithTag(names::tags::Player)) {
        auto* pc = h->getComponent<HeroController>();
        if (pc->isBot) {
            EXPECT_EQ(botNames.count(pc->playerName), 1u) << pc->playerName;
        }
    }
}

// Keeps a copy of the random source as it stands in the per-frame step, before the
// scheduled calls and routines of the frame draw from it.
class RandomProbe : public engine::Component {
public:
    // Held by value, so numbers can be drawn from the copy without advancing the source the match
    // uses.
    engine::Random before;
    void update() override { before = engine().random(); }
};

TEST(ArenaPopulation, APassDrawsPickupXYThenBotNumberXY) {
    struct Case {
        const char* what;
        int pickupTarget, heroTarget;
        bool wantPickup, wantBot;
    };
    // Besides the full pass, each half is tried alone, to show that a pass draws nothing for a
    // pickup or a bot it does not create. A bot alone starts with the very first number.
    const Case cases[] = {
        {"pickup and bot", 100, 12, true, true},
        {"bot only", 0, 12, false, true},
        {"pickup only", 100, 1, true, false},
    };
    engine::LogCapture quiet;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        gametest::Client c(12);
        scenes::prepareMatchStart(c.e());
        c.loadMatch(k.pickupTarget, k.heroTarget);
        auto* probe = c.e().createEntity("probe")->addComponent<RandomProbe>();
        c.frames(3);
        matchtest::pin(*c.localHero(), kCorner);
        int passesChecked = 0;
        std::set<Entity*> seen;
        // Heroes already present are recorded first, so that only one created during the loop
        // counts as the new bot.
        for (Entity* h : c.e().findAllWithTag(names::tags::Player)) {
            seen.insert(h);
        }
        for (int f = 0; f < 60 * 4; ++f) {
            const int before = pickups(c);
            c.frame();
            Entity* bot = nullptr;
            for (Entity* h : c.e().findAllWithTag(names::tags::Player)) {
                if (seen.insert(h).second) {
                    bot = h;
                }
            }
            const bool pickupMade = pickups(c) > before;
            // Most frames hold no pass and create nothing, so there are no draws to compare.
            if (!pickupMade && !bot) {
                continue;
            }
            EXPECT_EQ(pickupMade, k.wantPickup);
            EXPECT_EQ(bot != nullptr, k.wantBot);
            engine::Random replay = probe->before;
            if (pickupMade) {
                // The replay makes the same draws in the same order as the pass. Each one is a
                // statement of its own because C++ does not fix the order in which function
                // arguments are evaluated.
                const float x = static_cast<float>(replay.range(-70, 70));
                const float y = static_cast<float>(replay.range(-70, 70));
                const Vec3 at = c.e().findAllWithTag(names::tags::BoxI).back()->localPosition();
                EXPECT_EQ(at.x, x);
                EXPECT_EQ(at.y, y);
            }
            if (bot) {
                // The name's number comes before the position, so swapping these draws would
                // change all three values. The bound of 1000 is left out of the range, giving 100
                // to 999.
                const std::string name = "gust" + std::to_string(replay.range(100, 1000));
                const float x = static_cast<float>(replay.range(-60, 60));
                const float y = static_cast<float>(replay.range(-60, 60));
                const auto* view = bot->getComponent<net::NetworkView>();
                EXPECT_EQ(net::toText(view->instantiationData()[0]), name);
                EXPECT_EQ(bot->position().x, x);
                EXPECT_EQ(bot->position().y, y);
                // Its own periodic work would draw from the same source in later passes.
                c.frame();
                bot->getComponent<HeroController>()->cancelInvoke();
            }
            ++passesChecked;
        }
        // Guards against a run in which no pass was seen and so nothing was compared.
        EXPECT_GE(passesChecked, 3);
    }
}

} // namespace
