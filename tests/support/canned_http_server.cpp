/*
 * Serves a fixed answer over plain HTTP from a thread of its own. The constructor opens the socket
 * and starts the thread, which takes one connection at a time, notes the request target, answers
 * and closes. The test's thread shares the target list with it under a mutex and ends it through
 * an atomic flag.
 */
#include "support/canned_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

CannedHttpServer::CannedHttpServer(int status, std::string body)
    : status_(status), body_(std::move(body)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the system picks a free one and getsockname() reads
    // it back.
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 16);
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    // The thread starts last, when the socket it polls is already listening.
    thread_ = std::thread([this] { serve(); });
}

// The order matters: the flag ends the loop, join() waits for the thread, and the socket is closed
// when nothing polls it any more.
CannedHttpServer::~CannedHttpServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
}

std::vector<std::string> CannedHttpServer::targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
}

void CannedHttpServer::serve() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 50 ms limit makes an idle loop look at the stop flag again.
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) {
            continue;
        }
        std::string request;
        char chunk[2048];
        // Reading stops at the blank line after the headers, so a request body is not waited for.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd q{c, POLLIN, 0};
            if (poll(&q, 1, 5000) <= 0) {
                break;
            }
            const ssize_t n = read(c, chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            request.append(chunk, static_cast<std::size_t>(n));
        }
        const std::size_t sp1 = request.find(' ');
        const std::size_t sp2 = request.find(' ', sp1 + 1);
        if (sp1 != std::string::npos && sp2 != std::string::npos) {
            // GET /a?b=1 HTTP/1.1 has its spaces at 3 and 10, which gives /a?b=1. It is stored
            // before the answer is sent, so a client that has its answer finds its target in the
            // list.
            std::lock_guard lock(mutex_);
            targets_.push_back(request.substr(sp1 + 1, sp2 - sp1 - 1));
        }
        const std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                                   " Canned\r\nContent-Type: text/plain\r\nContent-Length: " +
                                   std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                                   body_;
        std::size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t n = write(c, answer.data() + sent, answer.size() - sent);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        close(c);
    }
}

} // namespace testing_support
