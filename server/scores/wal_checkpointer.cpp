#include "server/scores/wal_checkpointer.h"

#include <sqlite3.h>

namespace server {

std::unique_ptr<WalCheckpointer> WalCheckpointer::open(const std::string& path,
                                                       std::string& error) {
    std::unique_ptr<WalCheckpointer> c(new WalCheckpointer());
    if (sqlite3_open_v2(path.c_str(), &c->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open " + path +
                " to checkpoint it: " + (c->db_ ? sqlite3_errmsg(c->db_) : "out of memory");
        return nullptr;
    }
    // A connection knows the file is in WAL mode only once it has looked: until then a
    // checkpoint on it copies nothing.
    sqlite3_busy_timeout(c->db_, 5000);
    if (sqlite3_exec(c->db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = "cannot checkpoint " + path + ": " + sqlite3_errmsg(c->db_);
        return nullptr;
    }
    c->thread_ = std::thread([raw = c.get()] { raw->run(); });
    return c;
}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wanted_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
    sqlite3_close(db_);
}

void WalCheckpointer::watch(sqlite3* writer) {
    sqlite3_wal_autocheckpoint(writer, 0);
    sqlite3_wal_hook(writer, &WalCheckpointer::committed, this);
}

void WalCheckpointer::unwatch(sqlite3* writer) {
    sqlite3_wal_hook(writer, nullptr, nullptr);
}

// After each commit on the writer's connection, with the log's length in pages.
int WalCheckpointer::committed(void* self, sqlite3* db, const char* name, int pages) {
    static_cast<WalCheckpointer*>(self)->afterCommit(db, name, pages);
    return SQLITE_OK;
}

void WalCheckpointer::afterCommit(sqlite3* writer, const char* name, int pages) {
    if (pages < kPages) {
        return;
    }
    bool mine = pages >= kWriterPages;
    {
        std::lock_guard lock(mutex_);
        if (!copying_) {
            // A count above the log's length is from before the log started again.
            mine = mine || (copied_ <= pages && pages - copied_ <= kWriterRest);
            if (mine) {
                copied_ = 0;
            } else {
                due_ = true;
            }
        }
    }
    if (mine) {
        checkpoint(writer, name);
    } else {
        wanted_.notify_one();
    }
}

// The pages of the log found copied once it is done; 0 when it could not be done.
int WalCheckpointer::checkpoint(sqlite3* db, const char* name) {
    int log = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) { // busy: another checkpoint copies these pages
        failures_.note(std::string("storage: a checkpoint of the score log failed: ") +
                       sqlite3_errmsg(db));
    }
    return rc == SQLITE_OK ? copied : 0;
}

void WalCheckpointer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wanted_.wait(lock, [this] { return due_ || stopping_; });
        if (stopping_) {
            return;
        }
        due_ = false;
        copying_ = true;
        lock.unlock();
        const int copied = checkpoint(db_, nullptr);
        lock.lock();
        copying_ = false;
        copied_ = copied;
    }
}

} // namespace server
