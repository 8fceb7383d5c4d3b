// One connection to the score database, the same few calls for SQLite and PostgreSQL:
// statements are prepared once by name and then run with bound values, so that what a
// request carries is only ever data. Placeholders are written ?1, ?2... in both dialects.
// Not thread-safe: the score store serialises its use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace server {

using SqlValue = std::variant<std::int64_t, double, std::string>;
using SqlRow = std::vector<std::string>;
using SqlRows = std::vector<SqlRow>;

enum class SqlDialect { Sqlite, Postgres };

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlDialect dialect() const = 0;
    // Runs constant statements (the schema); never text built from a request.
    virtual bool execute(const std::string& sql) = 0;
    virtual bool prepare(const std::string& name, const std::string& sql) = 0;
    // Every column as text (NULL as ""); nullopt when the statement failed.
    virtual std::optional<SqlRows> run(const std::string& name,
                                       const std::vector<SqlValue>& values) = 0;
    // What went wrong last, for the server's log (never holds a connection string).
    virtual std::string lastError() const = 0;
    // From now on a statement that runs longer than that fails (0: no bound).
    virtual bool limitStatementTime(int milliseconds) = 0;
};

} // namespace server
