// Where posted scores and saved match results live: one database (SQLite or PostgreSQL), one
// connection that writes (posts that arrive together are written in one transaction,
// write_batches.h) and a few that read the boards beside it, so that no read waits for a post
// or holds one up. A read is bounded in
// time; a result of nullopt (or false) is a storage failure, logged (summarised when it
// repeats, so an outage costs a line a second, not a line a request).
//
// The boards: "best" is each installation's best post (ties: the earlier post first), "all"
// is every post; both highest score first, and both only over posts made at or after `since`
// (Unix seconds; 0 for all time; a window starts at the start of a day). A rank is the row's
// place in that board's order, from 1. Ranks come from counts kept per band of scores and
// day beside the rows (score_bands.h; for a window's bests, window_bests.h), so they cost the
// same on a board of a million rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/http/repeated_log.h"
#include "server/scores/connection_pool.h"
#include "server/scores/sql_connection.h"
#include "server/scores/window_bests.h"
#include "server/scores/write_batches.h"

namespace server {

struct ScorePost {
    std::string game, uuid, name;
    std::string scoreText; // as posted: it is what the hash covered, and what lists show
    double score = 0;
    std::int64_t postedAt = 0;
};

struct BoardRow {
    std::int64_t rank = 0;
    std::string name, scoreText, uuid;
};

struct ScoreStoreDef {
    int readers = 4;        // connections that read the boards (0: reads on the writer's)
    int readBoundMs = 500;  // a read that runs longer fails (the client is told 503)
    int readerWaitMs = 500; // how long a read waits for a free reader
};

class ScoreStore {
public:
    // Opens one connection to the database: the writer's, or a reader's (which may be
    // read-only). nullptr with the reason in `error`.
    using Connect = std::function<std::unique_ptr<SqlConnection>(bool reader, std::string& error)>;

    // Makes the tables when they are missing (and the counts of a database that had none),
    // and prepares every statement on every connection.
    static std::unique_ptr<ScoreStore> open(const Connect& connect, ScoreStoreDef def,
                                            std::string& error);
    ~ScoreStore();

    bool addPost(const ScorePost& post);
    std::optional<std::vector<BoardRow>> best(const std::string& game, std::int64_t since,
                                              std::int64_t limit);
    std::optional<std::vector<BoardRow>> all(const std::string& game, std::int64_t since,
                                             std::int64_t limit);
    // The installation's best row (none when it has not posted in that time), with its rank.
    std::optional<std::vector<BoardRow>> bestOf(const std::string& game, const std::string& uuid,
                                                std::int64_t since);
    // The installation's posts, best first, each with its rank among all posts.
    std::optional<std::vector<BoardRow>> allOf(const std::string& game, const std::string& uuid,
                                               std::int64_t since, std::int64_t limit);
    bool addSave(const std::string& name, std::int64_t score, std::int64_t savedAt);
    // Whether the database answers a trivial question now (the health check).
    bool answers();
    // Counts for tests and the server's start-up line.
    std::optional<std::int64_t> postCount();
    std::optional<std::int64_t> saveCount();

private:
    struct Reading;
    ScoreStore(std::unique_ptr<SqlConnection> writer, std::unique_ptr<ConnectionPool> readers,
               ScoreStoreDef def);
    std::optional<SqlRows> write(const char* name, const std::vector<SqlValue>& values);
    template <class F> auto read(F&& f) -> decltype(f(std::declval<Reading&>()));
    std::optional<std::int64_t> count(const char* name);
    bool countBandsOnce(std::string& error);
    bool writePost(const ScorePost& post);
    bool writeStep(const ScorePost& post, std::int64_t id);
    bool countStep(const std::string& game, const WindowStep& step, std::int64_t n);
    bool bandsOnce();
    bool stepsOnce();

    using PostBatches = WriteBatches<ScorePost>;

    void writeBatch(std::vector<PostBatches::Waiting*>& batch);

    ScoreStoreDef def_;
    std::mutex writeMutex_;
    std::unique_ptr<SqlConnection> writer_;
    std::unique_ptr<ConnectionPool> readers_;
    RepeatedLog writeFailures_{engine::LogLevel::Error};
    RepeatedLog readFailures_{engine::LogLevel::Error};
    // Last: its writer thread uses the members above, and ends before they go.
    PostBatches posts_{256,
                       [this](std::vector<PostBatches::Waiting*>& batch) { writeBatch(batch); }};
};

} // namespace server
