// The room keeper: the client of arena-server's own that joins each room ahead of its players
// and stays its master, so that the bots and the arena population run on the server. Each
// kept room is a headless engine of its own with the match scene and no local hero (the
// match room's joining and hero creation are switched off); the rooms of one keeper process
// run one after another on its one thread, each engine only ever touched there.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tools {

struct KeeperDef {
    std::string server; // "ws://127.0.0.1:PORT/rooms"
    std::string pass;   // the keeper pass the server handed over (never logged)
    std::uint64_t seed = 1;
    float giveUpSeconds = 15; // a room not joined by then is dropped
};

class RoomKeeper {
public:
    explicit RoomKeeper(KeeperDef def);
    ~RoomKeeper();
    RoomKeeper(const RoomKeeper&) = delete;
    RoomKeeper& operator=(const RoomKeeper&) = delete;

    // Starts keeping a room: connects to the region's lobby and joins the room by name.
    void keep(const std::string& room, const std::string& region, const std::string& gameVersion);
    // One frame of every kept room. Rooms that are over (left when their last player went,
    // disconnected, or never joined) are dropped; their names are returned.
    std::vector<std::string> step(float dt);
    int roomCount() const;
    // The rooms it is in now.
    int joinedCount() const;

private:
    struct Room;
    KeeperDef def_;
    std::vector<std::unique_ptr<Room>> rooms_;
    std::uint64_t serial_ = 0;
};

} // namespace tools
