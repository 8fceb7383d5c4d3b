// An in-process room host: the server side of the room-based network service, shared by the
// services of several clients (several engines) in one process, so that rooms, the master
// client and copies on every client are real in tests. The service in offline mode also
// keeps a private host of its own, so both modes run the same code.
//
// The host speaks only the encoded messages of net_messages.h. A client attaches a sink and
// gets a connection id; each request is handled at once inside receive(), and every answer or
// notice is handed to the sinks of the clients concerned, in order. The service queues them
// and applies them at its next deliverEvents, so nothing reaches game code inside a call.
// The host decides: who joins which room, actor numbers (join order, never reused in a
// room), who is master (the first joiner; on the master's departure the lowest actor
// number), which creations, destructions and transforms are allowed, and what a late joiner
// receives (every live entity where its controller last put it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace net {

struct RoomHostDef {
    int pingMs = 5; // reported as every client's ping
};

class RoomHost {
public:
    using Sink = std::function<void(std::vector<std::uint8_t>)>;

    explicit RoomHost(RoomHostDef def = {});
    ~RoomHost();
    RoomHost(const RoomHost&) = delete;
    RoomHost& operator=(const RoomHost&) = delete;

    // The transport side. A connection sends a hello first; detach is a closed link (the
    // client leaves its room, the others are told).
    int attach(Sink sink);
    void detach(int connection);
    void receive(int connection, const std::uint8_t* bytes, std::size_t size);
    void receive(int connection, const std::vector<std::uint8_t>& bytes) {
        receive(connection, bytes.data(), bytes.size());
    }

    // What a test or a tool may look at.
    struct RoomInfo {
        std::string name;
        int playerCount = 0;
        int maxPlayers = 0;
        bool isOpen = true;
        bool isVisible = true;
        int masterActor = 0;
        int objectCount = 0; // networked entities a late joiner would receive
    };
    std::vector<RoomInfo> rooms() const; // in creation order
    int connectionCount() const;
    // Message counts since the host was made (or last reset), over all rooms.
    struct Traffic {
        std::int64_t requests = 0;           // well-formed messages from clients
        std::int64_t notices = 0;            // messages handed to clients, one per recipient
        std::int64_t transformBatches = 0;   // transform messages from clients in a room
        std::int64_t transformsAccepted = 0; // view transforms taken and passed on
        std::int64_t transformsRefused = 0;  // from a client that does not control the view
    };
    Traffic traffic() const;
    void resetTraffic();
    int pingMs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace net
