#include "server/scores/score_store.h"
#include "platform/engine/log.h"

#include <cstdlib>

namespace server {
namespace {

const char* const kSqliteSchema = R"(
CREATE TABLE IF NOT EXISTS posts(
  id INTEGER PRIMARY KEY,
  game TEXT NOT NULL, uuid TEXT NOT NULL, name TEXT NOT NULL,
  score REAL NOT NULL, score_text TEXT NOT NULL, posted_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS posts_by_score ON posts(game, score DESC, id);
CREATE INDEX IF NOT EXISTS posts_by_uuid ON posts(game, uuid, score DESC, id);
CREATE TABLE IF NOT EXISTS best(
  game TEXT NOT NULL, uuid TEXT NOT NULL, name TEXT NOT NULL,
  score REAL NOT NULL, score_text TEXT NOT NULL, post_id INTEGER NOT NULL,
  posted_at INTEGER NOT NULL, PRIMARY KEY(game, uuid));
CREATE INDEX IF NOT EXISTS best_by_score ON best(game, score DESC, post_id);
CREATE TABLE IF NOT EXISTS saves(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL, saved_at INTEGER NOT NULL);
)";

const char* const kPostgresSchema = R"(
CREATE TABLE IF NOT EXISTS posts(
  id BIGSERIAL PRIMARY KEY,
  game TEXT NOT NULL, uuid TEXT NOT NULL, name TEXT NOT NULL,
  score DOUBLE PRECISION NOT NULL, score_text TEXT NOT NULL, posted_at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS posts_by_score ON posts(game, score DESC, id);
CREATE INDEX IF NOT EXISTS posts_by_uuid ON posts(game, uuid, score DESC, id);
CREATE TABLE IF NOT EXISTS best(
  game TEXT NOT NULL, uuid TEXT NOT NULL, name TEXT NOT NULL,
  score DOUBLE PRECISION NOT NULL, score_text TEXT NOT NULL, post_id BIGINT NOT NULL,
  posted_at BIGINT NOT NULL, PRIMARY KEY(game, uuid));
CREATE INDEX IF NOT EXISTS best_by_score ON best(game, score DESC, post_id);
CREATE TABLE IF NOT EXISTS saves(
  id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, score BIGINT NOT NULL, saved_at BIGINT NOT NULL);
)";

// Each installation's best post within the time range, numbered in board order.
#define ARENA_BEST_SINCE                                                                           \
    "SELECT name, score_text, uuid, score, id FROM ("                                              \
    " SELECT name, score_text, uuid, score, id,"                                                   \
    " ROW_NUMBER() OVER (PARTITION BY uuid ORDER BY score DESC, id) AS nth"                        \
    " FROM posts WHERE game = ?1 AND posted_at >= ?2) AS ranked WHERE nth = 1"

struct Statement {
    const char* name;
    const char* sql;
};

// Every statement the store runs; values only ever reach them as bound parameters.
const Statement kStatements[] = {
    {"begin", "BEGIN"},
    {"commit", "COMMIT"},
    {"rollback", "ROLLBACK"},
    {"insert_post", "INSERT INTO posts(game, uuid, name, score, score_text, posted_at)"
                    " VALUES(?1, ?2, ?3, ?4, ?5, ?6) RETURNING id"},
    {"raise_best", "INSERT INTO best(game, uuid, name, score, score_text, post_id, posted_at)"
                   " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(game, uuid) DO UPDATE SET"
                   " name = excluded.name, score = excluded.score,"
                   " score_text = excluded.score_text, post_id = excluded.post_id,"
                   " posted_at = excluded.posted_at WHERE excluded.score > best.score"},
    {"best_all_time", "SELECT name, score_text, uuid FROM best WHERE game = ?1"
                      " ORDER BY score DESC, post_id LIMIT ?2"},
    {"best_since", ARENA_BEST_SINCE " ORDER BY score DESC, id LIMIT ?3"},
    {"all_since", "SELECT name, score_text, uuid FROM posts WHERE game = ?1 AND posted_at >= ?2"
                  " ORDER BY score DESC, id LIMIT ?3"},
    {"best_of_all_time",
     "SELECT b.name, b.score_text, b.uuid, 1 + (SELECT COUNT(*) FROM best o"
     " WHERE o.game = b.game AND (o.score > b.score OR (o.score = b.score AND o.post_id < "
     "b.post_id)))"
     " FROM best b WHERE b.game = ?1 AND b.uuid = ?2"},
    {"best_of_since", "WITH firsts AS (" ARENA_BEST_SINCE ")"
                      " SELECT f.name, f.score_text, f.uuid, 1 + (SELECT COUNT(*) FROM firsts o"
                      " WHERE o.score > f.score OR (o.score = f.score AND o.id < f.id))"
                      " FROM firsts f WHERE f.uuid = ?3"},
    {"all_of", "SELECT p.name, p.score_text, p.uuid, 1 + (SELECT COUNT(*) FROM posts q"
               " WHERE q.game = p.game AND q.posted_at >= ?3"
               " AND (q.score > p.score OR (q.score = p.score AND q.id < p.id)))"
               " FROM posts p WHERE p.game = ?1 AND p.uuid = ?2 AND p.posted_at >= ?3"
               " ORDER BY p.score DESC, p.id LIMIT ?4"},
    {"insert_save", "INSERT INTO saves(name, score, saved_at) VALUES(?1, ?2, ?3)"},
    {"count_posts", "SELECT COUNT(*) FROM posts"},
    {"count_saves", "SELECT COUNT(*) FROM saves"},
};

std::int64_t toInt(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::vector<BoardRow> rowsOf(const SqlRows& rows, std::int64_t firstRank) {
    std::vector<BoardRow> out;
    out.reserve(rows.size());
    for (const SqlRow& r : rows) {
        out.push_back({firstRank++, r.at(0), r.at(1), r.at(2)});
    }
    return out;
}

// Rows whose fourth column is their rank.
std::vector<BoardRow> rankedRows(const SqlRows& rows) {
    std::vector<BoardRow> out;
    out.reserve(rows.size());
    for (const SqlRow& r : rows) {
        out.push_back({toInt(r.at(3)), r.at(0), r.at(1), r.at(2)});
    }
    return out;
}

} // namespace

std::unique_ptr<ScoreStore> ScoreStore::open(std::unique_ptr<SqlConnection> connection,
                                             std::string& error) {
    const char* schema =
        connection->dialect() == SqlDialect::Sqlite ? kSqliteSchema : kPostgresSchema;
    if (!connection->execute(schema)) {
        error = "cannot make the score tables: " + connection->lastError();
        return nullptr;
    }
    for (const Statement& s : kStatements) {
        if (!connection->prepare(s.name, s.sql)) {
            error = connection->lastError();
            return nullptr;
        }
    }
    return std::unique_ptr<ScoreStore>(new ScoreStore(std::move(connection)));
}

std::optional<SqlRows> ScoreStore::run(const char* name, const std::vector<SqlValue>& values) {
    auto rows = db_->run(name, values);
    if (!rows) {
        engine::logError("storage: " + db_->lastError());
    }
    return rows;
}

bool ScoreStore::addPost(const ScorePost& p) {
    std::lock_guard lock(mutex_);
    if (!run("begin", {})) {
        return false;
    }
    const auto inserted =
        run("insert_post", {p.game, p.uuid, p.name, p.score, p.scoreText, p.postedAt});
    const bool ok = inserted && !inserted->empty() &&
                    run("raise_best", {p.game, p.uuid, p.name, p.score, p.scoreText,
                                       toInt(inserted->front().at(0)), p.postedAt}) &&
                    run("commit", {});
    if (!ok) {
        run("rollback", {});
    }
    return ok;
}

std::optional<std::vector<BoardRow>> ScoreStore::best(const std::string& game, std::int64_t since,
                                                      std::int64_t limit) {
    std::lock_guard lock(mutex_);
    const auto rows =
        since <= 0 ? run("best_all_time", {game, limit}) : run("best_since", {game, since, limit});
    if (!rows) {
        return std::nullopt;
    }
    return rowsOf(*rows, 1);
}

std::optional<std::vector<BoardRow>> ScoreStore::all(const std::string& game, std::int64_t since,
                                                     std::int64_t limit) {
    std::lock_guard lock(mutex_);
    const auto rows = run("all_since", {game, since, limit});
    if (!rows) {
        return std::nullopt;
    }
    return rowsOf(*rows, 1);
}

std::optional<std::vector<BoardRow>>
ScoreStore::bestOf(const std::string& game, const std::string& uuid, std::int64_t since) {
    std::lock_guard lock(mutex_);
    const auto rows = since <= 0 ? run("best_of_all_time", {game, uuid})
                                 : run("best_of_since", {game, since, uuid});
    if (!rows) {
        return std::nullopt;
    }
    return rankedRows(*rows);
}

std::optional<std::vector<BoardRow>> ScoreStore::allOf(const std::string& game,
                                                       const std::string& uuid, std::int64_t since,
                                                       std::int64_t limit) {
    std::lock_guard lock(mutex_);
    const auto rows = run("all_of", {game, uuid, since, limit});
    if (!rows) {
        return std::nullopt;
    }
    return rankedRows(*rows);
}

bool ScoreStore::addSave(const std::string& name, std::int64_t score, std::int64_t savedAt) {
    std::lock_guard lock(mutex_);
    return run("insert_save", {name, score, savedAt}).has_value();
}

std::optional<std::int64_t> ScoreStore::count(const char* name) {
    std::lock_guard lock(mutex_);
    const auto rows = run(name, {});
    if (!rows || rows->empty()) {
        return std::nullopt;
    }
    return toInt(rows->front().at(0));
}

std::optional<std::int64_t> ScoreStore::postCount() {
    return count("count_posts");
}

std::optional<std::int64_t> ScoreStore::saveCount() {
    return count("count_saves");
}

} // namespace server
