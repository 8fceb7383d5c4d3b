// arena-keeper: the room keepers of one arena-server, as a child process of it. It reads its
// orders on standard input, one a line: first "pass <the keeper pass>", then
// "keep <room> <region> <game version>" for each room to keep; it reports "over <room>" on
// standard output when a room no longer needs it, and ends when its input closes (the server
// went). The server's address is its one argument.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "tools/room_keeper.h"

namespace {

struct Orders {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::atomic<bool> closed{false};
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: arena-keeper ws://127.0.0.1:PORT/rooms  (orders on stdin)\n");
        return 2;
    }
    engine::setLogSink([](engine::LogLevel level, std::string_view text) {
        if (level != engine::LogLevel::Info) {
            std::fprintf(stderr, "arena-keeper: %.*s\n", static_cast<int>(text.size()),
                         text.data());
        }
    });
    std::string pass;
    if (!std::getline(std::cin, pass) || pass.rfind("pass ", 0) != 0 || pass.size() <= 5) {
        std::fprintf(stderr, "arena-keeper: no pass on the first line of input\n");
        return 2;
    }
    tools::RoomKeeper keeper({.server = argv[1],
                              .pass = pass.substr(5),
                              .seed = static_cast<std::uint64_t>(
                                  std::chrono::steady_clock::now().time_since_epoch().count())});

    Orders orders;
    std::thread reader([&orders] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::lock_guard lock(orders.mutex);
            orders.lines.push_back(line);
        }
        orders.closed = true;
    });
    reader.detach(); // it ends with the input; the process may end before it

    using clock = std::chrono::steady_clock;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    auto next = clock::now();
    auto last = clock::now();
    while (!orders.closed) {
        std::vector<std::string> lines;
        {
            std::lock_guard lock(orders.mutex);
            lines.swap(orders.lines);
        }
        for (const std::string& line : lines) {
            std::istringstream in(line);
            std::string word, room, region, version;
            in >> word >> room >> region >> version;
            if (word == "keep" && !room.empty() && !region.empty()) {
                keeper.keep(room, region, version);
            } else if (!line.empty()) {
                std::fprintf(stderr, "arena-keeper: an order it does not know: %s\n", line.c_str());
            }
        }
        // Real time: a frame of every room, 60 a second; a late round takes its real length
        // (at most a tenth of a second, so that a stall does not throw the vehicles far).
        const auto now = clock::now();
        const float dt =
            std::min(0.1f, std::max(1.0f / 60, std::chrono::duration<float>(now - last).count()));
        last = now;
        for (const std::string& room : keeper.step(dt)) {
            std::printf("over %s\n", room.c_str());
            std::fflush(stdout);
        }
        next += kFrame;
        if (next < clock::now()) {
            next = clock::now();
        }
        std::this_thread::sleep_until(next);
    }
    return 0;
}
