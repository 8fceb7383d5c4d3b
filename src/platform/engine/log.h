// One log sink for the whole process. Game lines are plain text, one per event; the sink
// prints them (stderr by default; the desktop game keeps them in a log file and shows the
// terminal only warnings and errors) and tests can capture them to assert what was logged.
// Any thread may log: the sink is called for one line at a time, so it must not log itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

void logLine(LogLevel level, std::string_view text);
inline void logInfo(std::string_view text) {
    logLine(LogLevel::Info, text);
}
inline void logWarning(std::string_view text) {
    logLine(LogLevel::Warning, text);
}
inline void logError(std::string_view text) {
    logLine(LogLevel::Error, text);
}

// What a written line starts with: "warning: " and "error: " for those levels, nothing for
// the rest.
std::string_view levelPrefix(LogLevel level);
// One line on the terminal (stderr), as the default sink writes it.
void writeToTerminal(LogLevel level, std::string_view text);

// Replaces the sink; returns the previous one. An empty sink restores the default.
LogSink setLogSink(LogSink sink);

// Collects every line while it lives (and still forwards nothing): for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view line) const;
    int count(std::string_view line) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    LogSink previous_;
};

} // namespace engine
