// A service that takes a path's WebSocket upgrades over from the HTTP listener (the rooms at
// "/rooms"): it gets the connection's stream with the upgrade request and owns the connection
// from then on. Only the few .cpp files that speak to sockets include this.
#pragma once

#include <string>

#include "server/http/asio.h"
#include "server/http/connection_limits.h"

namespace server {

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

class SocketAcceptor {
public:
    virtual ~SocketAcceptor() = default;
    // `peer` is the client's address; `place` is the connection's place under the listener's
    // caps, to keep as long as the connection. Called on the connection's strand.
    virtual void accept(PlainStream stream, UpgradeRequest request, std::string peer,
                        ConnectionLimits::Place place) = 0;
    virtual void accept(TlsStream stream, UpgradeRequest request, std::string peer,
                        ConnectionLimits::Place place) = 0;
};

} // namespace server
