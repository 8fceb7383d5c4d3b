// The WebSocket side of the room service: each upgrade of "/rooms" becomes a connection of
// the room service, binary frames only, one encoded message (or batch) per frame. A message
// longer than maxMessageBytes, more than bytesPerSecond in a second (with a burst of twice
// that; pings and pongs count as any frame), text frames, or a client that does not read what
// it is sent (more than maxQueuedBytes waiting) closes the connection with a logged reason.
// So does a connection whose first message is not its hello within greetSeconds; one outside
// a room that sends nothing for idleOutsideRoomSeconds is told it was disconnected and closed.
#pragma once

#include <cstddef>
#include <memory>

#include "server/http/socket_acceptor.h"
#include "server/metrics/labelled_counter.h"
#include "server/rooms/room_service.h"

namespace server {

struct RoomSocketDef {
    std::size_t maxMessageBytes = 64 * 1024;
    std::size_t bytesPerSecond = 128 * 1024;
    std::size_t maxQueuedBytes = 4 * 1024 * 1024;
    int idleSeconds = 20; // a client that answers no ping for this long is cut off
    int greetSeconds = 5; // 0: no limit (the keepers' own socket)
    // Long enough for a player to linger in the lobby over a name or a region; 0: no limit.
    int idleOutsideRoomSeconds = 300;
};

class RoomSockets : public SocketAcceptor {
public:
    RoomSockets(RoomService& rooms, RoomSocketDef def = {});
    void accept(PlainStream stream, UpgradeRequest request, std::string peer,
                ConnectionLimits::Place place) override;
    void accept(TlsStream stream, UpgradeRequest request, std::string peer,
                ConnectionLimits::Place place) override;

    // Connections that ended, by cause: "client_left", "idle" (no answer to pings),
    // "link_lost", "by_server" (the room service closed it), and the refusals
    // "message_too_big", "text_frame", "too_fast", "slow_reader", "no_hello" (none first).
    const LabelledCounter& disconnects() const { return disconnects_; }

private:
    RoomService& rooms_;
    RoomSocketDef def_;
    LabelledCounter disconnects_{"client_left",     "idle",       "link_lost", "by_server",
                                 "message_too_big", "text_frame", "too_fast",  "slow_reader"};
};

} // namespace server
