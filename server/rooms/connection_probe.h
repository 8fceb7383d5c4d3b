// Whether a server takes TCP connections at an address: one attempt per address the host name
// gives, within a bound. A server of the cluster checks so for itself before it believes a
// client that says another server did not answer it.
#pragma once

#include <chrono>
#include <string>

namespace server {

// True once a connection to host:port is made (and closed at once); false when every attempt
// is refused or fails, the name gives no address, or `bound` passes first.
bool takesConnections(const std::string& host, const std::string& port,
                      std::chrono::milliseconds bound);

} // namespace server
