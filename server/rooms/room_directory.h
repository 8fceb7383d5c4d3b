// Where the rooms of one arena-server are: which worker holds each, its lobby (region and
// game version), how many players it has and whether it takes more. The workers write their
// rooms into it; a client's random join, named join and room creation read it to find the
// worker to send the client to. Thread-safe. Two kinds answer these questions: one kept in
// memory (a server alone, see memory_room_directory.h), and one shared with the other
// servers of a cluster through Redis (redis_room_directory.h), which also places joins on
// those servers (cluster_directory.h).
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/net_messages.h"

namespace server {

class ClusterDirectory;

// The players a room takes: its own limit (0: none), within the protocol's.
inline int roomCapacity(int maxPlayers) {
    using net::wire::kMaxRoomPlayers;
    return maxPlayers == 0 ? kMaxRoomPlayers : std::min(maxPlayers, kMaxRoomPlayers);
}

struct DirectoryRoom {
    std::string name;
    std::string lobby;
    int worker = 0;
    int players = 0; // the keeper not counted
    int capacity = 0;
    bool open = true;
    bool visible = true;
    bool operator==(const DirectoryRoom&) const = default;
};

class RoomDirectory {
public:
    virtual ~RoomDirectory() = default;

    // A worker's rooms as they are now: replaces everything the directory held for it.
    virtual void publish(int worker, const std::vector<DirectoryRoom>& rooms) = 0;

    // The room of this server a random join of that lobby should go to: open, visible and
    // with space, the fullest first so that rooms fill up before new ones open.
    virtual std::optional<DirectoryRoom> pickForRandomJoin(const std::string& lobby) const = 0;
    virtual std::optional<DirectoryRoom> find(const std::string& name) const = 0;
    // Takes a name for a room about to be made; false when a room has it or it is taken.
    virtual bool reserve(const std::string& name) = 0;
    virtual void release(const std::string& name) = 0;

    // The worker on which a room of that lobby is made now: for a second after one is picked
    // (`fallback`, the least busy), every creation of the lobby goes there, where the host
    // lets those that come right after a failed random join meet in one room. Then, or as
    // soon as `fits` says the point's worker holds too much, the next creation picks again,
    // so that players arriving in a stream or in a crowd spread over the workers.
    using Clock = std::chrono::steady_clock;
    static constexpr auto kCreationWindow = std::chrono::seconds(1);
    virtual int creationWorker(const std::string& lobby, int fallback,
                               const std::function<bool(int worker)>& fits = {},
                               Clock::time_point now = Clock::now()) = 0;

    // This server's rooms and the players in them.
    virtual int roomCount() const = 0;
    virtual int playerCount() const = 0;

    // The servers around this one, when it is one of a cluster; nothing for a server alone.
    virtual ClusterDirectory* cluster() { return nullptr; }
};

} // namespace server
