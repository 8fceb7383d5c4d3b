// arena-server under a flood of connections: the caps per address and in total, and the limit
// on open files. The flood comes from one loopback address, the players it must not shut out
// from others (127.0.0.2 and up), as they would come from other machines.
#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <thread>
#include <vector>

#include "loopback_peer.h"
#include "support/arena_server_process.h"

namespace {

using namespace servertest;
using testing_support::ArenaServerProcess;

const char* const kBoard = "/leaderboard_game/addscore.php?f=BoardMax&game=tobraio&num=10&day=0";
// The start of a request that never ends: what a slow or hostile client leaves open.
const char* const kHalfRequest = "GET /leaderboard_game/addscore.php?f=Bo";

// Connections from one address, each with half a request sent.
struct Flood {
    std::vector<int> fds;
    Flood(const std::string& source, int port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = connectFrom(source, port);
            if (fd >= 0) {
                sendAll(fd, kHalfRequest);
                fds.push_back(fd);
            }
        }
    }
    ~Flood() { closeAll(); }
    void closeAll() {
        for (int fd : fds) {
            ::close(fd);
        }
        fds.clear();
    }
    // How many of them the server has closed (what it sent before is kept in `answers`), once
    // at least `expected` are, or after a generous wait.
    int closedByServer(int expected, std::vector<std::string>* answers = nullptr) {
        std::vector<bool> closed(fds.size(), false);
        std::vector<std::string> got(fds.size());
        int count = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (count < expected && std::chrono::steady_clock::now() < end) {
            std::vector<pollfd> waiting;
            std::vector<std::size_t> which;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!closed[i]) {
                    waiting.push_back({fds[i], POLLIN, 0});
                    which.push_back(i);
                }
            }
            if (::poll(waiting.data(), waiting.size(), 100) <= 0) {
                continue;
            }
            for (std::size_t k = 0; k < waiting.size(); ++k) {
                if (waiting[k].revents == 0) {
                    continue;
                }
                char chunk[2048];
                const ssize_t n = ::recv(waiting[k].fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0) {
                    got[which[k]].append(chunk, static_cast<std::size_t>(n));
                } else {
                    closed[which[k]] = true;
                    ++count;
                }
            }
        }
        if (answers) {
            *answers = got;
        }
        return count;
    }
};

int linesWith(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ConnectionCaps, AFloodOfHalfOpenConnectionsFromOneAddressLeavesAnothersReadsAndJoins) {
    ArenaServerProcess server;
    // The default caps: 64 connections per address.
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--keepers", "0"}}))
        << server.output();
    EXPECT_NE(server.output().find("(64 per address)"), std::string::npos) << server.output();
    const auto started = std::chrono::steady_clock::now();
    Flood flood("127.0.0.1", server.port(), 300);
    ASSERT_EQ(flood.fds.size(), 300u);
    std::vector<std::string> answers;
    EXPECT_EQ(flood.closedByServer(300 - 64, &answers), 300 - 64);
    int busy = 0;
    for (const std::string& a : answers) {
        if (a.rfind("HTTP/1.1 503", 0) == 0) {
            EXPECT_NE(a.find("Retry-After: 5"), std::string::npos) << a;
            ++busy;
        }
    }
    EXPECT_GE(busy, 1) << "a connection shed after its request came is told to come back";

    // Another address reads the board and joins a room while the flood holds its 64.
    const int reader = connectFrom("127.0.0.2", server.port());
    ASSERT_GE(reader, 0);
    const std::string board = getOn(reader, kBoard);
    EXPECT_EQ(board.rfind("HTTP/1.1 200", 0), 0u) << board;
    ::close(reader);
    std::string error;
    EXPECT_FALSE(joinRoomFrom("127.0.0.2", server.port(), error).empty()) << error;

    // One line a second at most tells of the shedding, however many were shed.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    server.stop(); // everything it logged is read
    const int lines = linesWith(server.output(), "connections shed: 127.0.0.1 has 64 open");
    EXPECT_GE(lines, 1) << server.output();
    EXPECT_LE(lines, static_cast<int>(seconds) + 2) << server.output();
}

TEST(ConnectionCaps, AtTheOpenFilesLimitNewConnectionsAreShedAndOpenOnesServed) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM,
                             {.http = true,
                              .openFiles = 256,
                              .extraArgs = {"--keepers", "0", "--max-connections-per-address", "0",
                                            "--threads", "2", "--room-workers", "2"}}))
        << server.output();
    // What 256 open files leave beside the database, the threads, the log and a reserve.
    const std::string marker = "up to ";
    const std::size_t at = server.output().find(marker);
    ASSERT_NE(at, std::string::npos) << server.output();
    const int cap = std::atoi(server.output().c_str() + at + marker.size());
    EXPECT_GT(cap, 100) << server.output();
    EXPECT_LE(cap, 256 - 32) << server.output();
    EXPECT_NE(server.output().find(" connections (any number per address), 256 open files"),
              std::string::npos)
        << server.output();
    const int player = connectFrom("127.0.0.2", server.port());
    ASSERT_GE(player, 0);
    ASSERT_EQ(getOn(player, kBoard).rfind("HTTP/1.1 200", 0), 0u);

    const int count = cap + 150;
    Flood flood("127.0.0.3", server.port(), count);
    ASSERT_EQ(flood.fds.size(), static_cast<std::size_t>(count));
    // The player holds one place; the flood takes the rest and no more.
    EXPECT_EQ(flood.closedByServer(count - (cap - 1)), count - (cap - 1));
    // The player's open connection is still served; a new one is not.
    const std::string again = getOn(player, kBoard);
    EXPECT_EQ(again.rfind("HTTP/1.1 200", 0), 0u) << again;
    const int late = connectFrom("127.0.0.4", server.port());
    ASSERT_GE(late, 0);
    const std::string refused = getOn(late, kBoard);
    EXPECT_TRUE(refused.empty() || refused.rfind("HTTP/1.1 503", 0) == 0) << refused;
    ::close(late);
    ::close(player);

    // The flood gone, its places are given back.
    flood.closeAll();
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answer.rfind("HTTP/1.1 200", 0) != 0 && std::chrono::steady_clock::now() < end) {
        const int fresh = connectFrom("127.0.0.4", server.port());
        answer = fresh >= 0 ? getOn(fresh, kBoard) : "";
        ::close(fresh);
        if (answer.rfind("HTTP/1.1 200", 0) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    server.stop();
    EXPECT_NE(server.output().find("connections shed: " + std::to_string(cap) + " open"),
              std::string::npos)
        << server.output();
}

} // namespace
