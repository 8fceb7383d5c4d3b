// Where the rooms of one arena-server are: which worker holds each, its lobby (region and
// game version), how many players it has and whether it takes more. The workers write their
// rooms into it; a client's random join, named join and room creation read it to find the
// worker to send the client to. Thread-safe. (The same questions, asked of Redis, spread the
// rooms over several servers.)
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server {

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
    // A worker's rooms as they are now: replaces everything the directory held for it.
    void publish(int worker, const std::vector<DirectoryRoom>& rooms);

    // The room a random join of that lobby should go to: open, visible and with space, the
    // fullest first so that rooms fill up before new ones open.
    std::optional<DirectoryRoom> pickForRandomJoin(const std::string& lobby) const;
    std::optional<DirectoryRoom> find(const std::string& name) const;
    // Takes a name for a room about to be made; false when a room has it or it is taken.
    bool reserve(const std::string& name);
    void release(const std::string& name);

    // The worker on which a room of that lobby is made now: for a second after one is picked
    // (`fallback`, the least busy), every creation of the lobby goes there, where the host
    // lets those that come right after a failed random join meet in one room. Then, or as
    // soon as `fits` says the point's worker holds too much, the next creation picks again,
    // so that players arriving in a stream or in a crowd spread over the workers.
    using Clock = std::chrono::steady_clock;
    static constexpr auto kCreationWindow = std::chrono::seconds(1);
    int creationWorker(const std::string& lobby, int fallback,
                       const std::function<bool(int worker)>& fits = {},
                       Clock::time_point now = Clock::now());

    int roomCount() const;
    int playerCount() const;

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
