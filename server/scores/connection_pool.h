// A few connections to the score database, each lent to one request at a time: the reads of
// the boards run beside each other and beside the writer, on connections of their own.
// Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/scores/sql_connection.h"

namespace server {

class ConnectionPool {
public:
    explicit ConnectionPool(std::vector<std::unique_ptr<SqlConnection>> connections);

    // A connection lent until the lease goes.
    class Lease {
    public:
        Lease(ConnectionPool* pool, std::unique_ptr<SqlConnection> c)
            : pool_(pool), connection_(std::move(c)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        explicit operator bool() const { return connection_ != nullptr; }
        SqlConnection& operator*() const { return *connection_; }
        SqlConnection* operator->() const { return connection_.get(); }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<SqlConnection> connection_;
    };

    // A free connection, waiting up to `wait` for one; an empty lease when none came.
    Lease take(std::chrono::milliseconds wait);
    std::size_t size() const { return size_; }

private:
    void giveBack(std::unique_ptr<SqlConnection> c);

    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    std::size_t size_;
};

} // namespace server
