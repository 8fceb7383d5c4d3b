// A room worker: one thread with a room host that holds its share of the server's rooms, and
// the clients bound to that host. Tasks posted to it run in order on its thread, so a room's
// messages are handled in order and rooms on different workers never wait for each other.
// Between tasks the host does its timed work, what the clients were given leaves in batches
// soon after the first of it (client_outbox.h), and the room directory hears of the worker's
// rooms when they changed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/room_host.h"
#include "server/rooms/room_client.h"

namespace server {

class RoomDirectory;
struct OutboundTraffic;

class RoomWorker {
public:
    // What becomes of a message of the host for one of the worker's clients (on its thread).
    using Deliver = std::function<void(RoomWorker& worker, const std::shared_ptr<RoomClient>&,
                                       RoomClient::Bytes)>;

    RoomWorker(int index, net::RoomHostDef host, RoomDirectory& directory, OutboundTraffic& traffic,
               Deliver deliver);
    ~RoomWorker(); // stop() and join()
    RoomWorker(const RoomWorker&) = delete;
    RoomWorker& operator=(const RoomWorker&) = delete;

    void start();
    // Asks the thread to end after the task in hand; join() waits for it. Every worker of a
    // service is asked before any is waited for.
    void stop();
    void join();

    int index() const { return index_; }
    // The clients held, and those on their way (counted when posted, so that the next one is
    // placed knowing of them). From any thread.
    int load() const { return load_; }
    void expect() { ++load_; }

    // From any thread: runs on the worker's thread, after what was posted before.
    void post(std::function<void()> task);
    // Tasks posted so far (from any thread).
    std::uint64_t posted() const { return posted_; }

    // The rest on the worker's thread only.
    net::RoomHost& host() { return *host_; }
    // An expected client arrives: bound unless it has gone meanwhile.
    void arrive(const std::shared_ptr<RoomClient>& client);
    // The client is now held here, with a connection of its own to the host.
    void bind(const std::shared_ptr<RoomClient>& client);
    void unbind(RoomClient& client);
    bool holds(const RoomClient& client) const;
    // Keeps a message for the client, sent with the rest at the next flush.
    void give(const std::shared_ptr<RoomClient>& client, RoomClient::Bytes bytes);
    // Sends what the client was given now, for a client about to leave this worker.
    void shipNow(const std::shared_ptr<RoomClient>& client);
    // Sends every client what it was given so far, each as one batch.
    void flush();

private:
    void run();
    void publish();

    const int index_;
    std::unique_ptr<net::RoomHost> host_;
    RoomDirectory& directory_;
    OutboundTraffic& traffic_;
    Deliver deliver_;
    std::map<int, std::shared_ptr<RoomClient>> byHost_; // by host connection
    std::atomic<int> load_{0};
    std::atomic<std::uint64_t> posted_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    bool roomsChanged_ = false;
    std::vector<std::shared_ptr<RoomClient>> toFlush_; // clients with an outbox
    std::thread thread_;
};

} // namespace server
