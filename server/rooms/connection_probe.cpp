/*
 * Finds out whether anything accepts TCP connections at a host and port, by connecting and closing
 * again without sending a byte. The name is resolved first, then its addresses are tried one after
 * another until one connects. One deadline covers them all, so a slow address leaves less time for
 * the next.
 */
#include "server/rooms/connection_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

struct AddressesFree {
    void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

bool connectsWithin(const addrinfo& a, Clock::time_point deadline) {
    const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) {
        return false;
    }
    bool made = connect(fd, a.ai_addr, a.ai_addrlen) == 0;
    // A non-blocking connect normally reports EINPROGRESS; any other error is a final failure for
    // this address.
    if (!made && errno == EINPROGRESS) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // A negative timeout would make poll wait forever, so the time left is checked first. A
        // refused connection also wakes poll, and only SO_ERROR tells it from one that was made.
        made = left.count() > 0 && poll(&p, 1, static_cast<int>(left.count())) == 1 &&
               getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    close(fd);
    return made;
}

} // namespace

bool takesConnections(const std::string& host, const std::string& port,
                      std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return false;
    }
    const std::unique_ptr<addrinfo, AddressesFree> addresses(found);
    for (const addrinfo* a = found; a && Clock::now() < deadline; a = a->ai_next) {
        if (connectsWithin(*a, deadline)) {
            return true;
        }
    }
    return false;
}

} // namespace server
