// The room host as the judge of what clients claim, on the real arena-server with the game's
// rules, spoken to over real WebSockets by clients written from the protocol alone: a client
// farming kills for another, a teleporting and speeding client, a score that jumps, names
// outside the rule and a batch that repeats one transform are each refused or bounded, and
// nothing of the honest player beside them changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/names.h"
#include "platform/net/net_messages.h"
#include "platform/net/net_types.h"
#include "raw_room_client.h"
#include "support/arena_server_process.h"

namespace {

using namespace net::wire;
using roomtest::RawRoomClient;
using testing_support::ArenaServerProcess;

const std::string kKill(names::remote::addkill);

const std::string kHero(names::templates::Player);

class FairPlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            server.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--keepers", "0"}}))
            << server.output();
        url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/rooms";
        ann = std::make_unique<RawRoomClient>(url);
        annActor = enter(*ann, "ann");
        ASSERT_EQ(annActor, 1) << "ann's room is new";
        annHero = annActor * kViewsPerActor + 1;
        ann->send(Create{annHero, annActor, kHero, {0, 0, 0}, {}, 0, {std::string(), 0}});
        ann->send(PlayerProperty{0, net::kScoreProperty, 40});
    }

    // Enters a room as the game does: a random join, and a new room for ten when none is open.
    int enter(RawRoomClient& c, const std::string& name, Properties properties = {}) {
        c.send(Hello{"eu", "1", ""});
        c.send(JoinRandom{name, properties});
        c.waitFor([&] { return !c.all<Joined>().empty() || !c.all<JoinFailed>().empty(); });
        if (c.all<Joined>().empty()) {
            c.send(CreateRoom{"", true, true, 10, name, properties});
            c.waitFor([&] { return !c.all<Joined>().empty(); });
        }
        const std::vector<Joined> joined = c.all<Joined>();
        return joined.empty() ? 0 : joined[0].localActor;
    }
    // Waits until ann has everything `from` sent before now: a property of its own, as a mark.
    void annHasAllFrom(RawRoomClient& from) {
        from.send(PlayerProperty{0, "mark", ++marks});
        ASSERT_TRUE(ann->waitFor([&] {
            for (const PlayerProperty& p : ann->all<PlayerProperty>()) {
                if (p.key == "mark" && p.value == marks) {
                    return true;
                }
            }
            return false;
        }));
    }
    // Nothing of ann changed: she is in the room, her hero where she put it, her score hers.
    void annUnchanged() {
        EXPECT_FALSE(ann->closed);
        for (const Destroy& d : ann->all<Destroy>()) {
            EXPECT_EQ(std::count(d.viewIds.begin(), d.viewIds.end(), annHero), 0);
        }
        for (const PlayerProperty& p : ann->all<PlayerProperty>()) {
            EXPECT_FALSE(p.actor == annActor && p.key == net::kScoreProperty);
        }
        for (const Rpc& r : ann->all<Rpc>()) {
            EXPECT_NE(r.method, kKill) << "no kill for her hero out of nothing";
        }
    }

    ArenaServerProcess server;
    std::string url;
    std::unique_ptr<RawRoomClient> ann;
    int annActor = 0;
    int annHero = 0;
    int marks = 0;
};

TEST_F(FairPlay, AClientFarmingKillsForAnotherIsCreditedNoneAndSentAway) {
    // The attack as found: a hero of its own made, destroyed, and a kill claimed for ann's
    // hero, in one batch, ten times a second.
    RawRoomClient farmer(url);
    const int actor = enter(farmer, "farmer");
    ASSERT_GT(actor, annActor);
    int tries = 0;
    for (; tries < 119 && !farmer.closed; ++tries) {
        const int view = actor * kViewsPerActor + 1 + tries;
        farmer.sendBatch({Create{view, actor, kHero, {2, 0, 0}, {}, 0, {std::string(), 0}},
                          Destroy{{view}}, Rpc{0, annHero, kKill, false, 0}});
        farmer.waitFor([] { return false; }, 0.1);
    }
    EXPECT_TRUE(farmer.closed) << "it kept breaking the rules";
    EXPECT_LT(tries, 119);
    EXPECT_GE(farmer.all<Refused>().size(), 5u);
    RawRoomClient cid(url);
    enter(cid, "cid");
    annHasAllFrom(cid);
    annUnchanged();
}

TEST_F(FairPlay, APatientFarmerGetsAKillOnlyAsOftenAsARealRespawnAllows) {
    RawRoomClient farmer(url);
    const int actor = enter(farmer, "farmer");
    const int first = actor * kViewsPerActor + 1;
    farmer.send(Create{first, actor, kHero, {2, 0, 0}, {}, 0, {std::string(), 0}});
    // In play once it has lived 3 s; then its destruction earns ann's hero one kill.
    farmer.waitFor([] { return false; }, 3.3);
    farmer.sendBatch({Rpc{0, annHero, kKill, false, 0}, Destroy{{first}}});
    // Its next hero at once: sooner than a respawn, refused.
    farmer.send(Create{first + 1, actor, kHero, {2, 0, 0}, {}, 0, {std::string(), 0}});
    const std::optional<Refused> told = farmer.waitForNext<Refused>();
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->request, static_cast<int>(Kind::Create));
    annHasAllFrom(farmer);
    int kills = 0;
    for (const Rpc& r : ann->all<Rpc>()) {
        kills += r.method == kKill && r.viewId == annHero ? 1 : 0;
    }
    EXPECT_EQ(kills, 1);
    bool created = false;
    for (const Create& c : ann->all<Create>()) {
        created = created || c.viewId == first + 1;
    }
    EXPECT_FALSE(created);
}

TEST_F(FairPlay, ATeleportingAndSpeedingHeroIsSeenOnlyWhereItCouldHaveDriven) {
    RawRoomClient bob(url);
    const int actor = enter(bob, "bob");
    const int hero = actor * kViewsPerActor + 1;
    const auto start = std::chrono::steady_clock::now();
    bob.send(Create{hero, actor, kHero, {10, 0, 0}, {}, 0, {std::string(), 0}});
    // Across the arena at once, then on at 100 units a second.
    bob.send(Transforms{0, {{hero, {-70, 60, 0}, {}}}});
    ASSERT_TRUE(bob.waitForNext<Refused>().has_value());
    for (int i = 1; i <= 20; ++i) {
        bob.send(Transforms{0, {{hero, {-70 + 5.0f * static_cast<float>(i), 60, 0}, {}}}});
        bob.waitFor([] { return false; }, 0.05);
    }
    annHasAllFrom(bob);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A bare hero's top speed (5 units a second and a quarter over it) for the time it had, a
    // second of it to catch up, and a frame's step.
    const float most = 6.25f * static_cast<float>(elapsed + 1) + 1;
    int seen = 0;
    for (const Transforms& t : ann->all<Transforms>()) {
        for (const ViewTransform& v : t.views) {
            if (v.viewId == hero) {
                ++seen;
                EXPECT_LE(distance(v.position, engine::Vec3{10, 0, 0}), most);
            }
        }
    }
    EXPECT_GT(seen, 0) << "it drives towards where it claims to be, as fast as it can";
    EXPECT_FALSE(bob.closed) << "a motion refused costs no strike";
    annUnchanged();
}

TEST_F(FairPlay, AScoreThatJumpsIsRefusedAndTheOthersKeepTheLastOne) {
    RawRoomClient bob(url);
    const int actor = enter(bob, "bob");
    bob.send(PlayerProperty{0, net::kScoreProperty, 55});
    bob.send(PlayerProperty{0, net::kScoreProperty, INT_MAX});
    const std::optional<Refused> told = bob.waitForNext<Refused>();
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->request, static_cast<int>(Kind::PlayerProperty));
    annHasAllFrom(bob);
    std::vector<int> seen;
    for (const PlayerProperty& p : ann->all<PlayerProperty>()) {
        if (p.actor == actor && p.key == net::kScoreProperty) {
            seen.push_back(p.value);
        }
    }
    EXPECT_EQ(seen, std::vector<int>{55});
    // A late joiner sees the score that stands.
    RawRoomClient cid(url);
    enter(cid, "cid");
    const std::vector<Joined> joined = cid.all<Joined>();
    ASSERT_EQ(joined.size(), 1u);
    for (const PlayerInfo& p : joined[0].players) {
        if (p.actor == actor) {
            EXPECT_EQ(p.properties.at(net::kScoreProperty), 55);
        }
        if (p.actor == annActor) {
            EXPECT_EQ(p.properties.at(net::kScoreProperty), 40) << "ann's own";
        }
    }
    annUnchanged();
}

TEST_F(FairPlay, NamesOutsideTheRuleAreReplacedBeforeAnyoneSeesThem) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown; // "" : "Player" and the actor number
    };
    const Case cases[] = {
        {"a name", "Bob", "Bob"},
        {"not UTF-8",
         "B\xffo\xc3"
         "b",
         "Bob"},
        {"C1 and DEL",
         "B\xc2\x9co\x7f"
         "b",
         "Bob"},
        {"longer than twelve characters", "Bartholomew the Bold", "Bartholomew "},
        {"sixteen characters of four bytes",
         "\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f"
         "\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae"
         "\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f"
         "\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae",
         "\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f"
         "\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae"
         "\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae\xf0\x9f\x8e\xae"},
        {"only control characters", "\x01\x02\x03", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RawRoomClient bob(url);
        const int actor = enter(bob, k.name);
        ASSERT_GT(actor, 0);
        const std::string want = k.shown.empty() ? "Player" + std::to_string(actor) : k.shown;
        ASSERT_TRUE(ann->waitFor([&] {
            for (const PlayerJoined& j : ann->all<PlayerJoined>()) {
                if (j.player.actor == actor) {
                    return true;
                }
            }
            return false;
        }));
        for (const PlayerJoined& j : ann->all<PlayerJoined>()) {
            if (j.player.actor == actor) {
                EXPECT_EQ(j.player.nickname, want);
            }
        }
        EXPECT_EQ(bob.all<Joined>().at(0).players.back().nickname, want) << "as it is shown";
    }
    annUnchanged();
}

TEST_F(FairPlay, ABatchThatRepeatsOneTransformReachesTheOthersAsOneUpdate) {
    RawRoomClient bob(url);
    const int actor = enter(bob, "bob");
    const int hero = actor * kViewsPerActor + 1;
    bob.send(Create{hero, actor, kHero, {10, 0, 0}, {}, 0, {std::string(), 0}});
    annHasAllFrom(bob);
    ann->clear();
    Transforms batch{0, {}};
    for (int i = 0; i < static_cast<int>(kMaxTransformsPerMessage); ++i) {
        batch.views.push_back({hero, {10 + 0.0005f * static_cast<float>(i), 0, 0}, {}});
    }
    bob.send(batch);
    annHasAllFrom(bob);
    const std::vector<Transforms> seen = ann->all<Transforms>();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].views.size(), 1u);
    EXPECT_EQ(seen[0].views[0], batch.views.back()) << "the last one";
    EXPECT_FALSE(bob.closed);
    annUnchanged();
}

} // namespace

namespace {

// The processes a process started (from any of its threads), by their ids.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> out;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;) {
            out.push_back(child);
        }
    }
    return out;
}

} // namespace

// The keeper starvation as found: one address makes rooms as fast as it can (one of ten seats,
// then rooms of one seat, each named so that none joins another), each from a connection of
// its own. It gets the rooms its bound
// allows, and those only with a keeper as master; the one no keeper is free for waits, then
// is refused with the cause; the rest are refused at once. An honest player joins the open
// room; when its keeper fails, the master role passes to the attacker, whose request to close
// the honest player's connection is refused: her hero moves.
TEST(KeeperStarvation, OneAddressGetsAFewRoomsAndAPlayerAsMasterClosesNoHonestPlayer) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM,
                             {.http = true,
                              .extraArgs = {"--keepers", "1", "--rooms-per-keeper", "2",
                                            "--keeper-wait", "2", "--rooms-per-address", "3"}}))
        << server.output();
    const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/rooms";
    std::vector<std::unique_ptr<RawRoomClient>> makers;
    int withKeeper = 0, waitedThenRefused = 0, refusedAtOnce = 0;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        auto maker = std::make_unique<RawRoomClient>(url);
        maker->send(Hello{"eu", "1", ""});
        const std::string name = "maker" + std::to_string(i);
        maker->send(CreateRoom{"room-of-" + name, true, true, i == 0 ? 10 : 1, name, {}});
        ASSERT_TRUE(maker->waitFor(
            [&] { return !maker->all<Joined>().empty() || !maker->all<JoinFailed>().empty(); }));
        for (const Joined& j : maker->all<Joined>()) {
            EXPECT_NE(j.masterActor, j.localActor) << "never a player as master from the start";
            EXPECT_TRUE(j.players.front().keeper);
            ++withKeeper;
        }
        for (const JoinFailed& f : maker->all<JoinFailed>()) {
            if (!maker->all<RoomWaiting>().empty()) {
                EXPECT_EQ(f.reason, "every room keeper is busy: try again soon");
                ++waitedThenRefused;
            } else {
                EXPECT_EQ(f.reason, "too many rooms made from this address: try again soon");
                ++refusedAtOnce;
            }
        }
        makers.push_back(std::move(maker));
    }
    EXPECT_EQ(withKeeper, 2) << "the keeper's two places";
    EXPECT_EQ(waitedThenRefused, 1);
    EXPECT_EQ(refusedAtOnce, 5);

    // ann joins the open room, drives her hero, and sees its keeper fail.
    RawRoomClient ann(url);
    ann.send(Hello{"eu", "1", ""});
    ann.send(JoinRandom{"ann", {}});
    const std::optional<Joined> joined = ann.waitForNext<Joined>();
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->room, makers[0]->all<Joined>().at(0).room);
    const int annActor = joined->localActor;
    const int hero = annActor * kViewsPerActor + 1;
    ann.send(Create{hero, annActor, kHero, {0, 0, 0}, {}, 0, {std::string(), 0}});
    RawRoomClient& attacker = *makers[0];
    for (pid_t keeper : childrenOf(server.process().pid())) {
        ::kill(keeper, SIGKILL);
    }
    float x = 0;
    ASSERT_TRUE(attacker.waitFor([&] {
        x += 0.05f;
        ann.send(Transforms{0, {{hero, {x, 0, 0}, {}}}});
        for (const MasterChange& m : attacker.all<MasterChange>()) {
            if (m.actor == attacker.all<Joined>().at(0).localActor) {
                return true;
            }
        }
        return false;
    })) << "the master role passed to the attacker";
    attacker.clear();
    attacker.send(CloseConnection{annActor});
    const std::optional<Refused> told = attacker.waitForNext<Refused>();
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->request, static_cast<int>(Kind::CloseConnection));
    ann.send(PlayerProperty{0, "mark", 1});
    ASSERT_TRUE(attacker.waitFor([&] {
        for (const PlayerProperty& p : attacker.all<PlayerProperty>()) {
            if (p.actor == annActor && p.key == "mark") {
                return true;
            }
        }
        return false;
    })) << "ann is still in the room";
    EXPECT_FALSE(ann.closed);
}
