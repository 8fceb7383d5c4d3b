#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "physics_support.h"

namespace physics_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

TEST(ContactBegin, ReportedOnceOnBothSidesAndAgainAfterParting) {
    World w;
    Entity* a = w.bodyBox("a", {0, 0});
    Entity* b = w.bodyCircle("b", {3, 0}, 0.5f);
    w.step();
    EXPECT_THAT(w.take(), IsEmpty());

    b->setLocalPosition({0.9f, 0, 0});
    w.step();
    ASSERT_EQ(w.seen.size(), 2u);
    // Each side sees its own collider and the other side's.
    const engine::Contact& ca = w.seen[0].contact;
    EXPECT_EQ(w.seen[0].receiver, a);
    EXPECT_EQ(ca.ownCollider, a->getComponent<physics::Collider>());
    EXPECT_EQ(ca.otherCollider, b->getComponent<physics::Collider>());
    EXPECT_EQ(ca.otherEntity, b);
    EXPECT_EQ(ca.otherBodyEntity, b);
    const engine::Contact& cb = w.seen[1].contact;
    EXPECT_EQ(w.seen[1].receiver, b);
    EXPECT_EQ(cb.ownCollider, b->getComponent<physics::Collider>());
    EXPECT_EQ(cb.otherCollider, a->getComponent<physics::Collider>());
    EXPECT_EQ(cb.otherEntity, a);
    EXPECT_EQ(cb.otherBodyEntity, a);
    w.seen.clear();
    EXPECT_EQ(w.world.touchingPairCount(), 1);

    w.step(3); // still touching
    EXPECT_THAT(w.take(), IsEmpty());
    EXPECT_EQ(w.world.touchingPairCount(), 1);

    b->setLocalPosition({5, 0, 0});
    w.step();
    EXPECT_THAT(w.take(), IsEmpty());
    EXPECT_EQ(w.world.touchingPairCount(), 0);

    b->setLocalPosition({-0.9f, 0.2f, 0});
    w.step();
    EXPECT_THAT(w.take(),
                ElementsAre("a: own=a other=b otherBody=b", "b: own=b other=a otherBody=a"));
}

TEST(ContactBegin, CompoundBodyReportsToItsEntityWithThePartThatTouched) {
    World w;
    // hero (body, core box) > holder > part two units ahead; the hero faces +y.
    Entity* hero = w.bodyBox("hero", {0, 0}, {1, 1}, 90);
    Entity* holder = w.entity("holder", {0, 0}, 0, hero);
    Entity* part = w.entity("part", {2, 0}, 0, holder);
    auto* partCollider = part->addComponent<physics::BoxCollider>();
    w.record(holder);
    w.record(part);
    Entity* wall = w.staticBox("wall", {0, 2.6f}, {4, 0.5f});
    w.step();

    EXPECT_THAT(w.take(), ElementsAre("hero: own=part other=wall otherBody=wall",
                                      "wall: own=wall other=part otherBody=hero"));
    EXPECT_EQ(partCollider->body(), hero->getComponent<physics::Body>());
    EXPECT_EQ(wall->getComponent<physics::Collider>()->body(), nullptr);
}

TEST(ContactBegin, OwnershipFollowsReparenting) {
    World w;
    Entity* a = w.bodyBox("a", {0, 0});
    Entity* b = w.bodyBox("b", {10, 0});
    Entity* part = w.entity("part", {9.5f, 0}, 0, a); // on a, overlapping b's core
    part->addComponent<physics::BoxCollider>();
    w.step();
    EXPECT_THAT(w.take(),
                ElementsAre("b: own=b other=part otherBody=a", "a: own=part other=b otherBody=b"));

    // Under b, the part is b's own: the pair ends silently.
    part->setParent(b, true);
    w.step();
    EXPECT_THAT(w.take(), IsEmpty());
    EXPECT_EQ(w.world.touchingPairCount(), 0);

    w.staticBox("probe", {9.0f, 0}, {0.2f, 0.2f});
    w.step();
    EXPECT_THAT(w.take(), ElementsAre("b: own=part other=probe otherBody=probe",
                                      "probe: own=probe other=part otherBody=b"));
}

TEST(ContactBegin, SameBodyAndStaticPairsNeverTouch) {
    World w;
    Entity* a = w.bodyBox("a", {0, 0});
    Entity* child = w.entity("child", {0.2f, 0}, 0, a);
    child->addComponent<physics::CircleCollider>(0.5f);
    w.staticBox("s1", {5, 0});
    w.staticBox("s2", {5.3f, 0});
    w.step(2);
    EXPECT_THAT(w.take(), IsEmpty());
    EXPECT_EQ(w.world.touchingPairCount(), 0);
}

TEST(ContactBegin, LayerMatrixIsSymmetricAndFollowsLayerChanges) {
    World w;
    const int box = w.engine.addLayer("box");
    const int amm = w.engine.addLayer("amm");
    const int hole = w.engine.addLayer("hole");
    w.world.setLayersCollide(amm, box, false);
    w.world.setLayersCollide(hole, hole, false);

    struct Case {
        int layerA, layerB;
        bool touch;
    };
    const std::vector<Case> cases = {
        {box, amm, false},   {amm, box, false}, {box, box, true}, {amm, amm, true},
        {hole, hole, false}, {hole, amm, true}, {0, box, true},
    };
    std::vector<Entity*> firsts;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(w.world.layersCollide(cases[i].layerA, cases[i].layerB), cases[i].touch);
        EXPECT_EQ(w.world.layersCollide(cases[i].layerB, cases[i].layerA), cases[i].touch);
        const float x = 10.0f * static_cast<float>(i);
        const std::string n = std::to_string(i);
        Entity* first = w.bodyBox(std::string("a").append(n), {x, 0});
        Entity* second = w.bodyBox(std::string("b").append(n), {x + 0.5f, 0});
        first->setLayer(cases[i].layerA);
        second->setLayer(cases[i].layerB);
        firsts.push_back(first);
    }
    w.step();
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].touch) {
            const std::string n = std::to_string(i);
            expected.push_back("a" + n + ": own=a" + n + " other=b" + n + " otherBody=b" + n);
            expected.push_back("b" + n + ": own=b" + n + " other=a" + n + " otherBody=a" + n);
        }
    }
    EXPECT_EQ(w.take(), expected);

    // Moving the first of case 0 to a layer that collides starts its contact.
    firsts[0]->setLayer(amm);
    w.step();
    EXPECT_THAT(w.take(), ElementsAre("a0: own=a0 other=b0 otherBody=b0",
                                      "b0: own=b0 other=a0 otherBody=a0"));
}

// A touching pair loses one collider in one of the ways below: no report, the pair is gone,
// and (where the collider can come back) it begins again once back.
TEST(ContactBegin, DeactivatedDisabledOrDestroyedCollidersEndContactsSilently) {
    struct Case {
        const char* name;
        std::function<void(World&, Entity* body, Entity* part)> lose;
        std::function<void(World&, Entity* body, Entity* part)> restore; // empty: gone for good
    };
    const std::vector<Case> cases = {
        {"deactivate the body entity", [](World&, Entity* b, Entity*) { b->setActive(false); },
         [](World&, Entity* b, Entity*) { b->setActive(true); }},
        {"deactivate the part", [](World&, Entity*, Entity* p) { p->setActive(false); },
         [](World&, Entity*, Entity* p) { p->setActive(true); }},
        {"disable the collider",
         [](World&, Entity*, Entity* p) {
             p->getComponent<physics::Collider>()->setEnabled(false);
         },
         [](World&, Entity*, Entity* p) {
             p->getComponent<physics::Collider>()->setEnabled(true);
         }},
        {"off and on again before the step",
         [](World&, Entity*, Entity* p) {
             p->setActive(false);
             p->setActive(true);
         },
         nullptr},
        {"destroy the part", [](World& w, Entity*, Entity* p) { w.engine.destroy(p); }, nullptr},
        {"destroy the collider",
         [](World& w, Entity*, Entity* p) {
             w.engine.destroy(p->getComponent<physics::Collider>());
         },
         nullptr},
        {"destroy the body entity", [](World& w, Entity* b, Entity*) { w.engine.destroy(b); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Entity* body = w.bodyEntity("body", {0, 0});
        Entity* part = w.entity("part", {1, 0}, 0, body);
        part->addComponent<physics::BoxCollider>();
        w.staticBox("wall", {1.5f, 0});
        w.step();
        ASSERT_EQ(w.take().size(), 2u);

        c.lose(w, body, part);
        const bool comesBack = c.name == std::string("off and on again before the step");
        if (!comesBack) {
            w.step();
            EXPECT_THAT(w.take(), IsEmpty());
            EXPECT_EQ(w.world.touchingPairCount(), 0);
        }
        if (c.restore || comesBack) {
            if (c.restore) {
                c.restore(w, body, part);
            }
            w.step();
            EXPECT_THAT(w.take(), UnorderedElementsAre("body: own=part other=wall otherBody=wall",
                                                       "wall: own=wall other=part otherBody=body"));
        } else {
            w.step(2);
            EXPECT_THAT(w.take(), IsEmpty());
        }
    }
}

TEST(ContactBegin, CollidersAwaitingDestructionMakeNoNewContacts) {
    World w;
    Entity* doomed = w.bodyEntity("doomed", {0, 0});
    w.entity("part", {0, 0}, 0, doomed)->addComponent<physics::BoxCollider>();
    w.step();
    w.engine.destroy(doomed);
    w.bodyBox("newcomer", {0.5f, 0});
    w.step();
    EXPECT_THAT(w.take(), IsEmpty());
}

TEST(ContactBegin, ColliderMadeDuringAStepMeetsContactsOnceStarted) {
    // Spawns a body with a collider over the wall from its physics-step hook, once.
    class Spawner : public engine::Component {
    public:
        explicit Spawner(World& w) : w_(&w) {}
        void fixedUpdate() override {
            if (!done_) {
                done_ = true;
                w_->bodyBox("spawned", {0, 0});
            }
        }

    private:
        World* w_;
        bool done_ = false;
    };
    World w;
    w.staticBox("wall", {0.5f, 0});
    w.entity("spawner", {0, 0})->addComponent<Spawner>(w);
    w.step(); // the spawner starts; its first physics step spawns; no contact yet
    EXPECT_THAT(w.take(), IsEmpty());
    ASSERT_NE(w.engine.find("spawned"), nullptr);
    w.step();
    EXPECT_THAT(w.take(), ElementsAre("wall: own=wall other=spawned otherBody=spawned",
                                      "spawned: own=spawned other=wall otherBody=wall"));
}

TEST(Body, VelocityMovesItsEntityEveryStepBeforeDetection) {
    World w;
    Entity* root = w.bodyCircle("shot", {1, 1}, 0.1f);
    root->setLocalPosition({1, 1, 5});
    root->getComponent<physics::Body>()->velocity = {3, -2};
    // A body on a turned, scaled parent moves in world units all the same.
    Entity* parent = w.entity("parent", {-10, 0}, 90);
    parent->setLocalScale({2, 2, 1});
    Entity* child = w.bodyEntity("child", {0, 0}, 0, parent);
    child->getComponent<physics::Body>()->velocity = {1, 0};
    Entity* still = w.bodyEntity("still", {0, 5});
    Entity* off = w.bodyEntity("off", {0, 6});
    auto* offBody = off->getComponent<physics::Body>();
    offBody->velocity = {1, 1};
    offBody->setEnabled(false);

    w.step(10);
    const float t = 10 * World::kDt;
    EXPECT_NEAR(root->position().x, 1 + 3 * t, 1e-4f);
    EXPECT_NEAR(root->position().y, 1 - 2 * t, 1e-4f);
    EXPECT_EQ(root->position().z, 5);
    EXPECT_NEAR(child->position().x, -10 + t, 1e-4f);
    EXPECT_NEAR(child->position().y, 0, 1e-4f);
    EXPECT_EQ(still->position(), Vec3(0, 5, 0));
    EXPECT_EQ(off->position(), Vec3(0, 6, 0));

    // In one step the shot flies from clear of the wall into it, and the step reports it.
    root->setLocalPosition({20, 0, 0});
    root->getComponent<physics::Body>()->velocity = {50, 0};
    w.staticBox("wall", {21.4f, 0});
    w.step();
    EXPECT_THAT(w.take(), ElementsAre("shot: own=shot other=wall otherBody=wall",
                                      "wall: own=wall other=shot otherBody=shot"));
}

// From its contact hook: destroys the other side, hides the other collider (or, the first
// time, hides and shows it again), or makes a new collider.
class Rough : public engine::Component {
public:
    enum class Mode { DestroyOther, DeactivateOther, ToggleOther, SpawnOverlapping };
    Rough(World& w, Mode mode) : w_(&w), mode_(mode) {}
    void onContactBegin(const engine::Contact& c) override {
        ++calls;
        switch (mode_) {
        case Mode::DestroyOther:
            w_->engine.destroy(c.otherBodyEntity);
            break;
        case Mode::DeactivateOther:
            c.otherEntity->setActive(false);
            break;
        case Mode::ToggleOther:
            if (calls == 1) {
                c.otherCollider->setEnabled(false);
                c.otherCollider->setEnabled(true);
            }
            break;
        case Mode::SpawnOverlapping:
            w_->bodyBox("spawn" + std::to_string(calls), entity().position().xy());
            break;
        }
    }
    int calls = 0;

private:
    World* w_;
    Mode mode_;
};

TEST(ContactHooks, DestroyingTheOtherSideIsSafeAndItStillHearsOfThisContact) {
    World w;
    Entity* hero = w.bodyBox("hero", {0, 0});
    hero->addComponent<Rough>(w, Rough::Mode::DestroyOther);
    Entity* shot = w.bodyCircle("shot", {0.6f, 0}, 0.2f);
    const engine::Ref<Entity> shotRef(shot);
    w.bodyCircle("later", {-0.6f, 0}, 0.2f);
    w.step();
    // Destruction waits for the end of the frame: each side of each pair is told.
    EXPECT_THAT(w.take(), ElementsAre("hero: own=hero other=shot otherBody=shot",
                                      "shot: own=shot other=hero otherBody=hero",
                                      "hero: own=hero other=later otherBody=later",
                                      "later: own=later other=hero otherBody=hero"));
    EXPECT_FALSE(shotRef);
    EXPECT_EQ(w.engine.find("later"), nullptr);
    EXPECT_EQ(w.world.touchingPairCount(), 0);
    EXPECT_EQ(w.world.colliderCount(), 1);
    w.step(2);
    EXPECT_THAT(w.take(), IsEmpty());
}

// The other side's body entity stays active; only its touched collider goes.
TEST(ContactHooks, HidingTheOtherColliderSilencesItsSide) {
    struct Case {
        Rough::Mode mode;
        std::vector<std::string> nextStep; // what the step after reports
    };
    const std::vector<Case> cases = {
        {Rough::Mode::DeactivateOther, {}},
        // Off and on again: this contact ended, a new one begins at the next step.
        {Rough::Mode::ToggleOther,
         {"hero: own=hero other=tip otherBody=shot", "shot: own=tip other=hero otherBody=hero"}},
    };
    for (const Case& c : cases) {
        World w;
        Entity* hero = w.bodyBox("hero", {0, 0});
        hero->addComponent<Rough>(w, c.mode);
        Entity* shot = w.bodyEntity("shot", {0.6f, 0});
        w.entity("tip", {0, 0}, 0, shot)->addComponent<physics::CircleCollider>(0.2f);
        w.step();
        EXPECT_THAT(w.take(), ElementsAre("hero: own=hero other=tip otherBody=shot"));
        w.step();
        EXPECT_EQ(w.take(), c.nextStep);
    }
}

TEST(ContactHooks, OnlyStartedEnabledComponentsOfTheBodyEntityHear) {
    // Adds a recorder to the hero from the physics-step hook that precedes the contact.
    class LateRecorder : public engine::Component {
    public:
        explicit LateRecorder(World& w) : w_(&w) {}
        void fixedUpdate() override {
            if (!done_) {
                done_ = true;
                w_->record(&entity());
            }
        }

    private:
        World* w_;
        bool done_ = false;
    };
    World w;
    Entity* hero = w.bodyBox("hero", {0, 0});
    w.record(hero)->setEnabled(false);
    hero->addComponent<LateRecorder>(w);
    w.staticBox("wall", {0.8f, 0});
    w.step();
    EXPECT_THAT(w.take(), ElementsAre("hero: own=hero other=wall otherBody=wall",
                                      "wall: own=wall other=hero otherBody=hero"));
}

TEST(ContactHooks, AClassHearsThroughTheHookOfItsBaseInComponentOrder) {
    // Declares no hook of its own: it hears through its base's.
    class InheritedRecorder : public ContactRecorder {
    public:
        using ContactRecorder::ContactRecorder;
    };
    // Declares none at all, between the listeners.
    class Deaf : public engine::Component {};
    World w;
    Entity* hero = w.entity("hero", {0, 0});
    hero->addComponent<physics::Body>();
    hero->addComponent<physics::BoxCollider>(Vec2{1, 1});
    hero->addComponent<Deaf>();
    hero->addComponent<InheritedRecorder>(w.seen);
    hero->addComponent<Deaf>();
    w.record(hero);
    w.staticBox("wall", {0.8f, 0});
    w.step();
    EXPECT_THAT(w.take(), ElementsAre("hero: own=hero other=wall otherBody=wall",
                                      "hero: own=hero other=wall otherBody=wall",
                                      "wall: own=wall other=hero otherBody=hero"));
}

TEST(ContactHooks, TheListenersHearWhenOneGoesAndPastThirtyTwoComponents) {
    class Deaf : public engine::Component {};
    // A recorder that names itself in the log.
    class NamedRecorder : public engine::Component {
    public:
        NamedRecorder(std::vector<std::string>& log, std::string name)
            : log_(&log), name_(std::move(name)) {}
        void onContactBegin(const engine::Contact&) override { log_->push_back(name_); }

    private:
        std::vector<std::string>* log_;
        std::string name_;
    };
    struct Case {
        const char* name;
        int deafBefore; // components that hear nothing ahead of the listeners
        bool dropFirst; // the first listener is destroyed before the contact
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases{
        {"few components", 2, false, {"first", "second"}},
        {"the first listener gone", 2, true, {"second"}},
        {"listeners past the 32nd", 40, false, {"first", "second"}},
        {"the first gone past the 32nd", 40, true, {"second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        std::vector<std::string> heard;
        Entity* hero = w.entity("hero", {0, 0});
        hero->addComponent<physics::Body>();
        hero->addComponent<physics::BoxCollider>(Vec2{1, 1});
        for (int i = 0; i < c.deafBefore; ++i) {
            hero->addComponent<Deaf>();
        }
        auto* first = hero->addComponent<NamedRecorder>(heard, "first");
        hero->addComponent<Deaf>();
        hero->addComponent<NamedRecorder>(heard, "second");
        if (c.dropFirst) {
            w.engine.destroy(first);
            w.step(); // freed at the end of this frame, before anything touches
        }
        w.staticBox("wall", {0.8f, 0});
        w.step();
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(ContactHooks, CollidersMadeByAHookJoinLater) {
    World w;
    Entity* hero = w.bodyBox("hero", {0, 0});
    auto* rough = hero->addComponent<Rough>(w, Rough::Mode::SpawnOverlapping);
    w.bodyCircle("shot", {0.6f, 0}, 0.2f);
    w.step();
    EXPECT_EQ(rough->calls, 1);
    EXPECT_EQ(w.take().size(), 2u);
    // The spawned body overlaps the hero and the shot; it started this frame.
    w.step();
    EXPECT_EQ(rough->calls, 2);
    EXPECT_THAT(w.take(), ElementsAre("hero: own=hero other=spawn1 otherBody=spawn1",
                                      "spawn1: own=spawn1 other=hero otherBody=hero",
                                      "shot: own=shot other=spawn1 otherBody=spawn1",
                                      "spawn1: own=spawn1 other=shot otherBody=shot"));
}

// Thousands of pairs beginning in one step (a volley fired into a crowd) come in pair order
// as a few do: by the lower collider's creation, then the other's.
TEST(ContactBegin, AVolleyOfThousandsOfPairsComesInPairOrder) {
    World w;
    constexpr int kBodies = 100; // 4950 pairs
    // Discs of radius 4 with centres within 0.5 of a point: every two overlap. Their boxes
    // begin on either side of a corner of the grid's cells (12 units here), so that the pairs
    // are found cell by cell, out of order.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int i = 0; i < kBodies; ++i) {
        Vec2 d{unit(rng), unit(rng)};
        while (d.lengthSquared() > 1) {
            d = {unit(rng), unit(rng)};
        }
        w.bodyCircle("b" + std::to_string(i), Vec2{16, 16} + d * 0.5f, 4);
    }
    w.step();
    std::vector<std::string> expected;
    for (int i = 0; i < kBodies; ++i) {
        for (int j = i + 1; j < kBodies; ++j) {
            const std::string a = "b" + std::to_string(i);
            const std::string b = "b" + std::to_string(j);
            expected.push_back(a + ": own=" + a + " other=" + b + " otherBody=" + b);
            expected.push_back(b + ": own=" + b + " other=" + a + " otherBody=" + a);
        }
    }
    EXPECT_EQ(w.take(), expected);
    EXPECT_EQ(w.world.touchingPairCount(), kBodies * (kBodies - 1) / 2);
    w.step(); // all still touching: nothing new
    EXPECT_THAT(w.take(), IsEmpty());
}

// A scene as data, so that it can be built afresh: groups (entities that may carry a body)
// and pieces (a collider each, maybe a body of its own, on a group or at the root).
struct SceneLayout {
    struct Node {
        Vec2 position;
        float degrees = 0;
        Vec3 scale{1, 1, 1};
        bool body = false;
        int parent = -1; // pieces: index of their group, -1: the root
        bool circle = false;
        Vec2 size{1, 1}; // box size; circle: radius in x
        Vec2 offset;
        int layer = 0;
    };
    std::vector<Node> groups, pieces;
};

struct BuiltScene {
    std::vector<Entity*> groups, pieces;
};

void place(Entity* e, const SceneLayout::Node& n) {
    e->setLocalPosition(Vec3(n.position));
    e->setLocalRotation(Quat::fromZ(n.degrees));
    e->setLocalScale(n.scale);
}

BuiltScene build(World& w, const SceneLayout& layout) {
    BuiltScene out;
    for (std::size_t g = 0; g < layout.groups.size(); ++g) {
        Entity* e = w.entity("g" + std::to_string(g), {});
        place(e, layout.groups[g]);
        if (layout.groups[g].body) {
            e->addComponent<physics::Body>();
        }
        w.record(e);
        out.groups.push_back(e);
    }
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        const SceneLayout::Node& n = layout.pieces[i];
        Entity* e =
            w.entity("p" + std::to_string(i), {}, 0,
                     n.parent >= 0 ? out.groups[static_cast<std::size_t>(n.parent)] : nullptr);
        place(e, n);
        e->setLayer(n.layer);
        if (n.body) {
            e->addComponent<physics::Body>();
        }
        w.record(e);
        if (n.circle) {
            e->addComponent<physics::CircleCollider>(n.size.x, n.offset);
        } else {
            e->addComponent<physics::BoxCollider>(n.size, n.offset);
        }
        out.pieces.push_back(e);
    }
    return out;
}

// The pairs (by piece names, lower first) a world reported.
std::set<std::pair<std::string, std::string>> reportedPairs(World& w) {
    std::set<std::pair<std::string, std::string>> out;
    for (const Seen& s : w.seen) {
        const std::string a = s.contact.ownCollider->entity().name();
        const std::string b = s.contact.otherCollider->entity().name();
        out.insert({std::min(a, b), std::max(a, b)});
    }
    w.seen.clear();
    return out;
}

// A world that keeps shapes and bodies from step to step against a world built afresh from
// the same description after every change: the same pairs touch, the new ones are reported
// once, whatever changed (transforms of pieces and of their groups, sizes, offsets, bodies
// added and removed above the colliders, re-parenting, layers) and while nothing changes.
TEST(ContactBegin, KeptShapesAndBodiesMatchAFreshWorldAfterEveryChange) {
    std::mt19937 rng(11);
    auto uniform = [&rng](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // Layers 1 and 2 meet neither themselves nor each other (as parts of vehicles), 0 and 3
    // meet everything.
    constexpr int kLayers = 4;
    SceneLayout layout;
    for (int g = 0; g < 5; ++g) {
        SceneLayout::Node n;
        n.position = {uniform(-6, 6), uniform(-6, 6)};
        n.degrees = uniform(0, 360);
        n.scale = {uniform(0.5f, 1.5f), uniform(0.5f, 1.5f), 1};
        n.body = g % 2 == 0;
        layout.groups.push_back(n);
    }
    for (int i = 0; i < 60; ++i) {
        SceneLayout::Node n;
        n.parent = i % 3 == 0 ? -1 : static_cast<int>(pick(layout.groups.size()));
        n.position = {uniform(-6, 6), uniform(-6, 6)};
        n.degrees = uniform(0, 360);
        n.body = n.parent < 0 && i % 2 == 0;
        n.circle = i % 4 == 1;
        n.size = n.circle ? Vec2{uniform(0.2f, 1.2f), 0} : Vec2{uniform(0.3f, 2), uniform(0.3f, 2)};
        n.offset = {uniform(-0.5f, 0.5f), uniform(-0.5f, 0.5f)};
        n.layer = static_cast<int>(pick(kLayers));
        layout.pieces.push_back(n);
    }
    auto setUp = [](World& w) {
        w.world.setLayersCollide(1, 1, false);
        w.world.setLayersCollide(2, 2, false);
        w.world.setLayersCollide(1, 2, false);
    };

    World kept;
    setUp(kept);
    BuiltScene scene = build(kept, layout);
    std::set<std::pair<std::string, std::string>> touching;
    int changedBodies = 0;
    int reported = 0;
    for (int step = 0; step < 150; ++step) {
        // Bodies removed last step were flushed at its end: only now is the description so.
        for (std::size_t g = 0; g < layout.groups.size(); ++g) {
            layout.groups[g].body = scene.groups[g]->getComponent<physics::Body>() != nullptr;
        }
        kept.step();
        const auto fresh = [&] {
            World w;
            setUp(w);
            build(w, layout);
            w.step();
            return reportedPairs(w);
        }();
        const auto news = reportedPairs(kept);
        reported += static_cast<int>(news.size());
        for (const auto& pair : news) {
            EXPECT_TRUE(fresh.count(pair)) << "step " << step << ": " << pair.first << "/"
                                           << pair.second << " reported, apart afresh";
            EXPECT_FALSE(touching.count(pair))
                << "step " << step << ": " << pair.first << "/" << pair.second << " again";
        }
        std::set<std::pair<std::string, std::string>> now;
        for (const auto& pair : touching) {
            if (fresh.count(pair)) {
                now.insert(pair);
            }
        }
        now.insert(news.begin(), news.end());
        touching = now;
        EXPECT_EQ(touching, fresh) << "step " << step;
        EXPECT_EQ(kept.world.touchingPairCount(), static_cast<int>(fresh.size()))
            << "step " << step;

        // Every third step nothing changes; otherwise one or two things do.
        if (step % 3 == 2) {
            continue;
        }
        for (int change = 0; change < 2; ++change) {
            const std::size_t i = pick(layout.pieces.size());
            SceneLayout::Node& n = layout.pieces[i];
            Entity* e = scene.pieces[i];
            auto* collider = e->getComponent<physics::Collider>();
            switch (rng() % 7) {
            case 0:
                n.position = {uniform(-6, 6), uniform(-6, 6)};
                n.degrees = uniform(0, 360);
                place(e, n);
                break;
            case 1: {
                const std::size_t g = pick(layout.groups.size());
                layout.groups[g].position += Vec2{uniform(-1, 1), uniform(-1, 1)};
                layout.groups[g].degrees += uniform(-30, 30);
                place(scene.groups[g], layout.groups[g]);
                break;
            }
            case 2:
                n.size = n.circle ? Vec2{uniform(0.2f, 1.2f), 0}
                                  : Vec2{uniform(0.3f, 2), uniform(0.3f, 2)};
                if (n.circle) {
                    static_cast<physics::CircleCollider*>(collider)->radius = n.size.x;
                } else {
                    static_cast<physics::BoxCollider*>(collider)->size = n.size;
                }
                break;
            case 3:
                n.offset = {uniform(-0.5f, 0.5f), uniform(-0.5f, 0.5f)};
                collider->offset = n.offset;
                break;
            case 4: {
                // A body comes to or goes from a group, above colliders that stand still.
                const std::size_t g = pick(layout.groups.size());
                if (auto* body = scene.groups[g]->getComponent<physics::Body>()) {
                    kept.engine.destroy(body);
                } else {
                    scene.groups[g]->addComponent<physics::Body>();
                    layout.groups[g].body = true;
                }
                ++changedBodies;
                break;
            }
            case 5:
                if (!n.body) {
                    n.parent = n.parent >= 0 ? -1 : static_cast<int>(pick(layout.groups.size()));
                    e->setParent(n.parent >= 0 ? scene.groups[static_cast<std::size_t>(n.parent)]
                                               : nullptr,
                                 false);
                    place(e, n);
                }
                break;
            default:
                n.layer = static_cast<int>(pick(kLayers));
                e->setLayer(n.layer);
                break;
            }
        }
    }
    // The scene must have said something.
    EXPECT_GT(reported, 100);
    EXPECT_GT(changedBodies, 10);
}

// A seeded scene of moving vehicles and shots, some destroyed along the way: its contact log.
std::vector<std::string> runRandomScene(unsigned seed) {
    World w;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-15, 15);
    std::uniform_real_distribution<float> angle(0, 360);
    std::uniform_real_distribution<float> speed(-6, 6);
    std::vector<Entity*> heroes;
    for (int v = 0; v < 12; ++v) {
        Entity* hero =
            w.bodyBox("hero" + std::to_string(v), {pos(rng), pos(rng)}, {1, 1}, angle(rng));
        Entity* holder = w.entity("holder", {0, 0}, 0, hero);
        for (int p = 0; p < 8; ++p) {
            Entity* part =
                w.entity("part" + std::to_string(v) + "." + std::to_string(p),
                         {static_cast<float>(p % 3 - 1), static_cast<float>(p / 3 + 1)}, 0, holder);
            part->addComponent<physics::BoxCollider>();
        }
        hero->getComponent<physics::Body>()->velocity = {speed(rng), speed(rng)};
        heroes.push_back(hero);
    }
    for (int s = 0; s < 60; ++s) {
        Entity* shot = w.bodyCircle("shot" + std::to_string(s), {pos(rng), pos(rng)}, 0.15f);
        shot->getComponent<physics::Body>()->velocity = {speed(rng) * 3, speed(rng) * 3};
    }
    w.staticBox("hole", {0, 0}, {6, 6}, 30);
    for (int frame = 0; frame < 40; ++frame) {
        for (Entity* hero : heroes) {
            hero->rotate({0, 0, 7});
        }
        if (frame == 20) {
            w.engine.destroy(heroes[3]->child(0)->child(2));
            w.engine.destroy(w.engine.find("shot7"));
        }
        w.step();
    }
    return w.take();
}

TEST(ContactDeterminism, SameSceneGivesTheSameContactsInTheSameOrder) {
    const std::vector<std::string> first = runRandomScene(7);
    const std::vector<std::string> second = runRandomScene(7);
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(first, second);
}

} // namespace
} // namespace physics_test
