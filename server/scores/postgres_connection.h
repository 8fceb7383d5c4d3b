// The score database of a deployment that outgrows one machine: PostgreSQL through libpq.
// Statements are prepared on the server; a lost connection is opened again (and the
// statements prepared again) once, on the next statement.
#pragma once

#include <map>
#include <memory>

#include "server/scores/sql_connection.h"

struct pg_conn;

namespace server {

class PostgresConnection : public SqlConnection {
public:
    ~PostgresConnection() override;
    // nullptr (with the reason in `error`) when no connection can be made. The connection
    // string may hold a password: it is never logged.
    static std::unique_ptr<PostgresConnection> open(const std::string& conninfo,
                                                    std::string& error);

    SqlDialect dialect() const override { return SqlDialect::Postgres; }
    bool execute(const std::string& sql) override;
    bool prepare(const std::string& name, const std::string& sql) override;
    std::optional<SqlRows> run(const std::string& name,
                               const std::vector<SqlValue>& values) override;
    std::string lastError() const override { return error_; }
    bool limitStatementTime(int milliseconds) override;

private:
    PostgresConnection() = default;
    bool prepareOnServer(const std::string& name, const std::string& sql);
    bool reconnect();
    std::optional<SqlRows> runOnce(const std::string& name, const std::vector<SqlValue>& values);

    pg_conn* conn_ = nullptr;
    std::map<std::string, std::string> statements_; // name -> text in PostgreSQL's dialect
    std::string error_;
    int boundMs_ = 0; // set again on a new connection
};

} // namespace server
