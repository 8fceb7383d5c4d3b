// A stand-in for a misbehaving server: plain HTTP on 127.0.0.1 and a free port, answering
// every request with the same status and body (and remembering the request lines), so tests
// can show what the game does with answers the real server never gives. Stopped with the
// object.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class CannedHttpServer {
public:
    CannedHttpServer(int status, std::string body);
    ~CannedHttpServer();
    CannedHttpServer(const CannedHttpServer&) = delete;
    CannedHttpServer& operator=(const CannedHttpServer&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The request targets received so far ("/path?query").
    std::vector<std::string> targets() const;

private:
    void serve();

    int status_;
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    std::thread thread_;
};

} // namespace testing_support
