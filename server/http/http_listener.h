// The listening side of arena-server: accepts connections on one address and port, speaks
// HTTP/1.1 over TLS (or plain, for local development), and hands each request to the router.
// Connections are kept alive between requests and closed when idle; a request line or header
// too long, or a body, is refused. Runs on a few threads of its own.
#pragma once

#include <memory>
#include <string>

#include "server/http/router.h"

namespace server {

struct ListenerDef {
    std::string address = "127.0.0.1";
    unsigned short port = 0; // 0: any free port (see port())
    bool tls = true;
    std::string certFile, keyFile; // PEM files, needed when tls
    int threads = 0;               // 0: one per core (room sockets are served here too)
    int idleSeconds = 30;          // a connection that sends nothing that long is closed
    bool stopOnSignals = false;    // SIGINT and SIGTERM end wait() (the program; not tests)
};

class HttpListener {
public:
    HttpListener(Router& router, ListenerDef def);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Binds and starts listening; false with the reason in `error`.
    bool open(std::string& error);
    unsigned short port() const;
    // Serves on its threads until stop(); returns at once.
    void start();
    // Stops accepting, closes the connections and joins the threads. Safe to call twice.
    void stop();
    // Blocks until the threads have ended: after stop() from another thread, or a signal.
    void wait();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
