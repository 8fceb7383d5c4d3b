// Words of the room-based network service shared by its users.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace net {

// Creation data of a networked entity: an ordered list of ints and texts.
using InstantiationValue = std::variant<int, std::string>;
using InstantiationData = std::vector<InstantiationValue>;

// The text form of a value (an int in decimal), as the game reads a name out of the data.
std::string toText(const InstantiationValue& v);
// The int of a value; a text gives 0.
int toInt(const InstantiationValue& v);

struct Player {
    int actorNumber = 0; // 1.. within a room; 0: none
    std::string nickname;
    bool isLocal = false;
    std::map<std::string, int> properties; // "score" is the player score property
    bool isKeeper = false; // the room's keeper (a client of the server's own), not a player
};

inline constexpr const char* kScoreProperty = "score";

enum class ClientState {
    PeerCreated,
    ConnectingToMasterServer,
    ConnectedToMasterServer,
    JoiningLobby,
    JoinedLobby,
    Joining,
    Joined,
    Leaving,
    Disconnecting,
    Disconnected,
};
const char* stateName(ClientState s);

enum class DisconnectCause {
    None,
    ExceptionOnConnect,
    ServerTimeout,
    ClientTimeout,
    DisconnectByServer,
    DisconnectByClient,
    InvalidRegion,
    MaxCcuReached,
};
const char* causeName(DisconnectCause c);

struct RoomOptions {
    bool isVisible = true;
    bool isOpen = true;
    int maxPlayers = 0; // 0: no limit
};

enum class RpcTarget { All };

// How motion travels. The controller of a view sends the transforms that changed `sendRate`
// times a second of game time (0: at the end of every frame); the other copies glide from
// where they are to each update over the time between the last two updates (with
// `interpolate` off they take each update at once).
struct MotionDef {
    float sendRate = 20;
    bool interpolate = true;
};

} // namespace net
