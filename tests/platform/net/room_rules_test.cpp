// The rules of control a room host enforces for the game, spoken to in raw messages as a
// modified client would: who may hand the master role on, make which remote call, set which
// property, create and destroy what; that a bot's parts follow the bot; and that a client that
// keeps breaking the rules is disconnected while nothing of the others changes.
#include <gtest/gtest.h>

#include "host_peer.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/room_host.h"

using namespace net::wire;
using net::RoomHost;
using nettest::ManualClock;
using nettest::Peer;

namespace {

// View ids start from the creating client's actor number times 100000, whoever owns the view: the
// bot is room-owned and still has an id from ann's range, since ann made it.
constexpr int kHeroA = 100001;   // ann's hero
constexpr int kBot = 100002;     // room-owned, made by ann while master
constexpr int kBotPart = 100003; // the bot's part, room-owned too
constexpr int kHeroB = 200001;   // bob's hero
constexpr int kPartB = 200002;   // a part of bob's hero

// Owner 0 makes the hero room-owned, so whoever is master controls it; any other number here is
// the owning player's actor number. The creation data stays empty, for a hero hangs on nothing.
Create hero(int view, int owner) {
    return Create{view, owner, "Hero", {}, {}, 0, {}};
}
// The one element of the creation data is the view id of the hero the part belongs to. It ties the
// part to its hero, for the part limit and for going when the hero goes, so a part has to be
// created after its hero.
Create part(int view, int owner, int ofHero) {
    return Create{view, owner, "Part", {}, {}, 0, {ofHero}};
}
Rpc call(int view, const char* method) {
    return Rpc{0, view, method, false, 0};
}

// Limits small enough for a test to reach by hand. The fixture already uses up some of them: the
// bot is one of the two room heroes, and bob's part is one of his hero's three. A changed number
// here moves the outcomes in the tables below.
net::RoomRules rules() {
    net::RoomRules r;
    r.heroTemplate = "Hero";
    r.maxRoomHeroes = 2;
    r.partTemplates = {"Part"};
    r.maxPartsPerHero = 3;
    r.creationsPerSecond = 5;
    r.creationBurst = 8;
    r.controllerCalls = {"score"};
    r.rewardCall = "kill";
    r.playerOnlyProperties = {"points"};
    r.strikeLimit = 5;
    r.strikesForgivenPerSecond = 1;
    return r;
}

// ann (actor 1, master) with her hero, a bot and its part; bob (actor 2) with his hero and
// a part; cid (actor 3) watching.
class RoomRulesTest : public ::testing::Test {
protected:
    // The order of joining fixes the cast: ann creates the room, so she is actor 1 and master,
    // then bob becomes 2 and cid 3. The tests write these numbers straight into their messages.
    void SetUp() override {
        for (Peer* p : {&ann, &bob, &cid}) {
            p->send(Hello{"eu", "1", ""});
        }
        ann.send(CreateRoom{"arena", true, true, 10, "ann", {}});
        bob.send(JoinRandom{"bob", {}});
        cid.send(JoinRandom{"cid", {}});
        // The bot stands before its part in the batch because the part names the bot's view, which
        // the host must already know.
        ann.sendBatch({hero(kHeroA, 1), hero(kBot, 0), part(kBotPart, 0, kBot)});
        bob.sendBatch({hero(kHeroB, 2), part(kPartB, 2, kHeroB)});
        // Five creations have been made against a burst of eight; ten seconds at five a second
        // refill far more than that, so a test starts with the whole burst whatever the setup
        // cost.
        clock.now += 10; // the creation bucket is full again
        takeAll();
        ASSERT_EQ(objects(), 5);
    }
    void takeAll() {
        for (Peer* p : {&ann, &bob, &cid}) {
            p->take();
        }
    }
    // The host holds the one room that ann created, so index 0 is that room; at() throws if it has
    // gone.
    int objects() const { return host.rooms().at(0).objectCount; }
    int master() const { return host.rooms().at(0).masterActor; }
    // The remote calls cid saw since the last take.
    std::vector<Rpc> seenByCid() const { return cid.all<Rpc>(); }

    ManualClock clock;
    // Members are built in this order and destroyed in reverse: the host is given the clock's
    // function, and the peers are given the host, so the clock comes first and the peers last.
    RoomHost host{net::RoomHostDef{.rules = rules(), .clock = clock.fn()}};
    Peer ann{host};
    Peer bob{host};
    Peer cid{host};
};

} // namespace

TEST_F(RoomRulesTest, OnlyTheMasterHandsItsRoleOnAndOthersAreRefusedWithALogLine) {
    engine::LogCapture log;
    // The first number is the new master, the second the one it replaces. bob names the present
    // master correctly and is still turned down, because what counts is who sends it.
    bob.send(MasterChange{2, 1});
    EXPECT_EQ(master(), 1);
    EXPECT_TRUE(bob.take().empty()) << "the game sends these itself: refused without a strike";
    EXPECT_EQ(log.count("net host: refused: master change to actor 2 from actor 2, which is "
                        "not the master"),
              1);
    EXPECT_TRUE(cid.take().empty());

    // The real master may name anyone in the room, here cid. bob's queue was emptied above, so the
    // one message he then holds is this change.
    ann.send(MasterChange{3, 1});
    EXPECT_EQ(master(), 3);
    EXPECT_EQ(bob.take(), std::vector<Kind>{Kind::MasterChange});
    ann.send(MasterChange{1, 3});
    EXPECT_EQ(master(), 3) << "the former master cannot take it back";
}

// For a room-owned view the controller is the master, for a player's view its owner. Being master
// gives ann no say over bob's hero, which the fourth row checks.
TEST_F(RoomRulesTest, AControllerCallIsRelayedOnlyFromTheClientThatControlsItsView) {
    struct Case {
        const char* name;
        Peer* from;
        int view;
        bool relayed;
    };
    const Case cases[] = {
        {"the master on its bot", &ann, kBot, true},
        {"another on the bot", &bob, kBot, false},
        {"the owner on its hero", &bob, kHeroB, true},
        {"the master on a player's hero", &ann, kHeroB, false},
        {"a call the room does not relay at all", &bob, kHeroB, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Drains what earlier rows left in every queue, so the counts below belong to this row
        // alone.
        takeAll();
        // The method is chosen by the row's name: the one containing "does not relay" sends a call
        // that is missing from controllerCalls, the others send "score". Rewording that name would
        // silently change what the row tests.
        const char* method =
            std::string(k.name).find("does not relay") != std::string::npos ? "anything" : "score";
        k.from->send(call(k.view, method));
        // cid sends nothing in this test, so what it receives is exactly what the host relayed.
        EXPECT_EQ(seenByCid().size(), k.relayed ? 1u : 0u);
        if (!k.relayed) {
            EXPECT_EQ(k.from->take(), std::vector<Kind>{Kind::Refused});
        }
    }
    // The counter runs over the whole test: three rows are not relayed, each with one refusal.
    EXPECT_EQ(host.traffic().refused, 3);
}

TEST_F(RoomRulesTest, AKillIsRelayedOncePerDestructionOfAHeroItsSenderControlled) {
    // bob's hero dies on bob's client: the kill goes first, the destruction after, in one
    // batch, as the game's contact handler sends them.
    bob.sendBatch({call(kHeroA, "kill"), Destroy{{kPartB}}, Destroy{{kHeroB, kPartB}}});
    EXPECT_EQ(seenByCid().size(), 1u);
    EXPECT_EQ(bob.all<Refused>().size(), 0u);
    takeAll();
    // The destruction of bob's hero was spent on the first kill, so the same call alone finds
    // nothing left to earn it.
    bob.send(call(kHeroA, "kill"));
    EXPECT_TRUE(seenByCid().empty()) << "once per destruction";
    EXPECT_EQ(bob.take(), std::vector<Kind>{Kind::Refused});

    // The master kills the bot (room-owned: it controls it); the kill may come a batch later.
    ann.send(Destroy{{kBot}});
    ann.send(call(kHeroA, "kill"));
    EXPECT_EQ(seenByCid().size(), 1u);
    takeAll();

    struct Case {
        const char* name;
        std::vector<std::vector<Message>> batches; // from ann
        std::size_t relayed;
    };
    // The bot is gone, so both places for room heroes are free. Each of these two is destroyed by
    // one row further down.
    ann.sendBatch({hero(100010, 0), hero(100011, 0)});
    takeAll();
    // The rows build on each other. The second destroys only a part of hero 100010 and must leave
    // the hero alive, since the third destroys it; the fourth uses 100011. In the last, one
    // destruction pays for the first of two kills, so one is relayed.
    const Case cases[] = {
        {"a kill with no destruction", {{call(kHeroA, "kill")}}, 0},
        {"a part's destruction is no kill",
         {{part(100012, 0, 100010)}, {Destroy{{100012}}}, {call(kHeroA, "kill")}},
         0},
        {"two batches later is too late", {{Destroy{{100010}}}, {}, {call(kHeroA, "kill")}}, 0},
        {"two kills for one destruction",
         {{Destroy{{100011}}, call(kHeroA, "kill"), call(kHeroA, "kill")}},
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (const auto& batch : k.batches) {
            // An empty inner list stands for a batch with neither a kill nor a destruction. It
            // puts one batch between the two, which is what makes the third row's kill too late.
            if (batch.empty()) {
                ann.send(PlayerProperty{0, "other", 1}); // a batch of something else
            } else {
                ann.sendBatch(batch);
            }
        }
        EXPECT_EQ(seenByCid().size(), k.relayed);
        takeAll();
    }
}

TEST_F(RoomRulesTest, ADestructionOfAnotherOnesHeroEarnsNothingAndChangesNothing) {
    // The kill is refused as well because the destruction before it did not happen: an attempt on
    // a hero that bob does not control earns no kill.
    bob.sendBatch({Destroy{{kHeroA}}, call(kHeroB, "kill")});
    EXPECT_EQ(objects(), 5);
    EXPECT_TRUE(cid.take().empty());
    EXPECT_EQ(bob.all<Refused>().size(), 2u) << "the destruction and the kill";
}

TEST_F(RoomRulesTest, APropertyIsSetOnlyByItsOwnPlayer) {
    // The first number is the player whose property is set. bob names ann's, is refused, and ann
    // hears nothing; the same property under his own number reaches her.
    bob.send(PlayerProperty{1, "points", 500});
    EXPECT_EQ(bob.take(), std::vector<Kind>{Kind::Refused});
    EXPECT_TRUE(ann.take().empty());
    bob.send(PlayerProperty{2, "points", 40});
    EXPECT_EQ(ann.all<PlayerProperty>(), (std::vector<PlayerProperty>{{2, "points", 40}}));
}

TEST_F(RoomRulesTest, CreationsAreBoundedByKindOwnerAndRate) {
    struct Case {
        const char* name;
        Peer* from;
        Create create;
        bool taken;
    };
    // Order matters, as accepted rows use up the limits. The bot and 100020 make two room heroes,
    // so 100021 is one too many. kPartB, 200014 and 200016 make three parts, so 200017 is one too
    // many. View 99 does not exist.
    const Case cases[] = {
        {"a template that is neither hero nor part",
         &bob,
         {200010, 2, "Pickup", {}, {}, 0, {}},
         false},
        {"a second hero of one player", &bob, hero(200011, 2), false},
        {"a room-owned hero past the room's limit", &ann, hero(100020, 0), true},
        {"one more", &ann, hero(100021, 0), false},
        {"a part of no hero", &bob, part(200012, 2, 99), false},
        {"a part for another player's hero", &bob, part(200013, 2, kHeroA), false},
        {"a part of one's own hero", &bob, part(200014, 2, kHeroB), true},
        {"a player's part for a bot", &bob, part(200015, 2, kBot), false},
        {"a room-owned part of the bot from the master", &ann, part(100022, 0, kBot), true},
        {"a player-owned part for the bot from the master", &ann, part(100023, 1, kBot), false},
        {"up to the limit of parts", &bob, part(200016, 2, kHeroB), true},
        {"past the limit of parts", &bob, part(200017, 2, kHeroB), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int before = objects();
        k.from->send(k.create);
        EXPECT_EQ(objects(), before + (k.taken ? 1 : 0));
        EXPECT_EQ(cid.take(), k.taken ? std::vector<Kind>{Kind::Create} : std::vector<Kind>{});
        EXPECT_EQ(k.from->all<Refused>().size(), k.taken ? 0u : 1u);
        takeAll();
        // Refills the creation bucket and lets strikes be forgiven between rows. bob alone is
        // refused six times here, which could otherwise add up to the limit of five and disconnect
        // him halfway through the table.
        clock.now += 10;
    }

    // A part that goes makes room for another; a hero that goes takes its parts along, and
    // its player may make a new one.
    bob.send(Destroy{{200016}});
    // The hero had its three parts; with 200016 gone it has two, so this one fits again.
    bob.send(part(200018, 2, kHeroB));
    EXPECT_EQ(cid.all<Create>().size(), 1u);
    takeAll();
    // bob names only the hero. The host adds the parts still on it, kPartB, 200014 and 200018, so
    // the others receive four ids.
    bob.send(Destroy{{kHeroB}});
    ASSERT_EQ(cid.all<Destroy>().size(), 1u);
    EXPECT_EQ(cid.all<Destroy>()[0].viewIds.size(), 4u) << "the hero and its three parts";
    bob.send(hero(200019, 2));
    EXPECT_EQ(bob.all<Refused>().size(), 0u);
    // A newcomer is sent the creations the room still holds, so joining now shows whether the dead
    // hero's parts were really forgotten and not merely announced as destroyed.
    Peer late(host);
    late.send(Hello{"eu", "1", ""});
    late.send(JoinRandom{"dan", {}});
    for (const Create& c : late.all<Create>()) {
        EXPECT_FALSE(c.templateName == "Part" && c.data == net::InstantiationData{kHeroB})
            << "no part of a hero that is gone";
    }
}

TEST(RoomRules, CreationsFasterThanTheRoomAllowsAreRefusedUntilTheBucketRefills) {
    ManualClock clock;
    net::RoomRules r;
    r.creationsPerSecond = 5;
    r.creationBurst = 3;
    RoomHost host{net::RoomHostDef{.rules = r, .clock = clock.fn()}};
    Peer ann(host);
    Peer bob(host);
    ann.send(Hello{"eu", "1", ""});
    bob.send(Hello{"eu", "1", ""});
    ann.send(CreateRoom{"arena", true, true, 10, "ann", {}});
    bob.send(JoinRandom{"bob", {}});
    int next = 100001;
    // Sends n creations in one batch and returns how many reached bob. Both queues are emptied
    // first, and every creation that did not reach him must have been refused to ann, so none
    // disappears unnoticed.
    auto burst = [&](int n) {
        std::vector<Message> batch;
        for (int i = 0; i < n; ++i) {
            batch.push_back(Create{next++, 1, "Unit", {}, {}, 0, {}});
        }
        bob.take();
        ann.take();
        ann.sendBatch(batch);
        const std::size_t made = bob.all<Create>().size();
        EXPECT_EQ(ann.all<Refused>().size(), static_cast<std::size_t>(n) - made);
        return made;
    };
    EXPECT_EQ(burst(5), 3u) << "the bucket holds three";
    // 0.2 s at five a second gives back exactly one creation, so one of the next two passes.
    clock.now += 0.2;
    EXPECT_EQ(burst(2), 1u) << "one more in a fifth of a second";
    // Ten seconds would give fifty, but the bucket is capped at its burst of three, so one of the
    // four is refused.
    clock.now += 10;
    EXPECT_EQ(burst(4), 3u) << "never more than the bucket holds";
}

TEST_F(RoomRulesTest, ABotsPartsPassWithTheBotToTheNewMaster) {
    ann.send(MasterChange{2, 1});
    takeAll();
    engine::LogCapture log;
    // No time has passed since the change, so the host takes this as a request that crossed it on
    // the way: it has no effect, but ann is not told of a refusal.
    ann.send(Destroy{{kBotPart}});
    EXPECT_EQ(objects(), 5) << "the former master no longer controls the bot's part";
    EXPECT_TRUE(ann.all<Refused>().empty()) << "sent before it heard of the change: no strike";
    // As the new master bob may do for the bot what ann could before: add a room-owned part,
    // destroy one and move it. Five objects plus one less one is five again.
    bob.send(part(200030, 0, kBot));
    bob.send(Destroy{{kBotPart}});
    bob.send(Transforms{0, {{kBot, {4, 4, 0}, {}}}});
    EXPECT_EQ(objects(), 5) << "one part made, one gone";
    EXPECT_EQ(cid.all<Destroy>().size(), 1u);
    EXPECT_EQ(cid.all<Transforms>().size(), 1u);
    EXPECT_TRUE(bob.all<Refused>().empty());

    // Long after the change, the former master's requests count against it.
    clock.now += 60;
    takeAll();
    ann.send(call(kBot, "score"));
    EXPECT_EQ(ann.take(), std::vector<Kind>{Kind::Refused});
    EXPECT_TRUE(seenByCid().empty());
}

TEST_F(RoomRulesTest, AClientThatKeepsBreakingTheRulesIsDisconnectedAndTheRoomPlaysOn) {
    // Forgiven at one a second: a forgery every two seconds never adds up.
    for (int i = 0; i < 12; ++i) {
        bob.send(call(kBot, "score"));
        clock.now += 2;
    }
    EXPECT_EQ(host.connectionCount(), 3);
    takeAll();
    // The clock stands still here, so nothing is forgiven and six strikes in a row go past the
    // limit.
    for (int i = 0; i < 6; ++i) {
        bob.send(call(kBot, "score"));
    }
    EXPECT_EQ(host.traffic().disconnected, 1);
    EXPECT_EQ(host.connectionCount(), 2);
    const std::vector<Kind> told = bob.take();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), Kind::Disconnected);
    EXPECT_EQ(host.rooms().at(0).playerCount, 2);
    EXPECT_EQ(objects(), 3) << "bob's hero and part went with him";
    const std::vector<Kind> seen = cid.take();
    EXPECT_NE(std::find(seen.begin(), seen.end(), Kind::PlayerLeft), seen.end());

    // ann is still master and so still controls the bot; her call reaching cid shows that the room
    // relays as before.
    ann.send(call(kBot, "score"));
    EXPECT_EQ(seenByCid().size(), 1u) << "the room plays on";
}
