#include "server/rooms/redis_unanswered.h"

#include "server/rooms/redis_keys.h"

namespace server::redis_unanswered {

namespace keys = redis_keys;

namespace {

// KEYS: the servers, the ticket's seat. ARGV: the address, the asking server's id, the ticket,
// then the key prefixes of a server and of a room's seats. The seat is "<server id> <room>"
// (redis_keys.h); the reply is the ids found.
const char* const kScript = R"(
local seat = redis.call('GET', KEYS[2])
if seat then
  redis.call('DEL', KEYS[2])
  local room = string.match(seat, '^%S+ (.+)$')
  if room then redis.call('ZREM', ARGV[5] .. room, ARGV[3]) end
end
local found = {}
for _, id in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  if id ~= ARGV[2] and redis.call('HGET', ARGV[4] .. id, 'address') == ARGV[1] then
    found[#found + 1] = id
  end
end
return found
)";

} // namespace

std::vector<std::string> command(const Ask& ask) {
    return {"EVAL",      kScript,      "2",        keys::kServers,   keys::ticket(ask.ticket),
            ask.address, ask.askingId, ask.ticket, keys::server(""), keys::seats("")};
}

} // namespace server::redis_unanswered
