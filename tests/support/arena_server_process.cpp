/*
 * Turns an ArenaServerDef into a command line and environment, launches the server and learns its
 * address from its own output. Port 0 may be requested, so the URL and port are read from the
 * announced line, not from the definition. A separate helper makes a certificate pair whose paths
 * can go into that definition.
 */
#include "support/arena_server_process.h"

#include <cstdlib>

namespace testing_support {

bool ArenaServerProcess::start(const std::string& program, const ArenaServerDef& def) {
    std::vector<std::string> argv = {
        program,      "--port",       std::to_string(def.port),     "--data",
        data_.path(), "--rate-limit", std::to_string(def.rateLimit)};
    if (def.http) {
        argv.push_back("--http");
    }
    if (!def.certFile.empty()) {
        argv.insert(argv.end(), {"--cert", def.certFile, "--key", def.keyFile});
    }
    argv.insert(argv.end(), def.extraArgs.begin(), def.extraArgs.end());
    if (def.openFiles > 0) {
        const std::string limit = std::to_string(def.openFiles);
        // prlimit replaces itself with the server, so the child's process id stays the server's.
        // Soft and hard limits are equal, so an unprivileged server cannot raise its own.
        argv.insert(argv.begin(), {"prlimit", "--nofile=" + limit + ":" + limit});
    }
    std::vector<std::string> env = {"ARENA_LEADERBOARD_SECRET=" + def.secret,
                                    "ARENA_SERVER_POSTGRES=" + def.postgres};
    env.insert(env.end(), def.env.begin(), def.env.end());
    if (!process_.start(argv, env)) {
        return false;
    }
    const std::string marker = "listening on ";
    const std::string line =
        process_.waitForLine([&](const std::string& l) { return l.find(marker) != l.npos; });
    // Empty means the child ended or the wait passed without the marker.
    if (line.empty()) {
        return false;
    }
    baseUrl_ = line.substr(line.find(marker) + marker.size());
    port_ = std::atoi(baseUrl_.substr(baseUrl_.rfind(':') + 1).c_str());
    caFile_ = def.certFile.empty() ? data_.path() + "/localhost-cert.pem" : def.certFile;
    return port_ > 0;
}

bool makeTestCertificate(const std::string& folder, std::string& certFile, std::string& keyFile) {
    certFile = folder + "/cert.pem";
    keyFile = folder + "/key.pem";
    std::string output;
    // -nodes leaves the key unencrypted, so nothing asks for a passphrase. Both names are in
    // subjectAltName because clients match the host against it, and an IP address needs its own
    // entry.
    const int code = runCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                 "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keyFile,
                                 "-out", certFile, "-days", "2", "-subj", "/CN=localhost",
                                 "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"},
                                &output);
    return code == 0;
}

} // namespace testing_support
