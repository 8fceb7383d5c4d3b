/*
 * Runs the keeper processes and shares rooms out among them over pipes. The server writes "pass"
 * and "keep" lines to a child's input, and one reader thread per child takes "over" lines from its
 * output and reaps the process when that output closes. The one mutex guards the list of children,
 * their room sets and the definition. A child that ended stays in the list, marked as not alive,
 * until the pool is destroyed.
 */
#include "server/rooms/keeper_pool.h"
#include "platform/engine/log.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

extern char** environ;

namespace server {

namespace {

// A pipe may take only part of the text at once, so this goes on from where the last write
// stopped.
void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            return; // the child has gone: its reader will notice
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

struct KeeperPool::Impl {
    struct Child {
        pid_t pid = 0;
        int input = -1;  // its standard input
        int output = -1; // its standard output
        std::set<std::string> rooms;
        // Atomic because the destructor polls it without the mutex while the reader thread sets
        // it.
        std::atomic<bool> alive{true};
        std::thread reader;
    };

    KeeperPoolDef def;
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<Child>> children;

    // Reads "over <room>" lines until the child's output closes (it ended).
    void read(Child* c) {
        // A read may end in the middle of a line. If "over ro" comes first and "om1\n" next, the
        // first part waits here until the newline completes it.
        std::string pending;
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(c->output, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (line.rfind("over ", 0) == 0) {
                    // Dropping the room frees its place, so a later want() may give this child
                    // another one.
                    std::lock_guard lock(mutex);
                    c->rooms.erase(line.substr(5));
                }
            }
        }
        // Reaped here so that no zombie is left. The mutex is not held during this wait, so the
        // rest of the pool carries on.
        int status = 0;
        ::waitpid(c->pid, &status, 0);
        std::lock_guard lock(mutex);
        c->alive = false;
        if (!c->rooms.empty()) {
            engine::logWarning("keepers: a room keeper ended with " +
                               std::to_string(c->rooms.size()) + " rooms (status " +
                               std::to_string(status) + "); they play on without it");
        }
        // Rooms of an ended child must not count in roomCount().
        c->rooms.clear();
    }

    // Called with the mutex held, as it adds to the list and reads the definition. On failure it
    // returns nullptr with the reason in error, and both pipes are closed again.
    Child* spawn(std::string& error) {
        int in[2], out[2];
        // Close-on-exec keeps these pipe ends out of other children. One that inherited the write
        // end of a sibling's input would keep that input from ever closing.
        if (::pipe2(in, O_CLOEXEC) != 0) {
            error = std::strerror(errno);
            return nullptr;
        }
        if (::pipe2(out, O_CLOEXEC) != 0) {
            error = std::strerror(errno);
            ::close(in[0]);
            ::close(in[1]);
            return nullptr;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies at 0 and 1 do not carry the close-on-exec flag, so they survive into the new
        // program.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // Nothing else of the server goes along: a child that held the server's sockets
        // would keep its clients' connections open after the server died.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        std::vector<char*> argv{const_cast<char*>(def.program.c_str()),
                                const_cast<char*>(def.server.c_str()), nullptr};
        // A process group of its own: a Ctrl-C at the server's terminal asks the server to
        // drain, and the keepers keep their rooms' bots until the server lets them go.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group numbered after the child's own pid.
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t pid = 0;
        const int rc =
            ::posix_spawn(&pid, def.program.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The server has just closed its copies of the child's ends. Had it kept the write end of
        // the output, the reader would never see that output close.
        if (rc != 0) {
            error = "cannot start " + def.program + ": " + std::strerror(rc);
            ::close(in[1]);
            ::close(out[0]);
            return nullptr;
        }
        auto c = std::make_unique<Child>();
        c->pid = pid;
        c->input = in[1];
        c->output = out[0];
        // The pass goes in before the child is in the list, so it is ahead of every "keep" line.
        writeAll(c->input, "pass " + def.pass + "\n");
        // The list owns the child through a unique_ptr, so this address stays good for the reader
        // thread when the vector grows.
        Child* raw = c.get();
        c->reader = std::thread([this, raw] { read(raw); });
        children.push_back(std::move(c));
        return raw;
    }
};

KeeperPool::KeeperPool(KeeperPoolDef def) : impl_(std::make_unique<Impl>()) {
    impl_->def = std::move(def);
    // A child that has gone must not end the server when it is written to.
    ::signal(SIGPIPE, SIG_IGN);
}

KeeperPool::~KeeperPool() {
    std::vector<Impl::Child*> all;
    {
        // The lock is let go before the wait below, because a reader needs it to mark its child as
        // ended.
        std::lock_guard lock(impl_->mutex);
        for (auto& c : impl_->children) {
            if (c->input >= 0) {
                ::close(c->input); // the child ends when its input closes
                c->input = -1;
            }
            all.push_back(c.get());
        }
    }
    // One deadline for all the children together: closing the pool waits about 3 seconds at most
    // before killing, however many there are.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (Impl::Child* c : all) {
        while (c->alive && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (c->alive) {
            ::kill(c->pid, SIGKILL);
        }
        // Joined before the output is closed, since the reader uses that descriptor until it ends.
        c->reader.join();
        ::close(c->output);
    }
}

// Only children started after this get the new address, as it is passed to them on their command
// line.
void KeeperPool::setServer(std::string server) {
    std::lock_guard lock(impl_->mutex);
    impl_->def.server = std::move(server);
}

bool KeeperPool::want(const std::string& room, const std::string& region,
                      const std::string& gameVersion) {
    Impl& m = *impl_;
    std::lock_guard lock(m.mutex);
    // The "keep" line separates its words with spaces and ends at a newline, so an empty word or
    // one with white space would shift the fields or start another line.
    for (const std::string* word : {&room, &region, &gameVersion}) {
        if (word->empty() || word->find_first_of(" \t\r\n") != std::string::npos) {
            engine::logWarning("keepers: no keeper for room \"" + room + "\": a name with spaces");
            return false;
        }
    }
    // The emptiest living child with space wins: with 25, 12 and 9 rooms and a limit of 25, the
    // one with 9.
    Impl::Child* best = nullptr;
    for (auto& c : m.children) {
        if (c->alive && static_cast<int>(c->rooms.size()) < m.def.roomsPerProcess &&
            (!best || c->rooms.size() < best->rooms.size())) {
            best = c.get();
        }
    }
    if (!best) {
        int alive = 0;
        for (auto& c : m.children) {
            alive += c->alive ? 1 : 0;
        }
        // Only living children count towards the limit, so one that ended may be replaced. Nothing
        // is started before setServer() has given an address.
        if (alive >= m.def.maxProcesses || m.def.server.empty()) {
            engine::logWarning("keepers: no keeper for room \"" + room + "\": all " +
                               std::to_string(alive) + " are full");
            return false;
        }
        std::string error;
        best = m.spawn(error);
        if (!best) {
            engine::logWarning("keepers: no keeper for room \"" + room + "\": " + error);
            return false;
        }
    }
    // Counted at once, before the child says anything, so that the next want() sees the place as
    // taken.
    best->rooms.insert(room);
    writeAll(best->input, "keep " + room + " " + region + " " + gameVersion + "\n");
    return true;
}

int KeeperPool::processCount() const {
    std::lock_guard lock(impl_->mutex);
    int n = 0;
    for (const auto& c : impl_->children) {
        n += c->alive ? 1 : 0;
    }
    return n;
}

int KeeperPool::roomCount() const {
    std::lock_guard lock(impl_->mutex);
    int n = 0;
    for (const auto& c : impl_->children) {
        n += static_cast<int>(c->rooms.size());
    }
    return n;
}

std::string KeeperPool::makePass() {
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[16] = {};
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // A short read fails the stream too, so a pass is never made from partly filled bytes.
    if (!random) {
        return {}; // no keepers then: the caller checks
    }
    static const char* digits = "0123456789abcdef";
    std::string pass;
    // Each byte gives two digits, the high half first: 0xa7 becomes "a7", and 16 bytes become 32
    // digits.
    for (unsigned char b : bytes) {
        pass += digits[b >> 4];
        pass += digits[b & 15];
    }
    return pass;
}

} // namespace server
