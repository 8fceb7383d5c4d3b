// A Redis server of the test's own, on a socket file in a fresh temporary folder, saving
// nothing; stopped by its process id. It can be stopped and started again on the same socket
// (a Redis that goes away and comes back).
#pragma once

#include <unistd.h>

#include <string>

#include "support/child_process.h"

namespace roomtest {

class ThrowawayRedis {
public:
    // Whether this machine has the program at all; a test without it is skipped.
    static bool installed() { return ::access(kProgram, X_OK) == 0; }

    // With a password, Redis takes no command before it is given.
    bool start(const std::string& password = {}) {
        std::vector<std::string> argv{kProgram,     "--port",      "0", "--unixsocket",
                                      socketPath(), "--save",      "",  "--appendonly",
                                      "no",         "--daemonize", "no"};
        if (!password.empty()) {
            argv.insert(argv.end(), {"--requirepass", password});
        }
        return process_.start(argv) &&
               !process_
                    .waitForLine(
                        [](const std::string& line) {
                            return line.find("eady to accept connections") != std::string::npos;
                        },
                        std::chrono::seconds(20))
                    .empty();
    }
    void stop() { process_.stop(); }
    std::string socketPath() const { return folder_.path() + "/redis.sock"; }
    std::string address() const { return "unix:" + socketPath(); }
    const std::string& output() const { return process_.output(); }

    static constexpr const char* kProgram = "/usr/bin/redis-server";

private:
    testing_support::TempDir folder_;
    testing_support::ChildProcess process_;
};

} // namespace roomtest
