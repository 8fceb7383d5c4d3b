// The room directory of a server in a cluster: this server's rooms kept in memory as a server
// alone keeps them (which worker holds which), and shared with the other servers through
// Redis, where every server registers itself (its address, region and load) and its rooms
// with a short expiry, refreshed about every second. Joins are placed across the servers
// inside Redis, on the directory as it is (see redis_placement.h).
//
// Redis is spoken to on one thread of the directory's own, with hiredis's synchronous API:
// a room worker or a network thread never waits for it. The workers' publications and the
// joins' questions go to that thread through a queue, and the answers come back through
// callbacks. When Redis cannot be reached the rooms in play go on; joins fail until it is
// back (the thread reconnects with a growing pause, and says once when it is lost and once
// when it is back).
#pragma once

#include <memory>
#include <string>

#include "server/rooms/cluster_directory.h"
#include "server/rooms/memory_room_directory.h"
#include "server/rooms/redis_address.h"

namespace server {

struct RedisDirectoryDef {
    RedisAddress redis;
    std::string region;   // empty: this server takes rooms of every region
    std::string password; // Redis's requirepass, when it has one (a secret: never logged)
    int refreshMs = 1000;
    int expiryMs = 3000; // a dead server's entries are gone this long after its last refresh
    int seatMs = kSeatSeconds * 1000;
};

class RedisRoomDirectory : public RoomDirectory, public ClusterDirectory {
public:
    explicit RedisRoomDirectory(RedisDirectoryDef def);
    ~RedisRoomDirectory() override; // stop()
    RedisRoomDirectory(const RedisRoomDirectory&) = delete;
    RedisRoomDirectory& operator=(const RedisRoomDirectory&) = delete;

    // Registers this server under the address its clients connect to (ws:// or wss://) and
    // starts the directory's thread.
    void start(const std::string& publicAddress);
    void stop() override;

    // RoomDirectory: this server's rooms.
    void publish(int worker, const std::vector<DirectoryRoom>& rooms) override;
    std::optional<DirectoryRoom> pickForRandomJoin(const std::string& lobby) const override;
    std::optional<DirectoryRoom> find(const std::string& name) const override;
    bool reserve(const std::string& name) override;
    void release(const std::string& name) override;
    int creationWorker(const std::string& lobby, int fallback,
                       const std::function<bool(int worker)>& fits = {},
                       Clock::time_point now = Clock::now()) override;
    int roomCount() const override;
    int playerCount() const override;
    ClusterDirectory* cluster() override { return this; }

    // ClusterDirectory.
    void place(const std::string& lobby, const std::string& region,
               const std::optional<RoomPlan>& make, const std::string& avoid,
               std::function<void(Placement)> done) override;
    void claim(const std::string& ticket, std::function<void(SeatClaim)> done) override;
    void reserveName(const std::string& name,
                     std::function<void(bool reachable, bool taken)> done) override;
    void seatFilled(int worker, const Seat& seat) override;
    void seatLost(const Seat& seat) override;
    void serverUnanswered(const std::string& address, const std::string& ticket,
                          std::function<void()> done) override;
    std::string namePrefix() const override;
    void leave() override;

    const std::string& serverId() const;
    // True while the last exchange with Redis went through.
    bool reachable() const;
    // The rooms of every live server as last read (this one's included), for tools and tests.
    int clusterServerCount() const;
    int clusterRoomCount() const;
    int clusterPlayerCount() const;

private:
    struct Impl;
    MemoryRoomDirectory local_;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
