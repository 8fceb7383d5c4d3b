#include "platform/engine/settings_file.h"

#include "platform/engine/log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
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

FileSettingsBackend::FileSettingsBackend(std::filesystem::path file) : file_(std::move(file)) {}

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

std::optional<std::string> FileSettingsBackend::read() {
    // Non-blocking so that a FIFO in the file's place cannot stall the frame.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    std::string problem;
    std::string text;
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return std::nullopt; // no such file, or a folder on its path is not a folder
        }
        problem = errorText(error);
    } else {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            problem = errorText(errno);
        } else if (!S_ISREG(info.st_mode)) {
            problem = "not a regular file";
        } else {
            char buffer[16384];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n < 0) {
                    problem = errorText(errno);
                    break;
                }
                if (n == 0) {
                    break;
                }
                if (text.size() + static_cast<std::size_t>(n) > kMaxBytes) {
                    problem = "larger than " + std::to_string(kMaxBytes) + " bytes";
                    break;
                }
                text.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
    }
    if (problem.empty()) {
        return text;
    }
    logError("settings: " + describe() + " is damaged (cannot be read: " + problem +
             "); moved aside, starting empty");
    setAside();
    return std::nullopt;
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
    std::filesystem::path temp = file_;
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        return fail("open " + temp.string() + ": " + errorText(error));
    }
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
