// The room server's input path, from what a client's WebSocket messages carry to the room
// hosts: a few clients send messages alone or in batches, well-formed (every kind, with fields
// drawn in and around their limits and names the game's rules know), cut, bent, or bytes that
// are no message at all, and their links go and come back; it all goes through the room
// service (the reading of joins, the routing, clients moved between its two workers) into the
// room hosts with the game's own rules and a keeper pass. Nothing may crash or trip the
// sanitizers, and whatever the service sends a client is something a client can read: one
// well-formed message of a kind that goes to clients, or a batch of such messages.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/rules/room_rules.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "server/rooms/room_service.h"

namespace {

using namespace net::wire;
using Bytes = std::vector<std::uint8_t>;

constexpr int kClients = 3;
constexpr int kMaxSteps = 64;
constexpr const char* kKeeperPass = "fuzz-keeper-pass";

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// What a client can read: one well-formed message of a kind hosts send, or a batch of them.
void checkSentToClient(const Bytes& bytes) {
    const std::optional<Message> m = decode(bytes);
    check(m.has_value());
    check(sentToClients(kindOf(*m)));
    if (const auto* batch = std::get_if<Batch>(&*m)) {
        for (const Bytes& item : batch->items) {
            const std::optional<Message> inner = decode(item);
            check(inner.has_value());
            check(sentToClients(kindOf(*inner)) && kindOf(*inner) != Kind::Batch);
        }
    }
}

// The words a message's texts are drawn from besides random ones: what the game's rules name,
// the regions, a game version and the keeper pass, so that creations, calls and greetings get
// past the first checks.
std::vector<std::string> vocabulary() {
    const net::RoomRules rules = content::roomRules();
    std::vector<std::string> words = {"eu",        "us",    "asia",     "1",
                                      kKeeperPass, "score", "room-1-1", "room-2-1"};
    words.push_back(rules.heroTemplate);
    words.insert(words.end(), rules.partTemplates.begin(), rules.partTemplates.end());
    words.insert(words.end(), rules.controllerCalls.begin(), rules.controllerCalls.end());
    words.push_back(rules.rewardCall);
    words.insert(words.end(), rules.playerOnlyProperties.begin(), rules.playerOnlyProperties.end());
    return words;
}

// Fills a message's fields from the fuzzer's bytes, through the same field lists the encoder
// and decoder use: mostly within each field's limits (small actor numbers and view ids of
// those actors, so that they name what is in a room), sometimes at or past them.
class FieldFiller {
public:
    FieldFiller(FuzzedDataProvider& in, const std::vector<std::string>& words)
        : in_(in), words_(words) {}

    void integer(int& v, const char*, int lo, int hi) {
        switch (in_.ConsumeIntegralInRange(0, 4)) {
        case 0:
            v = in_.ConsumeIntegralInRange(lo, hi);
            break;
        case 1: // an actor number
            v = std::clamp(in_.ConsumeIntegralInRange(0, 4), lo, hi);
            break;
        case 2: // a view id of one of those actors
            v = std::clamp(in_.ConsumeIntegralInRange(1, 4) * kViewsPerActor +
                               in_.ConsumeIntegralInRange(1, 6),
                           lo, hi);
            break;
        case 3:
            v = in_.ConsumeBool() ? lo : hi;
            break;
        default:
            v = in_.ConsumeIntegral<int>();
        }
    }
    void flag(bool& v, const char*) { v = in_.ConsumeBool(); }
    void number(float& v, const char*) {
        v = in_.ConsumeIntegralInRange(0, 7) == 0 ? in_.ConsumeFloatingPoint<float>()
                                                  : in_.ConsumeFloatingPointInRange(-90.0f, 90.0f);
    }
    void rotation(engine::Quat& q, const char* name) {
        if (in_.ConsumeIntegralInRange(0, 7) == 0) {
            for (float* f : {&q.x, &q.y, &q.z, &q.w}) {
                number(*f, name);
            }
        } else {
            q = engine::Quat::fromZ(in_.ConsumeFloatingPointInRange(0.0f, 360.0f));
        }
    }
    void text(std::string& s, const char*, std::size_t minLen, std::size_t maxLen) {
        switch (in_.ConsumeIntegralInRange(0, 3)) {
        case 0:
            s = in_.ConsumeRandomLengthString(maxLen + 2);
            break;
        case 1:
            s = std::string(minLen, 'a'); // empty where it may be: no keeper pass, no nickname
            break;
        default:
            s = words_[in_.ConsumeIntegralInRange<std::size_t>(0, words_.size() - 1)];
        }
    }
    void cause(net::DisconnectCause& c, const char*) {
        c = static_cast<net::DisconnectCause>(in_.ConsumeIntegralInRange(0, 8));
    }
    template <class T, class Item>
    void list(std::vector<T>& items, const char*, std::size_t lo, std::size_t, Item item) {
        // Mostly at least the least the field takes, sometimes one fewer.
        const std::size_t n = in_.ConsumeIntegralInRange<std::size_t>(lo > 0 ? lo - 1 : 0, lo + 3);
        for (std::size_t i = 0; i < n; ++i) {
            items.emplace_back();
            item(items.back(), *this);
        }
    }
    void blobs(std::vector<Bytes>& items, const char*, std::size_t, std::size_t) {
        const std::size_t n = in_.ConsumeIntegralInRange<std::size_t>(0, 2);
        for (std::size_t i = 0; i < n; ++i) {
            items.push_back(in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange(0, 64)));
        }
    }
    void properties(Properties& props, const char* name) {
        for (int n = in_.ConsumeIntegralInRange(0, 2); n > 0; --n) {
            std::string key;
            text(key, name, 1, kMaxName);
            integer(props[key], name, INT_MIN, INT_MAX);
        }
    }
    void data(net::InstantiationData& values, const char* name) {
        for (int n = in_.ConsumeIntegralInRange(0, 3); n > 0; --n) {
            if (in_.ConsumeBool()) {
                int v = 0;
                integer(v, name, 0, kMaxViewId);
                values.emplace_back(v);
            } else {
                std::string s;
                text(s, name, 0, kMaxText);
                values.emplace_back(std::move(s));
            }
        }
    }

private:
    FuzzedDataProvider& in_;
    const std::vector<std::string>& words_;
};

// Every kind of message, those that only hosts send included (a client may send anything).
constexpr std::array kKinds = {
#define ARENA_FUZZ_KIND(name, byte, direction) Kind::name,
    ARENA_NET_MESSAGE_KINDS(ARENA_FUZZ_KIND)
#undef ARENA_FUZZ_KIND
};

// The kinds a client sends.
std::vector<Kind> requestKinds() {
    std::vector<Kind> out;
    for (const Kind k : kKinds) {
        if (sentToHosts(k)) {
            out.push_back(k);
        }
    }
    return out;
}

Bytes wellFormed(Kind kind, FieldFiller& fill) {
    switch (kind) {
#define ARENA_FUZZ_MAKE(name, byte, direction)                                                     \
    case Kind::name: {                                                                             \
        name m;                                                                                    \
        name::fields(m, fill);                                                                     \
        return encode(m);                                                                          \
    }
        ARENA_NET_MESSAGE_KINDS(ARENA_FUZZ_MAKE)
#undef ARENA_FUZZ_MAKE
    }
    return {};
}

// One message as a client might send it, mostly of a kind clients send: well-formed, or cut
// short, or with a byte changed.
Bytes oneMessage(FuzzedDataProvider& in, FieldFiller& fill) {
    static const std::vector<Kind> requests = requestKinds();
    const Kind kind =
        in.ConsumeIntegralInRange(0, 3) == 0
            ? kKinds[in.ConsumeIntegralInRange<std::size_t>(0, kKinds.size() - 1)]
            : requests[in.ConsumeIntegralInRange<std::size_t>(0, requests.size() - 1)];
    Bytes bytes = wellFormed(kind, fill);
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
        bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
        break;
    case 1:
        if (!bytes.empty()) {
            bytes[in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)] =
                in.ConsumeIntegral<std::uint8_t>();
        }
        break;
    default:
        break;
    }
    return bytes;
}

// A client's connection to the service as the WebSocket side keeps it: the service's `close`
// ends the link, which the transport then reports back as closed.
struct Link {
    int id = 0;
    std::shared_ptr<std::atomic<bool>> closedByService;
};

Link open(server::RoomService& rooms) {
    Link link;
    link.closedByService = std::make_shared<std::atomic<bool>>(false);
    link.id = rooms.open([](Bytes bytes) { checkSentToClient(bytes); },
                         [flag = link.closedByService] { *flag = true; });
    return link;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, std::string_view) {}); // refusals log a line each
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> words = vocabulary();
    FuzzedDataProvider in(data, size);
    FieldFiller fill(in, words);
    // No keeper is asked for, so that rooms play at once; a client that greets with the pass
    // is one all the same, and may join the rooms by the names the workers give them.
    server::RoomService rooms(
        {.workers = 2, .rules = content::roomRules(), .keeperPass = kKeeperPass});
    std::array<Link, kClients> links;
    for (Link& link : links) {
        link = open(rooms);
    }
    for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
        Link& link = links[in.ConsumeIntegralInRange<std::size_t>(0, kClients - 1)];
        if (*link.closedByService) {
            rooms.closed(link.id);
            link = open(rooms);
        }
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0: // a batch, as a client sends what one frame made
        {
            Batch batch;
            for (int n = in.ConsumeIntegralInRange(1, 5); n > 0; --n) {
                batch.items.push_back(oneMessage(in, fill));
            }
            rooms.receive(link.id, encode(batch));
            break;
        }
        case 1: // bytes that need not be a message at all
            rooms.receive(link.id,
                          in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 300)));
            break;
        case 2: // the link goes; the client comes back on a new one
            rooms.closed(link.id);
            link = open(rooms);
            break;
        case 3: // what was sent so far is handled, moves between workers included
            rooms.settle();
            break;
        default:
            rooms.receive(link.id, oneMessage(in, fill));
        }
    }
    rooms.settle();
    return 0;
}
