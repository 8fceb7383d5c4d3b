#include "server/rooms/cluster_placement.h"

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "server/rooms/cluster_directory.h"
#include "server/rooms/join_request.h"
#include "server/rooms/room_directory.h"
#include "server/rooms/room_worker.h"

namespace server {

using namespace net::wire;

ClusterPlacement::ClusterPlacement(ClusterDirectory& cluster, const RoomDirectory& rooms,
                                   JoinSteps& steps)
    : cluster_(cluster), rooms_(rooms), steps_(steps) {}

bool ClusterPlacement::place(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                             const JoinRequest& r) {
    const bool byName = r.join == JoinRequest::Join::Create && !r.room.empty();
    if (r.join != JoinRequest::Join::Random && r.join != JoinRequest::Join::Claim && !byName) {
        return false;
    }
    if (r.hello) {
        w.host().receive(c->hostConnection, r.helloBytes);
    }
    c->placing = true;
    auto back = [this, c](std::function<void(RoomWorker&)> then) {
        steps_.onHolder(c, c->worker, [this, c, then = std::move(then)](RoomWorker& at) {
            c->placing = false;
            then(at);
            steps_.replayHeld(c);
        });
    };
    if (r.join == JoinRequest::Join::Random) {
        cluster_.placeRandom(c->lobby, c->region, [this, c, r, back](Placement p) {
            back([this, c, r, p](RoomWorker& at) { placed(at, c, r, p); });
        });
    } else if (r.join == JoinRequest::Join::Claim) {
        cluster_.claim(r.ticket, [this, c, r, back](SeatClaim claim) {
            back([this, c, r, claim](RoomWorker& at) { claimed(at, c, r, claim); });
        });
    } else {
        cluster_.reserveName(r.room, [this, c, r, back](bool reachable, bool taken) {
            back([this, c, r, reachable, taken](RoomWorker& at) {
                nameReserved(at, c, r, reachable, taken);
            });
        });
    }
    return true;
}

void ClusterPlacement::placed(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                              const JoinRequest& r, const Placement& p) {
    switch (p.where) {
    case Placement::Where::Unreachable:
        steps_.answer(w, c, encode(ConnectFailed{net::DisconnectCause::ExceptionOnConnect}));
        return;
    case Placement::Where::NoServer:
        steps_.answer(w, c, encode(ConnectFailed{net::DisconnectCause::InvalidRegion}));
        return;
    case Placement::Where::There:
        steps_.answer(w, c, encode(Redirect{p.address, p.room, p.ticket}));
        return;
    case Placement::Where::Here:
        if (!p.ticket.empty()) {
            cluster_.seatTaken(p.room, p.ticket);
        }
        seatHere(w, c, r, p.room);
        return;
    }
}

void ClusterPlacement::claimed(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                               const JoinRequest& r, const SeatClaim& claim) {
    if (!claim.reachable) {
        steps_.answer(w, c, encode(ConnectFailed{net::DisconnectCause::ExceptionOnConnect}));
    } else if (!claim.held) {
        engine::logWarning("rooms: a seat claimed with a ticket no seat is held for");
        steps_.answer(w, c, encode(JoinFailed{true, "no seat is held for that ticket"}));
    } else {
        seatHere(w, c, r, claim.room);
    }
}

void ClusterPlacement::nameReserved(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                                    const JoinRequest& r, bool reachable, bool taken) {
    if (!reachable) {
        steps_.answer(w, c, encode(ConnectFailed{net::DisconnectCause::ExceptionOnConnect}));
    } else if (taken) {
        steps_.answer(
            w, c,
            encode(JoinFailed{false, "a room named \"" + r.room + "\" is on another server"}));
    } else {
        steps_.joinHere(w, c, JoinRequest{.join = JoinRequest::Join::Create, .room = r.room},
                        r.joinBytes);
    }
}

void ClusterPlacement::seatHere(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                                const JoinRequest& r, const std::string& room) {
    const auto listed = room.empty() ? std::nullopt : rooms_.find(room);
    if (listed && listed->lobby == c->lobby && listed->open && listed->players < listed->capacity) {
        c->seatFallback = encode(JoinRandom{r.nickname, r.properties});
        steps_.joinHere(w, c, JoinRequest{.join = JoinRequest::Join::Named, .room = room},
                        encode(JoinRoom{room, r.nickname, r.properties}));
        return;
    }
    steps_.joinHere(w, c, JoinRequest{.join = JoinRequest::Join::Random},
                    encode(JoinRandom{r.nickname, r.properties}));
}

} // namespace server
