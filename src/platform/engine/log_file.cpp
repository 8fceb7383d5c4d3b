/*
 * Appends log lines to a size-bounded file through a POSIX descriptor. The constructor makes the
 * folder and opens the file, and write rotates it before a line would pass the bound. fd_ is also
 * the state: after a failure it stays -1, and write then drops every line.
 */
#include "platform/engine/log_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {

LogFile::LogFile(std::filesystem::path path, std::uintmax_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {
    if (path_.empty()) {
        problem_ = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) {
        problem_ = "cannot make " + path_.parent_path().string() + ": " + ec.message();
        return;
    }
    // A file left full by an earlier run is rotated at once.
    if (open(false) && size_ >= maxBytes_) {
        rotate();
    }
}

LogFile::~LogFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::filesystem::path LogFile::defaultPath() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "arena" / "arena.log";
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return std::filesystem::path(home) / ".local" / "state" / "arena" / "arena.log";
    }
    return {};
}

std::filesystem::path LogFile::previousPath(const std::filesystem::path& path) {
    std::filesystem::path previous = path;
    // += extends the file name itself, where / would add a path component: arena.log becomes
    // arena.log.1.
    previous += ".1";
    return previous;
}

bool LogFile::open(bool truncate) {
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    fd_ = ::open(path_.c_str(), flags, 0644);
    if (fd_ < 0) {
        fail("cannot open " + path_.string(), errno);
        return false;
    }
    struct stat info {};
    // Appending continues after existing content, so the count starts from the file's present
    // size.
    size_ = ::fstat(fd_, &info) == 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
    return true;
}

void LogFile::rotate() {
    ::close(fd_);
    fd_ = -1;
    // ENOENT means the file was removed while open; there is nothing to keep, so a fresh one is
    // started.
    if (::rename(path_.c_str(), previousPath(path_).c_str()) != 0 && errno != ENOENT) {
        fail("cannot rename " + path_.string(), errno);
        return;
    }
    open(true);
}

void LogFile::fail(const std::string& what, int error) {
    problem_ = what + ": " + std::strerror(error);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void LogFile::write(LogLevel level, std::string_view text) {
    if (fd_ < 0) {
        return;
    }
    std::string line(levelPrefix(level));
    line.append(text);
    line += '\n';
    // With a bound of 100 and 90 bytes used, a 10-byte line still fits and an 11-byte one rotates
    // first. An empty file takes a line of any length, since rotating would gain no room.
    if (size_ > 0 && size_ + line.size() > maxBytes_) {
        rotate();
        if (fd_ < 0) {
            return;
        }
    }
    // One write per line: with O_APPEND, two copies of the game never mix their lines.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        // A signal interrupted the call before any byte was written, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail("cannot write " + path_.string(), errno);
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += line.size();
}

} // namespace engine
