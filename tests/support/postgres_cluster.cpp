/*
 * Runs a private PostgreSQL cluster through the server's own command-line programs. start() finds
 * them, prepares the folder, runs initdb and pg_ctl, and only then sets running_ and the
 * connection string; each early return leaves its reason in why_. stop() does nothing unless
 * running_ is set, so the destructor can follow an explicit stop() or a failed start().
 */
#include "support/postgres_cluster.h"

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace testing_support {
namespace {

// The newest installed server programs folder (/usr/lib/postgresql/N/bin).
std::string findPostgresBin() {
    std::error_code ec;
    std::string best;
    int bestVersion = -1;
    // With ec, a missing folder gives an empty loop instead of an exception, and start() reports
    // the empty result.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string bin = entry.path().string() + "/bin";
        // Compared as numbers, so 16 beats 9; as text "9" would win.
        const int version = std::atoi(entry.path().filename().string().c_str());
        if (std::filesystem::exists(bin + "/initdb", ec) && version > bestVersion) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

} // namespace

PostgresCluster::~PostgresCluster() {
    // Runs before dir_ is destroyed, so the server is down before its folder goes.
    stop();
}

std::vector<std::string> PostgresCluster::asOwner(std::vector<std::string> argv) const {
    if (geteuid() == 0) {
        argv.insert(argv.begin(), {"runuser", "-u", "nobody", "--"});
    }
    return argv;
}

bool PostgresCluster::start() {
    bin_ = findPostgresBin();
    if (bin_.empty()) {
        why_ = "PostgreSQL's server programs are not installed (package postgresql)";
        return false;
    }
    if (dir_.path().empty()) {
        why_ = "no temporary folder";
        return false;
    }
    // initdb and the server will run as nobody, who must be able to write here.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(dir_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why_ = "cannot give the cluster folder to the user nobody";
            return false;
        }
    }
    const std::string db = dir_.path() + "/db";
    std::string output;
    if (runCommand(
            asOwner({bin_ + "/initdb", "-D", db, "-A", "trust", "-U", "postgres", "--no-sync"}),
            &output) != 0) {
        why_ = "initdb failed: " + output;
        return false;
    }
    output.clear();
    // -w waits until the server is ready, so conninfo_ works as soon as start() returns.
    if (runCommand(asOwner({bin_ + "/pg_ctl", "-D", db, "-w", "-l", dir_.path() + "/pg.log", "-o",
                            "-k " + dir_.path() + " -c listen_addresses='' -c fsync=off", "start"}),
                   &output) != 0) {
        why_ = "pg_ctl start failed: " + output;
        return false;
    }
    running_ = true;
    // libpq takes a host that begins with a slash as a socket folder.
    conninfo_ = "host=" + dir_.path() + " user=postgres dbname=postgres";
    return true;
}

void PostgresCluster::stop() {
    if (!running_) {
        return;
    }
    runCommand(asOwner({bin_ + "/pg_ctl", "-D", dir_.path() + "/db", "-w", "-m", "fast", "stop"}));
    running_ = false;
}

} // namespace testing_support
