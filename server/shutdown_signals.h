// SIGTERM and SIGINT, heard on a thread of their own while the server runs: the first asks
// for a clean shutdown (the server drains), a second ends the process at once, whatever the
// drain is doing, with the status a shell gives a process ended by that signal (128 + its
// number). The handlers are the default again in every program the server starts.
#pragma once

#include <chrono>
#include <memory>

namespace server {

class ShutdownSignals {
public:
    ShutdownSignals();
    ~ShutdownSignals();
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    // Blocks until the first signal; its number.
    int waitForFirst();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
