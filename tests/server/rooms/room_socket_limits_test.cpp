// What a room connection may not do on a real socket: flood pings (they spend the byte budget
// as any frame), stay without greeting, or sit silent outside a room.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "local_room_server.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "server/http/asio.h"

using roomtest::LocalRoomServer;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace net::wire;

// A raw WebSocket client of the server's rooms.
struct RawClient {
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};

    explicit RawClient(unsigned short port) {
        ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        ws.handshake("127.0.0.1", "/rooms");
        ws.binary(true);
    }
    void send(const Message& m) { ws.write(asio::buffer(encode(m))); }
    // Reads until the connection ends (or a message of kind `until` comes); the kinds of the
    // messages that came, in order.
    std::vector<Kind> readToEnd() { return readUntil(std::nullopt); }
    std::vector<Kind> readUntil(std::optional<Kind> until) {
        std::vector<Kind> kinds;
        beast::error_code ec;
        while (!until || std::find(kinds.begin(), kinds.end(), *until) == kinds.end()) {
            beast::flat_buffer buffer;
            ws.read(buffer, ec);
            if (ec) {
                return kinds;
            }
            std::vector<std::uint8_t> bytes(buffer.size());
            asio::buffer_copy(asio::buffer(bytes), buffer.data());
            std::vector<std::vector<std::uint8_t>> items{bytes};
            if (auto m = decode(bytes); m && std::holds_alternative<Batch>(*m)) {
                items = std::get<Batch>(*m).items;
            }
            for (const auto& item : items) {
                kinds.push_back(static_cast<Kind>(item.at(0)));
            }
        }
        return kinds;
    }
};

unsigned short portOf(const LocalRoomServer& server) {
    return static_cast<unsigned short>(std::stoi(server.url.substr(server.url.rfind(':') + 1)));
}

bool contains(const std::vector<Kind>& kinds, Kind k) {
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

} // namespace

TEST(RoomSocketLimits, APingFloodIsCutAsAnyFloodAndPingsWithinTheBudgetAreNot) {
    engine::LogCapture log;
    LocalRoomServer server({.workers = 1, .sockets = {.bytesPerSecond = 4096}});
    ASSERT_TRUE(server.opened) << server.openError;
    {
        SCOPED_TRACE("a few pings: the connection stays and is answered");
        RawClient x(portOf(server));
        x.send(Hello{.region = "eu", .gameVersion = "1"});
        for (int i = 0; i < 5; ++i) {
            x.ws.ping(websocket::ping_data("are you there"));
        }
        x.send(CreateRoom{.maxPlayers = 4, .nickname = "x"});
        x.send(LeaveRoom{});
        EXPECT_TRUE(contains(x.readUntil(Kind::Left), Kind::Left));
    }
    {
        SCOPED_TRACE("pings of 100 bytes without end: 8 KiB of burst lasts about 80 of them");
        RawClient x(portOf(server));
        x.send(Hello{.region = "eu", .gameVersion = "1"});
        const websocket::ping_data payload(std::string(100, 'p').c_str());
        beast::error_code ec;
        int sent = 0;
        // A bound far past the budget, so a connection never cut fails instead of hanging.
        for (; sent < 100000 && !ec; ++sent) {
            x.ws.ping(payload, ec);
            if (!ec && sent % 16 == 0) {
                // Let the pongs come back, as a client that reads its socket would.
                x.ws.next_layer().non_blocking(true);
                char scratch[4096];
                x.ws.next_layer().read_some(asio::buffer(scratch), ec);
                if (ec == asio::error::would_block) {
                    ec = {};
                }
                x.ws.next_layer().non_blocking(false);
            }
        }
        EXPECT_TRUE(ec) << "never cut after " << sent << " pings";
        EXPECT_LT(sent, 100000);
    }
    bool logged = false;
    for (const auto& line : log.lines()) {
        logged = logged || line.find("bytes a second (control frames)") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(RoomSocketLimits, AConnectionThatNeverGreetsIsClosedAndOneThatGreetsStays) {
    engine::LogCapture log;
    LocalRoomServer server({.workers = 1, .sockets = {.greetSeconds = 1}});
    ASSERT_TRUE(server.opened) << server.openError;
    RawClient greeted(portOf(server));
    greeted.send(Hello{.region = "eu", .gameVersion = "1"});
    RawClient silent(portOf(server));
    const auto kinds = silent.readToEnd(); // ends when the server closes it
    EXPECT_TRUE(kinds.empty());
    // The one that greeted at the same time is still served, after the silent one went.
    greeted.send(CreateRoom{.maxPlayers = 4, .nickname = "g"});
    EXPECT_TRUE(contains(greeted.readUntil(Kind::Joined), Kind::Joined));

    RawClient rude(portOf(server));
    rude.send(JoinRandom{.nickname = "r"});
    EXPECT_FALSE(contains(rude.readToEnd(), Kind::Joined)) << "a first message not a hello";
}

TEST(RoomSocketLimits, ASilentConnectionOutsideARoomIsToldAndClosedOneInARoomIsNot) {
    engine::LogCapture log;
    LocalRoomServer server({.workers = 1, .sockets = {.idleOutsideRoomSeconds = 1}});
    ASSERT_TRUE(server.opened) << server.openError;
    RawClient inRoom(portOf(server));
    inRoom.send(Hello{.region = "eu", .gameVersion = "1"});
    inRoom.send(CreateRoom{.maxPlayers = 4, .nickname = "in"});
    RawClient outside(portOf(server));
    outside.send(Hello{.region = "eu", .gameVersion = "1"});
    const auto kinds = outside.readToEnd();
    EXPECT_TRUE(contains(kinds, Kind::Welcome));
    EXPECT_TRUE(contains(kinds, Kind::Disconnected));
    // The one in a room was as silent as long, and is still there: it is answered after the
    // other was closed.
    inRoom.send(LeaveRoom{});
    const auto answers = inRoom.readUntil(Kind::Left);
    EXPECT_TRUE(contains(answers, Kind::Joined));
    EXPECT_TRUE(contains(answers, Kind::Left));
}
