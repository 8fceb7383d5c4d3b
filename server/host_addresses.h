// This machine's addresses as the server speaks of them: whether a peer or a bind address is
// a loopback one, and the addresses other machines may reach it at (for the line that says
// where players open the web game).
#pragma once

#include <string>
#include <vector>

namespace server {

bool isLoopback(const std::string& address);

// The machine's IPv4 addresses that are up and not loopback, in the system's order.
std::vector<std::string> machineAddresses();

} // namespace server
