/*
 * Runs a program as a child process, with its output captured through a pipe, and makes temporary
 * folders. start() forks and keeps the process id and the pipe's read end; the waiting and
 * stopping methods collect output through readSome(), which feeds both the unread line buffer and
 * the full record. Whichever of stop() and waitExit() reaps the child clears the process id, and
 * start() can then be used again.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// waitpid with a deadline; true when the child has ended (status filled).
bool waitUntil(pid_t pid, Clock::time_point deadline, int& status) {
    // The child is checked before the clock, so one that has already ended is reported even when
    // the deadline has passed. A waitpid error other than an interruption counts as ended, with
    // status -1.
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return true;
        }
        if (r < 0 && errno != EINTR) {
            status = -1;
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
    // One object holds one child at a time.
    if (argv.empty() || pid_ > 0) {
        return false;
    }
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the started program; the copies dup2
    // makes for stdout and stderr do not inherit that flag and stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        envStrings.emplace_back(*e);
    }
    for (const std::string& add : env) {
        // The name keeps its equals sign, so adding A=1 drops an inherited A=2 but leaves AB=3
        // alone.
        const std::string name = add.substr(0, add.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
        envStrings.push_back(add);
    }
    // These arrays point into argv and envStrings, so neither may change before the exec. They are
    // built before the fork because a child forked from a threaded process should not allocate
    // memory.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    for (const std::string& e : envStrings) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
        }
        execvpe(args[0], args.data(), envp.data());
        // Reached when the exec failed. start() has still returned true on the other side, and the
        // failure shows up as exit code 127; _exit skips the exit handlers copied from the test
        // program.
        _exit(127);
    }
    // While this side held the write end open, reading would never reach the end of the output.
    close(pipeFds[1]);
    pid_ = pid;
    out_ = pipeFds[0];
    return true;
}

// True means the pipe is still open, even if the timeout passed with nothing read; callers keep
// their own deadlines.
bool ChildProcess::readSome(int timeoutMs) {
    if (out_ < 0) {
        return false;
    }
    pollfd p{out_, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    if (r <= 0) {
        return r == 0; // timeout: nothing yet but still open
    }
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) {
        close(out_);
        out_ = -1;
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    output_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::string ChildProcess::waitForLine(const std::function<bool(const std::string&)>& match,
                                      std::chrono::seconds wait) {
    const auto deadline = Clock::now() + wait;
    for (;;) {
        std::size_t nl;
        // Tested lines leave the buffer whether they match or not, so a later call continues after
        // them. An unfinished line stays until its newline arrives.
        while ((nl = buffer_.find('\n')) != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            if (match(line)) {
                return line;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 ||
            !readSome(static_cast<int>(std::min<long long>(left.count(), 200)))) {
            return {};
        }
    }
}

// The result is the raw wait status, not an exit code: on Linux an exit with code 1 gives 256, and
// death by SIGTERM gives 15.
int ChildProcess::stop() {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    kill(pid_, SIGTERM);
    if (!waitUntil(pid_, Clock::now() + std::chrono::seconds(30), status)) {
        kill(pid_, SIGKILL);
        waitUntil(pid_, Clock::now() + std::chrono::seconds(30), status);
    }
    // The system may reuse the id of a reaped process, so it is forgotten here; a second stop(),
    // or the destructor, then signals nobody.
    pid_ = -1;
    while (readSome(0)) {
    }
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
    return status;
}

int ChildProcess::waitExit(std::chrono::seconds wait) {
    if (pid_ <= 0) {
        return -1;
    }
    const auto deadline = Clock::now() + wait;
    int status = 0;
    // Drain the output while waiting, so that a child with much to say does not block.
    for (;;) {
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            break;
        }
        if (Clock::now() >= deadline) {
            // A child that outstays the wait is stopped, not left running, and -1 is returned
            // whatever its status.
            stop();
            return -1;
        }
        // With the pipe closed readSome() returns at once, so the sleep keeps the loop from
        // spinning until the child ends.
        if (!readSome(20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    pid_ = -1;
    while (readSome(0)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runCommand(const std::vector<std::string>& argv, std::string* output,
               std::chrono::seconds wait) {
    ChildProcess child;
    if (!child.start(argv)) {
        return -1;
    }
    // A program that could not be executed gives 127 here; -1 covers a failed start, a signal or
    // the wait passing.
    const int code = child.waitExit(wait);
    if (output) {
        *output += child.output();
    }
    return code;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/arena-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    // If it fails, the path stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) {
        path_ = buffer.data();
    }
}

TempDir::~TempDir() {
    if (!path_.empty()) {
        // The error_code form reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

} // namespace testing_support
