#include "platform/engine/settings_file.h"

#include "platform/engine/log.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
#include <unistd.h>

namespace engine {
namespace {

std::string errorText(int error) {
    return std::strerror(error);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; best effort, a failure here loses nothing already on disk.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileSettingsBackend::FileSettingsBackend(std::filesystem::path file, double lockWait)
    : file_(std::move(file)), lockWait_(lockWait) {}

FileSettingsBackend::~FileSettingsBackend() {
    unlock();
}

std::filesystem::path FileSettingsBackend::defaultPath() {
    // A relative XDG_CONFIG_HOME is invalid by its own rules and is ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "arena" / "settings.txt";
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return std::filesystem::path(home) / ".config" / "arena" / "settings.txt";
    }
    return std::filesystem::path(".") / "arena-settings.txt";
}

SettingsRead FileSettingsBackend::read() {
    // Non-blocking so that a FIFO in the file's place cannot stall the frame.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return {}; // no such file, or a folder on its path is not a folder
        }
        return {SettingsRead::Status::Unreadable, {}, errorText(error)};
    }
    SettingsRead result{SettingsRead::Status::Text, {}, {}};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result = {SettingsRead::Status::Unreadable, {}, errorText(errno)};
    } else if (!S_ISREG(info.st_mode)) {
        result = {SettingsRead::Status::Damaged, {}, "not a regular file"};
    } else {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                result = {SettingsRead::Status::Unreadable, {}, errorText(errno)};
                break;
            }
            if (n == 0) {
                break;
            }
            if (result.text.size() + static_cast<std::size_t>(n) > kMaxBytes) {
                result = {SettingsRead::Status::Damaged,
                          {},
                          "larger than " + std::to_string(kMaxBytes) + " bytes"};
                break;
            }
            result.text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

bool FileSettingsBackend::lock() {
    if (locked_) {
        return true;
    }
    std::filesystem::path lockFile = file_;
    lockFile += ".lock";
    lockFd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0) {
        return true; // no folder yet, or none that takes a lock file: nothing to keep in step
    }
    // Polled rather than blocking, so that a copy of the game stopped while it holds the
    // lock costs the others a short wait at most. The wait is measured on the clock: a busy
    // machine's sleeps run long, and counting them would stretch it.
    const timespec pause{0, 2'000'000};
    const auto giveUp = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(lockWait_));
    int error = 0;
    for (;;) {
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return true;
        }
        error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) ||
            std::chrono::steady_clock::now() >= giveUp) {
            break;
        }
        ::nanosleep(&pause, nullptr);
    }
    ::close(lockFd_);
    lockFd_ = -1;
    logError("settings: cannot lock " + lockFile.string() + " (" +
             (error == EWOULDBLOCK ? std::string("another copy of the game holds it")
                                   : errorText(error)) +
             "); going on without it");
    return false;
}

void FileSettingsBackend::unlock() {
    if (lockFd_ >= 0) {
        ::close(lockFd_); // closing lets the lock go
        lockFd_ = -1;
    }
    locked_ = false;
}

void FileSettingsBackend::removeLeftovers() const {
    if (!locked_) {
        return;
    }
    const std::string prefix = file_.filename().string() + ".tmp";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(
             file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 &&
            (name.size() == prefix.size() || name[prefix.size()] == '-')) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

bool FileSettingsBackend::write(const std::string& text) {
    if (keepOut_) {
        return false; // logged once, when the damaged file could not be moved aside
    }
    const auto fail = [this](const std::string& what) {
        logError("settings: cannot save " + describe() + " (" + what + "); previous file kept");
        return false;
    };
    const std::filesystem::path folder = file_.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return fail("create folder " + folder.string() + ": " + ec.message());
        }
    }
    removeLeftovers();
    // A name of this write's own: another copy of the game saving at the same moment writes
    // its own file, and each rename puts one whole text in place. mkstemp makes the file
    // readable by its owner only, which suits what the game stores.
    std::string pattern = file_.string() + ".tmp-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (fd < 0) {
        const int error = errno;
        return fail("create " + pattern + ": " + errorText(error));
    }
    const std::filesystem::path temp = pattern;
    // Each step keeps errno before anything else can change it.
    std::string problem;
    const auto failed = [&problem, &temp](const char* step) {
        const int error = errno;
        if (problem.empty()) {
            problem = std::string(step) + " " + temp.string() + ": " + errorText(error);
        }
    };
    if (!writeAll(fd, text)) {
        failed("write");
    } else if (::fsync(fd) != 0) {
        failed("fsync");
    }
    if (::close(fd) != 0) {
        failed("close");
    }
    if (problem.empty() && ::rename(temp.c_str(), file_.c_str()) != 0) {
        failed("rename");
    }
    if (!problem.empty()) {
        ::unlink(temp.c_str());
        return fail(problem);
    }
    syncFolder(folder);
    return true;
}

void FileSettingsBackend::setAside() {
    const std::string stem = file_.string() + ".damaged-" + std::to_string(std::time(nullptr));
    std::string target = stem;
    struct stat info {};
    for (int n = 2; ::lstat(target.c_str(), &info) == 0; ++n) {
        target = stem + "-" + std::to_string(n);
    }
    if (::rename(file_.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return; // already gone: nothing left to keep
        }
        keepOut_ = true;
        logError("settings: cannot move damaged " + describe() + " aside to " + target + " (" +
                 errorText(error) + "); it will not be overwritten");
    }
}

} // namespace engine
