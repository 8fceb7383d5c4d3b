// The layout of the room directory in Redis, shared by every server of a cluster. Each
// server refreshes its own entries about every second with an expiry of a few seconds, so
// that a server that dies leaves nothing behind for long:
//   arena:servers            sorted set: server id -> when its entries expire (ms, Redis time)
//   arena:server:<id>        hash: address, region, load
//   arena:rooms:<id>         hash: room name -> the room's record (encodeRoom)
//   arena:name:<room>        the id of the server whose room has that name
//   arena:seats:<room>       sorted set: ticket -> when the seat held for it lapses (ms); a
//                            seat counts in its room until its client is among the room's
//                            players as its server registers them
//   arena:ticket:<ticket>    the seat a redirected client claims: encodeSeat
//   arena:planned:<id>       sorted set: the rooms still to be made on that server (the
//                            first of their seats' clients to come makes it) -> when the
//                            plan lapses (ms)
//   arena:plan:<room>        such a room's record (encodeRoom, no players yet)
//   arena:room-serial        the counter that names the planned rooms
// A server's own connection is named arena-server-<id> in Redis's client list.
// Names, lobbies and tickets travel as whole command arguments, never inside a command text.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace server::redis_keys {

inline const std::string kServers = "arena:servers";
std::string server(const std::string& id);
std::string rooms(const std::string& id);
std::string name(const std::string& room);
std::string seats(const std::string& room);
std::string ticket(const std::string& ticket);
std::string planned(const std::string& id);
std::string plan(const std::string& room);
inline const std::string kRoomSerial = "arena:room-serial";
// The name a server's connection to the directory goes by in Redis's client list.
std::string connection(const std::string& id);

// A room as its server registers it.
struct RoomRecord {
    int players = 0;
    int capacity = 0;
    bool open = true;
    bool visible = true;
    std::string lobby;
    bool operator==(const RoomRecord&) const = default;
};
// "<players> <capacity> <open> <visible> <lobby>": the lobby last, so it may hold anything.
std::string encodeRoom(const RoomRecord& r);
std::optional<RoomRecord> decodeRoom(std::string_view text);

// A held seat: "<server id> <room>" (room empty: a new room on that server).
struct SeatRecord {
    std::string serverId;
    std::string room;
    bool operator==(const SeatRecord&) const = default;
};
std::string encodeSeat(const SeatRecord& s);
std::optional<SeatRecord> decodeSeat(std::string_view text);

// Random lower-case hex of that length; ids and tickets are made so.
std::string randomHex(std::size_t length);
bool isHex(std::string_view text, std::size_t length);

} // namespace server::redis_keys
