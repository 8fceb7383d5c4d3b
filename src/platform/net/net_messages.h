// The messages between a client and its room host, declared once: one struct per kind, each
// listing its fields with their limits in one `fields` function. The same list drives the
// encoder and the decoder, so every field that comes in is range-checked, and a message that
// does not fit is dropped with a logged reason. The in-process host carries these bytes
// exactly as an online transport would.
//
// Encoding: one kind byte, then the fields in order; ints as 4 bytes little-endian, floats
// as their IEEE bits (must be finite and within kMaxCoordinate), rotations as four floats
// (x, y, z, w) that must form a unit quaternion within kUnitTolerance, flags as one byte 0 or
// 1, texts and lists as a 2-byte count followed by the bytes or items, the items of a batch
// as a 4-byte length followed by one encoded message. Nothing may follow the last field.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/math.h"
#include "platform/net/net_types.h"

namespace net::wire {

// View ids are actorNumber * kViewsPerActor + serial: each client hands out ids of its own
// range, so they are unique in the room without asking the host. Actor numbers are never
// reused within a room.
inline constexpr int kViewsPerActor = 100000;
inline constexpr int kMaxActor = 20000;
inline constexpr int kMaxViewId = (kMaxActor + 1) * kViewsPerActor - 1;
inline constexpr std::size_t kMaxName = 64;  // templates, methods, scenes, rooms, keys, regions
inline constexpr std::size_t kMaxText = 256; // nicknames, texts of creation data, reasons
inline constexpr std::size_t kMaxDataValues = 16;
inline constexpr std::size_t kMaxProperties = 32;
inline constexpr int kMaxRoomPlayers = 255;
inline constexpr std::size_t kMaxIdsPerMessage = 4096;
inline constexpr float kMaxCoordinate = 1.0e6f;
inline constexpr int kMaxGroup = 255;
inline constexpr int kMaxPingMs = 60000;
// A batch of transforms holds at most this many views (32 bytes each on the wire); a client
// that moved more in one frame sends several batches.
inline constexpr std::size_t kMaxTransformsPerMessage = 1024;
// How far the squared length of a received rotation may be from 1. The engine keeps its
// rotations normalised, so only float rounding is allowed for.
inline constexpr float kUnitTolerance = 1.0e-3f;
// The largest encoded message (a batch included) a peer takes, and the most messages in one
// batch. A client sends what one frame produced as one batch.
inline constexpr std::size_t kMaxMessageBytes = 256 * 1024;
inline constexpr std::size_t kMaxBatchItems = 4096;

// Every kind of message, once: its name (the struct below), its kind byte on the wire, and
// which way it goes (ToHost: from clients only; ToClient: from hosts only, or a client's own
// notice to itself; Both: a request that the host passes on). The enum, the Message variant,
// the kind names and the directions are all made from this list. The bytes are what peers and
// servers speak: a kind keeps its byte, and a new kind takes a new one.
#define ARENA_NET_MESSAGE_KINDS(X)                                                                 \
    X(Hello, 1, ToHost)                                                                            \
    X(Welcome, 2, ToClient)                                                                        \
    X(ConnectFailed, 3, ToClient)                                                                  \
    X(JoinRandom, 4, ToHost)                                                                       \
    X(CreateRoom, 5, ToHost)                                                                       \
    X(JoinFailed, 6, ToClient)                                                                     \
    X(Joined, 7, ToClient)                                                                         \
    X(PlayerJoined, 8, ToClient)                                                                   \
    X(PlayerLeft, 9, ToClient)                                                                     \
    X(LeaveRoom, 10, ToHost)                                                                       \
    X(Left, 11, ToClient)                                                                          \
    X(Disconnected, 12, ToClient)                                                                  \
    X(MasterChange, 13, Both)                                                                      \
    X(CloseConnection, 14, ToHost)                                                                 \
    X(PlayerProperty, 15, Both)                                                                    \
    X(PlayerNickname, 16, Both)                                                                    \
    X(Create, 17, Both)                                                                            \
    X(Destroy, 18, Both)                                                                           \
    X(DestroyAll, 19, Both)                                                                        \
    X(Rpc, 20, Both)                                                                               \
    X(LoadScene, 21, Both)                                                                         \
    X(Transforms, 22, Both)                                                                        \
    X(Batch, 23, Both)                                                                             \
    X(Refused, 24, ToClient)                                                                       \
    X(JoinRoom, 25, ToHost)                                                                        \
    X(Redirect, 26, ToClient)                                                                      \
    X(ClaimSeat, 27, ToHost)                                                                       \
    X(RoomWaiting, 28, ToClient)                                                                   \
    X(RedirectFailed, 29, ToHost)

enum class Kind : std::uint8_t {
#define ARENA_NET_KIND_ENUMERATOR(name, byte, direction) name = byte,
    ARENA_NET_MESSAGE_KINDS(ARENA_NET_KIND_ENUMERATOR)
#undef ARENA_NET_KIND_ENUMERATOR
};

enum class Direction { ToHost, ToClient, Both };

constexpr Direction directionOf(Kind k) {
    switch (k) {
#define ARENA_NET_KIND_DIRECTION(name, byte, direction)                                            \
    case Kind::name:                                                                               \
        return Direction::direction;
        ARENA_NET_MESSAGE_KINDS(ARENA_NET_KIND_DIRECTION)
#undef ARENA_NET_KIND_DIRECTION
    }
    return Direction::Both;
}
// Whether a client may send that kind to a host, and a host to a client.
constexpr bool sentToHosts(Kind k) {
    return directionOf(k) != Direction::ToClient;
}
constexpr bool sentToClients(Kind k) {
    return directionOf(k) != Direction::ToHost;
}

const char* kindName(Kind k);

using Properties = std::map<std::string, int>;

struct PlayerInfo {
    int actor = 0;
    std::string nickname;
    Properties properties;
    bool keeper = false; // the room's keeper: a client of the server's own, not a player
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.actor, "actor", 1, kMaxActor);
        v.text(m.nickname, "nickname", 0, kMaxText);
        v.properties(m.properties, "properties");
        v.flag(m.keeper, "keeper");
    }
    bool operator==(const PlayerInfo&) const = default;
};

// Client to host: the first message on a connection. `keeperPass` is empty for a player; a
// room keeper gives the pass its server handed it (a secret: never logged).
struct Hello {
    static constexpr Kind kKind = Kind::Hello;
    std::string region;
    std::string gameVersion;
    std::string keeperPass;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.region, "region", 1, kMaxName);
        v.text(m.gameVersion, "game version", 0, kMaxName);
        v.text(m.keeperPass, "keeper pass", 0, kMaxName);
    }
    bool operator==(const Hello&) const = default;
};

// Host to client: connected (online: and in the lobby).
struct Welcome {
    static constexpr Kind kKind = Kind::Welcome;
    int pingMs = 0;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.pingMs, "ping", 0, kMaxPingMs);
    }
    bool operator==(const Welcome&) const = default;
};

// Client to itself: a connection attempt that could not start. Host to client: a join that
// could not be placed because the room directory of the servers cannot be reached.
struct ConnectFailed {
    static constexpr Kind kKind = Kind::ConnectFailed;
    DisconnectCause cause = DisconnectCause::None;
    template <class Self, class V> static void fields(Self& m, V& v) { v.cause(m.cause, "cause"); }
    bool operator==(const ConnectFailed&) const = default;
};

struct JoinRandom {
    static constexpr Kind kKind = Kind::JoinRandom;
    std::string nickname;
    Properties properties;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.nickname, "nickname", 0, kMaxText);
        v.properties(m.properties, "properties");
    }
    bool operator==(const JoinRandom&) const = default;
};

// Joins the room of that name (a keeper joins the room it was asked to keep this way).
struct JoinRoom {
    static constexpr Kind kKind = Kind::JoinRoom;
    std::string name;
    std::string nickname;
    Properties properties;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.name, "room name", 1, kMaxName);
        v.text(m.nickname, "nickname", 0, kMaxText);
        v.properties(m.properties, "properties");
    }
    bool operator==(const JoinRoom&) const = default;
};

// An empty name lets the host choose one.
struct CreateRoom {
    static constexpr Kind kKind = Kind::CreateRoom;
    std::string name;
    bool isVisible = true;
    bool isOpen = true;
    int maxPlayers = 0;
    std::string nickname;
    Properties properties;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.name, "room name", 0, kMaxName);
        v.flag(m.isVisible, "visible");
        v.flag(m.isOpen, "open");
        v.integer(m.maxPlayers, "max players", 0, kMaxRoomPlayers);
        v.text(m.nickname, "nickname", 0, kMaxText);
        v.properties(m.properties, "properties");
    }
    bool operator==(const CreateRoom&) const = default;
};

struct JoinFailed {
    static constexpr Kind kKind = Kind::JoinFailed;
    bool random = true; // a random join found no room; false: a room could not be created
    std::string reason;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.flag(m.random, "random");
        v.text(m.reason, "reason", 0, kMaxText);
    }
    bool operator==(const JoinFailed&) const = default;
};

struct Joined {
    static constexpr Kind kKind = Kind::Joined;
    std::string room;
    int localActor = 0;
    int masterActor = 0;
    std::vector<PlayerInfo> players; // in actor order, the joiner included
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.room, "room name", 1, kMaxName);
        v.integer(m.localActor, "local actor", 1, kMaxActor);
        v.integer(m.masterActor, "master actor", 1, kMaxActor);
        v.list(m.players, "players", 1, kMaxRoomPlayers,
               [](auto& p, V& inner) { PlayerInfo::fields(p, inner); });
    }
    bool operator==(const Joined&) const = default;
};

struct PlayerJoined {
    static constexpr Kind kKind = Kind::PlayerJoined;
    PlayerInfo player;
    template <class Self, class V> static void fields(Self& m, V& v) {
        PlayerInfo::fields(m.player, v);
    }
    bool operator==(const PlayerJoined&) const = default;
};

struct PlayerLeft {
    static constexpr Kind kKind = Kind::PlayerLeft;
    int actor = 0;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.actor, "actor", 1, kMaxActor);
    }
    bool operator==(const PlayerLeft&) const = default;
};

struct LeaveRoom {
    static constexpr Kind kKind = Kind::LeaveRoom;
    template <class Self, class V> static void fields(Self&, V&) {}
    bool operator==(const LeaveRoom&) const = default;
};

struct Left {
    static constexpr Kind kKind = Kind::Left;
    template <class Self, class V> static void fields(Self&, V&) {}
    bool operator==(const Left&) const = default;
};

// Host to client (the host closed the connection), or client to itself (it disconnected).
struct Disconnected {
    static constexpr Kind kKind = Kind::Disconnected;
    DisconnectCause cause = DisconnectCause::None;
    template <class Self, class V> static void fields(Self& m, V& v) { v.cause(m.cause, "cause"); }
    bool operator==(const Disconnected&) const = default;
};

// Client to host: make `actor` the master if the master is still `expected` (so two crossing
// requests cannot undo each other). Host to clients: `actor` is the master now.
struct MasterChange {
    static constexpr Kind kKind = Kind::MasterChange;
    int actor = 0;
    int expected = 0;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.actor, "actor", 1, kMaxActor);
        v.integer(m.expected, "expected master", 0, kMaxActor);
    }
    bool operator==(const MasterChange&) const = default;
};

struct CloseConnection {
    static constexpr Kind kKind = Kind::CloseConnection;
    int actor = 0;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.actor, "actor", 1, kMaxActor);
    }
    bool operator==(const CloseConnection&) const = default;
};

// A property of a player; the host fills in `actor` with the sender's.
struct PlayerProperty {
    static constexpr Kind kKind = Kind::PlayerProperty;
    int actor = 0;
    std::string key;
    int value = 0;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.actor, "actor", 0, kMaxActor);
        v.text(m.key, "key", 1, kMaxName);
        v.integer(m.value, "value", INT_MIN, INT_MAX);
    }
    bool operator==(const PlayerProperty&) const = default;
};

struct PlayerNickname {
    static constexpr Kind kKind = Kind::PlayerNickname;
    int actor = 0;
    std::string nickname;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.actor, "actor", 0, kMaxActor);
        v.text(m.nickname, "nickname", 0, kMaxText);
    }
    bool operator==(const PlayerNickname&) const = default;
};

// A networked creation; ownerActor 0 is a room-owned entity. Its rotation is held to a unit
// quaternion as every rotation on the wire is: a sender's engine keeps its rotations so.
struct Create {
    static constexpr Kind kKind = Kind::Create;
    int viewId = 0;
    int ownerActor = 0;
    std::string templateName;
    engine::Vec3 position;
    engine::Quat rotation;
    int group = 0;
    InstantiationData data;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.viewId, "view", 1, kMaxViewId);
        v.integer(m.ownerActor, "owner", 0, kMaxActor);
        v.text(m.templateName, "template", 1, kMaxName);
        v.number(m.position.x, "position x");
        v.number(m.position.y, "position y");
        v.number(m.position.z, "position z");
        v.rotation(m.rotation, "rotation");
        v.integer(m.group, "group", 0, kMaxGroup);
        v.data(m.data, "data");
    }
    bool operator==(const Create&) const = default;
};

struct Destroy {
    static constexpr Kind kKind = Kind::Destroy;
    std::vector<int> viewIds;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.list(m.viewIds, "views", 1, kMaxIdsPerMessage,
               [](auto& id, V& inner) { inner.integer(id, "view", 1, kMaxViewId); });
    }
    bool operator==(const Destroy&) const = default;
};

struct DestroyAll {
    static constexpr Kind kKind = Kind::DestroyAll;
    template <class Self, class V> static void fields(Self&, V&) {}
    bool operator==(const DestroyAll&) const = default;
};

// A remote call to every copy of a view; the host fills in the sender.
struct Rpc {
    static constexpr Kind kKind = Kind::Rpc;
    int senderActor = 0;
    int viewId = 0;
    std::string method;
    bool hasArgument = false;
    int argument = 0;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.senderActor, "sender", 0, kMaxActor);
        v.integer(m.viewId, "view", 1, kMaxViewId);
        v.text(m.method, "method", 1, kMaxName);
        v.flag(m.hasArgument, "has argument");
        v.integer(m.argument, "argument", INT_MIN, INT_MAX);
    }
    bool operator==(const Rpc&) const = default;
};

struct LoadScene {
    static constexpr Kind kKind = Kind::LoadScene;
    std::string scene;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.scene, "scene", 1, kMaxName);
    }
    bool operator==(const LoadScene&) const = default;
};

// The local transform of one networked entity: relative to its parent (a part holder for a
// hero's parts), the world transform for a root.
struct ViewTransform {
    int viewId = 0;
    engine::Vec3 position;
    engine::Quat rotation;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.viewId, "view", 1, kMaxViewId);
        v.number(m.position.x, "position x");
        v.number(m.position.y, "position y");
        v.number(m.position.z, "position z");
        v.rotation(m.rotation, "rotation");
    }
    bool operator==(const ViewTransform&) const = default;
};

// Client to host: the local transforms of views the sender controls that changed since it
// last sent them. Host to the other clients: those of them it accepted, with the sender
// filled in. The host keeps the last one of each view in its creation record, so a late
// joiner creates its copies where they are now.
struct Transforms {
    static constexpr Kind kKind = Kind::Transforms;
    int senderActor = 0;
    std::vector<ViewTransform> views;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.senderActor, "sender", 0, kMaxActor);
        v.list(m.views, "transforms", 1, kMaxTransformsPerMessage,
               [](auto& t, V& inner) { ViewTransform::fields(t, inner); });
    }
    bool operator==(const Transforms&) const = default;
};

// Several encoded messages in one, handled in order as one unit: a client sends what one
// frame produced as one batch, so that the host sees a kill's remote call together with the
// destruction that earned it. A batch never holds a batch.
struct Batch {
    static constexpr Kind kKind = Kind::Batch;
    std::vector<std::vector<std::uint8_t>> items;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.blobs(m.items, "items", 1, kMaxBatchItems);
    }
    bool operator==(const Batch&) const = default;
};

// Host to a client: a request of that kind broke the room's rules and was dropped. Only what
// an honest client never sends is answered so; a client that keeps at it is disconnected.
struct Refused {
    static constexpr Kind kKind = Kind::Refused;
    int request = 0; // the Kind of the refused request; 0 for bytes that were no message
    std::string reason;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.integer(m.request, "request", 0, 255);
        v.text(m.reason, "reason", 0, kMaxText);
    }
    bool operator==(const Refused&) const = default;
};

// A room server seats tickets of this length (letters and digits).
inline constexpr std::size_t kTicketLength = 32;

// Host to a client that asked to join: the room is on another server of the cluster, at
// `address` (a ws:// or wss:// address that server registered), where a seat is held for it
// under `ticket`. The client's service connects there by itself, greets with the same hello
// and claims the seat (ClaimSeat); `room` is that room's name, empty when the seat is for a
// new room on that server.
struct Redirect {
    static constexpr Kind kKind = Kind::Redirect;
    std::string address;
    std::string room;
    std::string ticket;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.address, "address", 1, kMaxText);
        v.text(m.room, "room name", 0, kMaxName);
        v.text(m.ticket, "ticket", kTicketLength, kTicketLength);
    }
    bool operator==(const Redirect&) const = default;
};

// Client to host, after a redirect: joins with the seat held under `ticket`. The server
// answers as to a join (Joined, or JoinFailed as for a random join when no seat is held for
// that ticket).
struct ClaimSeat {
    static constexpr Kind kKind = Kind::ClaimSeat;
    std::string ticket;
    std::string nickname;
    Properties properties;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.ticket, "ticket", kTicketLength, kTicketLength);
        v.text(m.nickname, "nickname", 0, kMaxText);
        v.properties(m.properties, "properties");
    }
    bool operator==(const ClaimSeat&) const = default;
};

// Host to a client whose join waits: the room it asked for (a new one) waits for a room
// keeper, none being free now; the lobby can show "waiting for a room". The join is answered
// as ever once a keeper comes (Joined), or with JoinFailed and the cause when none comes in
// time: a room of the server's is never handed to a player to run.
struct RoomWaiting {
    static constexpr Kind kKind = Kind::RoomWaiting;
    std::string reason;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.reason, "reason", 0, kMaxText);
    }
    bool operator==(const RoomWaiting&) const = default;
};

// Client to the server that sent it on with a Redirect, on a new connection after its hello
// and before it asks for its join again: the server at `address` did not answer, and the seat
// held there under `ticket` is given up. The server checks that address itself before it
// stops sending joins there.
struct RedirectFailed {
    static constexpr Kind kKind = Kind::RedirectFailed;
    std::string address;
    std::string ticket;
    template <class Self, class V> static void fields(Self& m, V& v) {
        v.text(m.address, "address", 1, kMaxText);
        v.text(m.ticket, "ticket", kTicketLength, kTicketLength);
    }
    bool operator==(const RedirectFailed&) const = default;
};

namespace detail {
// The variant of the list's structs, in the list's order: the leading void only carries the
// comma that each item brings before it.
template <class Void, class... Messages> struct VariantOf {
    using type = std::variant<Messages...>;
};
} // namespace detail

#define ARENA_NET_KIND_TYPE(name, byte, direction) , name
using Message = detail::VariantOf<void ARENA_NET_MESSAGE_KINDS(ARENA_NET_KIND_TYPE)>::type;
#undef ARENA_NET_KIND_TYPE

// Each struct's own kind is the one the list gives it.
#define ARENA_NET_KIND_CHECK(name, byte, direction)                                                \
    static_assert(name::kKind == Kind::name, #name " carries the kind of another message");
ARENA_NET_MESSAGE_KINDS(ARENA_NET_KIND_CHECK)
#undef ARENA_NET_KIND_CHECK

Kind kindOf(const Message& m);

std::vector<std::uint8_t> encode(const Message& m);

// The one decoder. Returns nothing for bytes that are not exactly one well-formed message
// with every field in range; then `whyNot` (when given) holds the reason, which is also
// logged as a warning ("net: dropped a message: ...").
std::optional<Message> decode(const std::uint8_t* bytes, std::size_t size,
                              std::string* whyNot = nullptr);
inline std::optional<Message> decode(const std::vector<std::uint8_t>& bytes,
                                     std::string* whyNot = nullptr) {
    return decode(bytes.data(), bytes.size(), whyNot);
}

// One batch of several messages, or the message itself when there is one; handed over, the
// messages are moved into it rather than copied.
std::vector<std::uint8_t> encodeBatch(std::vector<std::vector<std::uint8_t>>&& encoded);
std::vector<std::uint8_t> encodeBatch(const std::vector<std::vector<std::uint8_t>>& encoded);

// Encoded messages, in order, as few batches as the limits allow: at most kMaxBatchItems
// messages and kMaxMessageBytes bytes each (a message alone goes as itself).
std::vector<std::vector<std::uint8_t>> packBatches(std::vector<std::vector<std::uint8_t>> encoded);

// The limits of creation data, checked before sending as well: the empty text when it fits.
std::string checkData(const InstantiationData& data);

// Whether a number can be sent as a coordinate (finite, within kMaxCoordinate), and every one
// of a position or rotation. A rotation must also be a unit quaternion, which the sender's
// engine keeps.
bool usableNumber(float f);
bool fits(engine::Vec3 p);
bool fits(engine::Quat q);

// Destructions of these views, as many messages as kMaxIdsPerMessage asks for, in order.
std::vector<Destroy> destructionsOf(const std::vector<int>& viewIds);

} // namespace net::wire
