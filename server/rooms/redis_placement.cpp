/*
 * Chooses a server and room for a join by running one Lua script inside Redis. command() lays out
 * the EVAL arguments, the script picks a room and holds a seat in it, and read() turns the reply's
 * texts into an Answer. Redis runs a script without interleaving other commands, so two joins
 * cannot both take the last seat of a room. Lapsed seats and plans are cleared as the script meets
 * them, and the keys it writes for a hold expire with the seat.
 */
#include "server/rooms/redis_placement.h"

namespace server::redis_placement {

namespace keys = redis_keys;

namespace {

// KEYS: the servers, the ticket's seat, the counter that names planned rooms. ARGV: lobby,
// region, seat time (ms), ticket, the record of the room to plan ('' for a random join), then
// the key prefixes of a server, its rooms, a room's seats, a server's planned rooms, a plan,
// a room's name, and last the address of a server this join must not go to ('' for none). The keys
// of each server and room are made from those prefixes here: the script runs on one Redis, never on
// a Redis Cluster.
const char* const kScript = R"(
local servers, ticketKey, serialKey = KEYS[1], KEYS[2], KEYS[3]
local lobby, region, seatMs, ticket, make = ARGV[1], ARGV[2], tonumber(ARGV[3]), ARGV[4], ARGV[5]
local serverKey, roomsKey, seatsKey, plannedKey, planKey, nameKey =
  ARGV[6], ARGV[7], ARGV[8], ARGV[9], ARGV[10], ARGV[11]
local avoid = ARGV[12]
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)

local function record(text)
  local p, c, o, v, l = string.match(text, '^(%d+) (%d+) ([01]) ([01]) (.*)$')
  if not p then return nil end
  return {players = tonumber(p), capacity = tonumber(c), open = o == '1', visible = v == '1',
          lobby = l}
end

local function held(room)
  redis.call('ZREMRANGEBYSCORE', seatsKey .. room, '-inf', now)
  return redis.call('ZCARD', seatsKey .. room)
end

local best, least
for _, id in ipairs(redis.call('ZRANGEBYSCORE', servers, '(' .. now, '+inf')) do
  local s = redis.call('HMGET', serverKey .. id, 'address', 'region', 'load')
  local address = s[1]
  if address and address ~= avoid and
      (address:sub(1, 5) == 'ws://' or address:sub(1, 6) == 'wss://') then
    local load = tonumber(s[3]) or 0
    local function consider(room, r, plan)
      if r.lobby ~= lobby or not r.open or not r.visible or r.players >= r.capacity then
        return
      end
      local seats = held(room)
      load = load + seats
      local taken = r.players + seats
      if taken < r.capacity and
          (not best or taken > best.taken or (taken == best.taken and room < best.room)) then
        best = {id = id, address = address, room = room, taken = taken, plan = plan}
      end
    end
    local registered = {}
    local rooms = redis.call('HGETALL', roomsKey .. id)
    for i = 1, #rooms, 2 do
      registered[rooms[i]] = true
      local r = record(rooms[i + 1])
      if r then consider(rooms[i], r, nil) end
    end
    -- A planned room its server has registered since counts as registered.
    redis.call('ZREMRANGEBYSCORE', plannedKey .. id, '-inf', now)
    for _, room in ipairs(redis.call('ZRANGE', plannedKey .. id, 0, -1)) do
      if registered[room] then
        redis.call('ZREM', plannedKey .. id, room)
      else
        local text = redis.call('GET', planKey .. room)
        local r = text and record(text)
        if r then consider(room, r, text) end
      end
    end
    if (s[2] == '' or s[2] == region) and
        (not least or load < least.load or (load == least.load and id < least.id)) then
      least = {id = id, address = address, load = load}
    end
  end
end

local function hold(id, address, room, plan)
  redis.call('ZADD', seatsKey .. room, now + seatMs, ticket)
  redis.call('PEXPIRE', seatsKey .. room, seatMs)
  redis.call('SET', ticketKey, id .. ' ' .. room, 'PX', seatMs)
  if plan then
    -- Still to be made: the plan lasts as long as its last seat.
    redis.call('ZADD', plannedKey .. id, now + seatMs, room)
    redis.call('PEXPIRE', plannedKey .. id, seatMs)
    redis.call('PEXPIRE', planKey .. room, seatMs)
    redis.call('PEXPIRE', nameKey .. room, seatMs)
  end
  return {'seat', id, address, room, plan or ''}
end

if best then
  return hold(best.id, best.address, best.room, best.plan)
end
if not least then
  return {'noserver'}
end
if make == '' then
  return {'none'}
end
local room
repeat
  room = 'room-' .. least.id .. '-' .. redis.call('INCR', serialKey)
until redis.call('SET', nameKey .. room, least.id, 'NX', 'PX', seatMs)
redis.call('SET', planKey .. room, make, 'PX', seatMs)
return hold(least.id, least.address, room, make)
)";

} // namespace

// The order must match the script: three keys, then twelve arguments read by position as ARGV[1]
// to ARGV[12]. An argument added or moved here has to change there too. The seat time must be
// above 0, because Redis refuses an expiry of 0.
std::vector<std::string> command(const Ask& ask) {
    // The script text goes with each call, so a Redis that has restarted needs no loading step
    // first. The "3" tells Redis how many of the following arguments are KEYS; the rest become
    // ARGV. The record to plan is sent in encodeRoom's form, for example "0 8 1 1 duel", and an
    // empty text in its place makes the script answer 'none' when no room has space. The key
    // functions called with an empty id give the bare prefixes.
    return {"EVAL",
            kScript,
            "3",
            keys::kServers,
            keys::ticket(ask.ticket),
            keys::kRoomSerial,
            ask.lobby,
            ask.region,
            std::to_string(ask.seatMs),
            ask.ticket,
            ask.make ? keys::encodeRoom(*ask.make) : std::string(),
            keys::server(""),
            keys::rooms(""),
            keys::seats(""),
            keys::planned(""),
            keys::plan(""),
            keys::name(""),
            ask.avoid};
}

// An Answer starts as Garbled, so a reply that matches none of the forms below comes back as that
// without a branch of its own. A seat needs its server id and room name; the address is passed on
// unchecked here.
Answer read(const std::vector<std::string>& reply) {
    Answer a;
    if (reply.size() == 1 && reply[0] == "none") {
        a.kind = Answer::Kind::NoRoom;
    } else if (reply.size() == 1 && reply[0] == "noserver") {
        a.kind = Answer::Kind::NoServer;
    } else if (reply.size() == 5 && reply[0] == "seat" && !reply[1].empty() && !reply[3].empty()) {
        a.serverId = reply[1];
        a.address = reply[2];
        a.room = reply[3];
        // An empty fifth field means the room is already registered by its server. Otherwise the
        // field is the planned room's record, and the client sent there may have to have the room
        // made from it.
        if (!reply[4].empty()) {
            a.plan = keys::decodeRoom(reply[4]);
            if (!a.plan) {
                // A fresh Answer drops the fields already filled and is Garbled, so the caller
                // does not see a seat whose room options are unreadable. The seat held in Redis
                // then lapses by itself.
                return {};
            }
        }
        a.kind = Answer::Kind::Seat;
    }
    return a;
}

} // namespace server::redis_placement
