// What a server of a cluster asks of Redis when a client it sent to another server says that
// server did not answer, in one script: the seat held for the client there goes, and the ids
// of the live servers that registered that address (never the asking one's) come back, to be
// tried before any is taken out of placement.
#pragma once

#include <string>
#include <vector>

namespace server::redis_unanswered {

struct Ask {
    std::string address; // the server that did not answer
    std::string ticket;  // of the seat held for the client there
    std::string askingId;
};

// The EVAL command that asks it.
std::vector<std::string> command(const Ask& ask);

} // namespace server::redis_unanswered
