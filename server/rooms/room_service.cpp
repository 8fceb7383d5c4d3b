#include "server/rooms/room_service.h"

#include <algorithm>
#include <chrono>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "server/rooms/client_outbox.h"
#include "server/rooms/cluster_directory.h"
#include "server/rooms/cluster_placement.h"
#include "server/rooms/join_request.h"
#include "server/rooms/join_routing.h"
#include "server/rooms/room_client.h"
#include "server/rooms/room_worker.h"

namespace server {

using namespace net::wire;

namespace {

constexpr const char* kTooManyRooms = "too many rooms made from this address: try again soon";

} // namespace

// The clients, the workers that hold them, and how a client's messages reach the right one:
// a client outside a room is moved to the worker of the room it asks for (join_routing.h),
// or, in a cluster, placed by the shared directory first (cluster_placement.h).
struct RoomService::Impl final : JoinSteps {
    RoomDirectory& directory;
    RoomServiceDef def;
    OutboundTraffic out; // before the workers, which count what they send in it
    std::vector<std::unique_ptr<RoomWorker>> workers;
    JoinRouter router{directory, workers};
    std::optional<ClusterPlacement> placement;
    std::mutex clientsMutex;
    std::map<int, std::shared_ptr<RoomClient>> clients;
    int nextClient = 1;
    std::atomic<std::int64_t> messagesIn{0}, bytesIn{0};
    std::atomic<bool> draining{false};
    Histogram messageSeconds{Histogram::latencyBounds()};
    LabelledCounter refusals;
    RateLimiter roomCreations;

    Impl(RoomDirectory& d, RoomServiceDef definition)
        : directory(d), def(std::move(definition)), roomCreations(def.roomsPerAddress) {
        if (ClusterDirectory* cluster = directory.cluster()) {
            placement.emplace(*cluster, directory, *this);
        }
    }

    RoomWorker& worker(int index) { return *workers[static_cast<std::size_t>(index)]; }

    // The client of a transport connection (taken out of the table when `remove`), or null.
    std::shared_ptr<RoomClient> clientOf(int connection, bool remove) {
        std::lock_guard lock(clientsMutex);
        auto it = clients.find(connection);
        if (it == clients.end()) {
            return nullptr;
        }
        std::shared_ptr<RoomClient> c = it->second;
        if (remove) {
            clients.erase(it);
        }
        return c;
    }

    // A message of the host for the client, seen on its way out and kept for the flush.
    void deliver(RoomWorker& w, const std::shared_ptr<RoomClient>& c, RoomClient::Bytes bytes) {
        if (bytes.empty()) {
            return;
        }
        const auto kind = static_cast<Kind>(bytes[0]);
        if (kind == Kind::Welcome && c->welcomesToSwallow > 0) {
            --c->welcomesToSwallow; // the client was moved: it is greeted already
            return;
        }
        if (kind == Kind::JoinFailed || kind == Kind::ConnectFailed || kind == Kind::Refused) {
            c->joinRefused = true;
        }
        if (kind == Kind::JoinFailed && !c->seatFallback.empty()) {
            RoomClient::Bytes retry;
            retry.swap(c->seatFallback);
            onHolder(c, w.index(),
                     [this, c, retry = std::move(retry)](RoomWorker& at) {
                         joinHere(at, c, JoinRequest{.join = JoinRequest::Join::Random}, retry);
                     },
                     {});
            return;
        }
        if (kind == Kind::JoinFailed || kind == Kind::Disconnected) {
            loseSeat(*c); // told: what it does next is a join of its own, or nothing
        }
        if (kind == Kind::Refused) {
            countRefusal(bytes);
        }
        if (kind == Kind::Joined) {
            c->seatFallback.clear();
            c->inRoom = true;
        } else if (kind == Kind::Left) {
            c->inRoom = false;
        }
        w.give(c, std::move(bytes));
    }

    void countRefusal(const RoomClient::Bytes& bytes) {
        if (const auto m = decode(bytes)) {
            refusals.add(kindName(static_cast<Kind>(std::get<Refused>(*m).request)));
        }
    }

    // A join while the server drains: this server takes no more players.
    bool refusedWhileDraining(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                              const JoinRequest& r) {
        if (!draining || r.join == JoinRequest::Join::None) {
            return false;
        }
        if (r.hello) {
            w.host().receive(c->hostConnection, r.helloBytes);
        }
        deliver(w, c, encode(ConnectFailed{net::DisconnectCause::MaxCcuReached}));
        return true;
    }

    void answer(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                RoomClient::Bytes bytes) override {
        deliver(w, c, std::move(bytes));
    }

    void handle(RoomWorker& w, const std::shared_ptr<RoomClient>& c, RoomClient::Bytes bytes) {
        if (c->gone) {
            return;
        }
        const int holder = c->worker;
        if (holder != w.index()) {
            // It moved while this was on its way here: after what moved it, in order, on the
            // thread of the worker it went to (which checks again: it may have moved on).
            worker(holder).post([this, c, holder, b = std::move(bytes)]() mutable {
                handle(worker(holder), c, std::move(b));
            });
            return;
        }
        if (!w.holds(*c)) {
            // Moved here, but its arrival is still queued on this worker, ahead of this.
            w.post([this, c, &w, b = std::move(bytes)]() mutable { handle(w, c, std::move(b)); });
            return;
        }
        if (c->placing) {
            c->held.push_back(std::move(bytes));
            return;
        }
        if (!c->inRoom) {
            const JoinRequest r = readJoinRequest(bytes.data(), bytes.size());
            if (r.hello) {
                c->hello = r.helloBytes;
                c->lobby = r.lobby;
                c->region = r.region;
            }
            if (r.join == JoinRequest::Join::Create && !c->address.empty() &&
                !roomCreations.allow(c->address)) {
                engine::logWarning("rooms: " + c->address + " makes rooms faster than allowed");
                deliver(w, c, encode(JoinFailed{false, kTooManyRooms}));
                return;
            }
            // A draining server of a cluster has left its directory: the cluster places a
            // random join (or a creation without a name, which takes a room as one would) on
            // another server.
            const bool elsewhere = !draining || r.join == JoinRequest::Join::Random ||
                                   (r.join == JoinRequest::Join::Create && r.room.empty());
            if (placement && elsewhere && !r.other && placement->place(w, c, r)) {
                return;
            }
            if (refusedWhileDraining(w, c, r)) {
                return;
            }
            std::string refusal;
            const int target = router.route(w.index(), c->lobby, r, refusal);
            if (target < 0) {
                deliver(w, c, encode(JoinFailed{false, refusal}));
                return;
            }
            if (target != w.index()) {
                moveTo(w, c, target, std::move(bytes), r.hello);
                return;
            }
        }
        w.host().receive(c->hostConnection, bytes);
    }

    // A client whose link went leaves the worker that holds it, on that worker's thread, after
    // whatever it sent before it went (which may have moved it on meanwhile).
    void leave(const std::shared_ptr<RoomClient>& c, int at) {
        worker(at).post([this, c, at] {
            if (c->worker != at) {
                leave(c, c->worker);
                return;
            }
            RoomWorker& w = worker(at);
            if (w.holds(*c)) {
                w.unbind(*c);
            }
            c->gone = true;
            loseSeat(*c);
        });
    }

    void onHolder(const std::shared_ptr<RoomClient>& c, int at,
                  std::function<void(RoomWorker&)> then, std::function<void()> ifGone) override {
        worker(at).post(
            [this, c, at, then = std::move(then), ifGone = std::move(ifGone)]() mutable {
                if (c->gone) {
                    if (ifGone) {
                        ifGone();
                    }
                    return;
                }
                if (c->worker != at || !worker(at).holds(*c)) {
                    // It moved on, or its arrival here is still queued ahead of this.
                    onHolder(c, c->worker, std::move(then), std::move(ifGone));
                    return;
                }
                then(worker(at));
            });
    }

    void replayHeld(const std::shared_ptr<RoomClient>& c) override {
        while (!c->held.empty() && !c->placing && !c->gone) {
            RoomClient::Bytes next = std::move(c->held.front());
            c->held.pop_front();
            handle(worker(c->worker), c, std::move(next));
        }
    }

    void joinHere(RoomWorker& w, const std::shared_ptr<RoomClient>& c, const JoinRequest& r,
                  RoomClient::Bytes bytes) override {
        if (refusedWhileDraining(w, c, r)) {
            return;
        }
        std::string refusal;
        const int target = router.route(w.index(), c->lobby, r, refusal);
        if (target < 0) {
            deliver(w, c, encode(JoinFailed{false, refusal}));
        } else if (target != w.index()) {
            moveTo(w, c, target, std::move(bytes), false);
        } else {
            handToHost(w, c, bytes);
        }
    }

    void joinOn(RoomWorker& w, const std::shared_ptr<RoomClient>& c, int target,
                std::function<RoomClient::Bytes(RoomWorker&)> join) override {
        if (target == w.index()) {
            handToHost(w, c, join(w));
        } else {
            moveThen(w, c, target, false, [this, c, join = std::move(join)](RoomWorker& to) {
                handToHost(to, c, join(to));
            });
        }
    }

    int workerCount() const override { return static_cast<int>(workers.size()); }

    // A join handed to the host; when the host takes it (the client is in a room now, or waits
    // in one for its keeper), the client's seat goes with this worker's next publication,
    // which counts it.
    void handToHost(RoomWorker& w, const std::shared_ptr<RoomClient>& c,
                    const RoomClient::Bytes& bytes) {
        c->joinRefused = false;
        w.host().receive(c->hostConnection, bytes);
        if (c->seat && !c->joinRefused && !c->gone) {
            directory.cluster()->seatFilled(w.index(), *c->seat);
            c->seat.reset();
        }
    }

    // The seat of a client that goes without taking it is let go at once.
    void loseSeat(RoomClient& c) {
        if (c.seat) {
            directory.cluster()->seatLost(*c.seat);
            c.seat.reset();
        }
    }

    void moveTo(RoomWorker& from, const std::shared_ptr<RoomClient>& c, int target,
                RoomClient::Bytes bytes, bool bytesGreet) {
        moveThen(from, c, target, bytesGreet,
                 [this, c, b = std::move(bytes)](RoomWorker& to) { handToHost(to, c, b); });
    }

    // Moves the client to the target worker, then runs `then` there (`greeted`: what it does
    // greets the host itself, else the client's hello is said again first).
    void moveThen(RoomWorker& from, const std::shared_ptr<RoomClient>& c, int target, bool greeted,
                  std::function<void(RoomWorker&)> then) {
        from.unbind(*c);
        // What this worker still had for it goes now, in order, and the outbox is the
        // target's from here on (the target's thread fills it once it has the client).
        from.shipNow(c);
        // Posted before the client is marked as moved: a message that finds it moved goes
        // through the old worker, which forwards it after this.
        worker(target).post([this, c, target, greeted, then = std::move(then)] {
            if (c->gone) {
                return;
            }
            RoomWorker& to = worker(target);
            to.bind(c);
            if (!greeted && !c->hello.empty()) {
                ++c->welcomesToSwallow;
                to.host().receive(c->hostConnection, c->hello);
            }
            then(to);
        });
        c->worker = target;
    }
};

RoomService::RoomService(RoomServiceDef def)
    : directory_(def.directory ? def.directory : std::make_shared<MemoryRoomDirectory>()),
      impl_(std::make_unique<Impl>(*directory_, std::move(def))) {
    Impl& m = *impl_;
    const std::string clusterPrefix =
        directory_->cluster() ? directory_->cluster()->namePrefix() : std::string();
    int n = m.def.workers;
    if (n <= 0) {
        n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    for (int i = 0; i < n; ++i) {
        net::RoomHostDef host{
            .pingMs = 0,
            .rules = m.def.rules,
            .keeperPass = m.def.keeperPass,
            .wantKeeper = m.def.wantKeeper,
            .keeperWaitSeconds = m.def.keeperWaitSeconds,
            .roomNamePrefix = clusterPrefix + std::to_string(i + 1) + "-",
            .joinBeforeCreating = true,
        };
        m.workers.push_back(std::make_unique<RoomWorker>(
            i, std::move(host), *directory_, m.out,
            [&m](RoomWorker& w, const std::shared_ptr<RoomClient>& c, RoomClient::Bytes bytes) {
                m.deliver(w, c, std::move(bytes));
            }));
    }
    for (auto& w : m.workers) {
        w->start();
    }
}

RoomService::~RoomService() {
    stop();
}

void RoomService::stop() {
    // The directory's answers go to the workers: it stops first.
    if (ClusterDirectory* cluster = directory_->cluster()) {
        cluster->stop();
    }
    for (auto& w : impl_->workers) {
        w->stop();
    }
    for (auto& w : impl_->workers) {
        w->join();
    }
}

int RoomService::open(Send send, std::function<void()> close, std::string address) {
    Impl& m = *impl_;
    auto c = std::make_shared<RoomClient>();
    c->send = std::move(send);
    c->close = std::move(close);
    c->address = std::move(address);
    {
        std::lock_guard lock(m.clientsMutex);
        c->id = m.nextClient++;
        m.clients[c->id] = c;
    }
    RoomWorker& w = m.worker(m.router.leastBusy());
    c->worker = w.index();
    w.expect(); // counted at once, bound on its thread
    w.post([&w, c] { w.arrive(c); });
    return c->id;
}

void RoomService::receive(int connection, std::vector<std::uint8_t> bytes) {
    Impl& m = *impl_;
    const std::shared_ptr<RoomClient> c = m.clientOf(connection, false);
    if (!c) {
        return;
    }
    ++m.messagesIn;
    m.bytesIn += static_cast<std::int64_t>(bytes.size());
    const int worker = c->worker;
    m.worker(worker).post(
        [&m, c, worker, b = std::move(bytes), at = std::chrono::steady_clock::now()]() mutable {
            m.handle(m.worker(worker), c, std::move(b));
            m.messageSeconds.record(std::chrono::steady_clock::now() - at);
        });
}

void RoomService::closed(int connection) {
    Impl& m = *impl_;
    const std::shared_ptr<RoomClient> c = m.clientOf(connection, true);
    if (!c) {
        return;
    }
    m.leave(c, c->worker);
}

void RoomService::settle() {
    Impl& m = *impl_;
    const auto posted = [&m] {
        std::uint64_t n = 0;
        for (const auto& w : m.workers) {
            n += w->posted();
        }
        return n;
    };
    // A round of markers, one a worker, until no other task was posted while they went through;
    // each marker sends what its worker's clients were given.
    for (;;) {
        const std::uint64_t before = posted();
        std::latch done(static_cast<std::ptrdiff_t>(m.workers.size()));
        for (auto& w : m.workers) {
            w->post([&done, &worker = *w] {
                worker.flush();
                done.count_down();
            });
        }
        done.wait();
        if (posted() == before + m.workers.size()) {
            return;
        }
    }
}

bool RoomService::inRoom(int connection) const {
    const std::shared_ptr<RoomClient> c = impl_->clientOf(connection, false);
    return c && c->inRoom;
}

void RoomService::drain() {
    if (impl_->draining.exchange(true)) {
        return;
    }
    if (ClusterDirectory* cluster = directory_->cluster()) {
        cluster->leave();
    }
}

bool RoomService::draining() const {
    return impl_->draining;
}

const Histogram& RoomService::messageSeconds() const {
    return impl_->messageSeconds;
}

const LabelledCounter& RoomService::refusals() const {
    return impl_->refusals;
}

int RoomService::workerCount() const {
    return static_cast<int>(impl_->workers.size());
}

RoomService::Totals RoomService::totals() const {
    Totals t;
    {
        std::lock_guard lock(impl_->clientsMutex);
        t.connections = static_cast<std::int64_t>(impl_->clients.size());
    }
    t.messagesIn = impl_->messagesIn;
    t.bytesIn = impl_->bytesIn;
    t.messagesOut = impl_->out.messages;
    t.bytesOut = impl_->out.bytes;
    return t;
}

} // namespace server
