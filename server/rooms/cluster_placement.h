// The joins of a server of a cluster that need the shared directory's answer first: a random
// join and a creation without a name (a seat in a room here, or in one on another server the
// client is sent to, or in a room still to be made), a seat claimed by a client sent here,
// and a room made by name (the name must be free in the whole cluster). While the answer is
// on its way, what the client sends waits, in order; no worker ever waits for it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/rooms/room_client.h"

namespace server {

class ClusterDirectory;
class RoomDirectory;
class RoomWorker;
struct JoinRequest;
struct Placement;
struct RoomPlan;
struct SeatClaim;

// What the placement asks of the room service, which holds the clients.
class JoinSteps {
public:
    // A message for the client, from the service rather than from the host.
    virtual void answer(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                        RoomClient::Bytes bytes) = 0;
    // Runs `then` on the worker that holds the client (which may move it meanwhile), or
    // `ifGone` (when given) once it has gone.
    virtual void onHolder(const std::shared_ptr<RoomClient>& client, int worker,
                          std::function<void(RoomWorker&)> then, std::function<void()> ifGone) = 0;
    // A join that stays on this server, routed to its worker as a server alone routes it.
    virtual void joinHere(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                          const JoinRequest& request, RoomClient::Bytes bytes) = 0;
    // Takes the client to that worker and hands its host the join `join` makes there, from
    // what that host holds at that moment.
    virtual void joinOn(RoomWorker& at, const std::shared_ptr<RoomClient>& client, int worker,
                        std::function<RoomClient::Bytes(RoomWorker&)> join) = 0;
    virtual int workerCount() const = 0;
    // What the client sent while its join was being placed, in order.
    virtual void replayHeld(const std::shared_ptr<RoomClient>& client) = 0;

protected:
    ~JoinSteps() = default;
};

class ClusterPlacement {
public:
    ClusterPlacement(ClusterDirectory& cluster, const RoomDirectory& rooms, JoinSteps& steps);

    // Asks the directory for the join the message holds: the hello (if the message held one)
    // is handled at once, the join when the answer comes. False when the message asks nothing
    // of the cluster.
    bool place(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
               const JoinRequest& request);

private:
    void placed(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                const JoinRequest& request, const Placement& placement);
    void claimed(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                 const JoinRequest& request, const SeatClaim& claim);
    void nameReserved(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                      const JoinRequest& request, bool reachable, bool taken);
    // Into the seat's room of this server when it still has space; into a room still to be
    // made, made by the first of its clients to come; else a random join here.
    void seatHere(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                  const JoinRequest& request, Seat seat, const std::optional<RoomPlan>& plan);
    void joinOrMake(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                    const JoinRequest& request, const std::string& room, const RoomPlan& plan);

    ClusterDirectory& cluster_;
    const RoomDirectory& rooms_;
    JoinSteps& steps_;
};

} // namespace server
