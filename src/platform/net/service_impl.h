// Internal to the network service: the state of one client, shared by the service, its views
// and its behaviours, and the work done on it, one concern per file:
//   network_service.cpp     the service's face: offline mode, connecting, rooms, players
//   service_connection.cpp  the link: what goes out in batches, what comes in, redirects, the
//                           messages about the connection, the events of the connection
//   service_room.cpp        the room: players, master, joining and leaving, scene loads
//   service_entities.cpp    networked entities: creation, remote calls, destruction
//   service_motion.cpp      motion: transforms sent at the network rate, copies that glide
// Each kind of message a host sends has one handler, in the file of its concern.
// Not for game code.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/net/link.h"
#include "platform/net/net_behaviour.h"
#include "platform/net/net_messages.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "platform/net/room_host.h"

namespace net {

struct NetworkService::Impl {
    // Everything that reaches this client waits in one queue, swapped out and drained at
    // deliverEvents (what arrives during the drain waits for the next one): what the link
    // brought, in order, after this client's own local notices ("disconnected", "connect
    // failed"). Messages of a link that has since been closed are dropped by their session;
    // local ones always count.
    struct Envelope {
        std::uint32_t session = 0;
        bool local = false;
        std::vector<std::uint8_t> bytes;
    };
    using Inbox = std::vector<Envelope>;

    Impl(engine::Engine& e, NetworkService& s) : engine(e), service(s) {}

    engine::Engine& engine;
    NetworkService& service;

    // Connection.
    ClientState state = ClientState::PeerCreated;
    bool offline = false;
    std::shared_ptr<RoomHost> configuredHost; // an in-process host to connect to online
    std::string serverAddress;                // else a room server to connect to
    std::string keeperPass;
    std::unique_ptr<Link> link;     // the open connection (to a private host when offline)
    bool welcomed = false;          // the link has carried the host's welcome
    bool joinWhenConnected = false; // a random join asked for while connecting
    bool roomWaiting = false;       // this join's room waits for a room keeper to be free
    // The hello of this connection, said again to the server a join is redirected to.
    std::string helloRegion, helloVersion;
    bool redirected = false;             // the link is to the server a join was sent to, not yet in
    std::optional<DisconnectCause> lost; // see NetworkService::lostConnection
    // A join sent to a server that does not answer goes back, once, to the server that sent
    // it there, which is told and places the join again.
    std::string linkServer;                // the server the link is to (empty: serverAddress)
    std::string redirectedFrom;            // the server that sent the join on
    std::string redirectTicket;            // the seat held for it there
    std::optional<wire::Message> lastJoin; // the last random join or creation sent
    bool sentBack = false;                 // this join went back once already
    NetworkService::RemoteCallObserver callObserver;
    NetworkEventObserver eventObserver;
    std::uint32_t session = 0;
    Inbox inbox;
    // What this client sends during a frame goes out as one batch at the frame's end (from
    // outside a frame, at once), so that the host sees a frame's requests as one unit.
    std::vector<std::vector<std::uint8_t>> outbox;
    int pingMs = 0;
    int refusedCount = 0;
    std::int64_t bytesReceived = 0;
    bool autoSync = false;
    float backgroundTimeout = 60;
    MotionDef motion;
    double nextTransformsAt = 0;
    // Copies of other clients' views gliding from where they were to the last update heard.
    std::vector<engine::Ref<NetworkView>> gliding;

    // Players. `outside` is the local player outside a room; it keeps the nickname and the
    // properties, which go along into the next room.
    Player outside;
    std::string room;
    int localActor = 0; // non-zero while this client holds the copies of a room
    int masterActor = 0;
    std::map<int, Player> players;

    // Networked entities of the room on this client, by view id.
    std::map<int, engine::Ref<NetworkView>> views;
    int nextSerial = 1;
    // The views this client controls, the ones whose transforms it sends: added as they are
    // made, rebuilt from `views` when the master changes, and pruned of dead or no longer
    // controlled ones at each send. A flat list so that the sweep stays cheap with
    // thousands of parts in the room.
    std::vector<engine::Ref<NetworkView>> mine;
    // Kept between calls of destroyNetworked (see there).
    std::vector<int> destroyIds;
    std::vector<engine::Entity*> destroyStack;

    bool holdsRoom() const { return localActor != 0; }
    bool joined() const { return state == ClientState::Joined; }
    ClientState idleState() const {
        return offline ? ClientState::ConnectedToMasterServer : ClientState::JoinedLobby;
    }
    void beginJoin() {
        state = ClientState::Joining;
        roomWaiting = false;
    }
    bool controls(int ownerActor) const {
        return holdsRoom() && controllerOf(ownerActor) == localActor;
    }
    // The actor whose copy of an entity is its own: the owner, or the master for room-owned.
    int controllerOf(int ownerActor) const { return ownerActor == 0 ? masterActor : ownerActor; }
    Player* findPlayer(int actor);

    // --- the link (service_connection.cpp) ---------------------------------------------------
    void open(std::unique_ptr<Link> l);
    void close();
    void send(const wire::Message& m);
    void flush();
    // The link closed by itself: a connection that never opened failed, an open one is lost.
    void linkLost(bool opened, DisconnectCause cause);
    void redirect(const wire::Redirect& m);
    // The server a join was sent to did not answer: back to the one that sent it there.
    void returnFromRedirect(DisconnectCause cause);
    void pushLocal(const wire::Message& m);
    // Tells the observer; connectFailed and disconnected tell the behaviours as well.
    void announce(const NetworkEvent& event);
    void connectFailed(DisconnectCause cause);
    void disconnected(DisconnectCause cause, bool byThisClient);
    // What arrived, to the handler of its kind; `local` marks this client's own notices.
    void apply(const wire::Message& m, bool local);
    void handle(const wire::Welcome& m, bool local);
    void handle(const wire::ConnectFailed& m, bool local);
    void handle(const wire::Redirect& m, bool local);
    void handle(const wire::Disconnected& m, bool local);
    void handle(const wire::Refused& m, bool local);
    void handle(const wire::Batch& m, bool local);
    // The kinds only clients send.
    template <class M> void handle(const M&, bool) {
        static_assert(!wire::sentToClients(M::kKind), "each kind a host sends has its handler");
        engine::logWarning(std::string("net: dropped a message: ") + wire::kindName(M::kKind) +
                           " is not for a client");
    }

    // --- the room (service_room.cpp) --------------------------------------------------------
    // Destroys this client's copies of the room and forgets its players.
    void dropRoom();
    void handle(const wire::JoinFailed& m, bool local);
    void handle(const wire::RoomWaiting& m, bool local);
    void handle(const wire::Joined& m, bool local);
    void handle(const wire::PlayerJoined& m, bool local);
    void handle(const wire::PlayerLeft& m, bool local);
    void handle(const wire::MasterChange& m, bool local);
    void handle(const wire::PlayerProperty& m, bool local);
    void handle(const wire::PlayerNickname& m, bool local);
    void handle(const wire::LoadScene& m, bool local);
    void handle(const wire::Left& m, bool local);

    // --- networked entities (service_entities.cpp) -------------------------------------------
    int allocateViewId();
    NetworkView* attachView(engine::Entity& root, int viewId, int ownerActor,
                            InstantiationData data);
    void unregisterView(const NetworkView& view);
    engine::Entity* create(std::string_view templateName, engine::Vec3 position,
                           engine::Quat rotation, int group, InstantiationData data,
                           bool roomObject);
    void sendRpc(const NetworkView& view, std::string_view method, std::optional<int> argument);
    void runRpc(const wire::Rpc& m);
    void destroyNetworked(engine::Entity& entity);
    void handle(const wire::Create& m, bool local);
    void handle(const wire::Destroy& m, bool local);
    void handle(const wire::DestroyAll& m, bool local);
    void handle(const wire::Rpc& m, bool local);

    // --- motion (service_motion.cpp) ---------------------------------------------------------
    void rebuildMine();
    // Sends the local transforms of the controlled views that changed since they were last
    // sent (or heard), in batches of at most kMaxTransformsPerMessage.
    void sendTransforms();
    // Other clients' transforms: the copies they control glide to them.
    void handle(const wire::Transforms& m, bool local);
    // Moves the gliding copies on to where they are at this frame's time.
    void glide();

    // Calls `f` on every started, live behaviour of the engine, in creation order; those
    // created or destroyed meanwhile are left out.
    template <class F> void fire(F f) {
        std::vector<engine::Ref<NetBehaviour>> targets;
        engine.forEachComponent([&](engine::Component& c) {
            if (auto* b = dynamic_cast<NetBehaviour*>(&c); b && b->started()) {
                targets.emplace_back(b);
            }
        });
        for (const auto& t : targets) {
            if (NetBehaviour* b = t.get(); b && !b->destroyed()) {
                f(*b);
            }
        }
    }
};

} // namespace net
