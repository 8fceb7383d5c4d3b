// The real arena-server, started by a test on 127.0.0.1 and a free port, with its own data
// folder, and stopped by its process id when the object goes. The test program defines
// ARENA_SERVER_PROGRAM (the built program's path).
#pragma once

#include <string>
#include <vector>

#include "support/child_process.h"

namespace testing_support {

struct ArenaServerDef {
    bool http = false;    // plain HTTP instead of HTTPS
    std::string certFile; // HTTPS with this certificate (else the server makes one)
    std::string keyFile;
    std::string secret = "t3s"; // ARENA_LEADERBOARD_SECRET
    std::string postgres;       // a connection string: PostgreSQL instead of SQLite
    int rateLimit = 0;          // requests per second and address; 0: none
    int openFiles = 0;          // the server's limit on open files (0: the test's own)
    int port = 0;               // 0: a free one (a server started again takes its last one)
    std::vector<std::string> extraArgs;
    std::vector<std::string> env; // more of its environment, "NAME=value"
};

class ArenaServerProcess {
public:
    // False when the program did not start listening; output() tells why.
    bool start(const std::string& program, const ArenaServerDef& def = {});
    void stop() { process_.stop(); }

    // "https://127.0.0.1:PORT" (or http://)
    const std::string& baseUrl() const { return baseUrl_; }
    int port() const { return port_; }
    const std::string& dataDir() const { return data_.path(); }
    // The certificate a client must trust: the given one, or the one the server made.
    const std::string& caFile() const { return caFile_; }
    const std::string& output() const { return process_.output(); }
    ChildProcess& process() { return process_; }

private:
    TempDir data_;
    ChildProcess process_;
    std::string baseUrl_;
    std::string caFile_;
    int port_ = 0;
};

// A self-signed certificate for localhost and 127.0.0.1 made now with the openssl program;
// false when that failed.
bool makeTestCertificate(const std::string& folder, std::string& certFile, std::string& keyFile);

} // namespace testing_support
