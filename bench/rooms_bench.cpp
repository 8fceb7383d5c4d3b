// The room service under load: one arena-server on 127.0.0.1 with N rooms of 10 clients each,
// for N = 1, 10, 50, 100, 200, 1000 (or those given). The clients speak the room protocol through
// the game's own WebSocket link, many to a process: each joins a room the way the match does,
// creates its hero and moves it at the network rate (20 times a second), with the time it
// sent in the transform's z; every client takes the others' transforms and times their way
// through the server. Printed per N:
//   rooms=<n> clients=<n> server_cpu_ms_per_s=<x> relay_ms_p50=<x> relay_ms_p99=<y>
//   client_kb_per_s=<z>
// server_cpu_ms_per_s is the server process's CPU time per second of wall time (its keepers
// are not counted: this run has none, the clients' heroes are the room's only ones);
// client_kb_per_s is what one client receives, the WebSocket payload.
//
// The server is told to take every client: no cap per address on connections or on rooms made
// (they all come from 127.0.0.1) and a total cap above the level's clients; each process raises its
// open-files limit.
//
//   bench_rooms SERVER_PROGRAM [--rooms 1,10,50,100,200,1000] [--seconds 5] [-- SERVER OPTIONS]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/net/link.h"
#include "platform/net/net_messages.h"

namespace {

using namespace net::wire;
using Clock = std::chrono::steady_clock;

// Also the size that CreateRoom asks for, so a room made here is filled by exactly these clients
// and the client total is rooms times this number.
constexpr int kClientsPerRoom = 10;
// Seconds between two moves of one client; 0.05 gives 20 a second.
constexpr double kSendPeriod = 0.05;

// Turns a clock reading into a plain number, because times travel between processes as text and
// inside a float coordinate. On Linux the steady clock is the machine's monotonic clock, which is
// what makes a time taken in one process comparable in another.
double seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// Lifts the soft limit on open files to the hard one, which needs no privilege. Each client holds
// a socket, and a large run can pass the usual soft limit. If either call fails, the limit simply
// stays as it was.
void raiseFileLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

// --- a client process ------------------------------------------------------------------------

struct Client {
    // Null before this client's turn to connect and again after its link has closed; the main loop
    // skips such clients.
    std::unique_ptr<net::Link> link;
    int actor = 0;
    bool joined = false;
    bool failed = false;
    // The network view of this client's hero, valid once it has joined.
    int view = 0;
    // Offset on the circle in radians, the client's index in its process, so that heroes of one
    // process are spread out.
    double phase = 0;
    // Earliest time of the next move. Zero makes the first one go out in the same pass that sees
    // the join.
    double nextSend = 0;
    std::int64_t bytes = 0; // received while measuring
};

void send(Client& c, const Message& m) {
    c.link->send(encode(m));
}

// Where a client's hero is at a time: it drives round a small circle (every hero near every
// other) at the pace of a bare core, with the time in its z (which the room's referee judges as
// motion too: a metre a second), and faces where it goes.
ViewTransform heroAt(const Client& c, double now) {
    const double angle = now * 0.5 + c.phase;
    return {c.view,
            {static_cast<float>(10 * std::cos(angle)), static_cast<float>(10 * std::sin(angle)),
             static_cast<float>(std::fmod(now, 1000.0))},
            engine::Quat::fromZ(static_cast<float>(angle * 57.3))};
}

// Runs `count` clients against `url`. Once they are all in a room (or a minute has passed)
// it prints "joined <n>" and reads "measure <from> <to>" (steady-clock seconds, the same in
// every process of the machine); after <to> it prints "bytes=<total> samples=<ms,...>".
int runClients(const std::string& url, int count) {
    raiseFileLimit();
    engine::setLogSink([](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) {
            std::fprintf(stderr, "bench client: %.*s\n", static_cast<int>(text.size()),
                         text.data());
        }
    });
    std::vector<Client> clients(static_cast<std::size_t>(count));
    const auto start = Clock::now();
    std::size_t connected = 0;
    std::vector<float> samples;
    bool reported = false;
    double measureFrom = 1e300, measureTo = 1e300;
    std::atomic<bool> told{false};
    std::thread orders([&] {
        double from = 0, to = 0;
        if (std::scanf(" measure %lf %lf", &from, &to) == 2) {
            measureFrom = from;
            measureTo = to;
        }
        told = true;
    });
    for (;;) {
        const double now = seconds(Clock::now());
        // A few hundred a second: rooms fill as they would with players arriving.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        while (connected < clients.size() &&
               connected < static_cast<std::size_t>(elapsed * 400 + 10)) {
            Client& c = clients[connected];
            c.link = net::connectTo(url);
            c.phase = static_cast<double>(connected);
            send(c, Hello{"eu", "bench", ""});
            send(c, JoinRandom{"bench", {}});
            ++connected;
        }
        const bool measuring = told && now >= measureFrom && now < measureTo;
        int joined = 0;
        for (Client& c : clients) {
            if (!c.link) {
                continue;
            }
            net::Link::Arrivals a = c.link->take();
            // What came, with the messages of each batch taken out in order.
            std::vector<Message> got;
            for (const auto& bytes : a.messages) {
                if (measuring) {
                    c.bytes += static_cast<std::int64_t>(bytes.size());
                }
                std::optional<Message> m = decode(bytes);
                if (auto* b = m ? std::get_if<Batch>(&*m) : nullptr) {
                    for (const auto& item : b->items) {
                        if (std::optional<Message> inner = decode(item)) {
                            got.push_back(std::move(*inner));
                        }
                    }
                } else if (m) {
                    got.push_back(std::move(*m));
                }
            }
            for (std::optional<Message> m : got) {
                if (auto* f = std::get_if<JoinFailed>(&*m)) {
                    if (f->random) {
                        send(c, CreateRoom{"", true, true, kClientsPerRoom, "bench", {}});
                    } else {
                        c.failed = true;
                    }
                } else if (auto* j = std::get_if<Joined>(&*m)) {
                    c.joined = true;
                    c.actor = j->localActor;
                    c.view = c.actor * kViewsPerActor + 1;
                    // Made where its first move takes it from: a hero's moves are judged.
                    const ViewTransform at = heroAt(c, now);
                    send(c, Create{c.view,
                                   c.actor,
                                   "Player",
                                   at.position,
                                   at.rotation,
                                   0,
                                   {std::string(), 0}});
                } else if (auto* t = std::get_if<Transforms>(&*m); t && measuring) {
                    for (const ViewTransform& v : t->views) {
                        const double age = std::fmod(now, 1000.0) - v.position.z;
                        if (age >= 0 && age < 10) {
                            samples.push_back(static_cast<float>(age * 1000));
                        }
                    }
                }
            }
            if (a.closed) {
                c.failed = true;
                c.link.reset();
                continue;
            }
            joined += c.joined ? 1 : 0;
            if (c.joined && now >= c.nextSend) {
                c.nextSend = now + kSendPeriod;
                send(c, Transforms{0, {heroAt(c, now)}});
            }
        }
        if (!reported && connected == clients.size() && (joined == count || elapsed > 60)) {
            reported = true;
            std::printf("joined %d\n", joined);
            std::fflush(stdout);
        }
        if (told && now >= measureTo) {
            std::int64_t total = 0;
            for (const Client& c : clients) {
                total += c.bytes;
            }
            std::printf("bytes=%lld samples=", static_cast<long long>(total));
            for (std::size_t i = 0; i < samples.size(); ++i) {
                std::printf(i ? ",%.3f" : "%.3f", static_cast<double>(samples[i]));
            }
            std::printf("\n");
            std::fflush(stdout);
            orders.join();
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// --- the coordinator -------------------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    int in = -1;  // its standard input
    int out = -1; // its standard output
};

// Starts a program with its standard input and output on pipes; stderr stays shared with this
// process. args[0] must be a path, since execv does not search PATH. The caller owns the two
// returned descriptors and has to wait for the process.
Child spawn(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // The duplicates on 0 and 1 are enough. A leftover copy of a write end would keep its
        // reader from ever seeing the end.
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            close(fd);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if the program could not be run. _exit leaves the parent's buffered output
        // and exit handlers, copied by the fork, untouched.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    return {pid, in[1], out[0]};
}

// One line of a child's output (without the newline); empty when it ended.
std::string readLine(int fd) {
    std::string line;
    char c;
    // One byte at a time, so nothing beyond the newline is consumed and no buffer has to be kept
    // between calls on the same descriptor.
    while (read(fd, &c, 1) == 1) {
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    return line;
}

// Reads lines of the server until it says where it listens.
int serverPort(int fd) {
    for (;;) {
        const std::string line = readLine(fd);
        if (line.empty()) {
            return 0;
        }
        const auto at = line.find("listening on http://127.0.0.1:");
        if (at != std::string::npos) {
            // The searched text is 30 characters long, so this points at the port; atoi stops at
            // the first character that is not a digit.
            return std::atoi(line.c_str() + at + 30);
        }
    }
}

// User plus system time the process has used so far, from Linux's /proc. Zero if the entry cannot
// be read. With 100 ticks a second, 250 user and 50 system ticks give 3.0 seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program name in parentheses and may itself hold spaces or
    // parentheses, so counting starts after the last one. What follows is field 3, where the loop
    // begins.
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Takes the value at index p * (n - 1), rounded down, without interpolating: with 11 samples the
// median is index 5 and p = 0.99 gives index 9. It reorders v, which does not change the result of
// a later call.
double percentile(std::vector<float>& v, double p) {
    if (v.empty()) {
        return 0;
    }
    const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return static_cast<double>(v[k]);
}

int runLevel(const std::string& self, const std::string& serverProgram, int rooms, double measure,
             const std::vector<std::string>& extraServerArgs) {
    const std::string data =
        (std::filesystem::temp_directory_path() / ("bench-rooms-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(data);
    // Every client is on 127.0.0.1: no cap per address (on connections or on rooms made), and
    // room for all of them.
    std::vector<std::string> serverArgs{serverProgram,
                                        "--http",
                                        "--port",
                                        "0",
                                        "--data",
                                        data,
                                        "--keepers",
                                        "0",
                                        "--rate-limit",
                                        "0",
                                        "--max-connections-per-address",
                                        "0",
                                        "--rooms-per-address",
                                        "0",
                                        "--max-connections",
                                        std::to_string(rooms * kClientsPerRoom + 1000)};
    serverArgs.insert(serverArgs.end(), extraServerArgs.begin(), extraServerArgs.end());
    Child server = spawn(serverArgs);
    const int port = serverPort(server.out);
    if (port == 0) {
        std::fprintf(stderr, "bench_rooms: the server did not start\n");
        kill(server.pid, SIGKILL);
        waitpid(server.pid, nullptr, 0);
        return 1;
    }
    // The server's further lines are not read: it only writes a few.
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/rooms";
    const int clients = rooms * kClientsPerRoom;
    const int processes = std::max(1, std::min(8, clients / 50));
    std::vector<Child> children;
    for (int i = 0; i < processes; ++i) {
        const int share = clients / processes + (i < clients % processes ? 1 : 0);
        children.push_back(spawn({self, "--client-process", url, std::to_string(share)}));
    }
    int joined = 0;
    for (const Child& c : children) {
        const std::string line = readLine(c.out);
        if (line.rfind("joined ", 0) == 0) {
            joined += std::atoi(line.c_str() + 7);
            continue;
        }
        int status = 0;
        waitpid(c.pid, &status, 0);
        std::fprintf(stderr,
                     "bench_rooms: a client process ended before its clients joined (%s %d)\n",
                     WIFSIGNALED(status) ? "signal" : "exit code",
                     WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    }
    // Everyone is in: two seconds to settle, then the window, the same for every process.
    const double from = seconds(Clock::now()) + 2;
    const double to = from + measure;
    const std::string order = "measure " + std::to_string(from) + " " + std::to_string(to) + "\n";
    for (const Child& c : children) {
        (void)!write(c.in, order.data(), order.size());
    }
    const auto at = [](double t) {
        return Clock::time_point(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t)));
    };
    std::this_thread::sleep_until(at(from));
    const double cpuBegin = cpuSeconds(server.pid);
    std::this_thread::sleep_until(at(to));
    const double cpuEnd = cpuSeconds(server.pid);

    long long bytes = 0;
    std::vector<float> samples;
    for (const Child& c : children) {
        const std::string line = readLine(c.out);
        const auto b = line.find("bytes=");
        if (b == std::string::npos) {
            continue;
        }
        bytes += std::atoll(line.c_str() + b + 6);
        std::istringstream list(line.substr(line.find("samples=") + 8));
        std::string item;
        while (std::getline(list, item, ',')) {
            if (!item.empty()) {
                samples.push_back(std::strtof(item.c_str(), nullptr));
            }
        }
        close(c.in);
        close(c.out);
        waitpid(c.pid, nullptr, 0);
    }
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
    close(server.in);
    close(server.out);
    std::filesystem::remove_all(data);

    const double kbPerS = joined > 0 ? static_cast<double>(bytes) / 1024.0 / measure / joined : 0;
    std::printf("rooms=%d clients=%d server_cpu_ms_per_s=%.1f relay_ms_p50=%.2f "
                "relay_ms_p99=%.2f client_kb_per_s=%.2f\n",
                rooms, joined, (cpuEnd - cpuBegin) * 1000 / measure, percentile(samples, 0.5),
                percentile(samples, 0.99), kbPerS);
    std::fflush(stdout);
    return joined == clients ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    if (argc == 4 && std::string(argv[1]) == "--client-process") {
        return runClients(argv[2], std::atoi(argv[3]));
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_rooms SERVER_PROGRAM [--rooms 1,10,50,100,200,1000] "
                             "[--seconds 5]\n");
        return 2;
    }
    raiseFileLimit();
    std::vector<int> levels{1, 10, 50, 100, 200, 1000};
    double measure = 5;
    std::vector<std::string> extraServerArgs;
    for (int i = 2; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--") {
            extraServerArgs.assign(argv + i + 1, argv + argc);
            break;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_rooms: %s needs a value\n", a.c_str());
            return 2;
        }
        if (a == "--rooms") {
            levels.clear();
            std::istringstream list(argv[i + 1]);
            std::string item;
            while (std::getline(list, item, ',')) {
                const int n = std::atoi(item.c_str());
                if (n < 1 || n > 1000) {
                    std::fprintf(stderr, "bench_rooms: --rooms wants numbers from 1 to 1000\n");
                    return 2;
                }
                levels.push_back(n);
            }
        } else if (a == "--seconds") {
            measure = std::atof(argv[i + 1]);
            if (measure < 1 || measure > 600) {
                std::fprintf(stderr, "bench_rooms: --seconds wants 1 to 600\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "bench_rooms: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    int status = 0;
    for (int rooms : levels) {
        status |=
            runLevel(ec ? std::string(argv[0]) : self, argv[1], rooms, measure, extraServerArgs);
    }
    return status;
}
