// The frame contract: which hooks run in which order across frames, creations and
// destructions, pinned with probe components.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/engine.h"
#include "support/probe.h"

using engine::Engine;
using engine::Entity;
using testing_support::Journal;
using testing_support::Probe;

namespace {

// Records the frame slots that belong to engine systems, between the probes' hooks.
class SlotSystem : public engine::EngineSystem {
public:
    // The journal is kept by reference, so it has to outlive the engine that owns the system. The
    // tests declare the Journal before the Engine, and locals are destroyed in reverse order.
    explicit SlotSystem(Journal& j) : journal_(j) {}
    void deliverEvents() override { journal_.add("sys", "events"); }
    void physicsStep(float) override { journal_.add("sys", "physics"); }
    void dispatchPointerEvents() override { journal_.add("sys", "pointer"); }
    void draw() override { journal_.add("sys", "draw"); }

private:
    Journal& journal_;
};

// Schedules a call and starts a routine so that slot 5 shows up in the journal.
class Scheduler : public Probe {
public:
    using Probe::Probe;
    void start() override {
        Probe::start();
        // A delay of 0 does not mean an immediate call: the tick is logged after the pointer
        // events of the same frame, not inside start().
        invoke("tick", 0);
        startRoutine(routine());
    }
    void onDestroy() override { Probe::onDestroy(); }
    void tick() { journalRef().add(name(), "scheduled"); }
    engine::Routine routine() {
        // Suspending here moves the log line into the next frame. Without the wait, "routine"
        // would not be held back to the second frame the test expects.
        co_await engine::WaitFrame{};
        journalRef().add(name(), "routine");
    }
    const engine::MethodTable& methodTable() const override {
        // The name must match the string given to invoke() in start(), since that string is all
        // the call passes to pick the method. The table is static, so it is built once and the
        // returned reference stays valid.
        static const engine::MethodTable t{engine::scheduled("tick", &Scheduler::tick)};
        return t;
    }
    Journal& journalRef() { return *journal; }
    // Null until the scene builder fills it in after addComponent(). Only tick() and routine()
    // read it, and both run during frames, after the scene is loaded.
    Journal* journal = nullptr;
};

} // namespace

TEST(FrameOrder, OneFrameRunsTheSlotsInContractOrder) {
    Journal j;
    Engine e({.fixedDeltaTime = 0.02f});
    e.addSystem<SlotSystem>(j);
    e.registerScene("s", [&](Engine& eng) {
        Entity* a = eng.createEntity("a");
        auto* s = a->addComponent<Scheduler>(j, "p");
        s->journal = &j;
    });
    e.loadSceneNow("s");
    EXPECT_EQ(j.take(), (std::vector<std::string>{"p.awake", "p.enable"}));

    // A frame works with the time reached so far, and its own delta counts from the next frame on.
    // That is why start and update run here but no fixed step does.
    e.runFrame(0.02f); // time 0: no physics step yet
    EXPECT_EQ(j.take(),
              (std::vector<std::string>{"sys.events", "p.start", "p.update", "sys.pointer",
                                        "p.scheduled", "p.late", "sys.draw"}));

    // The scheduled call is missing from this list because it fires once, and start is missing
    // because the component has already started.
    e.runFrame(0.02f); // time 0.02: one physics step
    EXPECT_EQ(j.take(),
              (std::vector<std::string>{"sys.events", "p.fixed", "sys.physics", "p.update",
                                        "sys.pointer", "p.routine", "p.late", "sys.draw"}));
}

TEST(FrameOrder, LongFramesRunSeveralPhysicsStepsAndShortOnesNone) {
    Journal j;
    Engine e({.fixedDeltaTime = 0.02f});
    e.addSystem<SlotSystem>(j);
    e.runFrame(0.1f); // time 0
    j.take();
    // The 0.1 s passed to the previous call becomes due here: 0.1 / 0.02 = 5 steps. The 0.005
    // passed now only matters to the frame after.
    e.runFrame(0.005f); // time 0.1: five steps due
    auto lines = j.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sys.physics"), 5);
    // The sixth step is due at 0.12, which 0.105 has not reached.
    e.runFrame(0.005f); // time 0.105: nothing new
    lines = j.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sys.physics"), 0);
}

TEST(FrameOrder, ComponentCreatedDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
    struct Spawner : Probe {
        using Probe::Probe;
        Journal* j = nullptr;
        bool spawned = false;
        void update() override {
            Probe::update();
            // Without the flag the second frame would create another child that logs under the
            // same name "c", and the expected hook list would no longer match.
            if (!spawned) {
                spawned = true;
                entity().engine().createEntity("child")->addComponent<Probe>(*j, "c");
            }
        }
    };
    Journal j;
    Engine e;
    Entity* a = e.createEntity("a");
    // The spawner needs its own pointer to the journal to pass on to the child, and it must be set
    // before the first frame runs update().
    a->addComponent<Spawner>(j, "s")->j = &j;
    e.runFrame(1 / 60.f);
    e.runFrame(1 / 60.f);
    EXPECT_EQ(j.of("c"), (std::vector<std::string>{"awake", "enable", "start", "update", "late"}))
        << "a component made during an update gets no late step before it has started";
}

TEST(FrameOrder, DisabledComponentStartsOnlyOnceEnabled) {
    Journal j;
    Engine e;
    Probe* p = e.createEntity("a")->addComponent<Probe>(j, "p");
    // Awake and enable have already run inside addComponent(), so switching off now logs a
    // disable. Start is still owed and waits for the component to be enabled.
    p->setEnabled(false);
    e.runFrame(1 / 60.f);
    EXPECT_EQ(j.of("p"), (std::vector<std::string>{"awake", "enable", "disable"}));
    j.take();
    p->setEnabled(true);
    e.runFrame(1 / 60.f);
    EXPECT_EQ(j.of("p"), (std::vector<std::string>{"enable", "start", "update", "late"}));
}

TEST(FrameOrder, TemplateBuildRunsCreationHooksAfterTheWholeTreeExists) {
    Journal j;
    Engine e;
    // Starts at -1 so that an awake() that never ran can be told apart from one that saw no
    // children.
    int childrenSeenAtAwake = -1;
    struct Counter : engine::Component {
        int* seen;
        explicit Counter(int* s) : seen(s) {}
        void awake() override { *seen = entity().childCount(); }
    };
    e.resources().addTemplate("T", [&](Engine& eng) {
        Entity* root = eng.createEntity("T");
        // Added before either child exists. If awake() ran at once it would record 0, so the 2
        // expected below shows that the hooks wait for the builder to return.
        root->addComponent<Counter>(&childrenSeenAtAwake);
        eng.createEntity("c1", root)->addComponent<Probe>(j, "c1");
        eng.createEntity("c2", root);
        return root;
    });
    Entity* made = e.instantiate("T", {1, 2, 0}, engine::Quat::fromZ(90));
    EXPECT_EQ(childrenSeenAtAwake, 2);
    EXPECT_EQ(made->name(), "T(Clone)");
    EXPECT_EQ(made->position(), (engine::Vec3{1, 2, 0}));
    EXPECT_EQ(j.of("c1"), (std::vector<std::string>{"awake", "enable"}));
}

TEST(FrameOrder, QuitAndPauseReachStartedComponents) {
    Journal j;
    Engine e;
    e.createEntity("a")->addComponent<Probe>(j, "p");
    e.runFrame(1 / 60.f);
    j.take();
    e.pause(true);
    e.pause(false);
    e.quit();
    e.quit(); // once only
    EXPECT_EQ(j.take(), (std::vector<std::string>{"p.pause", "p.resume", "p.quit"}));
}

namespace {

// Hook subsets: a class is stepped only through the hooks it (or a base) declares.
class UpdateOnly : public engine::Component {
public:
    UpdateOnly(Journal& j, std::string n) : journal(&j), name(std::move(n)) {}
    void update() override { journal->add(name, "update"); }
    Journal* journal;
    std::string name;
};

class LateOnly : public engine::Component {
public:
    LateOnly(Journal& j, std::string n) : journal(&j), name(std::move(n)) {}
    void lateUpdate() override { journal->add(name, "late"); }
    Journal* journal;
    std::string name;
};

// Declares no hook of its own: it has its base's.
class PlainProbe : public Probe {
public:
    using Probe::Probe;
};

} // namespace

// The kind of entity i is i % 3: 0 has update only, 1 has late only, 2 has both through an
// inherited hook. Multiples of 4 survive, so 30 of the 120 stay and 90 go, leaving gaps all
// through both step lists.
TEST(FrameOrder, EachStepHookRunsInCreationOrderThroughBurstsOfDestruction) {
    Journal j;
    Engine e;
    std::vector<Entity*> doomed;
    auto add = [&](int i) {
        Entity* x = e.createEntity("x");
        const std::string n = std::to_string(i);
        switch (i % 3) {
        case 0:
            x->addComponent<UpdateOnly>(j, n);
            break;
        case 1:
            x->addComponent<LateOnly>(j, n);
            break;
        default:
            x->addComponent<PlainProbe>(j, n);
            break;
        }
        return x;
    };
    std::vector<std::string> kept; // names of the survivors, in creation order
    for (int i = 0; i < 120; ++i) {
        Entity* x = add(i);
        if (i % 4 != 0) {
            doomed.push_back(x); // three of four go: the lists are squeezed afterwards
        } else {
            kept.push_back(std::to_string(i));
        }
    }
    e.runFrame(1 / 60.f);
    for (Entity* x : doomed) {
        e.destroy(x);
    }
    e.runFrame(1 / 60.f);
    // 120 % 3 is 0, so the newcomer joins the update list only, and must come last there.
    add(120); // joins after the squeezed lists
    kept.push_back("120");
    // This frame gives the newcomer its start. Its lines are thrown away so that the next frame,
    // the one measured, holds nothing but regular steps.
    e.runFrame(1 / 60.f);
    j.take();
    e.runFrame(1 / 60.f);

    std::vector<std::string> updates, lates;
    for (const std::string& line : j.take()) {
        // A journal line reads "name.hook". The names here are plain numbers, so the first dot is
        // the separator.
        const auto dot = line.find('.');
        const std::string who = line.substr(0, dot);
        const std::string what = line.substr(dot + 1);
        if (what == "update") {
            updates.push_back(who);
        } else if (what == "late") {
            lates.push_back(who);
        }
    }
    std::vector<std::string> wantUpdates, wantLates;
    for (const std::string& n : kept) {
        // The kind is worked out again from the name: 0 is expected among the updates, 4 (4 % 3 =
        // 1) among the lates, and 8 (8 % 3 = 2) in both.
        const int kind = std::stoi(n) % 3;
        if (kind != 1) {
            wantUpdates.push_back(n);
        }
        if (kind != 0) {
            wantLates.push_back(n);
        }
    }
    EXPECT_EQ(updates, wantUpdates);
    EXPECT_EQ(lates, wantLates);
}
