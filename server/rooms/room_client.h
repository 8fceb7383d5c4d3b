// A client's connection as the room service keeps it. `worker` says which room worker holds
// it now; everything else is touched only on that worker's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/rooms/cluster_directory.h"

namespace server {

struct RoomClient {
    using Bytes = std::vector<std::uint8_t>;

    int id = 0;
    std::function<void(Bytes)> send;
    std::function<void()> close;
    std::atomic<int> worker{0};
    std::atomic<bool> gone{false};
    std::string address;    // the client's IP address, as its connection came
    int hostConnection = 0; // its id in the current worker's host
    Bytes hello;            // what it greeted with, said again after a move
    std::string lobby;
    std::string region;
    // From the host's answers: joined, until left. Read by the transport too (an idle
    // connection outside a room is closed).
    std::atomic<bool> inRoom{false};
    // In a cluster: a join waits for the directory's answer, and what the client sends
    // meanwhile waits with it, in order.
    bool placing = false;
    std::deque<Bytes> held;
    // The seat held for it, until a host here counts it in a room.
    std::optional<Seat> seat;
    bool joinRefused = false; // the host refused the join last handed to it
    // A join into the room a seat was held in, which that room may refuse all the same (it
    // filled meanwhile): then a random join on this server instead, never a failed join.
    Bytes seatFallback;
    int welcomesToSwallow = 0; // the replayed hello's answers
    // What the host had for it while the worker went through its current tasks: sent as one
    // batch (one WebSocket message) when they are done (see client_outbox.h).
    std::vector<Bytes> outbox;
};

} // namespace server
