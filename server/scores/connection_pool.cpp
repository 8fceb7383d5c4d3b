/*
 * Lends each connection to one holder at a time and takes it back when the lease is destroyed.
 */
#include "server/scores/connection_pool.h"

namespace server {

// size_ is read from idle_, so idle_ has to stay declared first.
ConnectionPool::ConnectionPool(std::vector<std::unique_ptr<SqlConnection>> connections)
    : idle_(std::move(connections)), size_(idle_.size()) {}

ConnectionPool::Lease::~Lease() {
    // A moved-from lease is empty, so a connection is returned once.
    if (connection_) {
        pool_->giveBack(std::move(connection_));
    }
}

ConnectionPool::Lease ConnectionPool::take(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, wait, [this] { return !idle_.empty(); })) {
        return Lease(this, nullptr);
    }
    std::unique_ptr<SqlConnection> c = std::move(idle_.back());
    idle_.pop_back();
    return Lease(this, std::move(c));
}

void ConnectionPool::giveBack(std::unique_ptr<SqlConnection> c) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(c));
    }
    // Notified after unlocking, so the woken taker finds the mutex free.
    freed_.notify_one();
}

} // namespace server
