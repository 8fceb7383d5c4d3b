#include "server/rooms/room_worker.h"

#include <algorithm>
#include <chrono>

#include "platform/net/net_messages.h"
#include "server/rooms/client_outbox.h"
#include "server/rooms/room_directory.h"

namespace server {
namespace {

// How often the host does its timed work (far heroes' held moves, keeper waits).
constexpr auto kTick = std::chrono::milliseconds(25);
// How long what a client is given may wait for more to go with it.
constexpr auto kGather = std::chrono::microseconds(1500);

} // namespace

RoomWorker::RoomWorker(int index, net::RoomHostDef host, RoomDirectory& directory,
                       OutboundTraffic& traffic, Deliver deliver)
    : index_(index), directory_(directory), traffic_(traffic), deliver_(std::move(deliver)) {
    host.roomsChanged = [this] { roomsChanged_ = true; };
    host_ = std::make_unique<net::RoomHost>(std::move(host));
    host_->setOnClosed([this](int hostConnection) {
        auto it = byHost_.find(hostConnection);
        if (it == byHost_.end()) {
            return;
        }
        std::shared_ptr<RoomClient> c = it->second;
        byHost_.erase(it);
        --load_;
        c->gone = true;
        flush(); // its "disconnected" goes out before the close
        if (c->close) {
            c->close();
        }
    });
}

RoomWorker::~RoomWorker() {
    stop();
    join();
}

void RoomWorker::start() {
    thread_ = std::thread([this] { run(); });
}

void RoomWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
}

void RoomWorker::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RoomWorker::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ++posted_;
    }
    wake_.notify_one();
}

// Tasks as they come, the host's timed work every kTick, and what the clients were given sent
// at most kGather after the first of it, so that what comes in a burst leaves as one message
// a client.
void RoomWorker::run() {
    using Clock = std::chrono::steady_clock;
    auto nextTick = Clock::now() + kTick;
    auto flushAt = Clock::time_point::max();
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_until(lock, std::min(nextTick, flushAt),
                             [&] { return stopping_ || !tasks_.empty(); });
            if (stopping_) {
                return;
            }
            batch.swap(tasks_);
        }
        for (auto& task : batch) {
            task();
        }
        const auto now = Clock::now();
        if (now >= nextTick) {
            host_->tick();
            nextTick = now + kTick;
        }
        if (toFlush_.empty()) {
            flushAt = Clock::time_point::max();
        } else if (flushAt == Clock::time_point::max()) {
            flushAt = now + kGather;
        }
        if (now >= flushAt) {
            flush();
            flushAt = Clock::time_point::max();
        }
        if (roomsChanged_) {
            roomsChanged_ = false;
            publish();
        }
    }
}

void RoomWorker::publish() {
    std::vector<DirectoryRoom> rooms;
    for (const net::RoomHost::RoomInfo& r : host_->rooms()) {
        rooms.push_back({r.name, r.region + "/" + r.gameVersion, index_, r.playerCount + r.waiting,
                         roomCapacity(r.maxPlayers), r.isOpen, r.isVisible});
    }
    directory_.publish(index_, rooms);
}

// Sends each client what it was given during the tasks just done, as one batch.
void RoomWorker::flush() {
    std::vector<std::shared_ptr<RoomClient>> due;
    due.swap(toFlush_);
    for (const auto& c : due) {
        shipOutbox(*c, traffic_);
    }
}

void RoomWorker::arrive(const std::shared_ptr<RoomClient>& c) {
    --load_;
    if (!c->gone) {
        bind(c);
    }
}

void RoomWorker::bind(const std::shared_ptr<RoomClient>& c) {
    std::weak_ptr<RoomClient> weak = c;
    c->hostConnection = host_->attach([this, weak](RoomClient::Bytes bytes) {
        if (auto client = weak.lock()) {
            deliver_(*this, client, std::move(bytes));
        }
    });
    byHost_[c->hostConnection] = c;
    ++load_;
}

void RoomWorker::unbind(RoomClient& c) {
    byHost_.erase(c.hostConnection);
    host_->detach(c.hostConnection);
    c.hostConnection = 0;
    --load_;
}

bool RoomWorker::holds(const RoomClient& c) const {
    // Host connection ids are the host's own: another worker's client may have the same one.
    const auto it = byHost_.find(c.hostConnection);
    return c.hostConnection != 0 && it != byHost_.end() && it->second.get() == &c;
}

void RoomWorker::give(const std::shared_ptr<RoomClient>& c, RoomClient::Bytes bytes) {
    if (c->outbox.empty()) {
        toFlush_.push_back(c);
    }
    c->outbox.push_back(std::move(bytes));
}

void RoomWorker::shipNow(const std::shared_ptr<RoomClient>& c) {
    std::erase(toFlush_, c);
    shipOutbox(*c, traffic_);
}

} // namespace server
