// A crowd of clients arriving at once on a room service of several workers: each is greeted
// on the worker it began on and moved to the worker holding its room, and what the first
// worker still had for it must go out before, and apart from, what the second one sends; and
// a settled service has sent every answer to what it was handed.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/net_messages.h"
#include "server/rooms/room_service.h"

using namespace net::wire;

namespace {

struct Inbox {
    std::mutex mutex;
    std::vector<Kind> kinds; // in the order they came, batches taken apart
    bool joinFailed = false;
};

void take(Inbox& inbox, const std::vector<std::uint8_t>& bytes) {
    std::optional<Message> m = decode(bytes);
    ASSERT_TRUE(m) << "a message the client cannot read";
    std::lock_guard lock(inbox.mutex);
    const auto note = [&](const Message& one) {
        inbox.kinds.push_back(
            static_cast<Kind>(std::visit([](const auto& x) { return x.kKind; }, one)));
        if (const auto* f = std::get_if<JoinFailed>(&one); f && f->random) {
            inbox.joinFailed = true;
        }
    };
    if (const auto* b = std::get_if<Batch>(&*m)) {
        for (const auto& item : b->items) {
            std::optional<Message> inner = decode(item);
            ASSERT_TRUE(inner);
            note(*inner);
        }
    } else {
        note(*m);
    }
}

} // namespace

TEST(RoomServiceMoves, ACrowdMovedToItsRoomsWorkersIsGreetedOnceThenJoinsInOrder) {
    constexpr int kClients = 600;
    server::RoomService service({.workers = 8});
    std::vector<std::unique_ptr<Inbox>> inboxes;
    std::vector<int> ids;
    for (int i = 0; i < kClients; ++i) {
        inboxes.push_back(std::make_unique<Inbox>());
        Inbox* inbox = inboxes.back().get();
        ids.push_back(
            service.open([inbox](std::vector<std::uint8_t> b) { take(*inbox, b); }, [] {}));
    }
    for (int id : ids) {
        service.receive(id, encode(Hello{"eu", "1", ""}));
        service.receive(id, encode(JoinRandom{"crowd", {}}));
    }
    // Those who found no room make one (ten a room), as the match does.
    std::vector<bool> created(kClients, false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int joined = 0;
    while (joined < kClients && std::chrono::steady_clock::now() < end) {
        joined = 0;
        for (int i = 0; i < kClients; ++i) {
            Inbox& inbox = *inboxes[static_cast<std::size_t>(i)];
            std::lock_guard lock(inbox.mutex);
            if (inbox.joinFailed && !created[static_cast<std::size_t>(i)]) {
                created[static_cast<std::size_t>(i)] = true;
                service.receive(ids[static_cast<std::size_t>(i)],
                                encode(CreateRoom{"", true, true, 10, "crowd", {}}));
            }
            joined += std::count(inbox.kinds.begin(), inbox.kinds.end(), Kind::Joined) > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    service.stop();
    ASSERT_EQ(joined, kClients);
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        const std::vector<Kind>& k = inboxes[static_cast<std::size_t>(i)]->kinds;
        ASSERT_FALSE(k.empty());
        EXPECT_EQ(k.front(), Kind::Welcome);
        EXPECT_EQ(std::count(k.begin(), k.end(), Kind::Welcome), 1);
        EXPECT_EQ(std::count(k.begin(), k.end(), Kind::Joined), 1);
    }
}

// Settling returns once what was handed to the service has been handled and answered: the
// answers are there at once, with no wait for them.
TEST(RoomServiceMoves, SettlingLeavesEveryAnswerSent) {
    server::RoomService service({.workers = 2});
    Inbox inbox;
    const int id = service.open([&inbox](std::vector<std::uint8_t> b) { take(inbox, b); }, [] {});
    service.receive(id, encode(Hello{"eu", "1", ""}));
    service.receive(id, encode(JoinRandom{"ann", {}}));
    service.receive(id, encode(CreateRoom{"", true, true, 10, "ann", {}}));
    service.settle();
    std::lock_guard lock(inbox.mutex);
    EXPECT_EQ(inbox.kinds, (std::vector<Kind>{Kind::Welcome, Kind::JoinFailed, Kind::Joined}));
}
