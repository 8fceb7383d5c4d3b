// The embedded score database: one SQLite file in write-ahead-log mode, where readers on
// connections of their own neither wait for the writer nor hold it up.
#pragma once

#include <chrono>
#include <map>
#include <memory>

#include "server/scores/sql_connection.h"
#include "server/scores/wal_checkpointer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteConnection : public SqlConnection {
public:
    ~SqliteConnection() override;
    // nullptr (with the reason in `error`) when the file cannot be opened as a database. A
    // reader's connection opens an existing file read-only.
    static std::unique_ptr<SqliteConnection> open(const std::string& path, std::string& error,
                                                  bool reader = false);

    SqlDialect dialect() const override { return SqlDialect::Sqlite; }
    bool execute(const std::string& sql) override;
    bool prepare(const std::string& name, const std::string& sql) override;
    std::optional<SqlRows> run(const std::string& name,
                               const std::vector<SqlValue>& values) override;
    std::string lastError() const override { return error_; }
    bool limitStatementTime(int milliseconds) override;

private:
    SqliteConnection() = default;
    void fail(const std::string& what);
    static int overTime(void* self);

    sqlite3* db_ = nullptr;
    std::unique_ptr<WalCheckpointer> checkpointer_; // the writer's
    std::map<std::string, sqlite3_stmt*> statements_;
    std::string error_;
    int boundMs_ = 0;
    std::chrono::steady_clock::time_point deadline_{};
};

} // namespace server
