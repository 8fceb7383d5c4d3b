/*
 * Runs component code later in game time, from two queues that share no state. A scheduled call is
 * stored in calls_ while dueHeap_ orders its due time; the two are linked by seq alone, so
 * runDueCalls can pop what is due and look each call up again. Routines are polled instead:
 * runRoutines tests each one's wait and resumes those that are ready. The code being run can
 * schedule, cancel or start more work, so neither loop keeps a pointer or reference into its
 * vector across such a call.
 */
#include "platform/engine/scheduler.h"

#include <algorithm>

#include "platform/engine/method_table.h"
#include "platform/engine/queue_rules.h"

namespace engine {

using queue_rules::later;
using queue_rules::worthCompacting;

Scheduler::~Scheduler() {
    endAllRoutines();
}

// ---------------------------------------------------------------------------------------
// Scheduled calls

void Scheduler::schedule(Component& owner, const MethodEntry& method, double due, float period,
                         bool repeat) {
    // Appending with a rising seq keeps calls_ sorted, which the binary search in callBySeq relies
    // on. The method entry is kept by address and must outlive the call.
    calls_.push_back({Ref<Component>(&owner), &method, due, period, repeat, callSeq_});
    dueHeap_.push_back({due, callSeq_});
    std::push_heap(dueHeap_.begin(), dueHeap_.end(), later);
    ++callSeq_;
}

bool Scheduler::isScheduled(const Component& owner, std::string_view method) const {
    for (const Call& s : calls_) {
        if (!s.done && s.owner.id() == owner.objectId() && s.method->name == method) {
            return true;
        }
    }
    return false;
}

// Only marks the calls: their heap entries stay until popped, when runDueCalls skips them.
// Cancelling from inside a running call therefore also stops calls later in the same batch.
void Scheduler::cancel(const Component& owner, std::string_view method) {
    for (Call& s : calls_) {
        if (!s.done && s.owner.id() == owner.objectId() &&
            (method.empty() || s.method->name == method)) {
            end(s);
        }
    }
}

// Null once the call has been squeezed out. The pointer is good only until calls_ next grows or is
// compacted.
Scheduler::Call* Scheduler::callBySeq(std::uint64_t seq) {
    auto it = std::lower_bound(calls_.begin(), calls_.end(), seq,
                               [](const Call& s, std::uint64_t q) { return s.seq < q; });
    return it != calls_.end() && it->seq == seq ? &*it : nullptr;
}

// The call must not be done already, or callsDone_ would count it twice.
void Scheduler::end(Call& call) {
    call.done = true;
    ++callsDone_;
}

// Due calls run in the order of their due time (ties: the order they were scheduled). A
// repeating call runs at most once per frame and keeps its phase; calls scheduled while this
// runs wait for the next frame.
void Scheduler::runDueCalls(double now, float deltaTime) {
    // Taken off the heap before any runs, earliest first: what these calls schedule (a
    // repeating call's next turn too) waits for the next frame.
    std::vector<std::uint64_t> due;
    while (!dueHeap_.empty() && dueHeap_.front().due <= now) {
        std::pop_heap(dueHeap_.begin(), dueHeap_.end(), later);
        due.push_back(dueHeap_.back().seq);
        dueHeap_.pop_back();
    }
    for (std::uint64_t seq : due) {
        Call* s = callBySeq(seq); // re-found each time: the vector may grow meanwhile
        if (!s || s->done) {
            continue;
        }
        Component* owner = s->owner.get();
        if (!owner || owner->destroyed()) {
            end(*s);
            continue;
        }
        const MethodEntry* method = s->method;
        // Requeued or ended before the method runs, so the method can cancel its own next turn,
        // and a one-shot call no longer counts as scheduled while it runs.
        if (s->repeat) {
            // Counts from the old due time, not from now: due 2.0 with period 0.5, run at 2.1,
            // comes back at 2.5 rather than 2.6.
            s->due += s->period > 0 ? s->period : deltaTime;
            dueHeap_.push_back({s->due, seq});
            std::push_heap(dueHeap_.begin(), dueHeap_.end(), later);
        } else {
            end(*s);
        }
        method->call(*owner, std::nullopt);
    }
    if (worthCompacting(callsDone_, calls_.size())) {
        // Erasing keeps the order by seq. Heap entries left behind by erased calls find nothing in
        // callBySeq and are skipped.
        std::erase_if(calls_, [](const Call& s) { return s.done; });
        callsDone_ = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Routines

void Scheduler::startRoutine(Component& owner, Routine routine) {
    RunningRoutine r{Ref<Component>(&owner), routine.release()};
    if (!r.handle) {
        return;
    }
    r.handle.promise().wait = WaitKind::None;
    r.handle.resume();
    // The final suspend keeps a finished coroutine's frame alive, so it has to be destroyed by
    // hand.
    if (r.handle.done()) {
        r.handle.destroy();
        return;
    }
    routines_.push_back(r);
}

template <class Pred> void Scheduler::endRoutinesIf(Pred&& ends) {
    // The handle does not own its frame, so dropping an entry without destroy() would leak it.
    std::erase_if(routines_, [&](RunningRoutine& r) {
        if (!ends(r)) {
            return false;
        }
        r.handle.destroy();
        return true;
    });
}

void Scheduler::stopRoutines(const Component& owner) {
    endRoutinesIf([&](const RunningRoutine& r) { return r.owner.id() == owner.objectId(); });
}

void Scheduler::runRoutines(double now, long long frameCount) {
    // Routines started while these run were already run up to their first wait.
    const std::size_t n = routines_.size();
    std::vector<Routine::Handle> finished;
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        // A copy, since a resumed routine may start another and make the vector reallocate.
        RunningRoutine r = routines_[i];
        Component* owner = r.owner.get();
        if (!owner || owner->destroyed() || !r.handle) {
            continue;
        }
        auto& p = r.handle.promise();
        bool ready = false;
        switch (p.wait) {
        case WaitKind::None:
            ready = true;
            break;
        case WaitKind::Seconds:
            ready = p.until <= now;
            break;
        case WaitKind::Frame:
            ready = frameCount >= p.frame;
            break;
        case WaitKind::Until:
            // An empty predicate counts as a wait that is over.
            ready = !p.ready || p.ready();
            break;
        }
        if (!ready) {
            continue;
        }
        p.wait = WaitKind::None;
        r.handle.resume();
        if (r.handle.done()) {
            finished.push_back(r.handle);
        }
    }
    if (!finished.empty()) {
        std::erase_if(routines_, [&](const RunningRoutine& r) {
            return std::find(finished.begin(), finished.end(), r.handle) != finished.end();
        });
        for (auto h : finished) {
            h.destroy();
        }
    }
    // Also catches routines whose component was destroyed by a routine resumed above.
    endRoutinesIf([](const RunningRoutine& r) {
        const Component* owner = r.owner.get();
        return !owner || owner->destroyed();
    });
}

// Leaves routines whose component is destroyed but still reachable through its Ref; runRoutines
// ends those.
void Scheduler::endOrphanRoutines() {
    endRoutinesIf([](const RunningRoutine& r) { return !r.owner; });
}

void Scheduler::endAllRoutines() {
    for (RunningRoutine& r : routines_) {
        r.handle.destroy();
    }
    // Without this a second call, such as the destructor's, would destroy the same frames again.
    routines_.clear();
}

} // namespace engine
