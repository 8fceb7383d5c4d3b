// The process's open-files limit, which caps how many connections it can hold: every client's
// socket is a descriptor, beside the database's files and sockets, the keepers' pipes, the
// cluster's links, the listener's own and the log.
#pragma once

namespace server {

// Raises the soft limit on open files to the hard limit (Debian's default soft limit of 1024
// would cap the server at about a thousand players); the soft limit in force afterwards.
long raiseOpenFileLimit();

// The descriptors the process has open now.
long openDescriptors();

// The connections the listener may hold when `inUse` descriptors are open already, once the
// server is up: what the limit leaves beside them and a reserve for what opens later (a
// keeper's pipes, a database connection made again: a sixteenth of the limit, at least 32 and
// at most 256), and never more than `wanted`.
int connectionCap(long openFileLimit, long inUse, int wanted);

} // namespace server
