/*
 * Joins that need the cluster's shared directory are answered here in two halves. place() runs on
 * the client's worker, marks the client as placing and asks the directory; the directory's
 * callback then goes through back(), which returns to the worker holding the client before
 * anything is done with the answer. There placed(), claimed() or nameReserved() either sends a
 * refusal or a redirect, or starts a join on this server. A seat on this server goes through
 * seatHere(), which picks between joining the room, making it and falling back to a random join.
 */
#include "server/rooms/cluster_placement.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "server/rooms/cluster_directory.h"
#include "server/rooms/join_request.h"
#include "server/rooms/room_directory.h"
#include "server/rooms/room_worker.h"

namespace server {

using namespace net::wire;

// These are held by reference and the callbacks capture this, so the three objects and this one
// must outlive any answer still on its way.
ClusterPlacement::ClusterPlacement(ClusterDirectory& cluster, const RoomDirectory& rooms,
                                   JoinSteps& steps)
    : cluster_(cluster), rooms_(rooms), steps_(steps) {}

// False means nothing has been done and the join is left to the caller. True means it was taken
// over and the answer comes later.
bool ClusterPlacement::place(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                             const JoinRequest& r) {
    const bool asksCluster = r.join == JoinRequest::Join::Random ||
                             r.join == JoinRequest::Join::Claim ||
                             r.join == JoinRequest::Join::Create;
    // A named join goes its own way, whatever came with it.
    if (!asksCluster && (r.unanswered.empty() || r.join != JoinRequest::Join::None)) {
        return false;
    }
    // The hello goes to the host before the directory is asked, so it is ahead of whatever the
    // answer leads to.
    if (r.hello) {
        w.host().receive(c->hostConnection, r.helloBytes);
    }
    c->placing = true;
    // The answer on the client's worker; a seat held for a client that went meanwhile is let
    // go.
    auto back = [this, c](std::function<void(RoomWorker&)> then, std::optional<Seat> seat) {
        steps_.onHolder(
            c, c->worker,
            [this, c, then = std::move(then)](RoomWorker& at) {
                // Cleared before then runs, because then may call place() again and set it anew
                // for the next question.
                c->placing = false;
                then(at);
                steps_.replayHeld(c);
            },
            [this, seat] {
                if (seat) {
                    cluster_.seatLost(*seat);
                }
            });
    };
    if (!r.unanswered.empty()) {
        // The server it was sent to first, then the join it asks again.
        JoinRequest rest = r;
        // The hello was handed over above and must not go twice. Clearing unanswered keeps the
        // second place() from reporting the same server again, and avoid steers the new placement
        // away from it. If the request had no join of its own, that second call returns false and
        // nothing more is asked.
        rest.hello = false;
        rest.unanswered.clear();
        rest.avoid = r.unanswered;
        cluster_.serverUnanswered(r.unanswered, r.unansweredTicket, [this, c, rest, back] {
            back([this, c, rest](RoomWorker& at) { place(at, c, rest); }, std::nullopt);
        });
    } else if (r.join == JoinRequest::Join::Random ||
               (r.join == JoinRequest::Join::Create && r.room.empty())) {
        // A creation without a name takes a room with space as a random join would, and
        // plans a new one only when none has space, so that a crowd fills rooms in turn.
        const auto make =
            r.join == JoinRequest::Join::Create ? std::optional(r.plan) : std::nullopt;
        cluster_.place(c->lobby, c->region, make, r.avoid, [this, c, r, back](Placement p) {
            std::optional<Seat> seat;
            // The ticket decides, not where the seat is: one held on another server is also given
            // up if the client has gone by the time the answer arrives.
            if (!p.ticket.empty()) {
                seat = Seat{p.room, p.ticket};
            }
            back([this, c, r, p](RoomWorker& at) { placed(at, c, r, p); }, seat);
        });
    } else if (r.join == JoinRequest::Join::Claim) {
        cluster_.claim(r.ticket, [this, c, r, back](SeatClaim claim) {
            std::optional<Seat> seat;
            if (claim.held) {
                // The claim's answer has no ticket in it, so the one the client sent identifies
                // the seat.
                seat = Seat{claim.room, r.ticket};
            }
            back([this, c, r, claim](RoomWorker& at) { claimed(at, c, r, claim); }, seat);
        });
    } else {
        // What is left here is a creation with a name. No seat is held for it, so there is none to
        // let go if the client leaves.
        cluster_.reserveName(r.room, [this, c, r, back](bool reachable, bool taken) {
            back([this, c, r, reachable,
                  taken](RoomWorker& at) { nameReserved(at, c, r, reachable, taken); },
                 std::nullopt);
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
    case Placement::Where::NoRoom:
        steps_.answer(w, c, encode(JoinFailed{true, "no open room"}));
        return;
    case Placement::Where::There:
        // The client takes the ticket with it and claims the seat on the other server, so c->seat
        // is not set here.
        steps_.answer(w, c, encode(Redirect{p.address, p.room, p.ticket}));
        return;
    case Placement::Where::Here:
        seatHere(w, c, r, {p.room, p.ticket}, p.plan);
        return;
    }
}

void ClusterPlacement::claimed(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                               const JoinRequest& r, const SeatClaim& claim) {
    // This is tested first because held is also false when the directory could not be asked, and
    // that must not be reported as a bad ticket.
    if (!claim.reachable) {
        steps_.answer(w, c, encode(ConnectFailed{net::DisconnectCause::ExceptionOnConnect}));
    } else if (!claim.held) {
        engine::logWarning("rooms: a seat claimed with a ticket no seat is held for");
        steps_.answer(w, c, encode(JoinFailed{true, "no seat is held for that ticket"}));
    } else {
        seatHere(w, c, r, {claim.room, r.ticket}, claim.plan);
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
        // The client's own bytes are passed on unchanged, since a free name needs no change to
        // what it asked for.
        steps_.joinHere(w, c, JoinRequest{.join = JoinRequest::Join::Create, .room = r.room},
                        r.joinBytes);
    }
}

void ClusterPlacement::seatHere(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                                const JoinRequest& r, Seat seat,
                                const std::optional<RoomPlan>& plan) {
    // Copied before the seat is moved into the client, as the name is needed for the rest of the
    // method.
    const std::string room = seat.room;
    c->seat = std::move(seat);
    const auto listed = room.empty() ? std::nullopt : rooms_.find(room);
    // The room has to be in the client's lobby, open and short of its capacity: with 4 players of
    // 4 the join goes on to the random one below.
    if (listed && listed->lobby == c->lobby && listed->open && listed->players < listed->capacity) {
        c->seatFallback = encode(JoinRandom{r.nickname, r.properties});
        steps_.joinHere(w, c, JoinRequest{.join = JoinRequest::Join::Named, .room = room},
                        encode(JoinRoom{room, r.nickname, r.properties}));
        return;
    }
    // A plan counts just for a room that is not listed yet. A listed room that is full or closed
    // is not made a second time.
    if (!listed && !room.empty() && plan) {
        joinOrMake(w, c, r, room, *plan);
        return;
    }
    // This takes the remaining cases: a room that is full, closed or in another lobby, one that is
    // neither listed nor planned, and an empty name. The client's seat stays recorded in c->seat
    // here too.
    steps_.joinHere(w, c, JoinRequest{.join = JoinRequest::Join::Random},
                    encode(JoinRandom{r.nickname, r.properties}));
}

// A room still to be made is made on the worker its name falls to, and its other clients join
// it there: whoever comes first, one after the other on one thread, so two who come at once
// meet in it.
void ClusterPlacement::joinOrMake(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                                  const JoinRequest& r, const std::string& room,
                                  const RoomPlan& plan) {
    // The same name gives the same worker throughout this process: a hash of 10 with 4 workers
    // gives worker 2. The worker count must not be zero.
    const int target = static_cast<int>(std::hash<std::string>{}(room) %
                                        static_cast<std::size_t>(steps_.workerCount()));
    c->seatFallback = encode(JoinRandom{r.nickname, r.properties});
    // The lambda has its own copies of the room, plan, nickname and properties, so it does not
    // depend on the references passed in here still being valid when it runs.
    steps_.joinOn(w, c, target,
                  [room, plan, nickname = r.nickname, properties = r.properties](RoomWorker& at) {
                      const auto rooms = at.host().rooms();
                      const bool made =
                          std::any_of(rooms.begin(), rooms.end(),
                                      [&](const auto& info) { return info.name == room; });
                      // The choice is made from the target worker's own rooms when the lambda
                      // runs. The first client finds no such room and creates it with the plan's
                      // settings; a later one finds it by name and joins.
                      return made ? encode(JoinRoom{room, nickname, properties})
                                  : encode(CreateRoom{room, plan.visible, plan.open, plan.capacity,
                                                      nickname, properties});
                  });
}

} // namespace server
