// The servers of a cluster as one room service: where a join of a client connected to this
// server goes (a room here, or one on another server the client is sent to with a seat held
// for it), and the seats such clients claim when they arrive. The answers take a round trip
// to the shared directory, so each comes through a callback, on the directory's own thread;
// no room worker ever waits for it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace server {

// How long a seat held for a client sent to another server waits for it: long enough for a
// slow phone network to close one connection and open another, with a TCP handshake, a TLS
// handshake and a WebSocket upgrade each a few round trips of up to a second or two, plus a
// retry, and short enough that a seat nobody claims is given to someone else soon.
inline constexpr int kSeatSeconds = 20;

// A room still to be made, as the creation that planned it asked for it: whoever of its
// seats' clients comes first makes it so.
struct RoomPlan {
    int capacity = 0;
    bool open = true;
    bool visible = true;
    bool operator==(const RoomPlan&) const = default;
};

// A seat held in a room of this server for a client: it counts in the room until the client
// is among the players this server registers.
struct Seat {
    std::string room;
    std::string ticket;
    bool operator==(const Seat&) const = default;
};

struct Placement {
    enum class Where {
        Here,        // a seat in `room` on this server
        There,       // a seat in `room` on the server at `address`
        NoRoom,      // a random join found no room with space
        Unreachable, // the directory cannot be reached: the join fails
        NoServer,    // no server takes rooms of the client's region
    } where = Where::Here;
    std::string address;
    std::string room;
    std::string ticket;           // the seat held for the client
    std::optional<RoomPlan> plan; // set when the room is still to be made
};

struct SeatClaim {
    bool reachable = true; // false: the directory could not be asked
    bool held = false;     // a seat on this server was held for that ticket (and is now taken)
    std::string room;
    std::optional<RoomPlan> plan; // set while the room may still be to be made
};

class ClusterDirectory {
public:
    virtual ~ClusterDirectory() = default;

    // A random join of a client of that lobby and region: a seat in the fullest open
    // visible room of the lobby with space on any server (rooms still to be made count),
    // else NoRoom. With `make` (a creation without a name), a seat in a new room planned on
    // the least-loaded server that takes the region instead of NoRoom. Never on the server at
    // `avoid` (when given): the client could not reach it.
    virtual void place(const std::string& lobby, const std::string& region,
                       const std::optional<RoomPlan>& make, const std::string& avoid,
                       std::function<void(Placement)> done) = 0;
    // The seat a redirected client claims here; each ticket is good once.
    virtual void claim(const std::string& ticket, std::function<void(SeatClaim)> done) = 0;
    // A room name for a room about to be made here, unique across the cluster.
    virtual void reserveName(const std::string& name,
                             std::function<void(bool reachable, bool taken)> done) = 0;
    // The client a seat was held for is in a room of that worker (or waits there for its
    // keeper): the seat goes with the worker's next publication, which counts the client.
    virtual void seatFilled(int worker, const Seat& seat) = 0;
    // The client a seat was held for went without a room: the seat goes now.
    virtual void seatLost(const Seat& seat) = 0;
    // A client sent to the server at `address` says it did not answer: the seat held there
    // under `ticket` goes, and when this server cannot connect to that address either, that
    // server gets no more joins until its next refresh puts it back. `done` once that is so.
    virtual void serverUnanswered(const std::string& address, const std::string& ticket,
                                  std::function<void()> done) = 0;

    // The prefix of the names this server gives its rooms (unique in the cluster).
    virtual std::string namePrefix() const = 0;

    // This server takes no more rooms or players (it drains before it stops): its entries go
    // from the directory at once and are not written again, and the joins it places go to
    // the other servers. Its rooms in play go on.
    virtual void leave() = 0;

    // Stops: what still waits is answered as unreachable, nothing is answered afterwards,
    // and this server's entries lapse by themselves.
    virtual void stop() = 0;
};

} // namespace server
