/*
 * Keeps one SQLite handle with a map of prepared statements, and turns each result into rows of
 * text. open() sets the connection up and, for a writer, attaches the thread that checkpoints its
 * log. After that prepare() files statements under names, and run() looks one up, binds the
 * values, steps it to the end and resets it for the next call. A time bound set by
 * limitStatementTime() reaches a running statement through a deadline that run() renews and a
 * callback that SQLite polls.
 */
#include "server/scores/sqlite_connection.h"

#include <sqlite3.h>

namespace server {

// The order matters: sqlite3_close refuses a handle that still has statements, and the commit hook
// holds a raw pointer to the checkpointer, so it is removed before that object goes. db_ is null
// when opening got no handle at all.
SqliteConnection::~SqliteConnection() {
    for (auto& [name, stmt] : statements_) {
        sqlite3_finalize(stmt);
    }
    if (db_ && checkpointer_) {
        WalCheckpointer::unwatch(db_);
    }
    checkpointer_.reset();
    if (db_) {
        sqlite3_close(db_);
    }
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::string& path,
                                                         std::string& error, bool reader) {
    std::unique_ptr<SqliteConnection> c(new SqliteConnection());
    const int mode = reader ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // NOMUTEX leaves out SQLite's own locking of the connection. A failed open usually still
    // yields a handle, which carries the message and is closed by the destructor.
    const int rc = sqlite3_open_v2(path.c_str(), &c->db_, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error =
            "cannot open " + path + ": " + (c->db_ ? sqlite3_errmsg(c->db_) : sqlite3_errstr(rc));
        return nullptr;
    }
    sqlite3_busy_timeout(c->db_, 5000);
    if (!c->execute(reader ? "PRAGMA foreign_keys=ON;"
                           : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                             "PRAGMA foreign_keys=ON;")) {
        error = "cannot use " + path + " as a database: " + c->error_;
        return nullptr;
    }
    if (!reader) {
        // Comes after the writer's own opening, which creates a missing file: the checkpointer
        // opens it without the right to create.
        c->checkpointer_ = WalCheckpointer::open(path, error);
        if (!c->checkpointer_) {
            return nullptr;
        }
        c->checkpointer_->watch(c->db_);
    }
    return c;
}

bool SqliteConnection::limitStatementTime(int milliseconds) {
    boundMs_ = milliseconds;
    // Looked at every few thousand steps of the statement's program: a few microseconds.
    sqlite3_progress_handler(db_, milliseconds > 0 ? 4000 : 0,
                             milliseconds > 0 ? &overTime : nullptr, this);
    return true;
}

// A non-zero return makes SQLite abandon the statement, which run() sees as SQLITE_INTERRUPT.
int SqliteConnection::overTime(void* self) {
    const auto* c = static_cast<SqliteConnection*>(self);
    return std::chrono::steady_clock::now() > c->deadline_ ? 1 : 0;
}

void SqliteConnection::fail(const std::string& what) {
    error_ = what + ": " + sqlite3_errmsg(db_);
}

bool SqliteConnection::execute(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error_ = message ? message : "statement failed";
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SqliteConnection::prepare(const std::string& name, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        fail("cannot prepare " + name);
        return false;
    }
    // try_emplace leaves an existing entry alone, so a name prepared again has its old statement
    // finalized and replaced here.
    auto [it, added] = statements_.try_emplace(name, stmt);
    if (!added) {
        sqlite3_finalize(it->second);
        it->second = stmt;
    }
    return true;
}

std::optional<SqlRows> SqliteConnection::run(const std::string& name,
                                             const std::vector<SqlValue>& values) {
    const auto found = statements_.find(name);
    if (found == statements_.end()) {
        error_ = "no statement " + name;
        return std::nullopt;
    }
    sqlite3_stmt* stmt = found->second;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs_);
    // A reset keeps the old bindings; clearing them makes a parameter left out of `values` NULL
    // instead of the last call's value.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Parameters count from 1: values[0] goes to ?1.
        const int index = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<std::int64_t>(&values[i])) {
            rc = sqlite3_bind_int64(stmt, index, *n);
        } else if (const auto* d = std::get_if<double>(&values[i])) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else {
            const std::string& s = std::get<std::string>(values[i]);
            rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            fail("cannot bind value " + std::to_string(index) + " of " + name);
            return std::nullopt;
        }
    }
    SqlRows rows;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc == SQLITE_INTERRUPT && boundMs_ > 0) {
            error_ = name + ": over its bound of " + std::to_string(boundMs_) + " ms";
            sqlite3_reset(stmt);
            return std::nullopt;
        }
        if (rc != SQLITE_ROW) {
            fail(name);
            sqlite3_reset(stmt);
            return std::nullopt;
        }
        const int columns = sqlite3_column_count(stmt);
        SqlRow row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            // The text is fetched before its size, because the fetch may convert the value: an
            // integer 42 becomes "42", size 2.
            const auto* text = sqlite3_column_text(stmt, c);
            const int size = sqlite3_column_bytes(stmt, c);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                             static_cast<std::size_t>(text ? size : 0));
        }
        rows.push_back(std::move(row));
    }
    // Without a reset the statement could keep its read snapshot open, and a checkpoint cannot
    // pass that.
    sqlite3_reset(stmt);
    return rows;
}

} // namespace server
