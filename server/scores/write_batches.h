// Writes that arrive together go to the database together: the first caller to find no batch
// on its way writes every write waiting then (in one transaction, one commit), while the
// others wait for theirs to be written. Under load a caller waits for at most the batch ahead
// of its own, not for each write ahead of it one commit at a time; alone, a write goes at
// once. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace server {

template <class Item> class WriteBatches {
public:
    struct Waiting {
        const Item* item;
        bool ok = false; // set by the batch's writer
        bool done = false;
    };
    // Writes a batch (at most `most` items, in the order they came) and sets each one's `ok`.
    using Write = std::function<void(std::vector<Waiting*>& batch)>;

    explicit WriteBatches(std::size_t most) : most_(most) {}

    // The item's outcome, once a batch holding it was written (on this thread or another's).
    bool submit(const Item& item, const Write& write) {
        Waiting me{&item};
        std::unique_lock lock(mutex_);
        waiting_.push_back(&me);
        while (!me.done) {
            if (writing_) {
                written_.wait(lock);
                continue;
            }
            writing_ = true;
            std::vector<Waiting*> batch;
            while (!waiting_.empty() && batch.size() < most_) {
                batch.push_back(waiting_.front());
                waiting_.pop_front();
            }
            lock.unlock();
            write(batch);
            lock.lock();
            for (Waiting* w : batch) {
                w->done = true;
            }
            writing_ = false;
            written_.notify_all();
        }
        return me.ok;
    }

private:
    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable written_;
    std::deque<Waiting*> waiting_;
    bool writing_ = false;
};

} // namespace server
