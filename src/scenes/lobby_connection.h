// Keeps the lobby connected to its region's lobby on a room server: the first attempt as the
// lobby opens, and after an attempt that failed or a connection that was lost the next one
// after the backoff's wait, until the server answers; a change of region starts over at
// once. Offline mode is always connected, so offline none of this ever tries anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scenes/reconnect_backoff.h"

namespace net {
class NetworkService;
}

namespace scenes {

// The service's region of a stored "server" code: "eu", "us", and "asie" for asia; nothing
// for any other text (no attempt is made for it).
std::optional<std::string_view> serviceRegion(std::string_view storedServer);

class LobbyConnection {
public:
    explicit LobbyConnection(std::uint64_t seed) : backoff_(seed) {}

    // Each frame: connects to the region of `storedServer` when the service is not
    // connected, no attempt is on its way and the wait is over. True when it tried.
    bool keep(net::NetworkService& service, std::string_view storedServer,
              std::string_view gameVersion, double now);
    // The attempt failed, or the connection it made was lost: the next one after a wait.
    void attemptFailed(double now);
    // In the server's lobby: the next failure waits the first wait again.
    void connected();
    // A new region: the next attempt at once, then the waits from the first again.
    void restart(double now);

    bool triedOnce() const { return tried_; }
    // Attempts that failed (and connections lost) since the last connection was made.
    int failures() const { return backoff_.failures(); }

private:
    ReconnectBackoff backoff_;
    double nextAttemptAt_ = 0;
    bool underWay_ = false; // an attempt has been made and has not ended yet
    bool tried_ = false;
};

} // namespace scenes
