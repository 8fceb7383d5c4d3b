// The one way the server includes Asio and Beast. GCC 12 in C++20 mode needs <utility> before
// Asio's headers (its awaitable support uses std::exchange without including it). Only the
// few .cpp files that speak to sockets include this.
#pragma once

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
