// What the room service reads of a client's message outside a room before its host sees it:
// the lobby it greets with and the join it asks for, alone or in a batch.
#include "server/rooms/join_request.h"

#include <gtest/gtest.h>

namespace {

using namespace net::wire;
using server::JoinRequest;
using server::readJoinRequest;
using Bytes = std::vector<std::uint8_t>;
using Join = JoinRequest::Join;

// The parentheses matter: with braces, std::string prefers its initializer-list constructor and
// would not repeat the character kTicketLength times.
const std::string kTicket(kTicketLength, 't');

TEST(JoinRequest, ReadsTheGreetingAndTheJoinAloneOrInABatch) {
    // The greeting and the creation are encoded once and reused, so that helloBytes and joinBytes
    // can be compared byte for byte with what went in.
    const Bytes hello = encode(Hello{"eu", "1.2", ""});
    const Bytes create = encode(CreateRoom{"r", true, true, 10, "Ann", {{"s", 3}}});
    struct Case {
        const char* what;
        Bytes message;
        bool hello;
        Join join;
        std::string room;
        std::string ticket;
        std::string nickname;
        // Expected true just for a readable message that neither greets nor joins, such as
        // LeaveRoom; unreadable bytes, an empty message and a batch within a batch leave it false.
        bool other;
    };
    // The named join sends "Bob" but expects an empty nickname: for that kind only the room is
    // read.
    const Case cases[] = {
        {"a greeting", hello, true, Join::None, "", "", "", false},
        {"a greeting and a random join", encode(Batch{{hello, encode(JoinRandom{"Ann", {}})}}),
         true, Join::Random, "", "", "Ann", false},
        {"a named join", encode(JoinRoom{"room-1-1", "Bob", {}}), false, Join::Named, "room-1-1",
         "", "", false},
        {"a creation", create, false, Join::Create, "r", "", "Ann", false},
        {"a claimed seat", encode(ClaimSeat{kTicket, "Cy", {}}), false, Join::Claim, "", kTicket,
         "Cy", false},
        {"anything else", encode(LeaveRoom{}), false, Join::None, "", "", "", true},
        {"a batch inside a batch asks nothing", encode(Batch{{encode(Batch{{hello, create}})}}),
         false, Join::None, "", "", "", false},
        {"bytes that are no message", Bytes{0xFF, 1, 2}, false, Join::None, "", "", "", false},
        {"nothing", Bytes{}, false, Join::None, "", "", "", false},
    };
    for (const Case& c : cases) {
        // For the empty row data() may be null, so the reader has to cope with a null pointer and
        // size 0.
        const JoinRequest r = readJoinRequest(c.message.data(), c.message.size());
        EXPECT_EQ(r.hello, c.hello) << c.what;
        EXPECT_EQ(r.join, c.join) << c.what;
        EXPECT_EQ(r.room, c.room) << c.what;
        EXPECT_EQ(r.ticket, c.ticket) << c.what;
        EXPECT_EQ(r.nickname, c.nickname) << c.what;
        EXPECT_EQ(r.other, c.other) << c.what;
        // The lobby joins the greeting's first two fields with a slash: "eu" and "1.2" give
        // "eu/1.2". For the batched row, helloBytes must be the inner greeting, not the whole
        // batch.
        if (c.hello) {
            EXPECT_EQ(r.lobby, "eu/1.2") << c.what;
            EXPECT_EQ(r.region, "eu") << c.what;
            EXPECT_EQ(r.helloBytes, hello) << c.what; // said again as it came, after a move
        }
    }
    // A creation is kept alone, to be handed on without what came with it.
    const Bytes batch = encode(Batch{{hello, create}});
    EXPECT_EQ(readJoinRequest(batch.data(), batch.size()).joinBytes, create);
}

TEST(JoinRequest, AServerThatDidNotAnswerComesWithTheJoinAskedAgain) {
    const Bytes hello = encode(Hello{"eu", "1.2", ""});
    const Bytes back =
        encode(Batch{{hello, encode(RedirectFailed{"ws://10.0.0.2:8787/rooms", kTicket}),
                      encode(JoinRandom{"Ann", {}})}});
    const JoinRequest r = readJoinRequest(back.data(), back.size());
    EXPECT_TRUE(r.hello);
    EXPECT_EQ(r.join, Join::Random);
    EXPECT_EQ(r.unanswered, "ws://10.0.0.2:8787/rooms");
    // This ticket has a field apart from `ticket`, which a ClaimSeat fills, so a failed redirect
    // is not taken for a claim.
    EXPECT_EQ(r.unansweredTicket, kTicket);
    EXPECT_FALSE(r.other) << "it is the cluster's to handle, not the host's";
}

TEST(JoinRequest, ACreationCarriesTheRoomItAsksFor) {
    struct Case {
        CreateRoom create;
        // The plan holds the two flags in the reverse order of CreateRoom: false, true in the
        // second row becomes true, false. The last two rows have unequal flags so that a swap
        // shows.
        server::RoomPlan plan;
    } cases[] = {
        {{"", true, true, 10, "Ann", {}}, {10, true, true}},
        {{"", false, true, 3, "Ann", {}}, {3, true, false}},
        {{"r", true, false, 0, "Ann", {}}, {kMaxRoomPlayers, false, true}}, // no limit of its own
    };
    for (const Case& c : cases) {
        const Bytes bytes = encode(c.create);
        EXPECT_EQ(readJoinRequest(bytes.data(), bytes.size()).plan, c.plan)
            << c.create.maxPlayers << " players, open " << c.create.isOpen << ", visible "
            << c.create.isVisible;
    }
}

} // namespace
