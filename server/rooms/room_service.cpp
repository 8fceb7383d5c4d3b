#include "server/rooms/room_service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/room_host.h"
#include "server/rooms/cluster_directory.h"

namespace server {

using namespace net::wire;

namespace {

// How often a worker's host does its timed work (far heroes' held moves, keeper waits).
constexpr auto kTick = std::chrono::milliseconds(25);
// How many players more than the least busy worker the creation point's worker may hold
// before the point moves: two rooms of the game's ten.
constexpr int kCreationSpread = 20;
// How long what a client is given may wait for more to go with it.
constexpr auto kGather = std::chrono::microseconds(1500);

// A client's connection as the service keeps it. `worker` says which worker holds it now;
// everything else is touched only on that worker's thread.
struct Client {
    int id = 0;
    RoomService::Send send;
    std::function<void()> close;
    std::atomic<int> worker{0};
    std::atomic<bool> gone{false};
    int hostConnection = 0;          // its id in the current worker's host
    std::vector<std::uint8_t> hello; // what it greeted with, said again after a move
    std::string lobby;
    std::string region;
    bool inRoom = false; // from the host's answers: joined, until left
    // In a cluster: a join waits for the directory's answer, and what the client sends
    // meanwhile waits with it, in order.
    bool placing = false;
    std::deque<std::vector<std::uint8_t>> held;
    // A join into the room a seat was held in, which that room may refuse all the same (it
    // filled meanwhile): then a random join on this server instead, never a failed join.
    std::vector<std::uint8_t> seatFallback;
    int welcomesToSwallow = 0; // the replayed hello's answers
    // What the host had for it while the worker went through its current tasks: sent as one
    // batch (one WebSocket message) when they are done.
    std::vector<std::vector<std::uint8_t>> outbox;
};

// What a message from a client outside a room asks for, looked at before the host sees it.
struct Request {
    bool hello = false;
    std::vector<std::uint8_t> helloBytes;
    std::string lobby;
    std::string region;
    enum class Join { None, Random, Named, Create, Claim } join = Join::None;
    std::string room;   // a named join's or creation's name
    std::string ticket; // a claimed seat's
    std::string nickname;
    Properties properties;
    std::vector<std::uint8_t> joinBytes; // the join alone
    bool other = false;                  // anything else in the message
};

void look(const std::uint8_t* bytes, std::size_t size, Request& r, bool inBatch) {
    std::string why;
    std::optional<Message> m = decode(bytes, size, &why);
    if (!m) {
        return; // the host refuses it with its reason
    }
    if (auto* b = std::get_if<Batch>(&*m); b && !inBatch) {
        for (const auto& item : b->items) {
            look(item.data(), item.size(), r, true);
        }
    } else if (auto* h = std::get_if<Hello>(&*m)) {
        r.hello = true;
        r.helloBytes.assign(bytes, bytes + size);
        r.lobby = h->region + "/" + h->gameVersion;
        r.region = h->region;
    } else if (auto* jr = std::get_if<JoinRandom>(&*m)) {
        r.join = Request::Join::Random;
        r.nickname = jr->nickname;
        r.properties = jr->properties;
    } else if (auto* cs = std::get_if<ClaimSeat>(&*m)) {
        r.join = Request::Join::Claim;
        r.ticket = cs->ticket;
        r.nickname = cs->nickname;
        r.properties = cs->properties;
    } else if (auto* j = std::get_if<JoinRoom>(&*m)) {
        r.join = Request::Join::Named;
        r.room = j->name;
    } else if (auto* c = std::get_if<CreateRoom>(&*m)) {
        r.join = Request::Join::Create;
        r.room = c->name;
        r.joinBytes.assign(bytes, bytes + size);
    } else if (!std::holds_alternative<Batch>(*m)) {
        r.other = true;
    }
}

} // namespace

struct RoomService::Impl {
    struct Worker {
        int index = 0;
        std::unique_ptr<net::RoomHost> host;
        std::map<int, std::shared_ptr<Client>> byHost; // by host connection
        std::atomic<int> load{0};                      // clients held
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool stopping = false;
        bool roomsChanged = false;
        std::vector<std::shared_ptr<Client>> toFlush; // clients with an outbox
        std::thread thread;
    };

    RoomService& service;
    RoomServiceDef def;
    std::vector<std::unique_ptr<Worker>> workers;
    std::mutex clientsMutex;
    std::map<int, std::shared_ptr<Client>> clients;
    int nextClient = 1;
    std::atomic<std::int64_t> messagesIn{0}, bytesIn{0}, messagesOut{0}, bytesOut{0};

    Impl(RoomService& s, RoomServiceDef d) : service(s), def(std::move(d)) {}

    // The client of a transport connection (taken out of the table when `remove`), or null.
    std::shared_ptr<Client> clientOf(int connection, bool remove) {
        std::lock_guard lock(clientsMutex);
        auto it = clients.find(connection);
        if (it == clients.end()) {
            return nullptr;
        }
        std::shared_ptr<Client> c = it->second;
        if (remove) {
            clients.erase(it);
        }
        return c;
    }

    void post(int worker, std::function<void()> task) {
        Worker& w = *workers[static_cast<std::size_t>(worker)];
        {
            std::lock_guard lock(w.mutex);
            w.tasks.push_back(std::move(task));
        }
        w.wake.notify_one();
    }

    // The worker's loop: tasks as they come, the host's timed work every kTick, and what the
    // clients were given sent at most kGather after the first of it, so that what comes in a
    // burst leaves as one message a client.
    void run(Worker& w) {
        using Clock = std::chrono::steady_clock;
        auto nextTick = Clock::now() + kTick;
        auto flushAt = Clock::time_point::max();
        for (;;) {
            std::deque<std::function<void()>> batch;
            {
                std::unique_lock lock(w.mutex);
                w.wake.wait_until(lock, std::min(nextTick, flushAt),
                                  [&] { return w.stopping || !w.tasks.empty(); });
                if (w.stopping) {
                    return;
                }
                batch.swap(w.tasks);
            }
            for (auto& task : batch) {
                task();
            }
            const auto now = Clock::now();
            if (now >= nextTick) {
                w.host->tick();
                nextTick = now + kTick;
            }
            if (w.toFlush.empty()) {
                flushAt = Clock::time_point::max();
            } else if (flushAt == Clock::time_point::max()) {
                flushAt = now + kGather;
            }
            if (now >= flushAt) {
                flush(w);
                flushAt = Clock::time_point::max();
            }
            if (w.roomsChanged) {
                w.roomsChanged = false;
                publish(w);
            }
        }
    }

    void publish(Worker& w) {
        std::vector<DirectoryRoom> rooms;
        for (const net::RoomHost::RoomInfo& r : w.host->rooms()) {
            const int capacity =
                r.maxPlayers == 0 ? kMaxRoomPlayers : std::min(r.maxPlayers, kMaxRoomPlayers);
            rooms.push_back({r.name, r.region + "/" + r.gameVersion, w.index,
                             r.playerCount + r.waiting, capacity, r.isOpen, r.isVisible});
        }
        service.directory_->publish(w.index, rooms);
    }

    int leastBusy() const {
        int best = 0;
        for (std::size_t i = 1; i < workers.size(); ++i) {
            if (workers[i]->load < workers[static_cast<std::size_t>(best)]->load) {
                best = static_cast<int>(i);
            }
        }
        return best;
    }

    // Sends each client what it was given during the tasks just done, as one batch.
    void flush(Worker& w) {
        std::vector<std::shared_ptr<Client>> due;
        due.swap(w.toFlush);
        for (const auto& c : due) {
            ship(*c);
        }
    }

    // Sends what the client's outbox holds, in as few batches as the limits allow. Only the
    // worker holding the client touches its outbox.
    void ship(Client& c) {
        std::vector<std::vector<std::uint8_t>> items;
        items.swap(c.outbox);
        std::vector<std::vector<std::uint8_t>> batch;
        std::size_t bytes = 0;
        auto send = [&] {
            if (!batch.empty()) {
                std::vector<std::uint8_t> out = encodeBatch(batch);
                ++messagesOut;
                bytesOut += static_cast<std::int64_t>(out.size());
                c.send(std::move(out));
                batch.clear();
                bytes = 0;
            }
        };
        for (auto& m : items) {
            if (!batch.empty() &&
                (batch.size() == kMaxBatchItems || bytes + m.size() + 4 + 3 > kMaxMessageBytes)) {
                send();
            }
            bytes += m.size() + 4;
            batch.push_back(std::move(m));
        }
        send();
    }

    // On the worker's thread: the client is now held by it.
    void bind(Worker& w, const std::shared_ptr<Client>& c) {
        std::weak_ptr<Client> weak = c;
        Worker* worker = &w;
        c->hostConnection = w.host->attach([this, weak, worker](std::vector<std::uint8_t> bytes) {
            if (auto client = weak.lock()) {
                deliver(*worker, client, std::move(bytes));
            }
        });
        w.byHost[c->hostConnection] = c;
        ++w.load;
    }

    void unbind(Worker& w, Client& c) {
        w.byHost.erase(c.hostConnection);
        w.host->detach(c.hostConnection);
        c.hostConnection = 0;
        --w.load;
    }

    // A message of the host for the client, seen on its way out and kept for the flush.
    void deliver(Worker& w, const std::shared_ptr<Client>& c, std::vector<std::uint8_t> bytes) {
        if (bytes.empty()) {
            return;
        }
        const auto kind = static_cast<Kind>(bytes[0]);
        if (kind == Kind::Welcome && c->welcomesToSwallow > 0) {
            --c->welcomesToSwallow; // the client was moved: it is greeted already
            return;
        }
        if (kind == Kind::JoinFailed && !c->seatFallback.empty()) {
            std::vector<std::uint8_t> retry;
            retry.swap(c->seatFallback);
            onHolder(c, w.index, [this, c, retry = std::move(retry)](Worker& at) {
                joinHere(at, c, Request{.join = Request::Join::Random}, retry);
            });
            return;
        }
        if (kind == Kind::Joined) {
            c->seatFallback.clear();
            c->inRoom = true;
        } else if (kind == Kind::Left) {
            c->inRoom = false;
        }
        if (c->outbox.empty()) {
            w.toFlush.push_back(c);
        }
        c->outbox.push_back(std::move(bytes));
    }

    // Where a room of the lobby is made now: the lobby's creation point, moved to the least
    // busy worker once its own holds a few rooms' worth of players more, so that a crowd
    // arriving at once spreads over the workers.
    //
    // In a cluster the crowd was spread over the servers already, and the rooms are to fill
    // before new ones open: a new room goes to the worker of an open room of the lobby with
    // space, where the host lets it join that room instead, and the point stays put for its
    // window.
    int creationWorker(const std::string& lobby) {
        const int least = leastBusy();
        if (service.directory_->cluster()) {
            if (const auto open = service.directory_->pickForRandomJoin(lobby)) {
                return open->worker;
            }
            return service.directory_->creationWorker(lobby, least);
        }
        return service.directory_->creationWorker(lobby, least, [&](int worker) {
            return workers[static_cast<std::size_t>(worker)]->load <
                   workers[static_cast<std::size_t>(least)]->load + kCreationSpread;
        });
    }

    // The worker a join of a client outside a room should happen on, or -1 to answer here.
    int route(Worker& w, Client& c, const Request& r, std::string& refusal) {
        switch (r.join) {
        case Request::Join::None:
        case Request::Join::Claim: // a server alone holds no seats: its host says so
            return w.index;
        case Request::Join::Random: {
            const auto room = service.directory_->pickForRandomJoin(c.lobby);
            return room ? room->worker : w.index;
        }
        case Request::Join::Named: {
            const auto room = service.directory_->find(r.room);
            return room ? room->worker : w.index;
        }
        case Request::Join::Create:
            if (r.room.empty()) {
                return creationWorker(c.lobby);
            }
            if (const auto room = service.directory_->find(r.room)) {
                return room->worker; // its host says it exists
            }
            if (!service.directory_->reserve(r.room)) {
                refusal = "a room named \"" + r.room + "\" is being made";
                return -1;
            }
            return leastBusy();
        }
        return w.index;
    }

    void handle(Worker& w, const std::shared_ptr<Client>& c, std::vector<std::uint8_t> bytes) {
        if (c->gone) {
            return;
        }
        const int holder = c->worker;
        if (holder != w.index) {
            // It moved while this was on its way here: after what moved it, in order.
            post(holder, [this, c, b = std::move(bytes)]() mutable {
                handle(*workers[static_cast<std::size_t>(c->worker)], c, std::move(b));
            });
            return;
        }
        if (c->placing) {
            c->held.push_back(std::move(bytes));
            return;
        }
        if (!c->inRoom) {
            Request r;
            look(bytes.data(), bytes.size(), r, false);
            if (r.hello) {
                c->hello = r.helloBytes;
                c->lobby = r.lobby;
                c->region = r.region;
            }
            if (ClusterDirectory* cluster = service.directory_->cluster();
                cluster && !r.other && placeInCluster(w, c, *cluster, r)) {
                return;
            }
            std::string refusal;
            const int target = route(w, *c, r, refusal);
            if (target < 0) {
                deliver(w, c, encode(JoinFailed{false, refusal}));
                return;
            }
            if (target != w.index) {
                moveTo(w, c, target, std::move(bytes), r.hello);
                return;
            }
        }
        w.host->receive(c->hostConnection, bytes);
    }

    // A join of a client in a cluster that needs the directory's answer first: the hello (if
    // the message held one) is handled at once, the join when the answer comes. False when
    // the message asks nothing of the cluster.
    bool placeInCluster(Worker& w, const std::shared_ptr<Client>& c, ClusterDirectory& cluster,
                        const Request& r) {
        const bool named = r.join == Request::Join::Create && !r.room.empty();
        if (r.join != Request::Join::Random && r.join != Request::Join::Claim && !named) {
            return false;
        }
        if (r.hello) {
            w.host->receive(c->hostConnection, r.helloBytes);
        }
        c->placing = true;
        auto back = [this, c](std::function<void(Worker&)> then) {
            onHolder(c, c->worker, [this, c, then = std::move(then)](Worker& at) {
                c->placing = false;
                then(at);
                replayHeld(c);
            });
        };
        if (r.join == Request::Join::Random) {
            cluster.placeRandom(c->lobby, c->region, [this, c, r, back](Placement p) {
                back([this, c, r, p](Worker& at) { placed(at, c, r, p); });
            });
        } else if (r.join == Request::Join::Claim) {
            cluster.claim(r.ticket, [this, c, r, back](SeatClaim claim) {
                back([this, c, r, claim](Worker& at) { claimed(at, c, r, claim); });
            });
        } else {
            cluster.reserveName(r.room, [this, c, r, back](bool reachable, bool taken) {
                back([this, c, r, reachable, taken](Worker& at) {
                    if (!reachable) {
                        deliver(at, c,
                                encode(ConnectFailed{net::DisconnectCause::ExceptionOnConnect}));
                    } else if (taken) {
                        deliver(at, c,
                                encode(JoinFailed{false, "a room named \"" + r.room +
                                                             "\" is on another server"}));
                    } else {
                        joinHere(at, c, Request{.join = Request::Join::Create, .room = r.room},
                                 r.joinBytes);
                    }
                });
            });
        }
        return true;
    }

    // Runs `then` on the worker that holds the client (which may move it meanwhile), unless
    // it has gone.
    void onHolder(const std::shared_ptr<Client>& c, int worker, std::function<void(Worker&)> then) {
        post(worker, [this, c, worker, then = std::move(then)]() mutable {
            if (c->gone) {
                return;
            }
            if (c->worker != worker) {
                onHolder(c, c->worker, std::move(then));
                return;
            }
            then(*workers[static_cast<std::size_t>(worker)]);
        });
    }

    // What the client sent while its join was being placed, in order.
    void replayHeld(const std::shared_ptr<Client>& c) {
        while (!c->held.empty() && !c->placing && !c->gone) {
            std::vector<std::uint8_t> next = std::move(c->held.front());
            c->held.pop_front();
            handle(*workers[static_cast<std::size_t>(c->worker)], c, std::move(next));
        }
    }

    // A join that stays on this server, routed to its worker as a server alone routes it.
    void joinHere(Worker& w, const std::shared_ptr<Client>& c, const Request& r,
                  std::vector<std::uint8_t> bytes) {
        std::string refusal;
        const int target = route(w, *c, r, refusal);
        if (target < 0) {
            deliver(w, c, encode(JoinFailed{false, refusal}));
        } else if (target != w.index) {
            moveTo(w, c, target, std::move(bytes), false);
        } else {
            w.host->receive(c->hostConnection, bytes);
        }
    }

    // Into that room of this server when it still has space, else a random join here.
    void seatHere(Worker& w, const std::shared_ptr<Client>& c, const Request& r,
                  const std::string& room) {
        const auto listed = room.empty() ? std::nullopt : service.directory_->find(room);
        if (listed && listed->lobby == c->lobby && listed->open &&
            listed->players < listed->capacity) {
            c->seatFallback = encode(JoinRandom{r.nickname, r.properties});
            joinHere(w, c, Request{.join = Request::Join::Named, .room = room},
                     encode(JoinRoom{room, r.nickname, r.properties}));
            return;
        }
        joinHere(w, c, Request{.join = Request::Join::Random},
                 encode(JoinRandom{r.nickname, r.properties}));
    }

    void placed(Worker& w, const std::shared_ptr<Client>& c, const Request& r, const Placement& p) {
        switch (p.where) {
        case Placement::Where::Unreachable:
            deliver(w, c, encode(ConnectFailed{net::DisconnectCause::ExceptionOnConnect}));
            return;
        case Placement::Where::NoServer:
            deliver(w, c, encode(ConnectFailed{net::DisconnectCause::InvalidRegion}));
            return;
        case Placement::Where::There:
            deliver(w, c, encode(Redirect{p.address, p.room, p.ticket}));
            return;
        case Placement::Where::Here:
            if (!p.ticket.empty()) {
                service.directory_->cluster()->seatTaken(p.room, p.ticket);
            }
            seatHere(w, c, r, p.room);
            return;
        }
    }

    void claimed(Worker& w, const std::shared_ptr<Client>& c, const Request& r,
                 const SeatClaim& claim) {
        if (!claim.reachable) {
            deliver(w, c, encode(ConnectFailed{net::DisconnectCause::ExceptionOnConnect}));
        } else if (!claim.held) {
            engine::logWarning("rooms: a seat claimed with a ticket no seat is held for");
            deliver(w, c, encode(JoinFailed{true, "no seat is held for that ticket"}));
        } else {
            seatHere(w, c, r, claim.room);
        }
    }

    void moveTo(Worker& from, const std::shared_ptr<Client>& c, int target,
                std::vector<std::uint8_t> bytes, bool bytesGreet) {
        unbind(from, *c);
        // What this worker still had for it goes now, in order, and the outbox is the
        // target's from here on (the target's thread fills it once it has the client).
        std::erase(from.toFlush, c);
        ship(*c);
        // Posted before the client is marked as moved: a message that finds it moved goes
        // through the old worker, which forwards it after this.
        post(target, [this, c, target, b = std::move(bytes), bytesGreet]() mutable {
            if (c->gone) {
                return;
            }
            Worker& to = *workers[static_cast<std::size_t>(target)];
            bind(to, c);
            if (!bytesGreet && !c->hello.empty()) {
                ++c->welcomesToSwallow;
                to.host->receive(c->hostConnection, c->hello);
            }
            to.host->receive(c->hostConnection, b);
        });
        c->worker = target;
    }
};

RoomService::RoomService(RoomServiceDef def)
    : directory_(def.directory ? def.directory : std::make_shared<MemoryRoomDirectory>()),
      impl_(std::make_unique<Impl>(*this, std::move(def))) {
    Impl& m = *impl_;
    const std::string clusterPrefix =
        directory_->cluster() ? directory_->cluster()->namePrefix() : std::string();
    int n = m.def.workers;
    if (n <= 0) {
        n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    for (int i = 0; i < n; ++i) {
        auto w = std::make_unique<Impl::Worker>();
        w->index = i;
        Impl::Worker* raw = w.get();
        net::RoomHostDef host{
            .pingMs = 0,
            .rules = m.def.rules,
            .keeperPass = m.def.keeperPass,
            .wantKeeper = m.def.wantKeeper,
            .keeperWaitSeconds = m.def.keeperWaitSeconds,
            .roomNamePrefix = clusterPrefix + std::to_string(i + 1) + "-",
            .roomsChanged = [raw] { raw->roomsChanged = true; },
            .joinBeforeCreating = true,
        };
        w->host = std::make_unique<net::RoomHost>(std::move(host));
        w->host->setOnClosed([this, raw](int hostConnection) {
            auto it = raw->byHost.find(hostConnection);
            if (it == raw->byHost.end()) {
                return;
            }
            std::shared_ptr<Client> c = it->second;
            raw->byHost.erase(it);
            --raw->load;
            c->gone = true;
            impl_->flush(*raw); // its "disconnected" goes out before the close
            if (c->close) {
                c->close();
            }
        });
        m.workers.push_back(std::move(w));
    }
    for (auto& w : m.workers) {
        Impl::Worker* raw = w.get();
        w->thread = std::thread([&m, raw] { m.run(*raw); });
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
        {
            std::lock_guard lock(w->mutex);
            w->stopping = true;
        }
        w->wake.notify_one();
    }
    for (auto& w : impl_->workers) {
        if (w->thread.joinable()) {
            w->thread.join();
        }
    }
}

int RoomService::open(Send send, std::function<void()> close) {
    Impl& m = *impl_;
    auto c = std::make_shared<Client>();
    c->send = std::move(send);
    c->close = std::move(close);
    {
        std::lock_guard lock(m.clientsMutex);
        c->id = m.nextClient++;
        m.clients[c->id] = c;
    }
    const int worker = m.leastBusy();
    c->worker = worker;
    ++m.workers[static_cast<std::size_t>(worker)]->load; // counted at once, bound on its thread
    m.post(worker, [&m, c, worker] {
        Impl::Worker& w = *m.workers[static_cast<std::size_t>(worker)];
        --w.load;
        if (!c->gone) {
            m.bind(w, c);
        }
    });
    return c->id;
}

void RoomService::receive(int connection, std::vector<std::uint8_t> bytes) {
    Impl& m = *impl_;
    const std::shared_ptr<Client> c = m.clientOf(connection, false);
    if (!c) {
        return;
    }
    ++m.messagesIn;
    m.bytesIn += static_cast<std::int64_t>(bytes.size());
    const int worker = c->worker;
    m.post(worker, [&m, c, worker, b = std::move(bytes)]() mutable {
        m.handle(*m.workers[static_cast<std::size_t>(worker)], c, std::move(b));
    });
}

void RoomService::closed(int connection) {
    Impl& m = *impl_;
    const std::shared_ptr<Client> c = m.clientOf(connection, true);
    if (!c) {
        return;
    }
    // On the worker that holds it, after whatever it sent before it went.
    std::function<void()> leave;
    leave = [&m, c] {
        const int holder = c->worker;
        Impl::Worker& w = *m.workers[static_cast<std::size_t>(holder)];
        if (c->hostConnection != 0 && w.byHost.count(c->hostConnection)) {
            m.unbind(w, *c);
        }
        c->gone = true;
    };
    const int worker = c->worker;
    m.post(worker, [&m, c, worker, leave] {
        if (c->worker != worker) {
            m.post(c->worker, leave); // it moved meanwhile
            return;
        }
        leave();
    });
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
    t.messagesOut = impl_->messagesOut;
    t.bytesOut = impl_->bytesOut;
    return t;
}

} // namespace server
