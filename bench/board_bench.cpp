// The leaderboard on a large table (run by bench/server_load.sh):
//   bench_board fill DIR ROWS        makes DIR/scores.sqlite3 with ROWS posts of ROWS/10
//                                    installations over the last 60 days, its bests and the
//                                    store's counts, as a server that took them would have
//   bench_board read URL SECONDS ROWS  reads every kind of board the protocol asks on one
//                                    kept-alive connection, in turn, for SECONDS, and prints a
//                                    line per kind: rows= query= p50_ms= p99_ms= reads=
// The reads' times are wall times of whole HTTP requests on loopback.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "server/scores/score_store.h"
#include "server/scores/sqlite_connection.h"

namespace {

// Whole seconds since the Unix epoch, the unit in which fill() writes posted_at.
std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs every statement in the string in order and stops at the first that fails, so the statements
// after it have no effect. SQLite allocates the message, which is why sqlite3_free() releases it.
bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "bench_board: %s\n", message ? message : "statement failed");
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The lambda holds its own copy of the path, so the factory stays usable after the caller's string
// is gone.
server::ScoreStore::Connect connectTo(const std::string& file) {
    return [file](bool reader, std::string& why) -> std::unique_ptr<server::SqlConnection> {
        return server::SqliteConnection::open(file, why, reader);
    };
}

int fill(const std::string& dir, long rows) {
    const std::string file = dir + "/scores.sqlite3";
    std::string error;
    // The store makes its tables; the rows go in directly, far faster than posts one by one.
    if (!server::ScoreStore::open(connectTo(file), {.readers = 0}, error)) {
        std::fprintf(stderr, "bench_board: %s\n", error.c_str());
        return 1;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "bench_board: cannot open %s\n", file.c_str());
        return 1;
    }
    exec(db, "PRAGMA synchronous=OFF; BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO posts(game, uuid, name, score, score_text, posted_at)"
                       " VALUES('tobraio', ?1, ?2, ?3, ?4, ?5)",
                       -1, &insert, nullptr);
    // The fixed seed makes runs with the same row count draw the same installations; the posting
    // times still move with the clock.
    std::mt19937_64 random(20270101);
    // The rate 1/800 gives a mean of about 800. Rounding down and adding 1 below keeps scores
    // whole and at least 1: a draw of 0.3 becomes 1, and 799.6 becomes 800.
    std::exponential_distribution<double> scores(1.0 / 800);
    // At least one, so the modulo below never divides by zero when rows is under 10. read()
    // repeats this formula to ask for ids from the same range, so both need the same ROWS.
    const long installations = std::max(1L, rows / 10);
    const std::int64_t now = unixNow();
    for (long i = 0; i < rows; ++i) {
        const long who = static_cast<long>(random() % static_cast<unsigned long>(installations));
        const std::string uuid = "bench-u" + std::to_string(who);
        const std::string name = "Player" + std::to_string(who);
        const double score = std::floor(scores(random)) + 1;
        const std::string text = std::to_string(static_cast<long>(score));
        // SQLITE_TRANSIENT makes SQLite copy the text at once, as these strings die at the end of
        // each pass.
        sqlite3_bind_text(insert, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, score);
        sqlite3_bind_text(insert, 4, text.c_str(), -1, SQLITE_TRANSIENT);
        // The offset runs from 0 to 5183999 seconds, so a post is never in the future and always
        // less than 60 days old.
        sqlite3_bind_int64(insert, 5, now - static_cast<std::int64_t>(random() % (60 * 86400)));
        sqlite3_step(insert);
        // A stepped statement must be reset before its parameters can be bound again.
        sqlite3_reset(insert);
        if (i % 200000 == 199999) {
            std::fprintf(stderr, "bench_board: %ld of %ld rows\n", i + 1, rows);
        }
    }
    // The statement goes before the connection, because sqlite3_close() refuses to close while one
    // is still open.
    sqlite3_finalize(insert);
    // Keeps one post per installation: the highest score and, on a tie, the lowest id. Of ids 4, 7
    // and 9 with scores 90, 120 and 120, id 7 wins. If this insert fails, the second exec() with
    // its COMMIT is skipped, and closing the connection rolls everything back.
    const bool ok =
        exec(db, "INSERT INTO best(game, uuid, name, score, score_text, post_id, posted_at)"
                 " SELECT game, uuid, name, score, score_text, id, posted_at FROM ("
                 " SELECT *, ROW_NUMBER() OVER (PARTITION BY game, uuid ORDER BY score DESC, id)"
                 " AS nth FROM posts) WHERE nth = 1") &&
        exec(db, "DELETE FROM post_bands; DELETE FROM best_bands; DELETE FROM store_version;"
                 " DELETE FROM window_steps; DELETE FROM step_bands;"
                 " COMMIT");
    sqlite3_close(db);
    // Opened again, the store counts the rows it finds.
    if (!ok || !server::ScoreStore::open(connectTo(file), {.readers = 0}, error)) {
        std::fprintf(stderr, "bench_board: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

struct Kind {
    const char* name;
    std::string query; // "%U" stands for a random installation
};

// Sorts the caller's vector in place and picks by rank: with 200 times, p = 0.99 takes index 198.
// The min() keeps p = 1 inside the vector, and an empty vector gives 0.
double percentile(std::vector<double>& v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

int read(const std::string& base, double seconds, long rows) {
    const std::string script = base + "/leaderboard_game/addscore.php?";
    const std::vector<Kind> kinds = {
        {"BoardMax_top10_day0", "f=BoardMax&game=tobraio&num=10&day=0"},
        {"BoardAll_top3_day29", "f=BoardAll&game=tobraio&num=3&day=29"},
        {"BoardAll_top3_day6", "f=BoardAll&game=tobraio&num=3&day=6"},
        {"BoardMax_top10_day7", "f=BoardMax&game=tobraio&num=10&day=7"},
        {"BoardUserMax_uuid_day0", "f=BoardUserMax&game=tobraio&uuid=%U&day=0"},
        {"BoardUserMax_uuid_day7", "f=BoardUserMax&game=tobraio&uuid=%U&day=7"},
        {"BoardAll_uuid_day0", "f=BoardAll&game=tobraio&uuid=%U&day=0"},
        {"BoardAll_uuid_day29", "f=BoardAll&game=tobraio&uuid=%U&day=29"},
    };
    // Both vectors are indexed like kinds.
    std::vector<std::vector<double>> times(kinds.size());
    std::vector<int> failed(kinds.size(), 0);
    CURL* curl = curl_easy_init();
    std::string body;
    // The plus sign turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt() needs. Returning fewer bytes than were given would make libcurl abort the
    // transfer.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
            static_cast<std::string*>(out)->append(data, size * n);
            return size * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    if (const char* ca = std::getenv("ARENA_HTTP_CA_FILE")) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca); // the server's own certificate, for https
    }
    std::mt19937 random(7);
    const long installations = std::max(1L, rows / 10);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The deadline is checked only between requests, so the last one may end after it, by up to
    // the 10 s timeout.
    for (std::size_t turn = 0; std::chrono::steady_clock::now() < end; ++turn) {
        const std::size_t k = turn % kinds.size();
        std::string query = kinds[k].query;
        if (const auto at = query.find("%U"); at != std::string::npos) {
            query.replace(at, 2, "bench-u" + std::to_string(random() % installations));
        }
        const std::string url = script + query;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // Emptied before the clock starts, so each reply begins afresh and the clearing is not
        // timed.
        body.clear();
        const auto start = std::chrono::steady_clock::now();
        const CURLcode rc = curl_easy_perform(curl);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // Only complete replies with status 200 enter the percentiles; the others, timeouts
        // included, are just counted.
        if (rc != CURLE_OK || status != 200) {
            ++failed[k];
        } else {
            times[k].push_back(ms);
        }
    }
    curl_easy_cleanup(curl);
    int status = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const std::size_t n = times[k].size();
        const double p50 = percentile(times[k], 0.50);
        const double p99 = percentile(times[k], 0.99);
        std::printf("rows=%ld query=%s p50_ms=%.2f p99_ms=%.2f reads=%zu failed=%d\n", rows,
                    kinds[k].name, p50, p99, n, failed[k]);
        // One failed read of any kind makes the exit status 1, after every line has been printed.
        if (failed[k] > 0) {
            status = 1;
        }
    }
    return status;
}

} // namespace

// Exit status 0 means success, 1 a failed fill or read, and 2 a wrong command line.
int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "fill" && argc == 4) {
        return fill(argv[2], std::atol(argv[3]));
    }
    if (what == "read" && argc == 5) {
        return read(argv[2], std::atof(argv[3]), std::atol(argv[4]));
    }
    std::fprintf(stderr, "usage: bench_board fill DIR ROWS | bench_board read URL SECONDS ROWS\n");
    return 2;
}
