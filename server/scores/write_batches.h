// Writes that arrive together go to the database together, on a writer thread of their own:
// it takes every write waiting (in one transaction, one commit) and, while it writes them,
// the next ones gather behind them. The callers wait only for their own batch. The thread
// never hands the writing on to another, so under load the batches follow each other with no
// thread to wake between them; alone, a write goes at once. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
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

    WriteBatches(std::size_t most, Write write)
        : most_(most), write_(std::move(write)), thread_([this] { run(); }) {}
    // Writes what still waits, then ends the writer thread.
    ~WriteBatches() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        arrived_.notify_one();
        thread_.join();
    }
    WriteBatches(const WriteBatches&) = delete;
    WriteBatches& operator=(const WriteBatches&) = delete;

    // The item's outcome, once the batch holding it was written.
    bool submit(const Item& item) {
        Waiting me{&item};
        std::unique_lock lock(mutex_);
        waiting_.push_back(&me);
        if (waiting_.size() == 1) {
            arrived_.notify_one();
        }
        written_.wait(lock, [&me] { return me.done; });
        return me.ok;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            arrived_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) {
                return;
            }
            std::vector<Waiting*> batch;
            while (!waiting_.empty() && batch.size() < most_) {
                batch.push_back(waiting_.front());
                waiting_.pop_front();
            }
            lock.unlock();
            write_(batch);
            lock.lock();
            for (Waiting* w : batch) {
                w->done = true;
            }
            written_.notify_all();
        }
    }

    std::size_t most_;
    Write write_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable written_;
    std::deque<Waiting*> waiting_;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once the rest is made
};

} // namespace server
