// Copies the SQLite write-ahead log back into the database file on a thread and a connection
// of its own, so that the writer does not stop to copy a thousand pages in the middle of a
// stream of commits. The writer's connection tells it after each commit how long the log has
// grown; past a thousand pages it checkpoints passively (never waiting for a reader or the
// writer). The log only starts again from its beginning when a commit finds every page of it
// copied, which a checkpoint racing the writer never reaches: once the thread has copied all
// but a few pages, the writer copies those few itself after its commit. Should the thread
// fall far behind, the writer checkpoints the whole log, as SQLite would on its own.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/http/repeated_log.h"

struct sqlite3;

namespace server {

class WalCheckpointer {
public:
    // nullptr (with the reason in `error`) when the file cannot be opened.
    static std::unique_ptr<WalCheckpointer> open(const std::string& path, std::string& error);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Watches the writer's connection from now on (its own checkpoints are turned off). The
    // connection must outlive the watching or end it with unwatch().
    void watch(sqlite3* writer);
    static void unwatch(sqlite3* writer);

    static constexpr int kPages = 1000;              // the log's length that starts a checkpoint
    static constexpr int kWriterRest = 512;          // what is left that the writer copies
    static constexpr int kWriterPages = 16 * kPages; // the length at which the writer does all

private:
    WalCheckpointer() = default;
    static int committed(void* self, sqlite3* db, const char* name, int pages);
    void afterCommit(sqlite3* writer, const char* name, int pages);
    int checkpoint(sqlite3* db, const char* name);
    void run();

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wanted_;
    bool due_ = false;
    bool copying_ = false;
    bool stopping_ = false;
    int copied_ = 0; // pages of the log the last checkpoint found copied
    RepeatedLog failures_{engine::LogLevel::Warning};
    std::thread thread_;
};

} // namespace server
