// A hero's start as the room host judges it, spoken to in raw messages as a modified client
// would: a design is taken only when the game's reading of it finds no fault, its parts only as
// its entries, and a refused one leaves the hero bare for everyone; a player's fresh hero is in
// its spawn grace, during which nothing of it is destroyed and no kill of it is credited,
// until its time is out or its controller ends it.
#include <gtest/gtest.h>

#include <vector>

#include "host_peer.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/room_host.h"

using namespace net::wire;
using net::RoomHost;
using nettest::ManualClock;
using nettest::Peer;

namespace {

constexpr int kHeroA = 100001; // ann's hero
constexpr int kHeroB = 200001; // bob's hero
constexpr float kGrace = 3;
constexpr float kTolerance = 0.5f;

// The game's format, as the test has it: "two" is a design of a part at (1, 0) and a gun turned
// a quarter at (0, 1); "dear" is one over its budget.
net::RoomRules::DesignReading read(const net::InstantiationData& data, std::size_t from) {
    const auto* text = std::get_if<std::string>(&data[from]);
    if (text && *text == "two") {
        return {{{"Part", {1, 0, 0}, 0}, {"Gun", {0, 1, 0}, 90}}, {}};
    }
    return {{}, "it costs too much"};
}

net::RoomRules rules() {
    net::RoomRules r;
    r.heroTemplate = "Hero";
    r.partTemplates = {"Part", "Gun"};
    r.maxPartsPerHero = 40;
    r.controllerCalls = {"ungrace"};
    r.rewardCall = "kill";
    r.strikeLimit = 10;
    r.strikesForgivenPerSecond = 0;
    r.designs.read = read;
    r.grace = {kGrace, kTolerance, "ungrace"};
    return r;
}

Create hero(int view, int owner, net::InstantiationData data = {std::string(), 0}) {
    return Create{view, owner, "Hero", {}, {}, 0, std::move(data)};
}
// A part of the hero, claiming entry `entry` of its design (0: grown, claiming none).
Create part(int view, int owner, int ofHero, const char* name = "Part", engine::Vec3 at = {1, 0, 0},
            float turn = 0, int entry = 0) {
    net::InstantiationData data{ofHero};
    if (entry) {
        data.push_back(entry);
    }
    return Create{view, owner, name, at, engine::Quat::fromZ(turn), 0, std::move(data)};
}
Rpc call(int view, const char* method) {
    return Rpc{0, view, method, false, 0};
}

// ann (actor 1, master) and bob (actor 2) in one room, and cid watching; no heroes yet.
class HeroStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (Peer* p : {&ann, &bob, &cid}) {
            p->send(Hello{"eu", "1", ""});
        }
        ann.send(CreateRoom{"arena", true, true, 10, "ann", {}});
        bob.send(JoinRandom{"bob", {}});
        cid.send(JoinRandom{"cid", {}});
        takeAll();
    }
    void takeAll() {
        for (Peer* p : {&ann, &bob, &cid}) {
            p->take();
        }
    }
    int objects() const { return host.rooms().at(0).objectCount; }

    engine::LogCapture log;
    ManualClock clock;
    RoomHost host{net::RoomHostDef{.rules = rules(), .clock = clock.fn()}};
    Peer ann{host};
    Peer bob{host};
    Peer cid{host};
};

TEST_F(HeroStartTest, ADesignIsTakenWithItsHeroAndItsPartsOnlyAsItsEntriesEachOnce) {
    bob.send(hero(kHeroB, 2, {std::string(), 0, std::string("two")}));
    ASSERT_EQ(cid.all<Create>().size(), 1u);
    EXPECT_EQ(cid.all<Create>()[0].data, (net::InstantiationData{std::string(), 0, "two"}))
        << "the others get the design";
    EXPECT_TRUE(bob.all<Refused>().empty());
    takeAll();

    struct Case {
        const char* name;
        Create create;
        bool taken;
    };
    const Case cases[] = {
        {"entry 1 as it stands", part(200002, 2, kHeroB, "Part", {1, 0, 0}, 0, 1), true},
        {"entry 1 again", part(200003, 2, kHeroB, "Part", {1, 0, 0}, 0, 1), false},
        {"entry 2 of another template", part(200004, 2, kHeroB, "Part", {0, 1, 0}, 90, 2), false},
        {"entry 2 elsewhere", part(200005, 2, kHeroB, "Gun", {0, 2, 0}, 90, 2), false},
        {"entry 2 turned otherwise", part(200006, 2, kHeroB, "Gun", {0, 1, 0}, 180, 2), false},
        {"entry 2 turned a full turn more", part(200007, 2, kHeroB, "Gun", {0, 1, 0}, 450, 2),
         true},
        {"an entry the design lacks", part(200008, 2, kHeroB, "Gun", {0, 1, 0}, 90, 3), false},
        {"a part grown anywhere", part(200009, 2, kHeroB, "Gun", {2, 1.4f, 0}, 0), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int before = objects();
        bob.send(k.create);
        EXPECT_EQ(objects(), before + (k.taken ? 1 : 0));
        EXPECT_EQ(cid.all<Create>().size(), k.taken ? 1u : 0u);
        EXPECT_EQ(bob.all<Refused>().size(), k.taken ? 0u : 1u);
        takeAll();
    }
}

TEST_F(HeroStartTest, ARefusedDesignLeavesTheHeroBareForEveryoneAndIsCountedOnce) {
    bob.send(hero(kHeroB, 2, {std::string(), 0, std::string("dear")}));
    ASSERT_EQ(cid.all<Create>().size(), 1u);
    EXPECT_EQ(cid.all<Create>()[0].data, (net::InstantiationData{std::string(), 0}))
        << "the hero without its design";
    ASSERT_EQ(bob.all<Refused>().size(), 1u);
    EXPECT_NE(bob.all<Refused>()[0].reason.find("it costs too much; the hero starts bare"),
              std::string::npos);
    takeAll();

    // Its design's parts, as a forged client sends them: refused, but with the design's one
    // strike only, so that the player plays on bare.
    for (int i = 0; i < 10; ++i) {
        bob.send(part(200010 + i, 2, kHeroB, "Part", {1, 0, 0}, 0, 1 + i % 2));
    }
    EXPECT_TRUE(cid.all<Create>().empty());
    EXPECT_TRUE(bob.all<Refused>().empty());
    EXPECT_EQ(host.traffic().disconnected, 0);
    bob.send(part(200030, 2, kHeroB));
    EXPECT_EQ(cid.all<Create>().size(), 1u) << "it grows as any hero does";

    // A late joiner gets it bare as well.
    Peer late(host);
    late.send(Hello{"eu", "1", ""});
    late.send(JoinRandom{"dan", {}});
    for (const Create& c : late.all<Create>()) {
        if (c.viewId == kHeroB) {
            EXPECT_EQ(c.data.size(), 2u);
        }
    }
}

TEST_F(HeroStartTest, ARoomsHeroStartsBare) {
    ann.send(hero(100002, 0, {std::string("gust1"), 1, std::string("two")}));
    ASSERT_EQ(cid.all<Create>().size(), 1u);
    EXPECT_EQ(cid.all<Create>()[0].data.size(), 2u);
    EXPECT_EQ(ann.all<Refused>().size(), 1u);
    takeAll();
    ann.send(part(100003, 0, 100002, "Part", {1, 0, 0}, 0, 1));
    EXPECT_TRUE(cid.all<Create>().empty());
}

TEST_F(HeroStartTest, NothingOfAPlayersHeroGoesInItsGraceAndItsKillEarnsNothing) {
    ann.send(hero(kHeroA, 1));
    bob.sendBatch({hero(kHeroB, 2), part(200002, 2, kHeroB)});
    takeAll();

    // bob's hero dies on bob's client at once: the room keeps it and credits no kill.
    bob.sendBatch({Destroy{{kHeroB, 200002}}, call(kHeroA, "kill")});
    EXPECT_EQ(objects(), 3);
    EXPECT_TRUE(cid.take().empty());
    EXPECT_EQ(bob.all<Refused>().size(), 2u) << "the destruction and the kill";
    bob.send(Destroy{{200002}});
    EXPECT_EQ(objects(), 3) << "nor a part of it";
    takeAll();

    // Just inside the room's count, and just past it.
    clock.now += kGrace - kTolerance - 0.01;
    bob.send(Destroy{{200002}});
    EXPECT_EQ(objects(), 3);
    takeAll();
    clock.now += 0.02;
    bob.sendBatch({Destroy{{kHeroB, 200002}}, call(kHeroA, "kill")});
    EXPECT_EQ(objects(), 1);
    EXPECT_EQ(cid.all<Rpc>().size(), 1u) << "the kill is credited";
    EXPECT_TRUE(bob.all<Refused>().empty());
}

TEST_F(HeroStartTest, ItsControllersCallEndsTheGraceAndNoOneElsesDoes) {
    ann.send(hero(kHeroA, 1));
    bob.sendBatch({hero(kHeroB, 2), part(200002, 2, kHeroB)});
    takeAll();
    ann.send(call(kHeroB, "ungrace"));
    EXPECT_EQ(ann.all<Refused>().size(), 1u);
    bob.send(Destroy{{200002}});
    EXPECT_EQ(objects(), 3) << "still in its grace";
    takeAll();

    bob.send(call(kHeroB, "ungrace"));
    EXPECT_EQ(cid.all<Rpc>().size(), 1u) << "every copy hears it";
    bob.send(Destroy{{200002}});
    EXPECT_EQ(objects(), 2);
    EXPECT_TRUE(bob.all<Refused>().empty());
}

TEST_F(HeroStartTest, ALateJoinerIsToldOfEachGraceThatIsOver) {
    ann.send(hero(kHeroA, 1));
    bob.send(hero(kHeroB, 2));
    ann.send(hero(100002, 0, {std::string("gust1"), 1})); // a bot: no grace to tell of
    bob.send(call(kHeroB, "ungrace"));
    auto joinLate = [this](Peer& late) {
        late.send(Hello{"eu", "1", ""});
        late.send(JoinRandom{"late", {}});
        std::vector<int> told;
        for (const Rpc& r : late.all<Rpc>()) {
            EXPECT_EQ(r.method, "ungrace");
            told.push_back(r.viewId);
        }
        return told;
    };
    Peer dan(host);
    EXPECT_EQ(joinLate(dan), std::vector<int>{kHeroB}) << "ann's grace still runs";
    clock.now += kGrace;
    Peer eve(host);
    EXPECT_EQ(joinLate(eve), (std::vector<int>{kHeroA, kHeroB}));
    const std::vector<Rpc> told = eve.all<Rpc>();
    EXPECT_EQ(told.at(0).senderActor, 1) << "in its controller's name";
}

TEST_F(HeroStartTest, ABotHasNoGrace) {
    ann.send(hero(100002, 0, {std::string("gust1"), 1}));
    ann.send(part(100003, 0, 100002));
    takeAll();
    ann.send(Destroy{{100002}});
    EXPECT_EQ(objects(), 0);
    EXPECT_TRUE(ann.all<Refused>().empty());
}

} // namespace
