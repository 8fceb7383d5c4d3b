// The room host's connections and dispatch: what comes in (decoded, batches taken apart,
// each message to its handler), what goes out to whom, and the time-driven work.
#include "platform/net/room_host.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/engine/log.h"
#include "platform/net/room_host_impl.h"

namespace net {

using namespace wire;
using namespace hosting;

// Rounds to one decimal, so 0.04 reads "0.0 s"; snprintf cuts anything past 31 characters instead
// of overrunning the buffer.
std::string hosting::secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

void RoomHost::Impl::announceRooms() {
    if (roomsDirty) {
        // Cleared before the callback runs, so a change made during it marks the rooms dirty again
        // and is announced by a later call.
        roomsDirty = false;
        if (def.roomsChanged) {
            def.roomsChanged();
        }
    }
}

// The steady clock's epoch is arbitrary: only differences between two readings mean anything.
double RoomHost::Impl::now() const {
    if (def.clock) {
        return def.clock();
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// send and toRoom both end here, so a closing connection gets nothing more and the traffic counts
// cover only what a sink was handed.
void RoomHost::Impl::deliver(Connection& c, const std::vector<std::uint8_t>& bytes) {
    if (c.sink && !c.closing) {
        ++traffic.notices;
        traffic.noticeBytes += static_cast<std::int64_t>(bytes.size());
        c.sink(bytes);
    }
}

void RoomHost::Impl::send(int connection, const Message& m) {
    auto it = connections.find(connection);
    if (it != connections.end()) {
        deliver(it->second, encode(m));
    }
}

void RoomHost::Impl::toRoom(Room& room, const Message& m, int exceptActor) {
    // Encoded once for all recipients; each delivery still counts as a notice of its own.
    const std::vector<std::uint8_t> bytes = encode(m);
    for (const auto& [actor, member] : room.members) {
        if (actor == exceptActor) {
            continue;
        }
        auto it = connections.find(member.connection);
        if (it != connections.end()) {
            deliver(it->second, bytes);
        }
    }
}

void RoomHost::Impl::closeByHost(int id, Connection& conn) {
    // Must come before closing is set, since deliver drops everything for a closing connection.
    send(id, Disconnected{DisconnectCause::DisconnectByServer});
    conn.closing = true;
    // Only queued: callers up the stack still hold a reference to this connection, which detaching
    // here could leave dangling.
    toClose.push_back(id);
}

// Takes ids off the list one at a time, so detach or onClosed may queue more while it runs; an id
// queued twice, or already detached, is skipped.
void RoomHost::Impl::closePending() {
    while (!toClose.empty()) {
        const int id = toClose.back();
        toClose.pop_back();
        if (connections.count(id)) {
            detach(id);
            if (onClosed) {
                onClosed(id);
            }
        }
    }
}

// The order of the tests matters: kind first, then hello, then room. The compile-time branches
// also mean that kinds refused by them need no handle overload.
template <class M> void RoomHost::Impl::dispatch(int id, Connection& conn, const M& m) {
    constexpr Kind k = M::kKind;
    if constexpr (!sentToHosts(k)) {
        strike(id, conn, m, std::string(kindName(k)) + " is not a request");
    } else if constexpr (k == Kind::Batch) {
        strike(id, conn, m, "a batch inside a batch");
    } else if constexpr (k == Kind::Hello) {
        handle(id, conn, m);
    } else if (!conn.greeted) {
        strike(id, conn, m, std::string(kindName(k)) + " before hello");
    } else if constexpr (k == Kind::JoinRandom || k == Kind::CreateRoom || k == Kind::JoinRoom ||
                         k == Kind::LeaveRoom || k == Kind::ClaimSeat ||
                         k == Kind::RedirectFailed) {
        handle(id, conn, m);
    } else if (!conn.room) {
        // Nothing to act on: sent before its join was answered, or after it left or was
        // sent away while the message was on its way. It changes nothing, so it is no
        // rule breaking either.
        if (!conn.waitingFor) {
            refuse(std::string(kindName(k)) + " from a client outside a room");
        }
    } else {
        handle(id, conn, m);
    }
}

// Calls itself once for each item of a batch; a batch found inside one is not unpacked but falls
// through to dispatch, which strikes it.
void RoomHost::Impl::handleBytes(int id, const std::uint8_t* bytes, std::size_t size,
                                 bool inBatch) {
    auto it = connections.find(id);
    // Looked up afresh for each item: an earlier one may have got the connection closed, and the
    // rest of the batch is then dropped.
    if (it == connections.end() || it->second.closing) {
        return;
    }
    std::string why;
    std::optional<Message> m = decode(bytes, size, &why); // logs why not
    if (!m) {
        // Request 0, as no kind could be decoded; the final true says the reason is already
        // logged.
        strike(id, it->second, 0, why, true);
        return;
    }
    // A batch counts as well as its items: one holding three messages adds four.
    ++traffic.requests;
    if (auto* batch = std::get_if<Batch>(&*m); batch && !inBatch) {
        for (const auto& item : batch->items) {
            handleBytes(id, item.data(), item.size(), true);
        }
        return;
    }
    std::visit([&](const auto& msg) { dispatch(id, it->second, msg); }, *m);
}

void RoomHost::Impl::tick() {
    flushWaiting();
    flushFar();
    expireKeeperWaits();
    // After the steps that may queue closings, and before announceRooms, since a departure can
    // change the rooms.
    closePending();
    announceRooms();
}

RoomHost::RoomHost(RoomHostDef def) : impl_(std::make_unique<Impl>()) {
    impl_->def = std::move(def);
}

// Defined here, where Impl is complete, because unique_ptr cannot destroy an incomplete type.
RoomHost::~RoomHost() = default;

int RoomHost::attach(Sink sink) {
    // Ids count up and are not reused, so a late call with an old id cannot reach a newer
    // connection.
    const int id = impl_->nextConnection++;
    impl_->connections[id].sink = std::move(sink);
    return id;
}

void RoomHost::detach(int connection) {
    impl_->detach(connection);
    impl_->announceRooms();
}

void RoomHost::receive(int connection, const std::uint8_t* bytes, std::size_t size) {
    Impl& im = *impl_;
    auto it = im.connections.find(connection);
    if (it == im.connections.end()) {
        return; // a link the host has closed; the client learns it from its queue
    }
    // Advances once per call, so a lone message is a batch of one; kill credits are told apart by
    // this number.
    ++it->second.batch;
    im.handleBytes(connection, bytes, size, false);
    // Found again because handling the bytes may have removed the connection and left the old
    // iterator invalid.
    it = im.connections.find(connection);
    if (it != im.connections.end() && !it->second.closing) {
        im.settleBatch(connection, it->second);
    }
    im.closePending();
    im.announceRooms();
}

void RoomHost::setOnClosed(std::function<void(int)> onClosed) {
    impl_->onClosed = std::move(onClosed);
}

void RoomHost::tick() {
    impl_->tick();
}

std::vector<RoomHost::RoomInfo> RoomHost::rooms() const {
    std::vector<RoomInfo> out;
    for (const auto& r : impl_->rooms) {
        // Filled by position: the values must follow RoomInfo's field order, and two swapped ints
        // would still compile.
        out.push_back({r->name, r->playerCount(), r->maxPlayers, r->isOpen, r->isVisible, r->master,
                       static_cast<int>(r->objects.size()), r->keeper,
                       static_cast<int>(r->waiting.size()), r->region, r->gameVersion});
    }
    return out;
}

RoomHost::Traffic RoomHost::traffic() const {
    return impl_->traffic;
}

void RoomHost::resetTraffic() {
    impl_->traffic = {};
}

int RoomHost::connectionCount() const {
    return static_cast<int>(impl_->connections.size());
}

int RoomHost::pingMs() const {
    return impl_->def.pingMs;
}

} // namespace net
