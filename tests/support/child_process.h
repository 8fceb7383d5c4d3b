// Programs a test starts and stops itself: a server under test, initdb and pg_ctl, openssl.
// A started child is stopped (SIGTERM, then SIGKILL after a generous wait) by its process id
// when the object goes, so no test leaves a server behind.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a path, or a name looked up in PATH) with the extra environment entries
    // ("NAME=value") added; its stdout and stderr come to this side through one pipe.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    // Reads output lines until one satisfies `match` (returned) or the child ends or the
    // wait passes (empty text). Every line read is kept in output().
    std::string waitForLine(const std::function<bool(const std::string&)>& match,
                            std::chrono::seconds wait = std::chrono::seconds(60));
    // Stops the child and returns its exit status (as waitpid gives it), -1 when none ran.
    int stop();
    // Waits for the child to end by itself; its exit code, or -1 when it was killed or the
    // wait passed.
    int waitExit(std::chrono::seconds wait = std::chrono::seconds(60));
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

private:
    bool readSome(int timeoutMs);

    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::string output_;
};

// Runs a command to its end; its exit code (-1 when it could not run or was killed). Its
// output is appended to `output` when given.
int runCommand(const std::vector<std::string>& argv, std::string* output = nullptr,
               std::chrono::seconds wait = std::chrono::seconds(120));

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace testing_support
