// What a client claims of the match, judged by the host against what it relayed itself: a
// kill is credited only for a victim that was in play within reach of its killer, and a client
// farming kills for another gets no more than a real respawn allows; heroes come at a
// respawn's pace; scores rise only by what the match gives; names follow the one rule; the
// master closes a connection only for a hero the host saw standing still.
#include "fair_room.h"

#include <climits>

using namespace net::wire;
using namespace nettest;

namespace {

using ClaimsTest = FairRoom;

// The farming attack: cid makes a hero of its own, destroys it and claims the kill for ann's
// hero, again and again, as fast as the room lets it.
TEST_F(ClaimsTest, AKillFarmerGetsNoKillForHeroesMadeToDieAndNoMoreThanARespawnAllows) {
    int next = 300001;
    // In one batch, as often as it likes: a hero that never was in play earns nothing.
    for (int i = 0; i < 120; ++i) {
        const int view = next++;
        cid.sendBatch({heroAt(view, 3, {2, 0, 0}), Destroy{{view}}, kill(kHeroA)});
        pass(0.1);
    }
    EXPECT_EQ(killsSeen(), 0u);
    EXPECT_GE(host.traffic().killsRefused, 5) << "each hero it could make was too young";
    takeAll();

    // Patiently: each hero lives until it is in play, and the next one comes as soon as the
    // pace allows. That is what honest play can give, and all the farmer gets.
    const std::int64_t refusedBefore = host.traffic().killsRefused;
    int credited = 0;
    const double start = clock.now;
    while (clock.now - start < 60) {
        const int view = next++;
        cid.send(heroAt(view, 3, {2, 0, 0}));
        if (!cid.all<Refused>().empty()) {
            cid.take();
            pass(0.1);
            continue;
        }
        pass(3.05);
        cid.sendBatch({Destroy{{view}}, kill(kHeroA)});
        credited += static_cast<int>(killsSeen());
        takeAll();
    }
    EXPECT_EQ(host.traffic().killsRefused, refusedBefore);
    EXPECT_GE(credited, 10);
    EXPECT_LE(credited, 60 / (3 + 2) + 1) << "one a life of 3 s and a respawn of 2 s";
}

TEST_F(ClaimsTest, AKillIsCreditedOnlyForAVictimInPlayWithinReachOfItsKiller) {
    struct Case {
        const char* what;
        double lived;
        engine::Vec3 victimAt; // ann's hero, the killer, stands at the origin
        bool credited;
    };
    const Case cases[] = {
        {"in play, near", 3.5, {10, 0, 0}, true},
        {"just made", 0.5, {10, 0, 0}, false},
        {"a little short of in play", 2.9, {10, 0, 0}, false},
        {"at the shot's reach", 3.5, {49, 0, 0}, true},
        // The killer may have driven on while its shot flew: 2 s at 6.25 units a second.
        {"within the reach and the killer's drive", 3.5, {-60, 0, 0}, true},
        {"beyond both", 3.5, {63, 0, 0}, false},
    };
    int view = 300001;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        takeAll();
        pass(2.1); // the pace of cid's heroes
        cid.send(heroAt(view, 3, k.victimAt));
        pass(k.lived);
        const std::int64_t refused = host.traffic().killsRefused;
        cid.sendBatch({kill(kHeroA), Destroy{{view}}});
        EXPECT_EQ(killsSeen(), k.credited ? 1u : 0u);
        EXPECT_EQ(host.traffic().killsRefused, refused + (k.credited ? 0 : 1));
        if (!k.credited) {
            ASSERT_EQ(cid.all<Refused>().size(), 1u) << "told";
        }
        ++view;
    }
    EXPECT_EQ(host.connectionCount(), 3) << "a refused kill costs no strike";
}

TEST_F(ClaimsTest, AKillGoesWithItsOwnVictimWhenOneBatchDestroysSeveral) {
    // ann, the master, has two bots: one fresh, one in play; one batch destroys both and
    // claims one kill: the bot in play earns it whichever order the destructions come in.
    ann.send(heroAt(100010, 0, {5, 0, 0}));
    pass(3.5);
    ann.send(heroAt(100011, 0, {6, 0, 0}));
    pass(0.2);
    takeAll();
    ann.sendBatch({kill(kHeroB), Destroy{{100011}}, Destroy{{100010}}});
    EXPECT_EQ(killsSeen(), 1u);
    EXPECT_EQ(host.traffic().killsRefused, 0);
}

TEST_F(ClaimsTest, HeroesComeAtTheirPace) {
    // bob's hero dies; his next one may come a respawn later, not before.
    bob.send(Destroy{{kHeroB}});
    pass(1);
    takeAll();
    bob.send(heroAt(200002, 2, {0, 10, 0}));
    EXPECT_EQ(bob.all<Refused>().size(), 1u);
    EXPECT_TRUE(cid.all<Create>().empty());
    pass(1.1);
    bob.send(heroAt(200003, 2, {0, 10, 0}));
    EXPECT_EQ(cid.all<Create>().size(), 1u);
    takeAll();

    // The room's own heroes (bots): a burst of three, then one a second.
    int view = 100100;
    int made = 0;
    for (int i = 0; i < 8; ++i) {
        ann.send(heroAt(view++, 0, {0, 0, 0}));
    }
    made = static_cast<int>(cid.all<Create>().size());
    EXPECT_EQ(made, 3);
    takeAll();
    for (int i = 0; i < 10; ++i) {
        pass(0.55);
        ann.send(heroAt(view++, 0, {0, 0, 0}));
    }
    EXPECT_EQ(cid.all<Create>().size(), 5u) << "one a second over five and a half seconds";

    // Nowhere outside the arena.
    takeAll();
    pass(5);
    ann.send(heroAt(view++, 0, {0, 80, 0}));
    EXPECT_TRUE(cid.all<Create>().empty());
    EXPECT_EQ(ann.all<Refused>().size(), 1u);
}

TEST_F(ClaimsTest, AScoreRisesOnlyByWhatTheMatchCanHaveGiven) {
    // Here: up to 100 to start with, 5 a pickup (100 of them at once, then one a second),
    // 10 a kill; bob joined at the start of the test.
    struct Step {
        const char* what;
        double after;
        int value;
        bool taken;
    };
    const Step steps[] = {
        {"a start", 0, 80, true},
        {"every pickup at once", 0, 600, true},
        {"one more pickup than there were", 0, 605, false},
        {"the largest int", 0, INT_MAX, false},
        {"ten seconds of pickups later", 10, 650, true},
        {"falling (a purchase)", 0, 20, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        takeAll();
        pass(s.after);
        bob.send(PlayerProperty{0, "score", s.value});
        const std::vector<PlayerProperty> seen = cid.all<PlayerProperty>();
        EXPECT_EQ(seen.size(), s.taken ? 1u : 0u);
        EXPECT_EQ(bob.all<Refused>().size(), s.taken ? 0u : 1u);
    }
    EXPECT_EQ(host.traffic().scoresRefused, 2);

    // A kill credited to bob's hero raises what it may have by 10.
    takeAll();
    cid.send(heroAt(300001, 3, {12, 0, 0}));
    pass(3.5);
    cid.sendBatch({kill(kHeroB), Destroy{{300001}}});
    ASSERT_EQ(killsSeen(), 1u);
    bob.send(PlayerProperty{0, "score", 670}); // 665 without the kill, 675 with it
    EXPECT_EQ(cid.all<PlayerProperty>().size(), 1u);

    // A bot's score, which its controller sends as a call, is bounded the same way.
    takeAll();
    ann.send(heroAt(100020, 0, {0, 0, 0}));
    ann.send(Rpc{0, 100020, "botScore", true, 90});
    ann.send(Rpc{0, 100020, "botScore", true, 1000000});
    const std::vector<Rpc> calls = cid.all<Rpc>();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argument, 90);

    // A join does not bring a score no start gives.
    Peer dan(host);
    dan.send(Hello{"eu", "1", ""});
    dan.send(JoinRandom{"dan", {{"score", INT_MAX}}});
    const std::vector<Joined> joined = dan.all<Joined>();
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].players.back().properties.count("score"), 0u);
}

TEST_F(ClaimsTest, ANameOutsideTheRuleIsReplacedAtAJoinAndAtAChange) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown; // "" : the fallback with the actor number
    };
    const Case cases[] = {
        {"a name", "Dan", "Dan"},
        {"twelve characters and more", "abcdefghijklmnopq", "abcdefghijkl"},
        {"control characters (C0, DEL, C1)",
         "D\x01"
         "a\x7fn\xc2\x85",
         "Dan"},
        {"bytes that are not UTF-8",
         "\xff\xfe"
         "Dan\xc3",
         "Dan"},
        {"nothing that can stay", "\x01\x02", ""},
        {"empty", "", ""},
    };
    std::int64_t replaced = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Peer dan(host);
        dan.send(Hello{"eu", "1", ""});
        dan.send(JoinRandom{k.name, {}});
        const std::vector<Joined> joined = dan.all<Joined>();
        ASSERT_EQ(joined.size(), 1u);
        const PlayerInfo& self = joined[0].players.back();
        const std::string want = k.shown.empty() ? "Player" + std::to_string(self.actor) : k.shown;
        EXPECT_EQ(self.nickname, want);
        const std::vector<PlayerJoined> told = cid.all<PlayerJoined>();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].player.nickname, want) << "the others see the same";
        replaced += k.name == want ? 0 : 1;
        EXPECT_EQ(host.traffic().namesReplaced, replaced);
        takeAll();
    }

    // A change of name in the room: replaced, and the sender learns its name as shown.
    bob.send(PlayerNickname{0, "bob\tby"});
    ASSERT_EQ(cid.all<PlayerNickname>().size(), 1u);
    EXPECT_EQ(cid.all<PlayerNickname>()[0].nickname, "bobby");
    ASSERT_EQ(bob.all<PlayerNickname>().size(), 1u);
    EXPECT_EQ(bob.all<PlayerNickname>()[0].nickname, "bobby");
    takeAll();
    bob.send(PlayerNickname{0, "Robert"});
    EXPECT_EQ(cid.all<PlayerNickname>().size(), 1u);
    EXPECT_TRUE(bob.all<PlayerNickname>().empty()) << "a name that follows the rule is not echoed";
}

TEST_F(ClaimsTest, TheMasterClosesAConnectionOnlyForAHeroTheHostSawStandStill) {
    // bob's hero moves now and then; cid has no hero.
    bob.send(moveTo(kHeroB, {11, 0, 0}));
    pass(20);
    ann.send(CloseConnection{2});
    ann.send(CloseConnection{3});
    EXPECT_EQ(ann.all<Refused>().size(), 2u);
    EXPECT_EQ(host.connectionCount(), 3);
    // bob's hero stood still since its last move 20 s ago: ten more seconds make it idle
    // (less the second allowed for the master's clock).
    pass(9.5);
    takeAll();
    ann.send(CloseConnection{2});
    EXPECT_EQ(host.connectionCount(), 2);
    EXPECT_TRUE(ann.all<Refused>().empty());
    ASSERT_FALSE(bob.take().empty());
}

} // namespace
