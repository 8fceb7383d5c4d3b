// A throwaway PostgreSQL cluster for one test: made with initdb in a temporary folder and
// served by pg_ctl on a Unix socket in that folder (no TCP port), then stopped and removed.
// initdb refuses to run as root, so as root the cluster belongs to the user "nobody".
#pragma once

#include <string>

#include "support/child_process.h"

namespace testing_support {

class PostgresCluster {
public:
    PostgresCluster() = default;
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // False when PostgreSQL is not installed or the cluster did not start; why() tells.
    bool start();
    void stop();
    // A libpq connection string for the cluster.
    const std::string& conninfo() const { return conninfo_; }
    const std::string& why() const { return why_; }

private:
    std::vector<std::string> asOwner(std::vector<std::string> argv) const;

    TempDir dir_;
    std::string bin_;
    std::string conninfo_;
    std::string why_;
    bool running_ = false;
};

} // namespace testing_support
