// Where the desktop game's log lines go while it runs: every line to the log file (see
// engine::LogFile), and to the terminal (stderr) only warnings and errors, or every line
// when verbose. A log file that cannot be opened, or stops taking lines, is said once on the
// terminal; the game runs on.
#pragma once

#include <memory>

#include "platform/engine/log.h"
#include "platform/engine/log_file.h"

namespace sdlbackend {

struct DesktopLogDef {
    bool verbose = false;
    // The log file; LogFile::defaultPath() when empty.
    std::filesystem::path file;
};

class DesktopLog {
public:
    // Installs the sink; the destructor puts the previous one back.
    explicit DesktopLog(const DesktopLogDef& def = {});
    ~DesktopLog();
    DesktopLog(const DesktopLog&) = delete;
    DesktopLog& operator=(const DesktopLog&) = delete;

    const engine::LogFile& file() const { return *file_; }

private:
    void line(engine::LogLevel level, std::string_view text);
    // Once, when the file is not open (or has stopped taking lines).
    void sayFileTrouble();

    bool verbose_;
    std::unique_ptr<engine::LogFile> file_;
    bool fileTroubleSaid_ = false;
    engine::LogSink previous_;
};

} // namespace sdlbackend
