// The message codec: every kind survives a round trip, and the one decoder refuses bytes that
// are cut short, too long or out of range, with a logged reason.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"

using namespace net::wire;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds raw bytes field by field, as the wire format lays them out.
struct Raw {
    // The bytes laid out so far. The methods append at the end and return the object, so the order
    // of calls in a chain is the order of the fields in the message. Nothing is checked here,
    // which lets a test build messages that the decoder must refuse.
    Bytes b;
    Raw& kind(Kind k) { return u8(static_cast<std::uint8_t>(k)); }
    Raw& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first: 300 becomes 0x2c, 0x01. Bits above the sixteenth are dropped, so a count or
    // length must stay below 65536 to come out as given.
    Raw& u16(std::size_t n) { return u8(n & 0xff).u8((n >> 8) & 0xff); }
    // Four bytes, low byte first: 100001 is 0x000186a1 and goes out as a1 86 01 00. The bits are
    // copied into an unsigned value first, so that shifting a negative number such as -1 gives
    // plain bytes, here four times 0xff.
    Raw& i32(std::int32_t v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        for (int i = 0; i < 4; ++i) {
            u8((u >> (8 * i)) & 0xff);
        }
        return *this;
    }
    // Sends the bit pattern, not a rounded number: 1.0f is 0x3f800000 and goes out as 00 00 80 3f.
    // Copying the bits also carries NaN and infinity through unchanged, which the refusal cases
    // need.
    Raw& f32(float f) {
        std::int32_t v = 0;
        std::memcpy(&v, &f, sizeof v);
        return i32(v);
    }
    // A 2-byte length, then the characters with no terminator: "Unit" takes 6 bytes. The length
    // comes from the text itself, so a case that needs a wrong length writes u16 and the
    // characters by hand.
    Raw& str(const std::string& s) {
        u16(s.size());
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// A well-formed creation, field by field, with the position's x given.
Raw createWith(float x, std::uint8_t dataTag = 0) {
    // The fields must follow the order the codec writes, since the byte test at the end compares
    // this with an encoded Create. After the template name come position, rotation (0, 0, 0, 1)
    // and group, then a count of one data value: its type tag, 0 for an integer, and the value 7.
    // In total 54 bytes.
    Raw r;
    r.kind(Kind::Create).i32(100001).i32(1).str("Unit");
    r.f32(x).f32(0).f32(0).f32(0).f32(0).f32(0).f32(1).i32(0);
    r.u16(1).u8(dataTag).i32(7);
    return r;
}

// A batch of one well-formed transform, field by field, with the position's x and the
// rotation given.
Raw transformWith(float x, float qx, float qy, float qz, float qw, std::int32_t view = 100001) {
    // Sender 1, a count of one, then the view with position (x, 2, 0) and the rotation. The
    // rotation goes in as given, without being normalised, so that a case can pass one of a wrong
    // length. In total 39 bytes.
    Raw r;
    r.kind(Kind::Transforms).i32(1).u16(1).i32(view);
    r.f32(x).f32(2).f32(0).f32(qx).f32(qy).f32(qz).f32(qw);
    return r;
}

} // namespace

TEST(NetCodec, EveryKindOfMessageSurvivesARoundTrip) {
    // Two properties, one of them negative, so that both the count and the sign have to come back.
    const PlayerInfo ann{1, "ann", {{"score", 30}, {"team", -1}}};
    // An empty nickname and no properties are valid, and the last flag, left at its default in
    // ann, is set here so that a codec that skips it fails the comparison.
    const PlayerInfo keeper{3, "", {}, true};
    // Many samples sit on a limit that must still be accepted: the longest text, the highest view
    // id, actor and group, the extreme integers, a coordinate at -kMaxCoordinate. The rotation (0,
    // 0, 0.6, 0.8004) has a squared length of about 1.00064 and must pass; the refusal test has
    // one of about 1.00128 that must not.
    const std::vector<Message> samples{
        Hello{"eu", "1.0", "pass"},
        Welcome{5},
        ConnectFailed{net::DisconnectCause::InvalidRegion},
        JoinRandom{"ann", {{"score", 0}}},
        CreateRoom{"", false, true, 10, std::string(kMaxText, 'n'), {}},
        JoinFailed{true, "no open room"},
        Joined{"room-1", 2, 3, {ann, PlayerInfo{2, "", {}}, keeper}},
        JoinRoom{"room-1", "ann", {{"score", 3}}},
        PlayerJoined{ann},
        PlayerLeft{kMaxActor},
        LeaveRoom{},
        Left{},
        Disconnected{net::DisconnectCause::DisconnectByServer},
        MasterChange{2, 1},
        CloseConnection{3},
        PlayerProperty{2, "score", INT_MIN},
        PlayerNickname{2, "bobby"},
        Create{kMaxViewId,
               0,
               "Player",
               {-75, 75.5f, 0},
               engine::Quat::fromZ(90),
               kMaxGroup,
               {std::string("gust512"), 1, std::string(), INT_MAX}},
        Destroy{{100001, 200002, kMaxViewId}},
        DestroyAll{},
        Rpc{1, 100001, "addkill", true, -42},
        LoadScene{"room_name"},
        Transforms{2,
                   {{100001, {-75, 75, 0}, engine::Quat::fromZ(90)},
                    {kMaxViewId, {0.5f, -kMaxCoordinate, 1}, {}},
                    {200002, {1e-30f, 3, -0.0f}, engine::Quat::fromZ(359.5f)},
                    {300003, {}, {0, 0, 0.6f, 0.8004f}}}}, // within float rounding of unit
        Batch{{encode(LeaveRoom{}), encode(Rpc{1, 100001, "addkill", false, 0})}},
        Refused{static_cast<int>(Kind::Rpc), "a forged call"},
        Redirect{"wss://b.example:8787/rooms", "room-b1", std::string(kTicketLength, 'f')},
        ClaimSeat{std::string(kTicketLength, '0'), "ann", {{"score", 1}}},
        RoomWaiting{"every room keeper is busy"},
        RedirectFailed{"wss://b.example:8787/rooms", std::string(kTicketLength, 'e')},
    };
    // A set, so two samples of the same kind count once and cannot hide a kind that has none.
    std::set<Kind> kinds;
    for (const Message& m : samples) {
        SCOPED_TRACE(kindName(kindOf(m)));
        kinds.insert(kindOf(m));
        const Bytes bytes = encode(m);
        std::string why;
        const std::optional<Message> back = decode(bytes, &why);
        // Stops the test on a refusal, because the comparison below reads the optional's value.
        ASSERT_TRUE(back.has_value()) << why;
        EXPECT_TRUE(*back == m);
    }
    // Adding a type to the Message variant fails here until a sample of it joins the list above.
    EXPECT_EQ(kinds.size(), std::variant_size_v<Message>) << "one sample of every kind";
}

TEST(NetCodec, RejectsMalformedBytesWithALoggedReason) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason; // a part of the reason
    };
    // LeaveRoom has no fields, so the added zero is the first byte after a complete message. The
    // decoder has to notice that bytes remain, not just that its fields were read.
    Bytes trailing = encode(LeaveRoom{});
    trailing.push_back(0);
    // The fields before the broken one are valid, so the reason names the intended fault. Some
    // cases also fix the order of checks: the count of 1025 is followed by no transforms, yet the
    // reason must be the count and not a cut message, and the oversized message starts with the
    // unknown kind 0, yet its length must be reported.
    const Case cases[] = {
        {"nothing at all", {}, "\"kind\" is cut short"},
        {"kind zero", {0}, "unknown kind 0"},
        {"kind past the last", {200}, "unknown kind 200"},
        {"a byte after the last field", trailing, "left over"},
        {"view id zero", Raw().kind(Kind::Rpc).i32(0).i32(0).str("ping").u8(0).i32(0).b,
         "\"view\" out of range: 0"},
        {"a flag that is neither 0 nor 1",
         Raw().kind(Kind::Rpc).i32(0).i32(100001).str("ping").u8(2).i32(0).b, "not a flag"},
        {"an empty method name", Raw().kind(Kind::Rpc).i32(0).i32(100001).str("").u8(0).i32(0).b,
         "\"method\" has a bad length"},
        {"a nickname too long",
         Raw().kind(Kind::PlayerNickname).i32(0).str(std::string(300, 'x')).b,
         "\"nickname\" has a bad length"},
        {"a text longer than the bytes left", Raw().kind(Kind::LoadScene).u16(10).u8('a').b,
         "\"scene\" is cut short"},
        {"a position that is not a number", createWith(std::numeric_limits<float>::quiet_NaN()).b,
         "\"position x\" is not a usable"},
        {"a position far outside the world", createWith(1e9f).b, "\"position x\" is not a usable"},
        {"creation data of an unknown type", createWith(0, 9).b, "unknown type 9"},
        {"a cause past the last", Raw().kind(Kind::Disconnected).i32(99).b,
         "\"cause\" out of range: 99"},
        {"a property given twice",
         Raw().kind(Kind::JoinRandom).str("ann").u16(2).str("score").i32(1).str("score").i32(2).b,
         "given twice"},
        {"a room with no players", Raw().kind(Kind::Joined).str("r").i32(1).i32(1).u16(0).b,
         "\"players\" has a bad count: 0"},
        {"a destruction of no view", Raw().kind(Kind::Destroy).u16(0).b,
         "\"views\" has a bad count: 0"},
        {"a batch of no transforms", Raw().kind(Kind::Transforms).i32(1).u16(0).b,
         "\"transforms\" has a bad count: 0"},
        {"a batch over the limit",
         Raw().kind(Kind::Transforms).i32(1).u16(kMaxTransformsPerMessage + 1).b,
         "\"transforms\" has a bad count: 1025"},
        {"a transform of view zero", transformWith(0, 0, 0, 0, 1, 0).b, "\"view\" out of range: 0"},
        {"a transform position that is not a number",
         transformWith(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 1).b,
         "\"position x\" is not a usable"},
        {"a transform position far outside the world", transformWith(-2e6f, 0, 0, 0, 1).b,
         "\"position x\" is not a usable"},
        {"a rotation with an infinite part",
         transformWith(0, 0, 0, std::numeric_limits<float>::infinity(), 1).b,
         "\"rotation\" is not a usable"},
        {"a rotation of length zero", transformWith(0, 0, 0, 0, 0).b, "not a unit rotation"},
        {"a rotation of length two", transformWith(0, 0, 0, 0, 2).b, "not a unit rotation"},
        {"a rotation a little too long", transformWith(0, 0, 0, 0.6f, 0.8f * 1.001f).b,
         "not a unit rotation"},
        {"a batch of nothing", Raw().kind(Kind::Batch).u16(0).b, "\"items\" has a bad count: 0"},
        {"a batch item of no bytes", Raw().kind(Kind::Batch).u16(1).i32(0).b,
         "has a bad length: 0"},
        {"a batch item longer than the batch",
         Raw().kind(Kind::Batch).u16(1).i32(5).u8(static_cast<std::uint8_t>(Kind::LeaveRoom)).b,
         "has a bad length: 5"},
        {"more bytes than any message may have", Bytes(kMaxMessageBytes + 1, 0),
         "longer than 262144 bytes"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh capture for each case, so the count of one below covers this decode alone.
        engine::LogCapture log;
        std::string why;
        EXPECT_FALSE(decode(k.bytes, &why).has_value());
        // Looks for a part of the text, so the wording around it may change without breaking the
        // case.
        EXPECT_NE(why.find(k.reason), std::string::npos) << why;
        ASSERT_EQ(log.lines().size(), 1u);
        // The caller and the log get the same reason; the log line only adds the prefix.
        EXPECT_EQ(log.lines()[0], "net: dropped a message: " + why);
    }
}

TEST(NetCodec, EveryCutOfAMessageIsRefused) {
    // One message with text and a tagged data value, and one with a counted list, so that cuts
    // fall inside different sorts of field.
    for (const Bytes& whole : {createWith(3).b, transformWith(3, 0, 0, 0.6f, 0.8f).b}) {
        SCOPED_TRACE(kindName(static_cast<Kind>(whole[0])));
        ASSERT_TRUE(decode(whole).has_value()) << "the hand-built message is well formed";
        // Starts after the successful decode above, so that the log holds only what the cuts
        // produce.
        engine::LogCapture log;
        // Runs from no bytes to one byte short of the whole: 0 to 53 for the 54-byte creation.
        // That makes as many refusals as the message has bytes, which is the number of log lines
        // expected below.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_FALSE(decode(whole.data(), n).has_value());
        }
        EXPECT_EQ(log.lines().size(), whole.size()) << "one logged reason per refusal";
    }
}

// The 32 bytes are 4 for the view id, 12 for the position and 16 for the rotation.
TEST(NetCodec, ATransformIsThirtyTwoBytes) {
    const Bytes one = encode(Transforms{1, {{100001, {1, 2, 3}, {}}}});
    // The second transform has default values and must still take full size: nothing is left out
    // for a zero position or an unturned rotation.
    const Bytes two = encode(Transforms{1, {{100001, {1, 2, 3}, {}}, {100002, {}, {}}}});
    EXPECT_EQ(one.size(), 1u + 4 + 2 + 32) << "kind, sender, count, one transform";
    EXPECT_EQ(two.size() - one.size(), 32u);
}

TEST(NetCodec, OneMessageGoesAloneAndSeveralGoAsOneBatchInOrder) {
    const Bytes leave = encode(LeaveRoom{});
    // A single message comes back byte for byte, with no batch header around it.
    EXPECT_EQ(encodeBatch({leave}), leave);
    const Bytes rpc = encode(Rpc{0, 100001, "ping", false, 0});
    const std::optional<Message> both = decode(encodeBatch({rpc, leave}));
    ASSERT_TRUE(both && std::holds_alternative<Batch>(*both));
    // The items of a decoded batch are still encoded messages; a receiver has to decode each of
    // them in turn.
    EXPECT_EQ(std::get<Batch>(*both).items, (std::vector<Bytes>{rpc, leave}));
}

TEST(NetCodec, CreationDataLimitsAreCheckedBeforeSending) {
    // An empty string means the data may be sent; otherwise the result is not empty. A text of
    // exactly kMaxText characters is still accepted.
    EXPECT_EQ(checkData({std::string(kMaxText, 'x'), 1}), "");
    EXPECT_NE(checkData({std::string(kMaxText + 1, 'x')}), "");
    // Each value is fine by itself; it is their number, one past the limit, that is refused.
    EXPECT_NE(checkData(net::InstantiationData(kMaxDataValues + 1, 0)), "");
}

// Peers and servers of other builds speak these bytes: each kind keeps its byte and its name.
TEST(NetCodec, EachKindKeepsItsByteOnTheWire) {
    // The index is the byte on the wire, and index 0 is a filler because kinds start at 1. A new
    // kind goes at the end, after RedirectFailed at 29; putting it in the middle would shift the
    // bytes of the kinds that follow.
    const std::vector<std::string> byByte{"",
                                          "Hello",
                                          "Welcome",
                                          "ConnectFailed",
                                          "JoinRandom",
                                          "CreateRoom",
                                          "JoinFailed",
                                          "Joined",
                                          "PlayerJoined",
                                          "PlayerLeft",
                                          "LeaveRoom",
                                          "Left",
                                          "Disconnected",
                                          "MasterChange",
                                          "CloseConnection",
                                          "PlayerProperty",
                                          "PlayerNickname",
                                          "Create",
                                          "Destroy",
                                          "DestroyAll",
                                          "Rpc",
                                          "LoadScene",
                                          "Transforms",
                                          "Batch",
                                          "Refused",
                                          "JoinRoom",
                                          "Redirect",
                                          "ClaimSeat",
                                          "RoomWaiting",
                                          "RedirectFailed"};
    for (std::size_t b = 1; b < byByte.size(); ++b) {
        EXPECT_EQ(kindName(static_cast<Kind>(b)), byByte[b]) << "byte " << b;
    }
    EXPECT_STREQ(kindName(static_cast<Kind>(0)), "unknown");
    // The list has 30 entries with the filler, so this asks for byte 30, the first past the last
    // kind.
    EXPECT_STREQ(kindName(static_cast<Kind>(byByte.size())), "unknown");
    EXPECT_EQ(byByte.size() - 1, std::variant_size_v<Message>) << "one message type per kind";
    // Whole messages come out as a peer lays them out field by field.
    EXPECT_EQ(encode(Create{100001, 1, "Unit", {3, 0, 0}, {}, 0, {7}}), createWith(3).b);
    // A round trip would still pass if encoder and decoder changed together; comparing with bytes
    // laid out by hand catches that.
    EXPECT_EQ(encode(Transforms{1, {{100001, {3, 2, 0}, {0, 0, 0.6f, 0.8f}}}}),
              transformWith(3, 0, 0, 0.6f, 0.8f).b);
}

// What a frame produced goes out in order in as few batches as the limits allow, each of which
// a peer takes.
TEST(NetCodec, MessagesArePackedIntoBatchesWithinTheLimits) {
    // The actor number follows the index, so neighbouring messages differ and a swap shows up in
    // the final comparison. The two remainders keep the actor below kMaxActor and the text within
    // kMaxText, so the messages stay decodable.
    const auto items = [](std::size_t count, std::size_t textBytes) {
        std::vector<Bytes> out;
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(encode(PlayerNickname{static_cast<int>(i % kMaxActor),
                                                std::string(textBytes % (kMaxText + 1), 'x')}));
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<Bytes> messages;
        std::vector<std::size_t> itemsPerBatch; // 1: the message went alone, as itself
    };
    // As many of the longest nickname messages as fit in the bytes of one batch, each item
    // with its 4-byte length after the batch's own 3 bytes.
    const std::size_t longOne = items(1, kMaxText)[0].size();
    // The division rounds down, so perBytes messages fit and one more does not. The byte case
    // below holds only while this number is no larger than kMaxBatchItems; otherwise the item
    // limit would split the messages first.
    const std::size_t perBytes = (kMaxMessageBytes - 3) / (longOne + 4);
    // The third case leaves one message over, which must go without a batch around it; the fourth
    // leaves two, which must form a second batch.
    const Case cases[] = {
        {"one message", items(1, 0), {1}},
        {"a few", items(3, 0), {3}},
        {"one more than a batch holds", items(kMaxBatchItems + 1, 0), {kMaxBatchItems, 1}},
        {"more bytes than a batch holds", items(perBytes + 2, kMaxText), {perBytes, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<Bytes> batches = packBatches(k.messages);
        // Must stop the test on a mismatch, because the loop uses the same index for both lists.
        ASSERT_EQ(batches.size(), k.itemsPerBatch.size());
        std::vector<Bytes> unpacked;
        for (std::size_t i = 0; i < batches.size(); ++i) {
            EXPECT_LE(batches[i].size(), kMaxMessageBytes);
            const std::optional<Message> m = decode(batches[i]);
            ASSERT_TRUE(m.has_value());
            // The bytes are kept as they are. Had the packer wrapped the lone message in a batch
            // of one, the wrapper would land in the list and the last comparison would fail.
            if (k.itemsPerBatch[i] == 1) {
                unpacked.push_back(batches[i]);
                continue;
            }
            ASSERT_TRUE(std::holds_alternative<Batch>(*m));
            const auto& got = std::get<Batch>(*m).items;
            EXPECT_EQ(got.size(), k.itemsPerBatch[i]);
            unpacked.insert(unpacked.end(), got.begin(), got.end());
        }
        // Catches a message that was lost, repeated or moved at the border between two batches,
        // which the counts alone would not show.
        EXPECT_EQ(unpacked, k.messages) << "every message, in order";
    }
}
