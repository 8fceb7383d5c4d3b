/*
 * Lets a thread block until the process is asked to stop, while a background thread runs the
 * signal set. The first signal's number is stored under the mutex and wakes the waiter; the wait
 * is then armed again, so a later SIGINT or SIGTERM is noticed and exits the process from the
 * background thread.
 */
#include "server/shutdown_signals.h"

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "server/http/asio.h"

namespace server {

struct ShutdownSignals::Impl {
    boost::asio::io_context io{1};
    boost::asio::signal_set signals{io, SIGINT, SIGTERM};
    std::mutex mutex;
    std::condition_variable heard;
    int first = 0;
    std::thread thread;

    void listen() {
        signals.async_wait([this](const boost::system::error_code& ec, int number) {
            if (ec) {
                return;
            }
            bool second = false;
            {
                std::lock_guard lock(mutex);
                second = first != 0;
                if (!second) {
                    first = number;
                }
            }
            if (second) {
                // Nothing more waits for anything: straight out, with a line saying so.
                const std::string line = "arena-server: a second signal: stopping at once\n";
                [[maybe_unused]] const auto n = ::write(2, line.data(), line.size());
                // _Exit skips destructors and atexit handlers, which might wait for something;
                // SIGTERM, 15, gives status 143.
                std::_Exit(128 + number);
            }
            heard.notify_all();
            listen();
        });
    }
};

ShutdownSignals::ShutdownSignals() : impl_(std::make_unique<Impl>()) {
    // Armed before the thread starts: run returns at once when the io_context has no pending work.
    impl_->listen();
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

ShutdownSignals::~ShutdownSignals() {
    impl_->io.stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

// The stored number is never reset, so a call made after the first signal returns at once.
int ShutdownSignals::waitForFirst() {
    std::unique_lock lock(impl_->mutex);
    impl_->heard.wait(lock, [this] { return impl_->first != 0; });
    return impl_->first;
}

} // namespace server
