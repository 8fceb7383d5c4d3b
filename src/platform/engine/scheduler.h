// The engine's deferred calls of component code (internal to src/platform/engine): calls of
// a component's methods by name at a game time, once or repeating, and resumable routines.
// Both end with their component. Each kind has one queue, drained in the frame's "scheduled
// calls and routines" slot (see the contract at the top of EngineImpl::runFrame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine {

struct MethodEntry;

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // Scheduled calls. `due` is a game time; a repeating call comes back every `period`
    // seconds (every frame when it is 0).
    void schedule(Component& owner, const MethodEntry& method, double due, float period,
                  bool repeat);
    bool isScheduled(const Component& owner, std::string_view method) const;
    void cancel(const Component& owner, std::string_view method); // empty: all of the owner's
    // Runs the calls due by `now` (game time plus the tolerance), earliest first; a repeating
    // call without a period comes back after `deltaTime`.
    void runDueCalls(double now, float deltaTime);

    // Routines. A routine runs at once up to its first wait; one that ends there is not kept.
    void startRoutine(Component& owner, Routine routine);
    void stopRoutines(const Component& owner);
    // Resumes every routine whose wait is over at `now` (game time plus the tolerance) in
    // frame `frameCount`, and ends those whose component has been destroyed.
    void runRoutines(double now, long long frameCount);
    // Ends the routines whose component has been freed.
    void endOrphanRoutines();
    void endAllRoutines();
    std::size_t routineCount() const { return routines_.size(); }

private:
    struct Call {
        Ref<Component> owner;
        const MethodEntry* method;
        double due;
        float period;
        bool repeat;
        std::uint64_t seq;
        bool done = false;
    };
    // Where a pending call stands in the queue of due times: the call of that seq falls due
    // at `due`.
    struct DueAt {
        double due;
        std::uint64_t seq;
    };
    struct RunningRoutine {
        Ref<Component> owner;
        Routine::Handle handle;
    };

    Call* callBySeq(std::uint64_t seq);
    void end(Call& call);
    // Ends (destroys) and drops the routines for which `ends` holds.
    template <class Pred> void endRoutinesIf(Pred&& ends);

    // Every call in the order it was made (by seq), those that ended (done) until they are
    // squeezed out; and a heap of when each pending one falls due, earliest first, so that a
    // frame touches only the calls that are due. A call that ended keeps its place in the
    // heap until its time comes and is dropped then.
    std::vector<Call> calls_;
    std::vector<DueAt> dueHeap_;
    std::size_t callsDone_ = 0;
    std::uint64_t callSeq_ = 0;
    std::vector<RunningRoutine> routines_;
};

} // namespace engine
