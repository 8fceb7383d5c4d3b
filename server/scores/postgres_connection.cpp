/*
 * Runs named SQL statements over one libpq connection and hands the results back as rows of
 * strings. A statement is prepared once under its name, and its text is kept in statements_, so
 * that run can start it by name with values bound as text. When run fails and the connection is no
 * longer good, reconnect rebuilds the session (time bound, then statements) and the statement gets
 * one more try; execute and prepare have no such second try. A failure leaves its reason in
 * error_.
 */
#include "server/scores/postgres_connection.h"

#include <cstdio>
#include <libpq-fe.h>

namespace server {
namespace {

// "?1" becomes "$1": the statements are constant texts, written once for both dialects.
std::string toPostgres(const std::string& sql) {
    // Every question mark is replaced, even one inside a quoted literal, so the texts may use it
    // for placeholders alone. The number stays, so ?3 used twice still binds one value.
    std::string out = sql;
    for (char& c : out) {
        if (c == '?') {
            c = '$';
        }
    }
    return out;
}

// libpq's message on one line (it writes a hint on a line of its own), for the server's log.
std::string message(pg_conn* conn) {
    std::string m = conn ? PQerrorMessage(conn) : "no connection";
    // The end is trimmed first, or libpq's closing line feed would become a trailing space below.
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) {
        m.pop_back();
    }
    std::string line;
    for (const char c : m) {
        if (c == '\n' || c == '\t') {
            if (!line.empty() && line.back() != ' ') {
                line.push_back(' ');
            }
        } else {
            line.push_back(c);
        }
    }
    return line;
}

} // namespace

PostgresConnection::~PostgresConnection() {
    if (conn_) {
        PQfinish(conn_);
    }
}

std::unique_ptr<PostgresConnection> PostgresConnection::open(const std::string& conninfo,
                                                             std::string& error) {
    // The owner exists before the connection does, so the early return below also closes a
    // connection that failed: libpq wants PQfinish for those too.
    std::unique_ptr<PostgresConnection> c(new PostgresConnection());
    c->conn_ = PQconnectdb(conninfo.c_str());
    if (!c->conn_ || PQstatus(c->conn_) != CONNECTION_OK) {
        error = "cannot connect to PostgreSQL: " + message(c->conn_);
        return nullptr;
    }
    // Quiet the notices ("relation already exists, skipping") of the schema statements.
    PQsetNoticeProcessor(
        c->conn_, [](void*, const char*) {}, nullptr);
    return c;
}

bool PostgresConnection::execute(const std::string& sql) {
    // PQexec takes several statements in one text, which the schema needs and a prepared statement
    // cannot hold.
    PGresult* r = PQexec(conn_, sql.c_str());
    // A null result counts as a fatal error here, and PQclear accepts null, so that case needs no
    // branch.
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        error_ = message(conn_);
    }
    PQclear(r);
    return ok;
}

bool PostgresConnection::prepareOnServer(const std::string& name, const std::string& sql) {
    // No parameter types are given: the server infers them from the columns the placeholders meet.
    PGresult* r = PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) {
        error_ = "cannot prepare " + name + ": " + message(conn_);
    }
    PQclear(r);
    return ok;
}

bool PostgresConnection::prepare(const std::string& name, const std::string& sql) {
    const std::string text = toPostgres(sql);
    if (!prepareOnServer(name, text)) {
        return false;
    }
    // Only a text the server accepted is kept, already with $ placeholders, since reconnect passes
    // it straight to prepareOnServer.
    statements_[name] = text;
    return true;
}

bool PostgresConnection::limitStatementTime(int milliseconds) {
    // The setting lives in the server's session and is lost with it, so the value is kept for
    // reconnect.
    boundMs_ = milliseconds;
    return execute("SET statement_timeout = " + std::to_string(milliseconds));
}

bool PostgresConnection::reconnect() {
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        error_ = "PostgreSQL connection lost: " + message(conn_);
        return false;
    }
    if (boundMs_ > 0 && !limitStatementTime(boundMs_)) {
        return false;
    }
    for (const auto& [name, text] : statements_) {
        if (!prepareOnServer(name, text)) {
            return false;
        }
    }
    return true;
}

std::optional<SqlRows> PostgresConnection::run(const std::string& name,
                                               const std::vector<SqlValue>& values) {
    auto rows = runOnce(name, values);
    // A statement the server merely refuses leaves the connection good and is not repeated.
    if (!rows && PQstatus(conn_) != CONNECTION_OK && reconnect()) {
        rows = runOnce(name, values);
    }
    return rows;
}

std::optional<SqlRows> PostgresConnection::runOnce(const std::string& name,
                                                   const std::vector<SqlValue>& values) {
    if (!statements_.count(name)) {
        error_ = "no statement " + name;
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const SqlValue& v : values) {
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            texts.push_back(std::to_string(*n));
        } else if (const auto* d = std::get_if<double>(&v)) {
            char buffer[40];
            // 17 significant digits bring back the same double, which tests such as score = ?3
            // rely on; 0.1 goes out as 0.10000000000000001.
            std::snprintf(buffer, sizeof buffer, "%.17g", *d);
            texts.emplace_back(buffer);
        } else {
            texts.push_back(std::get<std::string>(v));
        }
    }
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats(values.size(), 0);
    // Pointers are taken only once texts is complete, as they point into its strings and must hold
    // until the call returns.
    for (const std::string& t : texts) {
        pointers.push_back(t.c_str());
        lengths.push_back(static_cast<int>(t.size()));
    }
    PGresult* r = PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                 pointers.data(), lengths.data(), formats.data(), 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        error_ = name + ": " + message(conn_);
        PQclear(r);
        return std::nullopt;
    }
    SqlRows rows;
    // A command without rows gives 0 here, so success with an empty list stays distinct from
    // nullopt.
    const int n = PQntuples(r);
    const int columns = PQnfields(r);
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        SqlRow row;
        for (int c = 0; c < columns; ++c) {
            // The value belongs to the result, so it is copied before PQclear; an SQL NULL arrives
            // as an empty string.
            row.emplace_back(PQgetvalue(r, i, c), static_cast<std::size_t>(PQgetlength(r, i, c)));
        }
        rows.push_back(std::move(row));
    }
    PQclear(r);
    return rows;
}

} // namespace server
