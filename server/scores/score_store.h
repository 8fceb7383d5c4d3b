// Where posted scores and saved match results live. One store on top of one database
// connection (SQLite or PostgreSQL); every call is serialised, since the listener's threads
// call it at once. A result of nullopt (or false) is a storage failure, already logged.
//
// The boards: "best" is each installation's best post (ties: the earlier post first), "all"
// is every post; both highest score first, and both only over posts made at or after `since`
// (Unix seconds; 0 for all time). A rank is the row's place in that board's order, from 1.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/scores/sql_connection.h"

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

class ScoreStore {
public:
    // Makes the tables when they are missing and prepares every statement.
    static std::unique_ptr<ScoreStore> open(std::unique_ptr<SqlConnection> connection,
                                            std::string& error);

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
    // Counts for tests and the server's start-up line.
    std::optional<std::int64_t> postCount();
    std::optional<std::int64_t> saveCount();

private:
    explicit ScoreStore(std::unique_ptr<SqlConnection> c) : db_(std::move(c)) {}
    std::optional<SqlRows> run(const char* name, const std::vector<SqlValue>& values);
    std::optional<std::int64_t> count(const char* name);

    std::mutex mutex_;
    std::unique_ptr<SqlConnection> db_;
};

} // namespace server
