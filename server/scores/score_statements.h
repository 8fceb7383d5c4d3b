// The score database's tables and every statement the store runs, in both dialects (the
// placeholders ?1, ?2... become $1, $2... for PostgreSQL). Values only ever reach them as
// bound parameters.
#pragma once

#include <span>

#include "server/scores/sql_connection.h"

namespace server {

// The tables and indexes, made when missing. Every index serves a query of the boards:
// posts by game and score (the top lists, and what is above a row: its time and installation
// ride along, so windows and distinct installations are read from the index alone), by game
// and installation (its own rows), the bests by game and score, the counts per band of
// scores by game and day (the ranks, score_bands.h), and the installations' window steps by
// game and score (the ranks among a window's bests, window_bests.h).
const char* schemaOf(SqlDialect dialect);

struct Statement {
    const char* name;
    const char* sql;
};
std::span<const Statement> storeStatements();

// The counts per band (version 2) and the window steps (version 3) a database made before them
// lacks are made once, from its rows; the store's version in the database says what it has.
inline constexpr int kStoreVersion = 3;

} // namespace server
