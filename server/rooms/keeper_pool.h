// The room keepers of this server: arena-keeper child processes, each keeping up to
// roomsPerProcess rooms (their engines one after another on its one thread). Keepers run in
// processes of their own rather than on threads of the server because the engine keeps one
// current engine and one object registry per process, and because a keeper that fails then
// takes only its own rooms' bots with it: the server and its rooms play on, with a player as
// master. A room that wants a keeper goes to the process with the fewest rooms that has
// space; a new process starts when none has, up to maxProcesses. A child learns the keeper
// pass on its input (never on its command line or in its environment).
#pragma once

#include <memory>
#include <string>

namespace server {

struct KeeperPoolDef {
    std::string program; // arena-keeper
    std::string server;  // where the children connect: "ws://127.0.0.1:PORT/rooms"
    std::string pass;    // the keeper pass
    int maxProcesses = 4;
    int roomsPerProcess = 25;
};

class KeeperPool {
public:
    explicit KeeperPool(KeeperPoolDef def);
    ~KeeperPool(); // closes the children's input and waits for them (killed after 3 s)
    KeeperPool(const KeeperPool&) = delete;
    KeeperPool& operator=(const KeeperPool&) = delete;

    // The address the children connect to, once the server knows its port.
    void setServer(std::string server);
    // Thread-safe. False (with a logged reason) when no keeper can take the room: the
    // players then play without one once the host stops waiting.
    bool want(const std::string& room, const std::string& region, const std::string& gameVersion);

    int processCount() const;
    int roomCount() const;

    // A new random pass: 32 hex digits from the system's random source.
    static std::string makePass();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
