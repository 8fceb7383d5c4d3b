// The server's tests as clients from other loopback addresses (127.0.0.2, 127.0.0.3...): a
// plain TCP connection bound to a source address, an HTTP/1.1 GET on it that keeps it open,
// and a WebSocket client of the rooms that greets and makes a room.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/net_messages.h"
#include "server/http/asio.h"

namespace servertest {

// A connected socket from `source` to 127.0.0.1:port, or -1.
inline int connectFrom(const std::string& source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    timeval wait{.tv_sec = 30, .tv_usec = 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

inline bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Whatever the server sends until it closes (or 30 s pass).
inline std::string readToEnd(int fd) {
    std::string out;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return out;
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

// One GET on an open connection, kept alive: the whole answer (head and body), or what came
// before the connection ended.
inline std::string getOn(int fd, const std::string& path) {
    if (!sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
        return "";
    }
    std::string out;
    char chunk[4096];
    for (;;) {
        const std::size_t head = out.find("\r\n\r\n");
        if (head != std::string::npos) {
            const std::size_t at = out.find("Content-Length: ");
            const std::size_t length =
                at == std::string::npos ? 0 : std::stoul(out.substr(at + 16));
            if (out.size() >= head + 4 + length) {
                return out;
            }
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return out;
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

// A WebSocket client of the rooms from `source`: greets, makes a room and reads until it is
// in; the room's name, or empty with what went wrong in `error`.
inline std::string joinRoomFrom(const std::string& source, int port, std::string& error) {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    using tcp = asio::ip::tcp;
    try {
        asio::io_context io;
        tcp::socket socket(io);
        socket.open(tcp::v4());
        socket.bind(tcp::endpoint(asio::ip::make_address(source), 0));
        socket.connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        beast::websocket::stream<tcp::socket> ws(std::move(socket));
        ws.handshake("127.0.0.1", "/rooms");
        ws.binary(true);
        using namespace net::wire;
        ws.write(asio::buffer(encode(Hello{.region = "eu", .gameVersion = "1"})));
        ws.write(asio::buffer(encode(CreateRoom{.maxPlayers = 4, .nickname = source})));
        for (int i = 0; i < 50; ++i) {
            beast::flat_buffer buffer;
            ws.read(buffer);
            std::vector<std::uint8_t> bytes(buffer.size());
            asio::buffer_copy(asio::buffer(bytes), buffer.data());
            std::vector<std::vector<std::uint8_t>> items{bytes};
            if (auto m = decode(bytes); m && std::holds_alternative<Batch>(*m)) {
                items = std::get<Batch>(*m).items;
            }
            for (const auto& item : items) {
                if (auto inner = decode(item); inner && std::holds_alternative<Joined>(*inner)) {
                    return std::get<Joined>(*inner).room;
                }
            }
        }
        error = "no Joined in 50 messages";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return "";
}

} // namespace servertest
