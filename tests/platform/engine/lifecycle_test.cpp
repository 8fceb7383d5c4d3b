// Destruction at the end of the frame, handles, hierarchy and transforms, scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "support/probe.h"

using engine::Engine;
using engine::Entity;
using engine::Quat;
using engine::Ref;
using engine::Vec3;
using testing_support::Journal;
using testing_support::Probe;

namespace {

// Destroys every child of its entity by index in one update, checking the indexes hold.
class ChildDestroyer : public engine::Component {
public:
    std::vector<std::string> seen;
    void update() override {
        // The count is read once and each index is used after earlier children were already asked
        // to go. This works only while destroyed children keep their places until the frame ends.
        // If they left at once, index 1 would name "c" after "a" went, and index 2 would lie past
        // the end.
        const int n = entity().childCount();
        for (int i = 0; i < n; ++i) {
            seen.push_back(entity().child(i)->name());
            engine().destroy(entity().child(i));
        }
    }
};

// Compares part by part with a tolerance, since positions that pass through a rotation in degrees
// carry rounding errors.
void near(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

} // namespace

TEST(Destruction, TakesEffectAtTheEndOfTheFrameWithChildIndexesStable) {
    Journal j;
    Engine e;
    Entity* holder = e.createEntity("holder");
    auto* destroyer = holder->addComponent<ChildDestroyer>();
    for (const char* n : {"a", "b", "c"}) {
        e.createEntity(n, holder)->addComponent<Probe>(j, n);
    }
    // Taken while the child still exists. After the frame the raw pointer would dangle, while the
    // handle can still be asked.
    Ref<Entity> b = holder->child(1);
    e.runFrame(1 / 60.f);
    EXPECT_EQ(destroyer->seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(holder->childCount(), 0);
    EXPECT_FALSE(b) << "a handle reads empty once its entity is gone";
    for (const char* n : {"a", "b", "c"}) {
        const auto hooks = j.of(n);
        // Stops the test here if the journal holds nothing for this probe, because back() on an
        // empty vector is undefined.
        ASSERT_FALSE(hooks.empty());
        EXPECT_EQ(hooks.back(), "destroy");
        // Together with the check on the last entry, this shows that the destroy hook ran exactly
        // once and that no other hook followed it.
        EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "destroy"), 1);
    }
}

TEST(Destruction, DestroyHooksSeeTheWholeTreeAndDescendantsGoToo) {
    struct Reader : engine::Component {
        Ref<Entity> other;
        bool otherAliveAtDestroy = false;
        void onDestroy() override { otherAliveAtDestroy = static_cast<bool>(other); }
    };
    Engine e;
    Entity* root = e.createEntity("root");
    Entity* mid = e.createEntity("mid", root);
    Entity* leaf = e.createEntity("leaf", mid);
    auto* reader = leaf->addComponent<Reader>();
    reader->other = root;
    // Both handles are made before the request, so that the component and its entity can be asked
    // about after they are freed. The raw pointers must not be touched after the frame.
    Ref<engine::Component> readerRef(reader);
    Ref<Entity> leafRef(leaf);
    e.destroy(root);
    e.destroy(root); // a second request is harmless
    EXPECT_TRUE(leafRef) << "nothing is freed before the frame ends";
    e.runFrame(1 / 60.f);
    EXPECT_FALSE(leafRef);
    EXPECT_FALSE(readerRef);
    // Only the root was named in a request, so a count of zero shows that "mid" and "leaf" went
    // with it.
    EXPECT_EQ(e.entityCount(), 0u);
}

TEST(Destruction, AfterADelay) {
    Engine e;
    Ref<Entity> x = e.createEntity("x");
    e.destroy(x.get(), 1.0f);
    // The first frame runs at time 0, so frame n runs at (n - 1)/60. A delay of 1.0 is therefore
    // due in frame 61: these 59 frames, then the two below.
    for (int i = 0; i < 59; ++i) {
        e.runFrame(1 / 60.f);
    }
    EXPECT_TRUE(x);       // time 58/60 at the last frame
    e.runFrame(1 / 60.f); // time 59/60
    EXPECT_TRUE(x);
    e.runFrame(1 / 60.f); // time 1.0
    EXPECT_FALSE(x);
}

TEST(Handles, ReadEmptyAfterTheirComponentIsDestroyedAndSlotsAreReused) {
    Journal j;
    Engine e;
    Entity* a = e.createEntity("a");
    Probe* p = a->addComponent<Probe>(j, "p");
    Ref<Probe> ref(p);
    // Only the component is destroyed here, not its entity, so "a" stays valid and can be searched
    // and given a new component afterwards.
    e.destroy(p);
    e.runFrame(1 / 60.f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(a->getComponent<Probe>(), nullptr);
    // A new object may reuse the slot, but never answers an old handle.
    Probe* q = a->addComponent<Probe>(j, "q");
    // Checked again after the new component exists: if the old handle went by the slot alone, it
    // could now answer with the wrong object.
    EXPECT_FALSE(ref);
    EXPECT_TRUE(Ref<Probe>(q));
}

TEST(Hierarchy, ReparentKeepingOrNotKeepingWorldValues) {
    Engine e;
    Entity* parent = e.createEntity("parent");
    parent->setPosition({10, 0, 0});
    parent->setRotation(Quat::fromZ(90));
    Entity* a = e.createEntity("a");
    a->setPosition({10, 5, 0});
    // With true the world position is kept and the local one is worked out anew: the offset from
    // the parent is (10, 5, 0) - (10, 0, 0) = (0, 5, 0), and turning it back by 90 degrees gives
    // (5, 0, 0).
    a->setParent(parent, true);
    near(a->position(), {10, 5, 0});
    near(a->localPosition(), {5, 0, 0}); // parent's x axis points to world +y

    Entity* b = e.createEntity("b");
    b->setPosition({1, 2, 0});
    // With false the local values are kept and the world ones change: (1, 2, 0) turned by 90
    // degrees is (-2, 1, 0), and adding the parent's (10, 0, 0) gives (8, 1, 0).
    b->setParent(parent, false);
    near(b->localPosition(), {1, 2, 0});
    near(b->position(), {8, 1, 0});
    EXPECT_NEAR(b->rotation().zDegrees(), 90, 1e-3);

    EXPECT_EQ(parent->childCount(), 2);
    EXPECT_EQ(b->siblingIndex(), 1);
    // The move pushes "a" back to index 1, and the lookup by name must still find it there.
    b->setSiblingIndex(0);
    EXPECT_EQ(parent->child(0), b);
    EXPECT_EQ(parent->findChild("a"), a);
    EXPECT_EQ(parent->findChild("zzz"), nullptr);
}

TEST(Hierarchy, ActiveFlagsAndLookups) {
    Journal j;
    Engine e;
    Entity* root = e.createEntity("root");
    Entity* kid = e.createEntity("kid", root);
    kid->setTag("T");
    kid->addComponent<Probe>(j, "k");
    e.runFrame(1 / 60.f);
    // Empties the journal of the hooks from the first frame, so the exact comparisons below see
    // only what the activity changes cause.
    j.take();
    EXPECT_EQ(e.findWithTag("T"), kid);
    root->setActive(false);
    EXPECT_FALSE(kid->activeInHierarchy());
    // The entity's own flag is untouched by its parent, which is what lets it come back when only
    // the root is switched on again.
    EXPECT_TRUE(kid->activeSelf());
    EXPECT_EQ(e.find("kid"), nullptr);
    EXPECT_EQ(e.countWithTag("T"), 0);
    e.runFrame(1 / 60.f);
    EXPECT_EQ(j.take(), (std::vector<std::string>{"k.disable"})) << "no steps while inactive";
    root->setActive(true);
    EXPECT_EQ(e.findAllWithTag("T").size(), 1u);
    // No frame has run since the root was switched on, so the enable hook must have been called
    // within setActive itself.
    EXPECT_EQ(j.take(), (std::vector<std::string>{"k.enable"}));
}

TEST(Hierarchy, ComponentLookupOnEntityOrNearestAncestor) {
    Journal j;
    Engine e;
    Entity* hero = e.createEntity("hero");
    Probe* heroProbe = hero->addComponent<Probe>(j, "h");
    Entity* holder = e.createEntity("box", hero);
    Entity* part = e.createEntity("part", holder);
    // The search climbs from "part" past "box", which has no probe, to "hero". The plain lookup in
    // the next line does not climb and finds nothing.
    EXPECT_EQ(part->getComponentInParent<Probe>(), heroProbe);
    EXPECT_EQ(part->getComponent<Probe>(), nullptr);
    // The entities below "hero" carry no probe, so this result shows that the search downwards
    // includes the entity it starts from.
    EXPECT_EQ(hero->getComponentInChildren<Probe>(), heroProbe);
}

TEST(Transform, RotateAboutOwnAxesAndDirections) {
    Engine e;
    Entity* a = e.createEntity("a");
    a->rotate({0, 0, 90});
    near(a->right(), {0, 1, 0});
    a->rotate({0, 0, -200});
    // The turns add up to 90 - 200 = -110 degrees, which is read back as 250 because angles are
    // reported from 0 up to 360.
    EXPECT_NEAR(a->rotation().zDegrees(), 250, 1e-3);
    a->setLocalScale({2, 2, 1});
    Entity* c = e.createEntity("c", a);
    c->setLocalPosition({1, 0, 0});
    // The child's local (1, 0, 0) is first scaled to (2, 0, 0) and then turned. Nothing is added,
    // as "a" was never moved from the origin. The inverse below has to undo both the turn and the
    // scale to get back to (1, 0, 0).
    near(c->position(), a->rotation().rotate({2, 0, 0}));
    near(a->inverseTransformPoint(c->position()), {1, 0, 0});
}

TEST(Scenes, LoadHappensAtTheEndOfTheFrameAndReplacesEverything) {
    Journal j;
    Engine e;
    e.registerScene("one",
                    [&](Engine& eng) { eng.createEntity("e1")->addComponent<Probe>(j, "one"); });
    e.registerScene("two",
                    [&](Engine& eng) { eng.createEntity("e2")->addComponent<Probe>(j, "two"); });
    // Builds the scene within the call, unlike loadScene, which waits for the end of the frame.
    e.loadSceneNow("one");
    e.runFrame(1 / 60.f);
    // Drops the lines of the first scene's start, so that the searches below look only at what the
    // change of scene wrote.
    j.take();

    struct Loader : engine::Component {
        // The request comes from a component of the scene that is about to go. Waiting for the end
        // of the frame keeps the loader alive until its own update has returned.
        void update() override { engine().loadScene("two"); }
    };
    e.find("e1")->addComponent<Loader>();
    e.runFrame(1 / 60.f); // the loader starts
    e.runFrame(1 / 60.f); // the loader asks; the load happens at the end
    EXPECT_EQ(e.sceneName(), "two");
    EXPECT_EQ(e.find("e1"), nullptr);
    ASSERT_NE(e.find("e2"), nullptr);
    const auto lines = j.take();
    const auto destroyAt = std::find(lines.begin(), lines.end(), "one.destroy");
    const auto awakeAt = std::find(lines.begin(), lines.end(), "two.awake");
    // Both lines must exist before their order means anything: a missing one would give the end
    // iterator, and the comparison below could pass or fail for the wrong reason.
    ASSERT_NE(destroyAt, lines.end());
    ASSERT_NE(awakeAt, lines.end());
    EXPECT_LT(destroyAt, awakeAt) << "the old scene goes before the new one is built";
    e.runFrame(1 / 60.f);
    // A full frame after the load must carry the new scene's probe through to its late step, as
    // for any other entity.
    EXPECT_EQ(j.of("two").back(), "late");
}

TEST(Scenes, UnknownSceneIsRefusedWithALogLine) {
    // Made before the engine and destroyed after it, so the capture is in place for the engine's
    // whole life. The check comes after both the call and a frame, so it does not depend on which
    // of the two writes the line.
    engine::LogCapture log;
    Engine e;
    e.loadScene("nowhere");
    e.runFrame(1 / 60.f);
    EXPECT_TRUE(log.contains("engine: no scene named \"nowhere\""));
    EXPECT_EQ(e.sceneName(), "");
}

TEST(Layers, NamedLayers) {
    Engine e;
    EXPECT_EQ(e.layerFromName("Default"), 0);
    const int k = e.addLayer("box_kill");
    EXPECT_GE(k, 8);
    // Adding a name that is already there gives back its index instead of taking another one, so
    // callers may repeat the call.
    EXPECT_EQ(e.addLayer("box_kill"), k);
    EXPECT_EQ(e.layerName(k), "box_kill");
    // An unknown name gives -1 and not 0, since 0 is the valid index of "Default".
    EXPECT_EQ(e.layerFromName("nope"), -1);
}

TEST(Destruction, DestroyHooksStillFindTheComponentsOfTheDyingTree) {
    struct Marker : engine::Component {};
    struct Finder : engine::Component {
        bool foundOwn = false, foundParents = false;
        void onDestroy() override {
            foundOwn = entity().getComponent<Marker>() != nullptr;
            foundParents = entity().getComponentInParent<Marker>() != nullptr;
        }
    };
    Engine e;
    Entity* root = e.createEntity("root");
    root->addComponent<Marker>();
    Entity* leaf = e.createEntity("leaf", root);
    leaf->addComponent<Marker>();
    auto* finder = leaf->addComponent<Finder>();
    bool own = false, parents = false;
    // Carries the findings out to local variables of the test, because the finder itself is freed
    // by the time the frame is over.
    struct Copy : engine::Component {
        Finder* f;
        bool *own, *parents;
        Copy(Finder* f_, bool* o, bool* p) : f(f_), own(o), parents(p) {}
        void onDestroy() override {
            *own = f->foundOwn;
            *parents = f->foundParents;
        }
    };
    // Must be added after the finder: its hook reads what the finder's hook has written, so it
    // relies on the finder's hook running first and on the finder not being freed between the two.
    // The other way round it would copy the initial false values.
    leaf->addComponent<Copy>(finder, &own, &parents);
    e.destroy(root);
    e.runFrame(1 / 60.f);
    EXPECT_TRUE(own) << "a component earlier on the same entity is still there";
    EXPECT_TRUE(parents);
    EXPECT_EQ(e.entityCount(), 0u);
}

TEST(Engines, ADestroyedEngineIsNeverLeftCurrent) {
    { Engine first; }
    // The engine above has gone out of scope. If the pointer to the current engine were left as it
    // was, it would now point to a dead object.
    EXPECT_EQ(Engine::currentOrNull(), nullptr);
    Engine second;
    EXPECT_EQ(Engine::currentOrNull(), &second) << "the next engine made becomes current";
}

TEST(Hierarchy, ActivityFollowsReparentingAndIsRightBeforeEnableHooksRun) {
    Journal j;
    Engine e;
    Entity* on = e.createEntity("on");
    Entity* off = e.createEntity("off");
    off->setActive(false);
    Entity* mid = e.createEntity("mid", on);
    Entity* leaf = e.createEntity("leaf", mid);
    EXPECT_TRUE(leaf->activeInHierarchy());
    // Only "mid" is moved, yet the change has to reach "leaf" below it as well, since activity
    // depends on every ancestor.
    mid->setParent(off);
    EXPECT_FALSE(mid->activeInHierarchy());
    EXPECT_FALSE(leaf->activeInHierarchy());
    Entity* born = e.createEntity("born", leaf);
    EXPECT_FALSE(born->activeInHierarchy()) << "a child made under an inactive branch";
    // Switched off while the branch is inactive anyway, so nothing changes yet. The flag shows its
    // effect once "mid" is back under an active parent.
    leaf->setActive(false);
    mid->setParent(on);
    EXPECT_TRUE(mid->activeInHierarchy());
    EXPECT_FALSE(leaf->activeInHierarchy()) << "its own flag keeps it out";
    EXPECT_FALSE(born->activeInHierarchy());
    // "born" has had its own flag on all along, so clearing the last obstacle above it is enough
    // to make it active.
    leaf->setActive(true);
    EXPECT_TRUE(born->activeInHierarchy());

    // An enable hook high in the branch already sees the whole branch active.
    class Watcher : public engine::Component {
    public:
        Entity* below = nullptr;
        bool sawBelowActive = false;
        // The null test covers a call made before the field is set, as the component is added to
        // an active entity first and given its target afterwards.
        void onEnable() override { sawBelowActive = below && below->activeInHierarchy(); }
    };
    auto* watcher = mid->addComponent<Watcher>();
    watcher->below = born;
    // Switching off and on again makes the enable hook run with the target set. If the flags were
    // updated one entity at a time with hooks in between, "born", two levels further down, would
    // still read inactive.
    on->setActive(false);
    on->setActive(true);
    EXPECT_TRUE(watcher->sawBelowActive);
}

TEST(Hierarchy, LineageChangesWithReparentingAndComponentsUpTheChain) {
    Journal j;
    Engine e;
    Entity* a = e.createEntity("a");
    Entity* b = e.createEntity("b");
    Entity* kid = e.createEntity("kid", a);
    Entity* grandkid = e.createEntity("grandkid", kid);
    std::uint64_t seen = grandkid->lineage();
    // Compares and then remembers the new value, so each call tells only about the time since the
    // previous call. An extra call between a step and its check would swallow the change.
    auto changed = [&] {
        const bool c = grandkid->lineage() != seen;
        seen = grandkid->lineage();
        return c;
    };
    a->setPosition({1, 2, 3});
    a->setActive(false);
    a->setActive(true);
    // At this point "b" is not above "grandkid", so its new component must not count. After the
    // move below it is, and the next component added there must.
    b->addComponent<Probe>(j, "b");
    EXPECT_FALSE(changed()) << "moves, activity and other branches leave it";
    kid->setParent(b);
    EXPECT_TRUE(changed());
    Probe* p = b->addComponent<Probe>(j, "p");
    EXPECT_TRUE(changed()) << "a component added up the chain";
    e.destroy(p);
    // The component is freed at the end of this frame. The frame after it, in which nothing
    // happens, must leave the value alone.
    e.runFrame(1 / 60.f);
    EXPECT_TRUE(changed()) << "a component freed up the chain";
    e.runFrame(1 / 60.f);
    EXPECT_FALSE(changed());
}

// What keeps something made from an entity's world values relies on: every change that can
// reach them is seen, and a world reported unchanged is exactly the one read before.
TEST(Transform, WorldVersionSeesEveryChangeThatReachesTheWorldValues) {
    Engine e;
    // The tree is root, mid, leaf, below, with "other" as a separate root. The leaf is the one
    // observed, so it has ancestors that must reach it and a child that must not.
    Entity* root = e.createEntity("root");
    Entity* other = e.createEntity("other");
    Entity* mid = e.createEntity("mid", root);
    Entity* leaf = e.createEntity("leaf", mid);
    Entity* below = e.createEntity("below", leaf);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool reachesLeaf;
    };
    // The cases run in this order on one and the same tree, each starting from what the previous
    // one left. Moving or removing one can change what the later ones should expect.
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"the root moves",
         [&] {
             root->setPosition({1, 2, 0});
         },
         true},
        {"the root turns", [&] { root->setLocalRotation(Quat::fromZ(30)); }, true},
        {"the middle scales",
         [&] {
             mid->setLocalScale({2, 2, 1});
         },
         true},
        {"the root moves twice",
         [&] {
             // Both moves happen with no read of the leaf in between, so the second meets values
             // that are already out of date.
             root->setPosition({3, 1, 0});
             root->setPosition({4, 1, 0});
         },
         true},
        {"its own local position",
         [&] {
             leaf->setLocalPosition({0, 1, 0});
         },
         true},
        {"its own world rotation", [&] { leaf->setRotation(Quat::fromZ(90)); }, true},
        {"another root moves",
         [&] {
             other->setPosition({9, 9, 0});
         },
         false},
        {"a child of its own moves",
         [&] {
             below->setLocalPosition({5, 0, 0});
         },
         false},
        {"re-parented, keeping its world values", [&] { mid->setParent(other, true); }, true},
        {"the new root moves",
         [&] {
             // The same kind of move was expected to leave the leaf alone earlier. It counts now
             // because the case before has put "mid" under this root.
             other->setPosition({-2, 0, 0});
         },
         true},
        {"becomes a root", [&] { leaf->setParent(nullptr, false); }, true},
        {"as a root, moves",
         [&] {
             leaf->setPosition({7, 7, 0});
         },
         true},
        {"as a root, the old parent moves",
         [&] {
             // The leaf was cut loose two cases earlier, so its former parent no longer has any
             // effect on it.
             mid->setPosition({0, 0, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        const Vec3 p = leaf->position();
        const Quat r = leaf->rotation();
        const Vec3 s = leaf->lossyScale();
        // Taken after the values are read and before the change, so this version stands for
        // exactly the values in p, r and s.
        const std::uint32_t v = leaf->worldVersion();
        c.change();
        // Fails both ways: when a change that reaches the leaf goes unreported, and when one that
        // does not reach it is reported.
        EXPECT_EQ(!leaf->worldUnchangedSince(v), c.reachesLeaf) << c.what;
        if (leaf->worldUnchangedSince(v)) {
            // Compared exactly and without a tolerance, because something built from the old
            // values may be kept only if they are the very same.
            EXPECT_TRUE(leaf->position() == p && leaf->rotation() == r && leaf->lossyScale() == s)
                << c.what << ": reported unchanged, but the world values moved";
        }
    }
}

// Children that leave in bursts (destroyed, re-parented, in any order) leave the list of the
// others in order, whichever way it is read.
TEST(Hierarchy, ChildrenLeavingInBurstsLeaveTheOthersInOrder) {
    Engine e;
    Entity* parent = e.createEntity("parent");
    Entity* other = e.createEntity("other");
    std::vector<Entity*> kids;
    for (int i = 0; i < 12; ++i) {
        // The number in the name equals the index in the vector, which the check below relies on
        // to get from one to the other. Pointers to destroyed children stay in the vector, so the
        // orders passed in must list only living ones.
        kids.push_back(e.createEntity("k" + std::to_string(i), parent));
    }
    // Reads the same list by count, by iteration, by index, by sibling index and by name, so that
    // one way of reading cannot lag behind the others unnoticed. The failed count only leaves this
    // lambda, not the test.
    auto expect = [&](const std::vector<int>& order, const char* when) {
        ASSERT_EQ(parent->childCount(), static_cast<int>(order.size())) << when;
        std::vector<std::string> names;
        for (Entity* c : parent->children()) {
            names.push_back(c->name());
        }
        std::vector<std::string> wanted;
        for (std::size_t i = 0; i < order.size(); ++i) {
            wanted.push_back("k" + std::to_string(order[i]));
            Entity* k = kids[static_cast<std::size_t>(order[i])];
            EXPECT_EQ(parent->child(static_cast<int>(i)), k) << when;
            EXPECT_EQ(k->siblingIndex(), static_cast<int>(i)) << when;
            EXPECT_EQ(parent->findChild(k->name()), k) << when;
        }
        EXPECT_EQ(names, wanted) << when;
    };
    // Destroyed neither in list order nor in reverse, and all within one frame.
    e.destroy(kids[5]);
    e.destroy(kids[1]);
    e.destroy(kids[3]);
    e.runFrame(1 / 60.f);
    expect({0, 2, 4, 6, 7, 8, 9, 10, 11}, "three destroyed");
    kids[7]->setParent(other);
    kids[0]->setParent(other);
    // Re-parenting takes effect at once, so the name is gone from the old parent without a frame
    // in between.
    EXPECT_EQ(parent->findChild("k7"), nullptr);
    // After 7 and 0 have left, the list is 2, 4, 6, 8, 9, 10, 11. Moving 9 to the front shifts 2,
    // 4, 6 and 8 back by one and leaves 10 and 11 where they are.
    kids[9]->setSiblingIndex(0);
    expect({9, 2, 4, 6, 8, 10, 11}, "two re-parented, one moved first");
    Entity* late = e.createEntity("k12", parent);
    // Lands at index 12, which keeps the name and the index in step for the last check.
    kids.push_back(late);
    // Five of the eight children go at once: 9, 2, 4, 6, 8, 10, 11, 12 becomes 9, 11, 12.
    for (int i : {2, 4, 6, 8, 10}) {
        e.destroy(kids[static_cast<std::size_t>(i)]);
    }
    e.runFrame(1 / 60.f);
    expect({9, 11, 12}, "most destroyed, one added last before");
    EXPECT_EQ(other->childCount(), 2);
    // The new parent lists them in the order they arrived, 7 before 0, not by when they were
    // created.
    EXPECT_EQ(other->child(0), kids[7]);
    EXPECT_EQ(other->child(1), kids[0]);
}

TEST(Lookups, TagsAreFoundInCreationOrderThroughRetaggingAndDestruction) {
    Engine e;
    std::vector<Entity*> made;
    for (int i = 0; i < 6; ++i) {
        Entity* x = e.createEntity("n" + std::to_string(i));
        x->setTag(i % 2 ? "Odd" : "Even");
        made.push_back(x);
    }
    EXPECT_EQ(e.findAllWithTag("Odd"), (std::vector<Entity*>{made[1], made[3], made[5]}));
    made[0]->setTag("Odd"); // the oldest joins: it comes first
    made[3]->setTag("Even");
    EXPECT_EQ(e.findAllWithTag("Odd"), (std::vector<Entity*>{made[0], made[1], made[5]}));
    // "Even" now holds 2, 3 and 4. The entity that joined last is not the oldest, so the single
    // lookup still gives number 2.
    EXPECT_EQ(e.findWithTag("Even"), made[2]);
    EXPECT_EQ(e.countWithTag("Even"), 3);

    e.destroy(made[1]);
    EXPECT_EQ(e.countWithTag("Odd"), 3) << "destruction takes effect at the end of the frame";
    e.runFrame(1 / 60.f);
    EXPECT_EQ(e.findAllWithTag("Odd"), (std::vector<Entity*>{made[0], made[5]}));
    EXPECT_EQ(e.findWithTag("Nobody"), nullptr);

    Entity* plain = e.createEntity("plain");
    // The six earlier entities were all given a tag of their own, so this is the only one still
    // carrying the default.
    EXPECT_EQ(e.findWithTag("Untagged"), plain) << "the default tag is found as well";
    // Number 5 gets the tag later than "plain" but was created earlier, so it is listed first.
    made[5]->setTag("Untagged");
    EXPECT_EQ(e.findAllWithTag("Untagged"), (std::vector<Entity*>{made[5], plain}));
}

TEST(Destruction, ABurstOfRootsLeavesTheOthersInOrder) {
    Engine e;
    std::vector<Entity*> kept;
    std::vector<Entity*> doomed;
    for (int i = 0; i < 200; ++i) {
        Entity* x = e.createEntity("r" + std::to_string(i));
        (i % 5 == 0 ? kept : doomed).push_back(x);
    }
    // Of the 200 roots, every fifth is kept, which makes 40 kept and 160 doomed. This one is
    // "r199", so 159 are left to destroy.
    Entity* moved = doomed.back(); // leaves the roots for a parent before the burst
    doomed.pop_back();
    moved->setParent(kept.front());
    for (Entity* x : doomed) {
        e.destroy(x);
    }
    e.runFrame(1 / 60.f);
    EXPECT_EQ(e.roots(), kept);
    // The 40 kept roots and the moved entity, which survives as a child of the first of them: 41
    // in all.
    EXPECT_EQ(e.entityCount(), kept.size() + 1);
    EXPECT_EQ(kept[7]->siblingIndex(), 7);
    kept[7]->setSiblingIndex(0);
    EXPECT_EQ(e.roots().front(), kept[7]);
    EXPECT_EQ(kept[0]->siblingIndex(), 1);
    moved->setParent(nullptr);
    // An entity that becomes a root again joins at the end and does not return to its former
    // place.
    EXPECT_EQ(e.roots().back(), moved);
    EXPECT_EQ(e.find("r3"), nullptr);
    // Names still lead to the right entities after the burst: "r5" is the second one kept, after
    // "r0".
    EXPECT_EQ(e.find("r5"), kept[1]);
}
