/*
 * Puts the state of the connection into one line of text for the player. connectionFacts copies
 * what is needed out of the service, and connectionLine words it from those facts alone, without
 * touching the service again. When connected or in offline mode the state decides the line;
 * otherwise the flags for waiting, loss and retrying come first, and the state is the fallback.
 */
#include "scenes/connection_line.h"

#include "platform/net/network_service.h"

namespace scenes {

using net::ClientState;
using net::DisconnectCause;

// Only "asie" is translated. Other codes come back as a view of the argument, which must outlive
// it; connectionFacts copies the result into a string for that reason.
std::string_view regionShown(std::string_view serverCode) {
    return serverCode == "asie" ? std::string_view("asia") : serverCode;
}

ConnectionFacts connectionFacts(const net::NetworkService& service, std::string_view serverCode,
                                DisconnectCause failure) {
    // waitingToPlay, lost and retrying are not filled in here and keep their defaults, since they
    // are not read from the service; the caller has to set them.
    ConnectionFacts facts{service.state(), service.offlineMode(),
                          std::string(regionShown(serverCode)), failure};
    facts.waitingForRoom = service.waitingForRoom();
    return facts;
}

std::string_view failureInWords(DisconnectCause cause) {
    // There is no default case, so a compiler can warn when a new cause is left out. An empty
    // result means there is nothing to explain: no failure, or a disconnect by the client itself.
    switch (cause) {
    case DisconnectCause::ExceptionOnConnect:
        return "the server could not be reached";
    case DisconnectCause::ServerTimeout:
        return "the server stopped answering";
    case DisconnectCause::ClientTimeout:
        return "the connection timed out";
    case DisconnectCause::DisconnectByServer:
        return "the server closed the connection";
    case DisconnectCause::InvalidRegion:
        return "no server for this region";
    case DisconnectCause::MaxCcuReached:
        return "the server is full";
    case DisconnectCause::None:
    case DisconnectCause::DisconnectByClient:
        break;
    }
    return {};
}

namespace {

// The line of the state alone.
std::string stateLine(const ConnectionFacts& facts) {
    switch (facts.state) {
    case ClientState::ConnectingToMasterServer:
    case ClientState::JoiningLobby:
        return "connecting\u2026";
    case ClientState::Joining:
        // Offline mode has no wait worth showing, so it falls through to "offline" below; online,
        // both outcomes return here.
        if (!facts.offlineMode) {
            return facts.waitingForRoom ? "waiting for a room\u2026" : "joining a room\u2026";
        }
        [[fallthrough]];
    case ClientState::ConnectedToMasterServer:
    case ClientState::JoinedLobby:
    case ClientState::Joined:
    case ClientState::Leaving:
        if (facts.offlineMode) {
            return "offline";
        }
        return facts.region.empty() ? std::string("online") : "online \u00b7 " + facts.region;
    case ClientState::PeerCreated:
    case ClientState::Disconnecting:
    case ClientState::Disconnected:
        break;
    }
    // ServerTimeout gives "offline", a dash and "the server stopped answering"; a cause without
    // words leaves plain "offline".
    const std::string_view why = failureInWords(facts.failure);
    return why.empty() ? std::string("offline") : "offline \u2014 " + std::string(why);
}

// Whether the service is connected in that state (a room server's, or offline mode's).
bool connectedIn(ClientState state) {
    // Joining a room counts as connected but joining the lobby does not, so the retry and loss
    // wording can still apply during the latter.
    switch (state) {
    case ClientState::ConnectedToMasterServer:
    case ClientState::JoinedLobby:
    case ClientState::Joining:
    case ClientState::Joined:
    case ClientState::Leaving:
        return true;
    case ClientState::PeerCreated:
    case ClientState::ConnectingToMasterServer:
    case ClientState::JoiningLobby:
    case ClientState::Disconnecting:
    case ClientState::Disconnected:
        break;
    }
    return false;
}

} // namespace

std::string connectionLine(const ConnectionFacts& facts) {
    // Tested before the flags, so a flag still set from an earlier attempt cannot hide a
    // connection that is up.
    if (facts.offlineMode || connectedIn(facts.state)) {
        return stateLine(facts);
    }
    // Not connected: what the lobby does about it, through its attempts and the waits between.
    if (facts.waitingToPlay) {
        // lost outranks retrying: with both set the line says "reconnecting", with neither
        // "connecting".
        const char* doing = facts.lost       ? "reconnecting"
                            : facts.retrying ? "trying again"
                                             : "connecting";
        return std::string(doing) + " \u2014 the match starts once connected";
    }
    if (facts.lost) {
        return "connection lost \u2014 reconnecting";
    }
    if (facts.retrying) {
        // InvalidRegion reads "no server for this region" before the dash; with no known cause the
        // line speaks of no answer from the server.
        const std::string_view why = failureInWords(facts.failure);
        return (why.empty() ? std::string("no answer from the server") : std::string(why)) +
               " \u2014 trying again";
    }
    // No flag is set, so this is a first attempt under way or a plain offline state.
    return stateLine(facts);
}

} // namespace scenes
