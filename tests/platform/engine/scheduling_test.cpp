// Scheduled calls by method name and resumable routines.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using engine::Engine;

namespace {

constexpr float kDt = 0.1f;

// Records the engine time of each scheduled call, so the tests can check when calls ran as well as
// how often.
class Timer : public engine::Component {
public:
    std::vector<double> ticks;
    std::vector<double> once;
    void tick() { ticks.push_back(engine().time().time); }
    void fire() { once.push_back(engine().time().time); }
    const engine::MethodTable& methodTable() const override {
        // Scheduling finds a method by its string, so a method missing from this table cannot be
        // invoked. The table is static because it is the same for each Timer.
        static const engine::MethodTable t{engine::scheduled("tick", &Timer::tick),
                                           engine::scheduled("fire", &Timer::fire)};
        return t;
    }
};

struct Rig {
    // The engine has to be declared before timer, whose initializer uses it.
    Engine e{{.fixedDeltaTime = 0.02f}};
    Timer* timer = e.createEntity("t")->addComponent<Timer>();
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            e.runFrame(kDt);
        }
    }
};

} // namespace

TEST(Scheduled, FirstDelayThenPeriod) {
    Rig r;
    r.timer->invokeRepeating("tick", 0.3f, 0.5f);
    EXPECT_TRUE(r.timer->isInvoking("tick"));
    EXPECT_FALSE(r.timer->isInvoking("fire"));
    // Due times are 0.3, 0.3 + 0.5 = 0.8 and 1.3. The next would be 1.8, after the last frame at
    // 1.4, hence three ticks.
    r.frames(15); // times 0 .. 1.4
    ASSERT_EQ(r.timer->ticks.size(), 3u);
    EXPECT_NEAR(r.timer->ticks[0], 0.3, 1e-6);
    EXPECT_NEAR(r.timer->ticks[1], 0.8, 1e-6);
    EXPECT_NEAR(r.timer->ticks[2], 1.3, 1e-6);
}

TEST(Scheduled, OnceIsPendingUntilItRuns) {
    Rig r;
    r.timer->invoke("fire", 0.2f);
    r.frames(2); // times 0, 0.1
    EXPECT_TRUE(r.timer->isInvoking("fire"));
    r.frames(1); // time 0.2
    EXPECT_FALSE(r.timer->isInvoking("fire"));
    EXPECT_EQ(r.timer->once.size(), 1u);
    r.frames(5);
    EXPECT_EQ(r.timer->once.size(), 1u);
}

TEST(Scheduled, CancelAndEndWithTheComponent) {
    Rig r;
    r.timer->invokeRepeating("tick", 0, 0.1f);
    r.timer->invoke("fire", 0.5f);
    r.frames(2);
    r.timer->cancelInvoke("tick");
    EXPECT_FALSE(r.timer->isInvoking("tick"));
    // The count is taken after cancelling, so the test does not depend on how many ticks ran
    // before.
    const auto ticks = r.timer->ticks.size();
    r.frames(2);
    EXPECT_EQ(r.timer->ticks.size(), ticks);
    // Taken before the destroy, because r.timer must not be used afterwards while the Ref can
    // still be asked whether its target exists.
    engine::Ref<Timer> ref(r.timer);
    r.e.destroy(&r.timer->entity());
    r.frames(10);
    EXPECT_FALSE(ref) << "the timer is gone and so is its pending call";
}

TEST(Scheduled, UnknownNameIsReportedLoudly) {
#ifdef NDEBUG
    // With NDEBUG the bad name is logged and the call dropped. Without it the same call ends the
    // process, which the other branch checks.
    engine::LogCapture log;
    Rig r;
    r.timer->invoke("nosuch", 1);
    EXPECT_TRUE(log.contains("engine: unknown method \"nosuch\" on t"));
    EXPECT_FALSE(r.timer->isInvoking("nosuch"));
#else
    EXPECT_DEATH(
        {
            Rig r;
            r.timer->invoke("nosuch", 1);
        },
        "method is not in the component's method table");
#endif
}

namespace {

class Walker : public engine::Component {
public:
    std::vector<std::string> log;
    bool gate = false;
    // Each co_await hands control back to the engine, so the log shows how far the routine has
    // come after a given frame.
    engine::Routine walk() {
        log.push_back("begin");
        co_await engine::WaitSeconds{0.25f};
        log.push_back("after-wait");
        co_await engine::WaitFrame{};
        log.push_back("after-frame");
        co_await engine::WaitUntil{[this] { return gate; }};
        log.push_back("after-gate");
    }
    engine::Routine forever() {
        // This loop has no exit, so the routine can only end from outside, here through the end of
        // its component.
        for (;;) {
            log.push_back("loop");
            co_await engine::WaitSeconds{1};
        }
    }
};

} // namespace

TEST(Routines, RunToTheFirstWaitAtOnceThenResumeInTheRoutineSlot) {
    Engine e;
    auto* w = e.createEntity("w")->addComponent<Walker>();
    // The first part runs inside startRoutine, before any frame, so "begin" is already logged.
    w->startRoutine(w->walk());
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin"}));
    e.runFrame(kDt); // 0
    e.runFrame(kDt); // 0.1
    e.runFrame(kDt); // 0.2
    // The wait of 0.25 is not over at 0.2, so the routine resumes in the frame at 0.3.
    EXPECT_EQ(w->log.size(), 1u);
    e.runFrame(kDt); // 0.3
    EXPECT_EQ(w->log.back(), "after-wait");
    e.runFrame(kDt);
    EXPECT_EQ(w->log.back(), "after-frame");
    e.runFrame(kDt);
    e.runFrame(kDt);
    EXPECT_EQ(w->log.back(), "after-frame") << "waits for the gate";
    w->gate = true;
    e.runFrame(kDt);
    EXPECT_EQ(w->log.back(), "after-gate");
    EXPECT_EQ(e.pendingRoutineCount(), 0);
}

TEST(Routines, EndWithTheirComponent) {
    Engine e;
    auto* w = e.createEntity("w")->addComponent<Walker>();
    w->startRoutine(w->forever());
    // 25 frames reach time 2.4, short of the fourth loop at 3.0.
    for (int i = 0; i < 25; ++i) {
        e.runFrame(kDt);
    }
    EXPECT_EQ(w->log.size(), 3u); // at 0 (started), 1.0, 2.0
    e.destroy(&w->entity());
    e.runFrame(kDt);
    EXPECT_EQ(e.pendingRoutineCount(), 0);
}

TEST(TimeAndRandom, ClockCountsFramesAndTheSourceFollowsItsRules) {
    Engine e({.seed = 42});
    e.runFrame(0.5f);
    e.runFrame(0.25f);
    EXPECT_EQ(e.time().frameCount, 2);
    // The time is the sum of the earlier frames' steps: the second frame starts at 0.5, and its
    // own 0.25 is not yet included.
    EXPECT_DOUBLE_EQ(e.time().time, 0.5);
    EXPECT_FLOAT_EQ(e.time().deltaTime, 0.25f);

    engine::Random a(7), b(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 5000; ++i) {
        const int v = a.range(-2, 2);
        ASSERT_EQ(v, b.range(-2, 2)) << "same seed, same numbers";
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 2) << "the upper bound of an int range is excluded";
        sawLow |= v == -2;
        sawHigh |= v == 1;
        const float f = a.range(1.0f, 2.0f);
        // The second source has to make the same draws, even with the result unused, or the two
        // sequences would drift apart and the next comparison would fail.
        b.range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
        ASSERT_LE(a.insideUnitCircle().length(), 1.0f + 1e-6f);
        b.insideUnitCircle();
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty or reversed int range gives its first argument instead of failing.
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(5, 3), 5);
}
