/*
 * Routes the engine's log lines through one sink that captures this object, so the object must
 * live until its destructor restores the previous sink; nested instances must end in reverse
 * order.
 */
#include "platform/backend/sdl/desktop_log.h"

#include <string>

namespace sdlbackend {

DesktopLog::DesktopLog(const DesktopLogDef& def)
    : verbose_(def.verbose), file_(std::make_unique<engine::LogFile>(
                                 def.file.empty() ? engine::LogFile::defaultPath() : def.file)) {
    previous_ = engine::setLogSink(
        [this](engine::LogLevel level, std::string_view text) { line(level, text); });
    sayFileTrouble();
}

DesktopLog::~DesktopLog() {
    engine::setLogSink(std::move(previous_));
}

void DesktopLog::sayFileTrouble() {
    if (!file_->isOpen() && !fileTroubleSaid_) {
        fileTroubleSaid_ = true;
        // Written straight to the terminal, since logging it would come back into line().
        engine::writeToTerminal(engine::LogLevel::Warning,
                                "log: " + file_->problem() + "; the game's log is not kept");
    }
}

void DesktopLog::line(engine::LogLevel level, std::string_view text) {
    file_->write(level, text);
    sayFileTrouble();
    if (verbose_ || level != engine::LogLevel::Info) {
        engine::writeToTerminal(level, text);
    }
}

} // namespace sdlbackend
