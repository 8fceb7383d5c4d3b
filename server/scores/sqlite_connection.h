// The embedded score database: one SQLite file in write-ahead-log mode.
#pragma once

#include <map>
#include <memory>

#include "server/scores/sql_connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteConnection : public SqlConnection {
public:
    ~SqliteConnection() override;
    // nullptr (with the reason in `error`) when the file cannot be opened as a database.
    static std::unique_ptr<SqliteConnection> open(const std::string& path, std::string& error);

    SqlDialect dialect() const override { return SqlDialect::Sqlite; }
    bool execute(const std::string& sql) override;
    bool prepare(const std::string& name, const std::string& sql) override;
    std::optional<SqlRows> run(const std::string& name,
                               const std::vector<SqlValue>& values) override;
    std::string lastError() const override { return error_; }

private:
    SqliteConnection() = default;
    void fail(const std::string& what);

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
    std::string error_;
};

} // namespace server
