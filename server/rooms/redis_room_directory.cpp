/*
 * Publishes this server's rooms to a directory in Redis shared by a cluster, and asks it where
 * joins go. One thread owns the connection: run() connects, refreshes the entries, then runs the
 * jobs queued by place(), claim(), reserveName() and serverUnanswered(). Workers hand over rooms
 * and seats under a mutex, for a later refresh to write. Questions about this server's own rooms
 * go to local_ and need no Redis. start() launches the thread; stop() joins it and answers the
 * jobs still queued.
 */
#include "server/rooms/redis_room_directory.h"

#include <hiredis/hiredis.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/socket_link.h"
#include "server/rooms/connection_probe.h"
#include "server/rooms/redis_keys.h"
#include "server/rooms/redis_placement.h"
#include "server/rooms/redis_unanswered.h"

namespace server {

namespace keys = redis_keys;

namespace {

using Args = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Lets a unique_ptr own a hiredis reply, so that early returns free it. The nested elements of an
// array reply go with it and must not be freed or kept on their own.
struct ReplyFree {
    void operator()(redisReply* r) const {
        if (r) {
            freeReplyObject(r);
        }
    }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// How long a name taken for a room about to be made is held before the room registers it.
constexpr int kNameHoldMs = 10000;
// The wait after failed connection attempts doubles from the first value up to the longest: 100,
// 200, 400, 800, 1600, then 2000 ms.
constexpr auto kFirstPause = std::chrono::milliseconds(100);
constexpr auto kLongestPause = std::chrono::seconds(2);
// A pending publication does not count as due until this long after the last refresh, so that many
// changes in a burst share one write.
constexpr auto kPublishGap = std::chrono::milliseconds(100);
// Bounds the connection attempt and each wait for Redis. Jobs and refreshes share one thread, so a
// silent Redis holds up everything queued for at least this long.
constexpr int kCommandTimeoutMs = 1000;
// How long this server tries to connect to a server a client says did not answer it.
constexpr auto kProbeBound = std::chrono::milliseconds(500);

// A null pointer and nil, integer or array replies read as an empty string, so a missing key looks
// like an empty value. The length is passed because a value may contain zero bytes.
std::string text(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS ||
                 r->type == REDIS_REPLY_ERROR)
               ? std::string(r->str, r->len)
               : std::string();
}

bool usableAddress(const std::string& address) {
    return net::parseSocketAddress(address).has_value();
}

} // namespace

// The state behind the directory, split by thread: the public methods queue work or change fields
// under the mutex, and the directory's thread does the talking to Redis. The atomics are there to
// be read or set from other threads without the lock.
struct RedisRoomDirectory::Impl {
    RedisRoomDirectory& self;
    RedisDirectoryDef def;
    // Made anew for each directory object, so a restarted server joins the cluster as a new one
    // and the entries under its former id are left to expire.
    std::string id = keys::randomHex(12);
    std::string address;

    // Guards stopping, publishPending, jobs, letGo and filled where threads meet. publish() also
    // changes local_ under it, so that rooms and seats move in step.
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<bool> leaving{false}; // this server's entries are gone and stay so
    bool publishPending = false;
    // Work for the directory's thread, run in the order posted. Each job must call its caller's
    // callback even when the directory is stopping, or that caller would wait for ever.
    std::deque<std::function<void()>> jobs;
    // Seats to let go at the next refresh, with the rooms that count their clients; and the
    // seats filled on each worker, which go with its next publication.
    std::vector<Seat> letGo;
    std::map<int, std::vector<Seat>> filled;
    // True from a successful refresh until the connection is lost. A connection that has not yet
    // registered this server does not count, so no placement is asked before the entries are
    // written.
    std::atomic<bool> reachable{false};
    std::atomic<int> clusterServers{0};
    std::atomic<int> clusterRooms{0};
    std::atomic<int> clusterPlayers{0};
    std::thread thread;

    // The directory's thread only.
    redisContext* ctx = nullptr;
    // Set when hiredis fails on the connection and acted on later by lost(). The context is not
    // freed on the spot, because the code that made the call may still go on to use it.
    bool broken = false;
    bool saidLost = false;
    bool saidReachable = false;
    bool saidRefused = false;

    Impl(RedisRoomDirectory& s, RedisDirectoryDef d) : self(s), def(std::move(d)) {}

    void say(engine::LogLevel level, const std::string& line) {
        engine::logLine(level, "cluster: " + line);
    }

    // Drops the connection and makes joins fail fast. The cluster counts keep their last values
    // and letGo keeps its seats. The warning comes once per outage: saidLost is cleared only after
    // a refresh has worked again.
    void lost(const std::string& why) {
        // A write to a Redis that went raises SIGPIPE on this thread, where it is blocked:
        // taken here so that it does not stay pending.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec none{0, 0};
        while (sigtimedwait(&pipe, nullptr, &none) > 0) {
        }
        if (ctx) {
            redisFree(ctx);
            ctx = nullptr;
        }
        broken = false;
        reachable = false;
        if (!saidLost) {
            saidLost = true;
            say(engine::LogLevel::Warning,
                "the room directory in Redis at " + def.redis.text() + " cannot be reached (" +
                    why + "): rooms in play go on, joins fail until it is back");
        }
    }

    // Opens the connection and logs in, but does not set reachable; that waits for the first
    // refresh. Each failure goes through lost(), which leaves ctx null for the next attempt.
    bool connect() {
        // The timeout is split into seconds and microseconds: 1000 ms gives 1 and 0, and 1500 ms
        // would give 1 and 500000.
        const timeval timeout{kCommandTimeoutMs / 1000, (kCommandTimeoutMs % 1000) * 1000};
        ctx = def.redis.socketPath.empty()
                  ? redisConnectWithTimeout(def.redis.host.c_str(), def.redis.port, timeout)
                  : redisConnectUnixWithTimeout(def.redis.socketPath.c_str(), timeout);
        if (!ctx || ctx->err) {
            // hiredis reports most failures in a context with err set, and null means it could not
            // allocate one. The message is copied into a std::string for the call, so it outlives
            // the context that lost() frees.
            lost(ctx ? ctx->errstr : "no memory for a connection");
            return false;
        }
        // The connect timeout covers only connecting; this one bounds the later commands on the
        // same connection.
        redisSetTimeout(ctx, timeout);
        if (!def.password.empty()) {
            Reply auth = command({"AUTH", def.password});
            if (!auth || auth->type == REDIS_REPLY_ERROR) {
                lost(auth ? "it refused the password" : "no answer to the password");
                return false;
            }
        }
        // Named for this server, so that Redis's client list shows whose connection it is
        // (and when it is gone, all it sent has been applied). A Redis that refuses the name
        // is served all the same.
        command({"CLIENT", "SETNAME", keys::connection(id)});
        return true;
    }

    // Sends one command and waits for its reply. Null means no connection or a failed one; a
    // refusal by Redis is a reply of type error and leaves the connection in use. Arguments go
    // with their lengths, so spaces and zero bytes in a name cannot split or cut a command.
    Reply command(const Args& args) {
        if (!ctx) {
            return nullptr;
        }
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        Reply r(static_cast<redisReply*>(
            redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lengths.data())));
        if (!r) {
            broken = true;
        }
        return r;
    }

    // All the commands in one round trip; empty when the connection failed.
    std::vector<Reply> pipeline(const std::vector<Args>& commands) {
        std::vector<Reply> out;
        if (!ctx) {
            return out;
        }
        for (const Args& args : commands) {
            std::vector<const char*> argv;
            std::vector<std::size_t> lengths;
            for (const std::string& a : args) {
                argv.push_back(a.data());
                lengths.push_back(a.size());
            }
            if (redisAppendCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(),
                                       lengths.data()) != REDIS_OK) {
                broken = true;
                return {};
            }
        }
        for (std::size_t i = 0; i < commands.size(); ++i) {
            void* raw = nullptr;
            if (redisGetReply(ctx, &raw) != REDIS_OK) {
                broken = true;
                return {};
            }
            out.emplace_back(static_cast<redisReply*>(raw));
        }
        return out;
    }

    // This server's entries written again (with their expiry pushed on; taken out once it
    // leaves), the seats whose clients came let go, and the cluster read back.
    bool refresh(std::string& why) {
        // Expiry times are reckoned by Redis's clock, so servers whose own clocks differ still
        // agree on who is live. TIME gives seconds and microseconds: "1700000000" and "250000"
        // become 1700000000250 ms.
        Reply time = command({"TIME"});
        if (!time || time->type != REDIS_REPLY_ARRAY || time->elements < 2) {
            why = time && time->type == REDIS_REPLY_ERROR ? text(time.get()) : "no answer";
            return false;
        }
        const long long nowMs = std::atoll(text(time->element[0]).c_str()) * 1000 +
                                std::atoll(text(time->element[1]).c_str()) / 1000;
        const std::string expiry = std::to_string(def.expiryMs);
        // The rooms and the seats their players filled, as one: a seat goes in the same
        // transaction as the record that counts its client.
        std::vector<DirectoryRoom> rooms;
        std::vector<Seat> seats;
        {
            // publish() changes the rooms and moves the filled seats under this same lock, so the
            // copy taken here cannot have a seat to let go without the room state published with
            // it.
            std::lock_guard lock(mutex);
            rooms = self.local_.rooms();
            seats.swap(letGo);
        }
        const bool written = write(nowMs, expiry, rooms, seats, why);
        if (!written) {
            // Let go next time.
            std::lock_guard lock(mutex);
            // Part of the failed write may have been applied. Repeating it does no harm, since
            // removing a seat or ticket that is already gone does nothing.
            letGo.insert(letGo.end(), seats.begin(), seats.end());
        }
        return written && readCluster(nowMs, why);
    }

    // Builds the whole refresh as one batch. A leaving server removes its entries instead of
    // renewing them, yet still lets its seats go; the names of its rooms are not deleted and run
    // out with their expiry.
    bool write(long long nowMs, const std::string& expiry, const std::vector<DirectoryRoom>& rooms,
               const std::vector<Seat>& seats, std::string& why) {
        // The load is the players in all this server's rooms: rooms of 3 and 5 give 8. The
        // placement script adds the held seats itself.
        int load = 0;
        for (const DirectoryRoom& r : rooms) {
            load += r.players;
        }
        std::vector<Args> commands;
        if (leaving) {
            // Gone from the directory, which places no join here any more.
            commands.push_back({"ZREM", keys::kServers, id});
            commands.push_back({"DEL", keys::server(id), keys::rooms(id)});
            for (const Seat& seat : seats) {
                commands.push_back({"ZREM", keys::seats(seat.room), seat.ticket});
                commands.push_back({"DEL", keys::ticket(seat.ticket)});
            }
            return sent(commands, why);
        }
        // The score is the moment this server stops counting as live, so expiryMs has to be longer
        // than the time between refreshes or the server would drop out in between. The next
        // command clears servers whose moment has passed, whoever they were.
        commands.push_back({"ZADD", keys::kServers, std::to_string(nowMs + def.expiryMs), id});
        commands.push_back({"ZREMRANGEBYSCORE", keys::kServers, "-inf", std::to_string(nowMs)});
        commands.push_back({"HSET", keys::server(id), "address", address, "region", def.region,
                            "load", std::to_string(load)});
        commands.push_back({"PEXPIRE", keys::server(id), expiry});
        // The hash is deleted and rebuilt so that closed rooms vanish from it. Inside the
        // transaction no placement can run between the two steps and find the server without
        // rooms. The seats go here too: with 3 players and 1 seat in a room for 4, dropping the
        // seat before the fourth player is recorded would show a free place.
        commands.push_back({"MULTI"});
        commands.push_back({"DEL", keys::rooms(id)});
        if (!rooms.empty()) {
            Args hset{"HSET", keys::rooms(id)};
            for (const DirectoryRoom& r : rooms) {
                hset.push_back(r.name);
                hset.push_back(
                    keys::encodeRoom({r.players, r.capacity, r.open, r.visible, r.lobby}));
            }
            commands.push_back(std::move(hset));
            commands.push_back({"PEXPIRE", keys::rooms(id), expiry});
        }
        for (const Seat& seat : seats) {
            commands.push_back({"ZREM", keys::seats(seat.room), seat.ticket});
            commands.push_back({"DEL", keys::ticket(seat.ticket)});
        }
        commands.push_back({"EXEC"});
        // Writes each name without NX, which renews it and turns the short hold of reserveName()
        // into one that lasts as long as the room is refreshed.
        for (const DirectoryRoom& r : rooms) {
            commands.push_back({"SET", keys::name(r.name), id, "PX", expiry});
        }
        return sent(commands, why);
    }

    // The commands in one round trip; false with the reason when one failed.
    bool sent(const std::vector<Args>& commands, std::string& why) {
        std::vector<Reply> written = pipeline(commands);
        if (written.size() != commands.size()) {
            why = "the connection failed";
            return false;
        }
        for (const Reply& r : written) {
            if (r->type == REDIS_REPLY_ERROR) {
                why = text(r.get());
                return false;
            }
        }
        return true;
    }

    // The live servers and their rooms read back, for the counts.
    bool readCluster(long long nowMs, std::string& why) {
        Reply ids = command({"ZRANGEBYSCORE", keys::kServers, std::to_string(nowMs), "+inf"});
        if (!ids || ids->type != REDIS_REPLY_ARRAY) {
            why = ids ? text(ids.get()) : "the connection failed";
            return false;
        }
        std::vector<Args> reads;
        std::vector<std::string> live;
        for (std::size_t i = 0; ids->type == REDIS_REPLY_ARRAY && i < ids->elements; ++i) {
            live.push_back(text(ids->element[i]));
            // Two reads per server, so the replies for server i are found at 2 * i and 2 * i + 1.
            reads.push_back({"HGETALL", keys::server(live.back())});
            reads.push_back({"HGETALL", keys::rooms(live.back())});
        }
        std::vector<Reply> read = pipeline(reads);
        if (read.size() != reads.size()) {
            why = "the connection failed";
            return false;
        }
        int servers = 0;
        int roomCount = 0;
        int players = 0;
        for (std::size_t i = 0; i < live.size(); ++i) {
            const redisReply* server = read[2 * i].get();
            const redisReply* serverRooms = read[2 * i + 1].get();
            if (server->type != REDIS_REPLY_ARRAY || server->elements == 0) {
                continue; // its entries lapsed
            }
            ++servers;
            // HGETALL alternates names and values, so the record sits at f + 1. A record that does
            // not decode is left out of both counts.
            for (std::size_t f = 0;
                 serverRooms->type == REDIS_REPLY_ARRAY && f + 1 < serverRooms->elements; f += 2) {
                if (auto record = keys::decodeRoom(text(serverRooms->element[f + 1]))) {
                    ++roomCount;
                    players += record->players;
                }
            }
        }
        clusterServers = servers;
        clusterRooms = roomCount;
        clusterPlayers = players;
        return true;
    }

    // A refusal of Redis where an answer was due (a script it cannot run, a Redis too old):
    // said once, and the join fails as with Redis out of reach.
    Placement refused(const std::string& what) {
        if (!saidRefused) {
            saidRefused = true;
            say(engine::LogLevel::Warning, "the room directory in Redis at " + def.redis.text() +
                                               " refused a placement: " + what);
        }
        return {Placement::Where::Unreachable};
    }

    // Asks the script for a seat and translates its answer. The ticket is made here and sent
    // along, so the seat is already held under it when the reply arrives. If the reply is lost or
    // refused below, nobody gets that ticket and the seat lapses after seatMs.
    Placement place(const std::string& lobby, const std::string& region,
                    const std::optional<RoomPlan>& make, const std::string& avoid) {
        if (!ctx || !reachable) {
            return {Placement::Where::Unreachable};
        }
        redis_placement::Ask ask{
            lobby,      region,       keys::randomHex(net::wire::kTicketLength),
            def.seatMs, std::nullopt, avoid};
        if (make) {
            // A planned room starts with 0 players, so only its held seats count as taken until
            // its server registers it.
            ask.make = keys::RoomRecord{0, make->capacity, make->open, make->visible, lobby};
        }
        Reply r = command(redis_placement::command(ask));
        if (!r) {
            return {Placement::Where::Unreachable};
        }
        if (r->type != REDIS_REPLY_ARRAY) {
            return refused(r->type == REDIS_REPLY_ERROR ? text(r.get()) : "no array");
        }
        std::vector<std::string> fields;
        for (std::size_t i = 0; i < r->elements; ++i) {
            fields.push_back(text(r->element[i]));
        }
        const redis_placement::Answer a = redis_placement::read(fields);
        switch (a.kind) {
        case redis_placement::Answer::Kind::NoRoom:
            return {Placement::Where::NoRoom};
        case redis_placement::Answer::Kind::NoServer:
            return {Placement::Where::NoServer};
        case redis_placement::Answer::Kind::Garbled:
            return refused("an answer of no known form");
        case redis_placement::Answer::Kind::Seat:
            break;
        }
        // A seat on this server carries no address, as the client need not be sent elsewhere. The
        // plan stays empty unless the room is still to be made.
        Placement p{a.serverId == id ? Placement::Where::Here : Placement::Where::There,
                    a.serverId == id ? "" : a.address, a.room, ask.ticket, std::nullopt};
        if (a.plan) {
            p.plan = RoomPlan{a.plan->capacity, a.plan->open, a.plan->visible};
        }
        // The script looks only at how an address begins, so the whole of it is parsed here before
        // a client is sent there.
        if (p.where == Placement::Where::There && !usableAddress(p.address)) {
            return refused("server " + a.serverId + " registered no ws:// or wss:// address");
        }
        return p;
    }

    // The first flag of the result is false only when Redis could not answer; the second is true
    // only when the ticket held a seat on this server. A text that is not a ticket is turned down
    // before it becomes part of a key, without asking Redis.
    SeatClaim claim(const std::string& ticket) {
        if (!keys::isHex(ticket, net::wire::kTicketLength)) {
            return {true, false, "", std::nullopt};
        }
        if (!ctx || !reachable) {
            return {false, false, "", std::nullopt};
        }
        // Reading and deleting in one command makes a ticket good for one claim, even if two
        // arrive together. The seat in the room's sorted set stays and goes on counting until it
        // is let go or lapses.
        Reply r = command({"GETDEL", keys::ticket(ticket)});
        if (!r) {
            return {false, false, "", std::nullopt};
        }
        const auto seat = keys::decodeSeat(text(r.get()));
        if (r->type != REDIS_REPLY_STRING || !seat || seat->serverId != id) {
            return {true, false, "", std::nullopt};
        }
        SeatClaim out{true, true, seat->room, std::nullopt};
        // A nil reply means the room has no plan left and out.plan stays empty, while a null
        // pointer means the connection failed.
        Reply plan = command({"GET", keys::plan(seat->room)});
        if (!plan) {
            return {false, false, "", std::nullopt};
        }
        if (const auto record = keys::decodeRoom(text(plan.get()))) {
            out.plan = RoomPlan{record->capacity, record->open, record->visible};
        }
        return out;
    }

    // Holds a name for this server across the cluster. NX leaves an existing holder alone, and the
    // GET then shows who has it, so a name this server already holds is not reported as taken. A
    // SET that found the name held still returns a reply; null means only a failed connection.
    void reserveName(const std::string& name, bool& reachableNow, bool& takenNow) {
        reachableNow = ctx && reachable;
        takenNow = false;
        if (!reachableNow) {
            return;
        }
        Reply set = command({"SET", keys::name(name), id, "NX", "PX", std::to_string(kNameHoldMs)});
        Reply holder = command({"GET", keys::name(name)});
        if (!set || !holder) {
            reachableNow = false;
            return;
        }
        takenNow = text(holder.get()) != id;
    }

    // The seat held under the ticket goes; then the live servers that registered that address
    // (never this one) are tried, and when none takes a connection they leave the servers
    // joins are placed on, at once, rather than when their entries lapse. One that is alive
    // comes back with its next refresh.
    void serverUnanswered(const std::string& unanswered, const std::string& ticket) {
        const auto target = net::parseSocketAddress(unanswered);
        if (!ctx || !reachable || !target || !keys::isHex(ticket, net::wire::kTicketLength)) {
            return;
        }
        // The probe comes last in the condition, so it runs only when the directory returned
        // servers to try. It is made on this thread, and refreshes and other jobs wait for it.
        Reply found = command(redis_unanswered::command({unanswered, ticket, id}));
        if (!found || found->type != REDIS_REPLY_ARRAY || found->elements == 0 ||
            takesConnections(target->host, target->port, kProbeBound)) {
            return;
        }
        for (std::size_t i = 0; i < found->elements; ++i) {
            const std::string dead = text(found->element[i]);
            command({"ZREM", keys::kServers, dead});
            say(engine::LogLevel::Warning,
                "server " + dead + " at " + unanswered +
                    " answers neither a client sent there nor this server: no joins go there "
                    "until it refreshes its entries");
        }
    }

    // May be called from any thread. The lock is released before the wake, so the directory's
    // thread does not wake only to wait for it.
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    // Each pass waits for work or a due time, connects if needed, refreshes, then runs the jobs
    // taken. With this order a job sees a connection made in the same pass, and while Redis is
    // away it is answered at once as unreachable.
    void run() {
        // hiredis writes with plain send(): a Redis that goes must not end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // Blocks the signal for this thread alone; a failed write then shows up as an error from
        // hiredis, and lost() takes the pending signal away.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        Clock::duration pause = kFirstPause;
        auto nextConnect = Clock::now();
        auto nextRefresh = Clock::now();
        auto lastRefresh = Clock::time_point();
        for (;;) {
            std::deque<std::function<void()>> todo;
            bool refreshNow = false;
            {
                std::unique_lock lock(mutex);
                auto due = ctx ? nextRefresh : nextConnect;
                if (ctx && publishPending) {
                    due = std::min(due, lastRefresh + kPublishGap);
                }
                wake.wait_until(lock, due, [&] { return stopping || !jobs.empty(); });
                // No job has been taken out of the queue yet in this pass, so leaving here loses
                // none: stop() runs them.
                if (stopping) {
                    break;
                }
                todo.swap(jobs);
                const auto now = Clock::now();
                refreshNow =
                    now >= nextRefresh || (publishPending && now >= lastRefresh + kPublishGap);
                // Cleared under the lock and before the rooms are read, so a publication that
                // comes later sets it again and gets a refresh of its own.
                if (refreshNow) {
                    publishPending = false;
                }
            }
            const auto now = Clock::now();
            if (!ctx && now >= nextConnect) {
                if (connect()) {
                    pause = kFirstPause;
                    // A new connection refreshes at once: reachable turns true only through a
                    // refresh, and the entries may have expired during the outage.
                    refreshNow = true;
                } else {
                    // The pause counts from before the attempt, so time spent in a slow connect is
                    // part of it.
                    nextConnect = now + pause;
                    pause = std::min<Clock::duration>(pause * 2, kLongestPause);
                }
            }
            if (ctx && refreshNow) {
                std::string why;
                if (refresh(why)) {
                    reachable = true;
                    if (saidLost || !saidReachable) {
                        say(engine::LogLevel::Info,
                            std::string("the room directory in Redis at ") + def.redis.text() +
                                (saidLost ? " is back" : " holds this server as " + id));
                    }
                    saidLost = false;
                    saidReachable = true;
                } else {
                    // An error reply from Redis ends the connection just as a network failure
                    // does, and the next pass that is due starts afresh.
                    lost(why);
                    nextConnect = now + pause;
                }
                lastRefresh = now;
                nextRefresh = now + std::chrono::milliseconds(def.refreshMs);
            }
            for (auto& job : todo) {
                job();
                // Checked after each job, so the jobs behind a failed one find no context and
                // answer at once instead of each waiting for a timeout.
                if (broken) {
                    lost("the connection failed");
                    nextConnect = Clock::now() + pause;
                }
            }
        }
        if (ctx) {
            redisFree(ctx);
            ctx = nullptr;
        }
    }
};

RedisRoomDirectory::RedisRoomDirectory(RedisDirectoryDef def)
    : impl_(std::make_unique<Impl>(*this, std::move(def))) {}

// The queued jobs refer to the Impl, so they have to be run off before it is destroyed.
RedisRoomDirectory::~RedisRoomDirectory() {
    stop();
}

// The address is stored before the thread exists, which is why the thread reads it without a lock.
// Call this once: assigning over a thread that is still running ends the program.
void RedisRoomDirectory::start(const std::string& publicAddress) {
    impl_->address = publicAddress;
    impl_->thread = std::thread([this] { impl_->run(); });
}

// Can be called again: the second call finds no thread to join. It does not take this server out
// of Redis, so without an earlier leave() its entries stay until they expire.
void RedisRoomDirectory::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_one();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    // Whoever still waits for an answer hears that the directory is gone.
    std::deque<std::function<void()>> left;
    {
        std::lock_guard lock(impl_->mutex);
        // Taken out first and run without the lock, so a callback that posts again does not
        // deadlock. The callbacks run on the caller's thread here, and with stopping set they
        // report the directory as unreachable.
        left.swap(impl_->jobs);
    }
    for (auto& job : left) {
        job();
    }
}

// Called with a worker's rooms after its new players are counted in them. Only that worker's
// filled seats move to letGo; those of other workers wait for their own publications.
void RedisRoomDirectory::publish(int worker, const std::vector<DirectoryRoom>& rooms) {
    {
        // The worker's rooms and the seats its new players filled change together.
        std::lock_guard lock(impl_->mutex);
        local_.publish(worker, rooms);
        if (auto it = impl_->filled.find(worker); it != impl_->filled.end()) {
            impl_->letGo.insert(impl_->letGo.end(), it->second.begin(), it->second.end());
            impl_->filled.erase(it);
        }
        impl_->publishPending = true;
    }
    impl_->wake.notify_one();
}

// Looks only at the rooms published on this server; place() is the choice across the cluster.
std::optional<DirectoryRoom> RedisRoomDirectory::pickForRandomJoin(const std::string& lobby) const {
    return local_.pickForRandomJoin(lobby);
}

std::optional<DirectoryRoom> RedisRoomDirectory::find(const std::string& name) const {
    return local_.find(name);
}

// Reserves the name among this server's rooms only, while reserveName() asks the cluster.
bool RedisRoomDirectory::reserve(const std::string& name) {
    return local_.reserve(name);
}

// Frees the local reservation only. A hold taken in Redis by reserveName() runs out by itself
// after kNameHoldMs.
void RedisRoomDirectory::release(const std::string& name) {
    local_.release(name);
}

int RedisRoomDirectory::creationWorker(const std::string& lobby, int fallback,
                                       const std::function<bool(int worker)>& fits,
                                       Clock::time_point now) {
    return local_.creationWorker(lobby, fallback, fits, now);
}

int RedisRoomDirectory::roomCount() const {
    return local_.roomCount();
}

int RedisRoomDirectory::playerCount() const {
    return local_.playerCount();
}

// Returns at once. The arguments are copied into the job because it runs later on another thread.
// The callback runs on the directory's thread, or on the one calling stop(), so it should hand its
// result on quickly: refreshes and other joins wait behind it.
void RedisRoomDirectory::place(const std::string& lobby, const std::string& region,
                               const std::optional<RoomPlan>& make, const std::string& avoid,
                               std::function<void(Placement)> done) {
    Impl& im = *impl_;
    im.post([&im, lobby, region, make, avoid, done = std::move(done)] {
        done(im.stopping ? Placement{Placement::Where::Unreachable}
                         : im.place(lobby, region, make, avoid));
    });
}

void RedisRoomDirectory::claim(const std::string& ticket, std::function<void(SeatClaim)> done) {
    Impl& im = *impl_;
    im.post([&im, ticket, done = std::move(done)] {
        done(im.stopping ? SeatClaim{false, false, "", std::nullopt} : im.claim(ticket));
    });
}

// When the directory is stopping both flags stay false, so the caller must look at reachable
// before it trusts that the name is free.
void RedisRoomDirectory::reserveName(const std::string& name,
                                     std::function<void(bool reachable, bool taken)> done) {
    Impl& im = *impl_;
    im.post([&im, name, done = std::move(done)] {
        bool reachable = false;
        bool taken = false;
        if (!im.stopping) {
            im.reserveName(name, reachable, taken);
        }
        done(reachable, taken);
    });
}

// The callback carries no result: it comes after the check, whether or not a server was taken out,
// so a caller can place the client again knowing the check is over.
void RedisRoomDirectory::serverUnanswered(const std::string& address, const std::string& ticket,
                                          std::function<void()> done) {
    Impl& im = *impl_;
    im.post([&im, address, ticket, done = std::move(done)] {
        if (!im.stopping) {
            im.serverUnanswered(address, ticket);
        }
        done();
    });
}

// Call this before the publication that counts the client. The seat waits under its worker until
// then and goes on counting, so the room may look one fuller for a moment but not one emptier.
void RedisRoomDirectory::seatFilled(int worker, const Seat& seat) {
    std::lock_guard lock(impl_->mutex);
    impl_->filled[worker].push_back(seat);
}

// No player will take this seat's place in the count, so it goes straight to letGo without waiting
// for a worker's publication.
void RedisRoomDirectory::seatLost(const Seat& seat) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->letGo.push_back(seat);
        impl_->publishPending = true;
    }
    impl_->wake.notify_one();
}

// Cannot be undone: later refreshes keep removing the entries. The thread goes on running, so jobs
// are still answered until stop().
void RedisRoomDirectory::leave() {
    impl_->leaving = true;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->publishPending = true; // taken out at the next write, soon
    }
    impl_->wake.notify_one();
}

std::string RedisRoomDirectory::namePrefix() const {
    return impl_->id + "-";
}

// The id does not change after construction, so the reference needs no lock and holds as long as
// the directory does.
const std::string& RedisRoomDirectory::serverId() const {
    return impl_->id;
}

bool RedisRoomDirectory::reachable() const {
    return impl_->reachable;
}

// The three cluster counts come from the last refresh that read them, so they are 0 before the
// first and may be out of date during an outage.
int RedisRoomDirectory::clusterServerCount() const {
    return impl_->clusterServers;
}

int RedisRoomDirectory::clusterRoomCount() const {
    return impl_->clusterRooms;
}

int RedisRoomDirectory::clusterPlayerCount() const {
    return impl_->clusterPlayers;
}

} // namespace server
