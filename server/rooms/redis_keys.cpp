/*
 * Builds the key names of the room directory and turns its records into text and back. The
 * encoders write fields separated by spaces with the free text last, and the decoders return
 * nothing for a text that does not fit, so callers can treat a damaged record as absent. The Lua
 * script in the placement code reads the same room format with its own pattern, so a change of
 * format has to be made in both.
 */
#include "server/rooms/redis_keys.h"

#include <charconv>
#include <vector>

namespace server::redis_keys {
namespace {

// Takes the text only when all of it is a number in range: "12a" stops before its end and fails,
// as do an empty text and one too large for an int.
std::optional<int> number(std::string_view text, int min, int max) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < min ||
        v > max) {
        return std::nullopt;
    }
    return v;
}

std::optional<bool> flag(std::string_view text) {
    if (text == "1") {
        return true;
    }
    if (text == "0") {
        return false;
    }
    return std::nullopt;
}

} // namespace

// An empty id gives the bare prefix, which is how the placement script gets the prefixes it builds
// keys from.
std::string server(const std::string& id) {
    return "arena:server:" + id;
}
std::string rooms(const std::string& id) {
    return "arena:rooms:" + id;
}
std::string name(const std::string& room) {
    return "arena:name:" + room;
}
std::string seats(const std::string& room) {
    return "arena:seats:" + room;
}
std::string ticket(const std::string& ticket) {
    return "arena:ticket:" + ticket;
}
std::string planned(const std::string& id) {
    return "arena:planned:" + id;
}
std::string plan(const std::string& room) {
    return "arena:plan:" + room;
}

std::string encodeRoom(const RoomRecord& r) {
    return std::to_string(r.players) + " " + std::to_string(r.capacity) + " " +
           (r.open ? "1" : "0") + " " + (r.visible ? "1" : "0") + " " + r.lobby;
}

// "3 8 1 0 duel mode" gives 3 players, capacity 8, open, not visible and the lobby "duel mode".
std::optional<RoomRecord> decodeRoom(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t space = text.find(' ', at);
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        parts.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    RoomRecord r;
    const auto players = number(parts[0], 0, 100000);
    const auto capacity = number(parts[1], 0, 100000);
    const auto open = flag(parts[2]);
    const auto visible = flag(parts[3]);
    if (!players || !capacity || !open || !visible) {
        return std::nullopt;
    }
    r.players = *players;
    r.capacity = *capacity;
    r.open = *open;
    r.visible = *visible;
    // The loop left this just past the fourth space. With an empty lobby that is the end of the
    // text, which substr() accepts.
    r.lobby = std::string(text.substr(at));
    return r;
}

std::string encodeSeat(const SeatRecord& s) {
    return s.serverId + " " + s.room;
}

// Splits at the first space, so the server id must hold none, while the room may be empty or hold
// spaces.
std::optional<SeatRecord> decodeSeat(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos || space == 0) {
        return std::nullopt;
    }
    return SeatRecord{std::string(text.substr(0, space)), std::string(text.substr(space + 1))};
}

std::string connection(const std::string& id) {
    return "arena-server-" + id;
}

std::string randomHex(std::size_t length) {
    static thread_local std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string out;
    while (out.size() < length) {
        unsigned v = device();
        // Each draw gives up to eight digits, lowest four bits first; a length of 12 takes two
        // draws and uses half of the second.
        for (int i = 0; i < 8 && out.size() < length; ++i, v >>= 4) {
            out.push_back(digits[v & 0xf]);
        }
    }
    return out;
}

bool isHex(std::string_view text, std::size_t length) {
    if (text.size() != length) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace server::redis_keys
