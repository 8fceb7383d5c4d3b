/*
 * Turns the network service's small value types into plain values and log texts. The functions
 * keep no state, and the two name functions return string literals, so callers may keep the
 * pointers for the whole run and must not free them.
 */
#include "platform/net/net_types.h"

namespace net {

std::string toText(const InstantiationValue& v) {
    if (const int* i = std::get_if<int>(&v)) {
        return std::to_string(*i);
    }
    // Of the two alternatives only the text is left here; std::get would throw if the variant held
    // neither.
    return std::get<std::string>(v);
}

int toInt(const InstantiationValue& v) {
    if (const int* i = std::get_if<int>(&v)) {
        return *i;
    }
    return 0;
}

const char* stateName(ClientState s) {
    switch (s) {
    case ClientState::PeerCreated:
        return "PeerCreated";
    case ClientState::ConnectingToMasterServer:
        return "ConnectingToMasterServer";
    case ClientState::ConnectedToMasterServer:
        return "ConnectedToMasterServer";
    case ClientState::JoiningLobby:
        return "JoiningLobby";
    case ClientState::JoinedLobby:
        return "JoinedLobby";
    case ClientState::Joining:
        return "Joining";
    case ClientState::Joined:
        return "Joined";
    case ClientState::Leaving:
        return "Leaving";
    case ClientState::Disconnecting:
        return "Disconnecting";
    case ClientState::Disconnected:
        return "Disconnected";
    }
    // Reached only by a number outside the enumerators. With no default case, a compiler can warn
    // when a new state lacks its name.
    return "Unknown";
}

const char* causeName(DisconnectCause c) {
    switch (c) {
    case DisconnectCause::None:
        return "None";
    case DisconnectCause::ExceptionOnConnect:
        return "ExceptionOnConnect";
    case DisconnectCause::ServerTimeout:
        return "ServerTimeout";
    case DisconnectCause::ClientTimeout:
        return "ClientTimeout";
    case DisconnectCause::DisconnectByServer:
        return "DisconnectByServer";
    case DisconnectCause::DisconnectByClient:
        return "DisconnectByClient";
    case DisconnectCause::InvalidRegion:
        return "InvalidRegion";
    case DisconnectCause::MaxCcuReached:
        return "MaxCcuReached";
    }
    // The same fallback as in stateName, so callers can append the result to a log line without a
    // null check.
    return "Unknown";
}

} // namespace net
