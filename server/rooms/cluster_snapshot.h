// What a server last read of the cluster from its directory: the live servers and their
// rooms, and the choices a join makes among them.
#pragma once

#include <string>
#include <vector>

#include "server/rooms/redis_keys.h"

namespace server {

struct ClusterServer {
    std::string id;
    std::string address; // the ws:// or wss:// address its clients connect to
    std::string region;  // empty: rooms of every region
    int load = 0;        // players in its rooms
    bool operator==(const ClusterServer&) const = default;
};

struct ClusterRoom {
    std::string name;
    std::string serverId;
    redis_keys::RoomRecord record;
    bool operator==(const ClusterRoom&) const = default;
};

struct ClusterSnapshot {
    std::vector<ClusterServer> servers;
    std::vector<ClusterRoom> rooms;

    const ClusterServer* server(const std::string& id) const;
    // The rooms a random join of that lobby may go to: open, visible, with space, on a live
    // server, the fullest first (ties: the older name order, so every server agrees).
    std::vector<ClusterRoom> candidates(const std::string& lobby) const;
    // The least-loaded server that takes rooms of that region (ties: the smaller id); nullptr
    // when none does.
    const ClusterServer* leastLoaded(const std::string& region) const;
};

bool takesRegion(const ClusterServer& s, const std::string& region);

} // namespace server
