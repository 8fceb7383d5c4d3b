// A client that speaks the room protocol raw over a real WebSocket, as a modified client
// would (or an honest one written from the protocol alone): it sends encoded messages and
// keeps every message it is sent, batches taken apart, in order.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/link.h"
#include "platform/net/net_messages.h"

namespace roomtest {

class RawRoomClient {
public:
    explicit RawRoomClient(const std::string& url) : link_(net::connectTo(url)) {}

    void send(const net::wire::Message& m) { link_->send(net::wire::encode(m)); }
    // As one batch: what a client's frame produced, handled as one unit.
    void sendBatch(const std::vector<net::wire::Message>& ms) {
        std::vector<std::vector<std::uint8_t>> items;
        for (const auto& m : ms) {
            items.push_back(net::wire::encode(m));
        }
        link_->send(net::wire::encodeBatch(items));
    }

    // Takes what has arrived, until `done` holds or `seconds` of real time have passed.
    bool waitFor(const std::function<bool()>& done, double seconds = 15) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            pump();
            if (done()) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Waits for a message of that kind after those already taken; it stays in `got`.
    template <class M> std::optional<M> waitForNext(double seconds = 15) {
        const std::size_t from = got.size();
        std::optional<M> found;
        waitFor(
            [&] {
                for (std::size_t i = from; i < got.size() && !found; ++i) {
                    if (const M* m = std::get_if<M>(&got[i])) {
                        found = *m;
                    }
                }
                return found.has_value() || closed;
            },
            seconds);
        return found;
    }
    template <class M> std::vector<M> all() const {
        std::vector<M> out;
        for (const auto& m : got) {
            if (const M* x = std::get_if<M>(&m)) {
                out.push_back(*x);
            }
        }
        return out;
    }
    void clear() { got.clear(); }

    std::vector<net::wire::Message> got;
    bool closed = false;

private:
    void pump() {
        net::Link::Arrivals a = link_->take();
        for (const auto& bytes : a.messages) {
            std::optional<net::wire::Message> m = net::wire::decode(bytes);
            if (!m) {
                continue;
            }
            if (const auto* batch = std::get_if<net::wire::Batch>(&*m)) {
                for (const auto& item : batch->items) {
                    if (auto inner = net::wire::decode(item)) {
                        got.push_back(std::move(*inner));
                    }
                }
            } else {
                got.push_back(std::move(*m));
            }
        }
        closed = closed || a.closed;
    }

    std::unique_ptr<net::Link> link_;
};

} // namespace roomtest
