#include "server/rooms/join_routing.h"

#include "server/rooms/join_request.h"
#include "server/rooms/room_directory.h"
#include "server/rooms/room_worker.h"

namespace server {
namespace {

// How many players more than the least busy worker the creation point's worker may hold
// before the point moves: two rooms of the game's ten.
constexpr int kCreationSpread = 20;

} // namespace

JoinRouter::JoinRouter(RoomDirectory& directory,
                       const std::vector<std::unique_ptr<RoomWorker>>& workers)
    : directory_(directory), workers_(workers) {}

int JoinRouter::leastBusy() const {
    int best = 0;
    for (std::size_t i = 1; i < workers_.size(); ++i) {
        if (workers_[i]->load() < workers_[static_cast<std::size_t>(best)]->load()) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Where a room of the lobby is made now: the lobby's creation point, moved to the least busy
// worker once its own holds a few rooms' worth of players more, so that a crowd arriving at
// once spreads over the workers.
//
// In a cluster the crowd was spread over the servers already, and the rooms are to fill
// before new ones open: a new room goes to the worker of an open room of the lobby with
// space, where the host lets it join that room instead, and the point stays put for its
// window.
int JoinRouter::creationWorker(const std::string& lobby) {
    const int least = leastBusy();
    if (directory_.cluster()) {
        if (const auto open = directory_.pickForRandomJoin(lobby)) {
            return open->worker;
        }
        return directory_.creationWorker(lobby, least);
    }
    return directory_.creationWorker(lobby, least, [&](int worker) {
        return workers_[static_cast<std::size_t>(worker)]->load() <
               workers_[static_cast<std::size_t>(least)]->load() + kCreationSpread;
    });
}

int JoinRouter::route(int here, const std::string& lobby, const JoinRequest& r,
                      std::string& refusal) {
    switch (r.join) {
    case JoinRequest::Join::None:
    case JoinRequest::Join::Claim: // a server alone holds no seats: its host says so
        return here;
    case JoinRequest::Join::Random: {
        const auto room = directory_.pickForRandomJoin(lobby);
        return room ? room->worker : here;
    }
    case JoinRequest::Join::Named: {
        const auto room = directory_.find(r.room);
        return room ? room->worker : here;
    }
    case JoinRequest::Join::Create:
        if (r.room.empty()) {
            return creationWorker(lobby);
        }
        if (const auto room = directory_.find(r.room)) {
            return room->worker; // its host says it exists
        }
        if (!directory_.reserve(r.room)) {
            refusal = "a room named \"" + r.room + "\" is being made";
            return -1;
        }
        return leastBusy();
    }
    return here;
}

} // namespace server
