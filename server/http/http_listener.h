// The listening side of arena-server: accepts connections on one address and port, speaks
// HTTP/1.1 over TLS (or plain, for local development), and hands each request to the router.
// Connections are kept alive between requests and closed when idle; a request line or header
// too long, or a body, is refused. Runs on a few threads of its own.
//
// Connections are counted as they are accepted, in total and per address (connection_limits.h);
// one past a cap is closed at once, with a 503 and Retry-After when it is plain HTTP. When the
// process runs out of descriptors, it keeps one in reserve to take the waiting connection and
// close it, so it sheds new connections and serves the open ones instead of spinning on a
// connection it cannot take; accept errors back off. What it sheds is logged once a second at
// most.
//
// A drain, for a clean shutdown: stopAccepting() closes the listening socket (the connections
// open go on: the rooms' sockets, and requests on kept-alive connections), then
// finishRequests() answers what comes from then on 503 and waits for the requests in hand.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "server/http/connection_limits.h"
#include "server/http/router.h"

namespace server {

struct ListenerDef {
    std::string address = "127.0.0.1";
    unsigned short port = 0; // 0: any free port (see port())
    bool tls = true;
    std::string certFile, keyFile; // PEM files, needed when tls
    int threads = 0;               // 0: one per core (room sockets are served here too)
    int idleSeconds = 30;          // a connection that sends nothing that long is closed
    ConnectionLimitsDef limits;    // no caps by default (see limitConnections)
    int retryAfterSeconds = 5;     // what a connection shed at a cap is told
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
    // Caps the connections from the next one accepted on (before start(): the program knows
    // what the open-files limit leaves only once everything else is open).
    void limitConnections(ConnectionLimitsDef limits);
    // Serves on its threads until stop(); returns at once.
    void start();
    // Closes the listening socket; returns once no connection can come any more.
    void stopAccepting();
    // From now on a request is answered 503 (the server is shutting down) and its connection
    // closed; waits until every request being answered has been. False when some still were
    // at the deadline.
    bool finishRequests(std::chrono::steady_clock::time_point deadline);
    // Stops accepting, closes the connections and joins the threads. Safe to call twice.
    void stop();
    // Blocks until the threads have ended, after stop() from another thread.
    void wait();
    // The connections held now (those upgraded to WebSockets included).
    int openConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
