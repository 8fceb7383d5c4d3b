// The desktop game's log file: every log line, appended to one file under the user's state
// folder, so that the terminal can stay quiet. The file is bounded: when a line would take
// it past its size, it becomes "<file>.1" (replacing the one before) and a fresh file
// starts, so at most twice the bound is ever kept. Each line reaches the file when it is
// written (a crash loses none). A file that cannot be opened or written is reported once,
// by problem(), and the lines go nowhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/engine/log.h"

namespace engine {

class LogFile {
public:
    static constexpr std::uintmax_t kMaxBytes = 1u << 20;

    // Opens (appends to) the file, making its folder; an empty path opens nothing.
    explicit LogFile(std::filesystem::path path, std::uintmax_t maxBytes = kMaxBytes);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // $XDG_STATE_HOME/arena/arena.log, else $HOME/.local/state/arena/arena.log; empty when
    // neither is set (a relative XDG_STATE_HOME is invalid by its own rules and is ignored).
    static std::filesystem::path defaultPath();
    // Where the previous file is kept: "<path>.1".
    static std::filesystem::path previousPath(const std::filesystem::path& path);

    // One line as the terminal shows it ("warning: ", "error: " before those levels).
    void write(LogLevel level, std::string_view text);

    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    // Why the file is not open (or stopped being written), empty while all is well.
    const std::string& problem() const { return problem_; }

private:
    bool open(bool truncate);
    void rotate();
    void fail(const std::string& what, int error);

    std::filesystem::path path_;
    std::uintmax_t maxBytes_;
    std::uintmax_t size_ = 0;
    int fd_ = -1;
    std::string problem_;
};

} // namespace engine
