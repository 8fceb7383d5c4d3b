/*
 * Holds the SQL of the score database: one schema text per dialect and one table of named
 * statements, which the store prepares on its connections and runs by name. The rows of posts are
 * the record; best keeps one row per game and installation, window_steps keeps spans of days, each
 * with a score and its post, and the band tables keep counts of such rows. A new post changes
 * several of these tables, so its writes belong in one transaction: a rank is summed from the
 * counts and goes wrong once they differ from the rows.
 */
#include "server/scores/score_statements.h"

namespace server {
namespace {

// Shared by both dialects but for the column types.
#define ARENA_SCORE_SCHEMA(REAL, INTEGER, SERIAL)                                                  \
    "CREATE TABLE IF NOT EXISTS posts("                                                            \
    "  id " SERIAL " PRIMARY KEY,"                                                                 \
    "  game TEXT NOT NULL, uuid TEXT NOT NULL, name TEXT NOT NULL,"                                \
    "  score " REAL " NOT NULL, score_text TEXT NOT NULL, posted_at " INTEGER " NOT NULL);"        \
    "DROP INDEX IF EXISTS posts_by_score;"                                                         \
    "CREATE INDEX IF NOT EXISTS posts_ranked ON posts(game, score DESC, id, posted_at, uuid);"     \
    "CREATE INDEX IF NOT EXISTS posts_by_uuid ON posts(game, uuid, score DESC, id);"               \
    "CREATE TABLE IF NOT EXISTS best("                                                             \
    "  game TEXT NOT NULL, uuid TEXT NOT NULL, name TEXT NOT NULL,"                                \
    "  score " REAL " NOT NULL, score_text TEXT NOT NULL, post_id " INTEGER " NOT NULL,"           \
    "  posted_at " INTEGER " NOT NULL, PRIMARY KEY(game, uuid));"                                  \
    "CREATE INDEX IF NOT EXISTS best_by_score ON best(game, score DESC, post_id);"                 \
    "CREATE TABLE IF NOT EXISTS post_bands("                                                       \
    "  game TEXT NOT NULL, day " INTEGER " NOT NULL, band " INTEGER " NOT NULL,"                   \
    "  n " INTEGER " NOT NULL, PRIMARY KEY(game, day, band));"                                     \
    "CREATE TABLE IF NOT EXISTS best_bands("                                                       \
    "  game TEXT NOT NULL, band " INTEGER " NOT NULL, n " INTEGER " NOT NULL,"                     \
    "  PRIMARY KEY(game, band));"                                                                  \
    "CREATE TABLE IF NOT EXISTS window_steps("                                                     \
    "  game TEXT NOT NULL, uuid TEXT NOT NULL, day " INTEGER " NOT NULL,"                          \
    "  from_day " INTEGER " NOT NULL, score " REAL " NOT NULL, post_id " INTEGER " NOT NULL,"      \
    "  PRIMARY KEY(game, uuid, day));"                                                             \
    "CREATE INDEX IF NOT EXISTS window_steps_ranked"                                               \
    "  ON window_steps(game, score DESC, post_id, from_day, day);"                                 \
    "CREATE TABLE IF NOT EXISTS step_bands("                                                       \
    "  game TEXT NOT NULL, day " INTEGER " NOT NULL, band " INTEGER " NOT NULL,"                   \
    "  n " INTEGER " NOT NULL, PRIMARY KEY(game, day, band));"                                     \
    "CREATE TABLE IF NOT EXISTS store_version(version " INTEGER " NOT NULL);"                      \
    "CREATE TABLE IF NOT EXISTS saves("                                                            \
    "  id " SERIAL " PRIMARY KEY, name TEXT NOT NULL, score " INTEGER " NOT NULL,"                 \
    "  saved_at " INTEGER " NOT NULL);"

// The macro's arguments are string literals, which the compiler joins with their neighbours into
// one text of many statements, so it goes to execute and not to prepare. In SQLite an INTEGER
// PRIMARY KEY is the row's own number: insert_post leaves id out and gets it back through
// RETURNING. The text can run at each start, since it makes only what is missing. For the same
// reason, a column added to a CREATE TABLE here does not reach a table that already exists.
const char* const kSqliteSchema = ARENA_SCORE_SCHEMA("REAL", "INTEGER", "INTEGER");
// REAL and INTEGER have four bytes each in PostgreSQL, so the wider types are named. A score must
// come back as the same double, because the statements settle ties by testing for equal scores,
// and scoreBand of the stored score must give the band it was counted in. BIGSERIAL draws ids from
// a sequence that a rollback does not turn back, so ids can have gaps; ties are settled by the
// order of ids, which gaps leave as it is.
const char* const kPostgresSchema = ARENA_SCORE_SCHEMA("DOUBLE PRECISION", "BIGINT", "BIGSERIAL");
#undef ARENA_SCORE_SCHEMA

// A row's place is (score descending, id ascending); "at or below (?S, ?I)" in that order is
// score <= ?S AND NOT (score = ?S AND id <= ?I), which the score index reads as one range.
const Statement kStatements[] = {
    {"begin", "BEGIN"},
    {"commit", "COMMIT"},
    {"rollback", "ROLLBACK"},
    {"insert_post", "INSERT INTO posts(game, uuid, name, score, score_text, posted_at)"
                    " VALUES(?1, ?2, ?3, ?4, ?5, ?6) RETURNING id"},
    {"count_post", "INSERT INTO post_bands(game, day, band, n) VALUES(?1, ?2, ?3, ?4)"
                   " ON CONFLICT(game, day, band) DO UPDATE SET n = post_bands.n + excluded.n"},
    {"best_score_of", "SELECT score FROM best WHERE game = ?1 AND uuid = ?2"},
    {"raise_best", "INSERT INTO best(game, uuid, name, score, score_text, post_id, posted_at)"
                   " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(game, uuid) DO UPDATE SET"
                   " name = excluded.name, score = excluded.score,"
                   " score_text = excluded.score_text, post_id = excluded.post_id,"
                   " posted_at = excluded.posted_at WHERE excluded.score > best.score"},
    {"count_best", "INSERT INTO best_bands(game, band, n) VALUES(?1, ?2, ?3)"
                   " ON CONFLICT(game, band) DO UPDATE SET n = best_bands.n + excluded.n"},
    // The top lists.
    {"best_all_time", "SELECT name, score_text, uuid FROM best WHERE game = ?1"
                      " ORDER BY score DESC, post_id LIMIT ?2"},
    {"all_since", "SELECT name, score_text, uuid FROM posts WHERE game = ?1 AND posted_at >= ?2"
                  " ORDER BY score DESC, id LIMIT ?3"},
    {"posts_below", "SELECT name, score_text, uuid, score, id FROM posts"
                    " WHERE game = ?1 AND posted_at >= ?2 AND score <= ?3"
                    " AND NOT (score = ?3 AND id <= ?4) ORDER BY score DESC, id LIMIT ?5"},
    // An installation's own rows.
    {"best_row_of", "SELECT name, score_text, uuid, score, post_id FROM best"
                    " WHERE game = ?1 AND uuid = ?2"},
    {"own_posts", "SELECT name, score_text, uuid, score, id FROM posts"
                  " WHERE game = ?1 AND uuid = ?2 AND posted_at >= ?3"
                  " ORDER BY score DESC, id LIMIT ?4"},
    // What is above a row: whole bands from the counts, then its own band from the rows.
    {"best_bands_all", "SELECT band, n FROM best_bands WHERE game = ?1 AND n > 0"},
    {"post_bands_all", "SELECT band, n FROM post_bands WHERE game = ?1 AND day = -1 AND n > 0"},
    {"post_bands_since", "SELECT band, SUM(n) FROM post_bands WHERE game = ?1 AND day >= ?2"
                         " GROUP BY band"},
    {"bests_above_in_band", "SELECT COUNT(*) FROM best WHERE game = ?1 AND score >= ?2"
                            " AND score < ?3 AND NOT (score = ?2 AND post_id >= ?4)"},
    {"posts_above_in_band", "SELECT COUNT(*) FROM posts WHERE game = ?1 AND posted_at >= ?2"
                            " AND score >= ?3 AND score < ?4 AND NOT (score = ?3 AND id >= ?5)"},
    // A window's bests: the installations' steps (window_bests.h).
    {"steps_of", "SELECT day, from_day, score, post_id FROM window_steps"
                 " WHERE game = ?1 AND uuid = ?2 ORDER BY day"},
    {"drop_step", "DELETE FROM window_steps WHERE game = ?1 AND uuid = ?2 AND day = ?3"},
    {"add_step", "INSERT INTO window_steps(game, uuid, day, from_day, score, post_id)"
                 " VALUES(?1, ?2, ?3, ?4, ?5, ?6)"},
    {"move_step", "UPDATE window_steps SET from_day = ?4"
                  " WHERE game = ?1 AND uuid = ?2 AND day = ?3"},
    {"count_step", "INSERT INTO step_bands(game, day, band, n) VALUES(?1, ?2, ?3, ?4)"
                   " ON CONFLICT(game, day, band) DO UPDATE SET n = step_bands.n + excluded.n"},
    {"step_bands_after", "SELECT band, SUM(n) FROM step_bands WHERE game = ?1 AND day > ?2"
                         " GROUP BY band"},
    {"steps_above_in_band", "SELECT COUNT(*) FROM window_steps WHERE game = ?1 AND score >= ?2"
                            " AND score < ?3 AND NOT (score = ?2 AND post_id >= ?4)"
                            " AND from_day <= ?5 AND day >= ?5"},
    {"insert_save", "INSERT INTO saves(name, score, saved_at) VALUES(?1, ?2, ?3)"},
    {"count_posts", "SELECT COUNT(*) FROM posts"},
    {"count_saves", "SELECT COUNT(*) FROM saves"},
    {"ping", "SELECT 1"},
    // The counts of a database made before them.
    {"store_version", "SELECT COALESCE(MAX(version), 0) FROM store_version"},
    {"set_store_version", "INSERT INTO store_version(version) VALUES(?1)"},
    {"posts_by_day_and_score", "SELECT game, posted_at / 86400, score, COUNT(*) FROM posts"
                               " GROUP BY game, posted_at / 86400, score"},
    {"bests_by_score", "SELECT game, score, COUNT(*) FROM best GROUP BY game, score"},
    {"installations_after", "SELECT game, uuid FROM best WHERE game > ?1"
                            " OR (game = ?1 AND uuid > ?2) ORDER BY game, uuid LIMIT ?3"},
    {"posts_of_installations", "SELECT uuid, posted_at / 86400, score, id FROM posts"
                               " WHERE game = ?1 AND uuid >= ?2 AND uuid <= ?3"},
};

} // namespace

// The store runs this text on the writer before it prepares anything, because both databases
// refuse to prepare a statement whose table is missing. The text is static, so the caller does not
// free it.
const char* schemaOf(SqlDialect dialect) {
    // Anything but Sqlite gets the PostgreSQL text, so a third dialect needs a case of its own
    // here.
    return dialect == SqlDialect::Sqlite ? kSqliteSchema : kPostgresSchema;
}

// Names and column order are a contract with the store, which runs statements by name and reads
// columns by position. best_row_of and own_posts must give name, score_text, uuid, score and id in
// that order for candidateOf; posts_below keeps it too, since best takes its next starting point
// from the last two. After a last row of score 50 and id 7, posts_below goes on with (50, 9) and
// (49, 3), but not with (50, 7) or (50, 2).
std::span<const Statement> storeStatements() {
    // The span points into a static array, so it and its texts stay valid while the program runs.
    // The array's order only sets the order of preparing.
    return kStatements;
}

} // namespace server
