// The joins of a server of a cluster that need the shared directory's answer first: a random
// join (a room here, or one on another server the client is sent to with a seat held for
// it), a seat claimed by a client sent here, and a room made by name (the name must be free
// in the whole cluster). While the answer is on its way, what the client sends waits, in
// order; no worker ever waits for it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "server/rooms/room_client.h"

namespace server {

class ClusterDirectory;
class RoomDirectory;
class RoomWorker;
struct JoinRequest;
struct Placement;
struct SeatClaim;

// What the placement asks of the room service, which holds the clients.
class JoinSteps {
public:
    // A message for the client, from the service rather than from the host.
    virtual void answer(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                        RoomClient::Bytes bytes) = 0;
    // Runs `then` on the worker that holds the client (which may move it meanwhile), unless
    // it has gone.
    virtual void onHolder(const std::shared_ptr<RoomClient>& client, int worker,
                          std::function<void(RoomWorker&)> then) = 0;
    // A join that stays on this server, routed to its worker as a server alone routes it.
    virtual void joinHere(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                          const JoinRequest& request, RoomClient::Bytes bytes) = 0;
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
    // Into that room of this server when it still has space, else a random join here.
    void seatHere(RoomWorker& at, const std::shared_ptr<RoomClient>& client,
                  const JoinRequest& request, const std::string& room);

    ClusterDirectory& cluster_;
    const RoomDirectory& rooms_;
    JoinSteps& steps_;
};

} // namespace server
