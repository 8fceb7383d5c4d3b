// A room host: the server side of the room-based network service. The same host runs
// in-process (shared by the services of several clients in one process, for tests; the
// service in offline mode keeps a private one) and inside arena-server behind a WebSocket.
//
// The host speaks only the encoded messages of net_messages.h. A client attaches a sink and
// gets a connection id; each request (a message, or a batch of them handled as one unit) is
// handled at once inside receive(), and every answer or notice is handed to the sinks of the
// clients concerned, in order. The service queues them and applies them at its next
// deliverEvents, so nothing reaches game code inside a call. One host is used from one
// thread at a time.
//
// The host decides: who joins which room, actor numbers (join order, never reused in a
// room), who is master (a room keeper when there is one; else the first joiner; on the
// master's departure the lowest actor number; otherwise only the master hands the role on),
// which creations, destructions, remote calls, properties and transforms are allowed (the
// game's rules in RoomRules), and what a late joiner receives (every live entity where its
// controller last put it). It trusts no client: a refused request is logged, a client that
// breaks the rules is told so (Refused) and, when it keeps at it, disconnected.
//
// Room keepers: a client that greets with the host's keeper pass is a keeper. It joins the
// room it was asked to keep (see RoomHostDef::wantKeeper) ahead of the players that wait
// for it, becomes and stays master, takes no player's place, and is sent away when the last
// player leaves. A room that gets no keeper in time is refused its players.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/room_rules.h"

namespace net {

struct RoomHostDef {
    int pingMs = 5; // reported as every client's ping
    RoomRules rules;
    // Seconds on a steady clock (rates, strikes, waits). Empty: the process's steady clock.
    std::function<double()> clock;
    // Room keepers. Empty pass: no client is a keeper.
    std::string keeperPass;
    // Called (inside the host's calls) when a player creates a room: a keeper should join it
    // by name. True when one is on its way; false when none is free now, and the host asks
    // again every second while the players wait (they are told, RoomWaiting). They wait up
    // to keeperWaitSeconds; without a keeper by then the room is refused them with the cause:
    // a room of a host with keepers is never handed to a player to run from its start (only
    // when its keeper fails does the master role pass to a player).
    std::function<bool(const std::string& room, const std::string& region,
                       const std::string& gameVersion)>
        wantKeeper;
    float keeperWaitSeconds = 10;
    // Rooms named by the host are "room-<prefix><n>": hosts that share a directory give each a
    // prefix of its own, so that names stay unique among them.
    std::string roomNamePrefix;
    // Called (inside the host's calls) after rooms came, went, or changed their players.
    std::function<void()> roomsChanged;
    // A room creation without a name (the game's, after a failed random join) joins an open
    // room of the lobby when one has come meanwhile, so that clients that start at once meet
    // instead of each opening a room of its own.
    bool joinBeforeCreating = false;
};

class RoomHost {
public:
    using Sink = std::function<void(std::vector<std::uint8_t>)>;

    explicit RoomHost(RoomHostDef def = {});
    ~RoomHost();
    RoomHost(const RoomHost&) = delete;
    RoomHost& operator=(const RoomHost&) = delete;

    // The transport side. A connection sends a hello first; detach is a closed link (the
    // client leaves its room, the others are told). The host may close a connection itself
    // (a disconnected rule breaker, an idle player closed by the master): it sends that
    // client "disconnected" and calls `onClosed` with the connection.
    int attach(Sink sink);
    void detach(int connection);
    void receive(int connection, const std::uint8_t* bytes, std::size_t size);
    void receive(int connection, const std::vector<std::uint8_t>& bytes) {
        receive(connection, bytes.data(), bytes.size());
    }
    void setOnClosed(std::function<void(int connection)> onClosed);
    // Time-driven work: held transforms of far heroes that are due, and players whose keeper
    // has not come in time. A server calls it many times a second; a link in this process
    // calls it whenever its client takes what arrived.
    void tick();

    // What a test or a tool may look at.
    struct RoomInfo {
        std::string name;
        int playerCount = 0; // players, the keeper not counted
        int maxPlayers = 0;
        bool isOpen = true;
        bool isVisible = true;
        int masterActor = 0;
        int objectCount = 0; // networked entities a late joiner would receive
        int keeperActor = 0; // 0: no keeper
        int waiting = 0;     // players waiting for the keeper
        std::string region;
        std::string gameVersion;
    };
    std::vector<RoomInfo> rooms() const; // in creation order
    int connectionCount() const;
    // Message counts since the host was made (or last reset), over all rooms.
    struct Traffic {
        std::int64_t requests = 0;           // well-formed messages from clients
        std::int64_t notices = 0;            // messages handed to clients, one per recipient
        std::int64_t noticeBytes = 0;        // their encoded size
        std::int64_t transformBatches = 0;   // transform messages from clients in a room
        std::int64_t transformsAccepted = 0; // view transforms taken and passed on
        std::int64_t transformsRefused = 0;  // from a client that does not control the view
        std::int64_t transformsHeld = 0;     // far heroes' transforms held back (or replaced)
        std::int64_t transformsRepeated = 0; // a view named again in one batch (the last won)
        std::int64_t transformsWaited = 0;   // faster than a view's pace or the room's budget
        std::int64_t transformsClamped = 0;  // heroes moved or turned past what they can
        std::int64_t teleportsRefused = 0;   // heroes' jumps that no motion makes
        std::int64_t killsRefused = 0;       // reward calls for no victim in play within reach
        std::int64_t scoresRefused = 0;      // score rises past what the match gives
        std::int64_t namesReplaced = 0;      // names outside the rule, replaced
        std::int64_t refused = 0;            // requests that broke the rules (told Refused)
        std::int64_t disconnected = 0;       // connections closed for breaking the rules
    };
    Traffic traffic() const;
    void resetTraffic();
    int pingMs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace net
