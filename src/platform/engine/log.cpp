#include "platform/engine/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

// Lines come from any thread (the server's workers, its connections, its directory): the sink
// takes one at a time, and is never replaced in the middle of one.
struct Sink {
    std::mutex mutex;
    LogSink write = writeToTerminal;
};

Sink& sink() {
    static Sink current;
    return current;
}

} // namespace

std::string_view levelPrefix(LogLevel level) {
    return level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
}

void writeToTerminal(LogLevel level, std::string_view text) {
    const std::string_view prefix = levelPrefix(level);
    // A string_view need not end in a null byte, so the lengths are passed explicitly.
    std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                 static_cast<int>(text.size()), text.data());
}

void logLine(LogLevel level, std::string_view text) {
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    s.write(level, text);
}

LogSink setLogSink(LogSink next) {
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    LogSink previous = std::move(s.write);
    s.write = next ? std::move(next) : LogSink(writeToTerminal);
    return previous;
}

LogCapture::LogCapture() {
    // The sink holds `this`; nested captures must end in reverse order.
    previous_ = setLogSink([this](LogLevel, std::string_view text) { lines_.emplace_back(text); });
}

LogCapture::~LogCapture() {
    setLogSink(std::move(previous_));
}

bool LogCapture::contains(std::string_view line) const {
    return count(line) > 0;
}

int LogCapture::count(std::string_view line) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

} // namespace engine
