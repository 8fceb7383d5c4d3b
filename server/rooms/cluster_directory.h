// The servers of a cluster as one room service: where a join of a client connected to this
// server goes (a room here, or one on another server the client is sent to with a seat held
// for it), and the seats such clients claim when they arrive. The answers take a round trip
// to the shared directory, so each comes through a callback, on the directory's own thread;
// no room worker ever waits for it.
#pragma once

#include <functional>
#include <string>

namespace server {

// How long a seat held for a client sent to another server waits for it: long enough for a
// slow phone network to close one connection and open another, with a TCP handshake, a TLS
// handshake and a WebSocket upgrade each a few round trips of up to a second or two, plus a
// retry, and short enough that a seat nobody claims is given to someone else soon.
inline constexpr int kSeatSeconds = 20;

struct Placement {
    enum class Where {
        Here,        // on this server: `room` (empty: a room of its lobby, or a new one)
        There,       // on the server at `address`, in `room` (empty: a new room there)
        Unreachable, // the directory cannot be reached: the join fails
        NoServer,    // no server takes rooms of the client's region
    } where = Where::Here;
    std::string address;
    std::string room;
    std::string ticket; // the seat held for the client; empty for a new room here
};

struct SeatClaim {
    bool reachable = true; // false: the directory could not be asked
    bool held = false;     // a seat on this server was held for that ticket (and is now taken)
    std::string room;      // its room; empty: a new room here
};

class ClusterDirectory {
public:
    virtual ~ClusterDirectory() = default;

    // A random join of a client of that lobby and region: the fullest open visible room of
    // the lobby with space on any server (a seat is held in it), else a new room on the
    // least-loaded server that takes the region.
    virtual void placeRandom(const std::string& lobby, const std::string& region,
                             std::function<void(Placement)> done) = 0;
    // The seat a redirected client claims here; each ticket is good once.
    virtual void claim(const std::string& ticket, std::function<void(SeatClaim)> done) = 0;
    // A room name for a room about to be made here, unique across the cluster.
    virtual void reserveName(const std::string& name,
                             std::function<void(bool reachable, bool taken)> done) = 0;
    // The client a seat was held for is in its room (counted among its players now).
    virtual void seatTaken(const std::string& room, const std::string& ticket) = 0;

    // The prefix of the names this server gives its rooms (unique in the cluster).
    virtual std::string namePrefix() const = 0;

    // Stops: what still waits is answered as unreachable, nothing is answered afterwards,
    // and this server's entries lapse by themselves.
    virtual void stop() = 0;
};

} // namespace server
