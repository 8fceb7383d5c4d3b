// What a client does with a redirect from a server it does not trust blindly: it follows
// only a ws:// or wss:// address, and any other stays a failed join on the server it is on.
// The server here sends every random join to the address the test gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "../../platform/net/net_clients.h"
#include "local_room_server.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "server/rooms/cluster_directory.h"
#include "server/rooms/memory_room_directory.h"

using nettest::Client;
using roomtest::LocalRoomServer;

namespace {

// This server's rooms as a server alone keeps them, and every random join placed "there".
class SendingAway : public server::MemoryRoomDirectory, public server::ClusterDirectory {
public:
    // The address is kept as the text given and is not checked here, so a malformed one leaves the
    // directory unchanged.
    explicit SendingAway(std::string address) : address_(std::move(address)) {}
    // The object is its own cluster directory: rooms stay with the MemoryRoomDirectory half, while
    // placements are answered by the methods below.
    ClusterDirectory* cluster() override { return this; }
    void place(const std::string&, const std::string&, const std::optional<server::RoomPlan>&,
               const std::string&, std::function<void(server::Placement)> done) override {
        // The answer comes before place() returns. The room is made up and the ticket has exactly
        // kTicketLength characters, so the address is the one thing that differs from case to
        // case.
        done({server::Placement::Where::There, address_, "room-away-1",
              std::string(net::wire::kTicketLength, 'a'), std::nullopt});
    }
    void claim(const std::string&, std::function<void(server::SeatClaim)> done) override {
        done({true, false, "", std::nullopt});
    }
    void reserveName(const std::string&, std::function<void(bool, bool)> done) override {
        done(true, false);
    }
    void seatFilled(int, const server::Seat&) override {}
    void seatLost(const server::Seat&) override {}
    void serverUnanswered(const std::string&, const std::string&,
                          std::function<void()> done) override {
        // No record is kept of other servers, but the callback still has to run, since it is the
        // only sign that the report was handled.
        done();
    }
    std::string namePrefix() const override { return "away-"; }
    void leave() override {}
    void stop() override {}

private:
    std::string address_;
};

// Runs the client's frames until the condition holds or 15 seconds pass. The condition is looked
// at after a frame, so it sees what that frame brought in. A timeout gives false rather than
// failing here, which lets the caller's assertion print the state.
bool until(Client& c, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        c.frame();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace

TEST(Redirect, OnlyAWebSocketAddressIsFollowed) {
    engine::LogCapture log;
    for (const char* address : {"http://127.0.0.1:1/rooms", "file:///etc/passwd", "ws://",
                                "javascript:alert(1)", "ws://127.0.0.1:99999/rooms"}) {
        SCOPED_TRACE(address);
        roomtest::LocalRoomServerDef def;
        def.workers = 1;
        def.directory = std::make_shared<SendingAway>(address);
        LocalRoomServer server(def);
        ASSERT_TRUE(server.opened) << server.openError;
        Client c("cid");
        c.net.useRoomServer(server.url);
        ASSERT_TRUE(c.net.connectToRegion("eu", "1"));
        ASSERT_TRUE(until(c, [&] { return c.net.insideLobby(); }));
        // The events of connecting are taken and dropped here, so the list compared below starts
        // with the join.
        c.events();
        ASSERT_TRUE(c.net.joinRandomRoom());
        ASSERT_TRUE(until(c, [&] { return c.net.state() == net::ClientState::JoinedLobby; }))
            << c.net.stateName();
        const auto events = c.events();
        EXPECT_EQ(events, std::vector<std::string>{"connectFailed:ExceptionOnConnect"});
        // Unlike the events, this list was not emptied before the join, so "connected" still
        // stands first.
        EXPECT_EQ(c.observed,
                  (std::vector<std::string>{"connected", "connectFailed:ExceptionOnConnect"}))
            << "the event observer hears it too, and no redirect";
        EXPECT_TRUE(c.net.connected()) << "still on the server it was on";
        // One line has to hold both the address and the refusal; two separate lines with one each
        // would not do.
        EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [&](const std::string& l) {
            return l.find(address) != std::string::npos &&
                   l.find("not followed") != std::string::npos;
        })) << "a log line says so";
        // The capture outlives the loop's rounds, so it is emptied to keep one case's lines out of
        // the next one's search.
        log.clear();
    }
}
