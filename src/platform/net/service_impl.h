// Internal to the network service: the state of one client, shared by the service, its views
// and its behaviours. Not for game code.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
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
    // The hello of this connection, said again to the server a join is redirected to.
    std::string helloRegion, helloVersion;
    bool redirected = false; // the link is to the server a join was sent to, not yet in
    NetworkService::RemoteCallObserver callObserver;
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

    bool holdsRoom() const { return localActor != 0; }
    bool joined() const { return state == ClientState::Joined; }
    ClientState idleState() const {
        return offline ? ClientState::ConnectedToMasterServer : ClientState::JoinedLobby;
    }
    bool controls(int ownerActor) const {
        return holdsRoom() && controllerOf(ownerActor) == localActor;
    }
    // The actor whose copy of an entity is its own: the owner, or the master for room-owned.
    int controllerOf(int ownerActor) const { return ownerActor == 0 ? masterActor : ownerActor; }
    Player* findPlayer(int actor);

    void open(std::unique_ptr<Link> l);
    void close();
    void send(const wire::Message& m);
    void flush();
    // The link closed by itself: a connection that never opened failed, an open one is lost.
    void linkLost(bool opened, DisconnectCause cause);
    void redirect(const wire::Redirect& m);
    void pushLocal(const wire::Message& m);
    void apply(const wire::Message& m, bool local);
    // Destroys this client's copies of the room and forgets its players.
    void dropRoom();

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
    void rebuildMine();
    // Sends the local transforms of the controlled views that changed since they were last
    // sent (or heard), in batches of at most kMaxTransformsPerMessage.
    void sendTransforms();
    void applyTransforms(const wire::Transforms& m);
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
