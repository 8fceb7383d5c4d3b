/*
 * Decides each frame whether a connection attempt may start, from the service's state, the
 * underWay_ flag and the time in nextAttemptAt_. keep() sets the flag, and only attemptFailed(),
 * connected() and restart() clear it, so the caller has to report how each attempt ended or no
 * further one starts.
 */
#include "scenes/lobby_connection.h"

#include <cstdio>
#include <string>

#include "platform/engine/log.h"
#include "platform/net/network_service.h"

namespace scenes {

std::optional<std::string_view> serviceRegion(std::string_view storedServer) {
    if (storedServer == "eu" || storedServer == "us") {
        return storedServer;
    }
    if (storedServer == "asie") {
        return "asia";
    }
    return std::nullopt;
}

bool LobbyConnection::keep(net::NetworkService& service, std::string_view storedServer,
                           std::string_view gameVersion, double now) {
    if (underWay_ || service.connected() ||
        service.state() == net::ClientState::ConnectingToMasterServer || now < nextAttemptAt_) {
        return false;
    }
    // Until the attempt ends (attemptFailed or connected), no other one; for a stored text
    // that names no region, none at all.
    underWay_ = true;
    const bool first = !tried_;
    tried_ = true;
    if (const std::optional<std::string_view> region = serviceRegion(storedServer)) {
        if (!first) {
            engine::logInfo("lobby: connecting again (attempt " +
                            std::to_string(backoff_.failures() + 1) + ")");
        }
        service.connectToRegion(*region, gameVersion);
    }
    return true;
}

void LobbyConnection::attemptFailed(double now) {
    // Drawing the wait also counts the failure, so call this once for each one. With now at 100
    // and a wait of 2.5, keep() refuses until 102.5.
    const float wait = backoff_.nextWait();
    underWay_ = false;
    nextAttemptAt_ = now + wait;
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(wait));
    engine::logInfo(std::string("lobby: the next connection attempt in ") + seconds + " s");
}

void LobbyConnection::connected() {
    backoff_.reset();
    underWay_ = false;
    nextAttemptAt_ = 0;
}

void LobbyConnection::restart(double now) {
    backoff_.reset();
    underWay_ = false;
    nextAttemptAt_ = now;
}

} // namespace scenes
