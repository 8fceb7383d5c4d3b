/*
 * Keeps the rooms of all workers in one map by name, behind one mutex, and answers joins with
 * copies, so a caller holds nothing that a later publish could change. A name passes from reserved
 * to published: reserve() holds it while its room is being made, and publish() or release() ends
 * that hold.
 */
#include "server/rooms/memory_room_directory.h"

namespace server {

void MemoryRoomDirectory::publish(int worker, const std::vector<DirectoryRoom>& rooms) {
    std::lock_guard lock(mutex_);
    // The list a worker publishes is its whole state: its old entries go first, so a room it no
    // longer lists disappears.
    std::erase_if(rooms_, [worker](const auto& entry) { return entry.second.worker == worker; });
    for (const DirectoryRoom& r : rooms) {
        rooms_[r.name] = r;
        rooms_[r.name].worker = worker;
        // The published entry now keeps the name taken, so the reservation can go under the same
        // lock with no gap between.
        reserved_.erase(r.name);
    }
}

std::optional<DirectoryRoom>
MemoryRoomDirectory::pickForRandomJoin(const std::string& lobby) const {
    std::lock_guard lock(mutex_);
    const DirectoryRoom* best = nullptr;
    for (const auto& [name, r] : rooms_) {
        if (r.lobby != lobby || !r.open || !r.visible || r.players >= r.capacity) {
            continue;
        }
        // The fullest room wins, so rooms fill up before others do. On a tie the first in name
        // order stays, as the map is walked in that order.
        if (!best || r.players > best->players) {
            best = &r;
        }
    }
    return best ? std::optional<DirectoryRoom>(*best) : std::nullopt;
}

std::optional<DirectoryRoom> MemoryRoomDirectory::find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(name);
    return it == rooms_.end() ? std::nullopt : std::optional<DirectoryRoom>(it->second);
}

// Check and hold happen under one lock, so of two workers asking for the same name at once only
// one gets true.
bool MemoryRoomDirectory::reserve(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (rooms_.count(name) || reserved_.count(name)) {
        return false;
    }
    reserved_[name] = 1;
    return true;
}

void MemoryRoomDirectory::release(const std::string& name) {
    std::lock_guard lock(mutex_);
    reserved_.erase(name);
}

int MemoryRoomDirectory::creationWorker(const std::string& lobby, int fallback,
                                        const std::function<bool(int worker)>& fits,
                                        Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto& point = creations_[lobby];
    // A lobby seen for the first time has a default time point, which has long passed, so it takes
    // the fallback. After that the worker stays for the window, which use does not extend, unless
    // fits turns it down. Without fits, only time moves it.
    if (point.until <= now || (fits && !fits(point.worker))) {
        point.worker = fallback;
        point.until = now + kCreationWindow;
    }
    return point.worker;
}

int MemoryRoomDirectory::roomCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rooms_.size());
}

int MemoryRoomDirectory::playerCount() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [name, r] : rooms_) {
        n += r.players;
    }
    return n;
}

std::vector<DirectoryRoom> MemoryRoomDirectory::rooms() const {
    std::lock_guard lock(mutex_);
    std::vector<DirectoryRoom> out;
    for (const auto& [name, r] : rooms_) {
        out.push_back(r);
    }
    return out;
}

} // namespace server
