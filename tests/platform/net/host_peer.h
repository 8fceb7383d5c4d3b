// A raw connection to a room host for the host's own tests: it sends encoded messages and
// keeps what the host sends it. And a clock the test moves by hand.
#pragma once

#include <functional>
#include <vector>

#include "platform/net/net_messages.h"
#include "platform/net/room_host.h"

namespace nettest {

struct Peer {
    explicit Peer(net::RoomHost& h) : host(h) {
        id = host.attach([this](std::vector<std::uint8_t> bytes) { got.push_back(bytes); });
    }
    ~Peer() { host.detach(id); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    void send(const net::wire::Message& m) { host.receive(id, net::wire::encode(m)); }
    // Several messages as one batch, the way a client sends what one frame produced.
    void sendBatch(const std::vector<net::wire::Message>& ms) {
        std::vector<std::vector<std::uint8_t>> items;
        for (const auto& m : ms) {
            items.push_back(net::wire::encode(m));
        }
        host.receive(id, net::wire::encodeBatch(items));
    }
    // The kinds received since the last call.
    std::vector<net::wire::Kind> take() {
        std::vector<net::wire::Kind> out;
        for (const auto& bytes : got) {
            out.push_back(net::wire::kindOf(*net::wire::decode(bytes)));
        }
        got.clear();
        return out;
    }
    net::wire::Message last() const { return *net::wire::decode(got.back()); }
    // Every message of one kind received since the last take, decoded.
    template <class M> std::vector<M> all() const {
        std::vector<M> out;
        for (const auto& bytes : got) {
            const auto m = net::wire::decode(bytes);
            if (m && std::holds_alternative<M>(*m)) {
                out.push_back(std::get<M>(*m));
            }
        }
        return out;
    }

    net::RoomHost& host;
    int id = 0;
    std::vector<std::vector<std::uint8_t>> got;
};

struct ManualClock {
    double now = 100;
    std::function<double()> fn() {
        return [this] { return now; };
    }
};

} // namespace nettest
