/*
 * Turns the raw bytes of a client's message into one flat JoinRequest. A batch is opened and its
 * items are read in order into the same request, so a greeting and a join sent together end up
 * side by side. If a batch holds two joins, the kind of the later one stands.
 */
#include "server/rooms/join_request.h"

#include <optional>
#include <variant>

#include "server/rooms/room_directory.h"

namespace server {
namespace {

using namespace net::wire;

// Fills in only the fields its message speaks of and leaves the rest, which is what lets the items
// of a batch add up. Bytes that do not decode change nothing.
void read(const std::uint8_t* bytes, std::size_t size, JoinRequest& r, bool inBatch) {
    std::string why;
    std::optional<Message> m = decode(bytes, size, &why);
    if (!m) {
        return;
    }
    // Batches are opened one level deep: one inside another matches no branch below, not even the
    // last, so it leaves no trace and recursion stays bounded.
    if (auto* b = std::get_if<Batch>(&*m); b && !inBatch) {
        for (const auto& item : b->items) {
            read(item.data(), item.size(), r, true);
        }
    } else if (auto* h = std::get_if<Hello>(&*m)) {
        r.hello = true;
        r.helloBytes.assign(bytes, bytes + size);
        // Region "eu" with game version "1.2" gives the lobby "eu/1.2", so clients of different
        // versions never share a lobby.
        r.lobby = h->region + "/" + h->gameVersion;
        r.region = h->region;
    } else if (auto* jr = std::get_if<JoinRandom>(&*m)) {
        r.join = JoinRequest::Join::Random;
        r.nickname = jr->nickname;
        r.properties = jr->properties;
    } else if (auto* cs = std::get_if<ClaimSeat>(&*m)) {
        r.join = JoinRequest::Join::Claim;
        r.ticket = cs->ticket;
        r.nickname = cs->nickname;
        r.properties = cs->properties;
    } else if (auto* rf = std::get_if<RedirectFailed>(&*m)) {
        // This sets no join: it only notes which server failed to answer and the ticket held for
        // it.
        r.unanswered = rf->address;
        r.unansweredTicket = rf->ticket;
    } else if (auto* j = std::get_if<JoinRoom>(&*m)) {
        r.join = JoinRequest::Join::Named;
        r.room = j->name;
    } else if (auto* c = std::get_if<CreateRoom>(&*m)) {
        r.join = JoinRequest::Join::Create;
        r.room = c->name;
        r.plan = {roomCapacity(c->maxPlayers), c->isOpen, c->isVisible};
        r.nickname = c->nickname;
        r.properties = c->properties;
        r.joinBytes.assign(bytes, bytes + size);
    } else if (!std::holds_alternative<Batch>(*m)) {
        r.other = true;
    }
}

} // namespace

JoinRequest readJoinRequest(const std::uint8_t* bytes, std::size_t size) {
    JoinRequest r;
    read(bytes, size, r, false);
    return r;
}

} // namespace server
