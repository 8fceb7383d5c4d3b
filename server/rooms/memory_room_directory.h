// The room directory of a server alone, kept in memory: the embedded default, no setup.
#pragma once

#include <map>
#include <mutex>

#include "server/rooms/room_directory.h"

namespace server {

class MemoryRoomDirectory : public RoomDirectory {
public:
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
    // Every room, for a directory that shares them.
    std::vector<DirectoryRoom> rooms() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, DirectoryRoom> rooms_;
    std::map<std::string, int> reserved_; // name -> count of reservations not yet published
    struct CreationPoint {
        int worker = 0;
        Clock::time_point until;
    };
    std::map<std::string, CreationPoint> creations_; // by lobby
};

} // namespace server
