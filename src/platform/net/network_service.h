// The room-based network service of one client. Every networked operation of the game goes
// through it. In offline mode it carries everything out on this client: connecting and
// joining succeed without a server, the local player is the master, and the events still
// arrive between frames (never inside the call). Online, the client talks to a room host:
// one in this process (tests), or a room server over the network (see link.h). What the
// client sends during a frame goes out as one batch at the frame's end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/system.h"
#include "platform/net/net_types.h"
#include "platform/net/network_event.h"

namespace engine {
class Engine;
class Component;
class Entity;
} // namespace engine

namespace net {

class NetworkView;
class RoomHost;

class NetworkService : public engine::EngineSystem {
public:
    explicit NetworkService(engine::Engine& engine);
    ~NetworkService() override;

    // The service of an engine, made on first use.
    static NetworkService& of(engine::Engine& engine);

    // Offline mode. Switching it on fails (returns false) while connected online, and always
    // for a client given a room server (useRoomServer): that one is online by deployment.
    bool offlineMode() const;
    bool setOfflineMode(bool on);

    // Connection.
    bool connected() const;
    bool insideLobby() const;
    bool inRoom() const;
    ClientState state() const;
    std::string stateName() const;
    // Regions "eu", "us", "asia". Online this needs a room host (see useRoomHost).
    bool connectToRegion(std::string_view region, std::string_view gameVersion);
    void disconnect();
    // The cause of the last connection that went without this client asking (the server
    // gone, the network lost, the server a join was sent on to out of reach), kept until a
    // connection is made again; empty when the last one ended as this client asked, or none
    // was lost. It outlives scenes, so the lobby can tell a player why it is reconnecting.
    std::optional<DisconnectCause> lostConnection() const;
    // Whether the join in progress was told that its new room waits for a free room keeper
    // on the server (it is then joined, or refused with the cause, when one comes or none does).
    bool waitingForRoom() const;
    void setAutomaticallySyncScene(bool on);
    bool automaticallySyncScene() const;
    void setBackgroundTimeout(float seconds);
    float backgroundTimeout() const;
    void setNickname(std::string nickname);
    const std::string& nickname() const;

    // Rooms.
    bool joinRandomRoom();
    bool joinRoom(std::string_view name);
    bool createRoom(std::optional<std::string> name, RoomOptions options);
    void leaveRoom();
    std::string roomName() const;

    // Players.
    bool isMasterClient() const;
    const Player* localPlayer() const;
    const Player* masterClient() const;
    std::vector<const Player*> players() const;      // in actor order
    std::vector<const Player*> otherPlayers() const; // in actor order, without the local one
    // The player after `player` in actor order, wrapping round; itself when alone.
    const Player* nextPlayer(const Player& player) const;
    bool setMasterClient(const Player& player);
    void setPlayerProperty(std::string_view key, int value); // on the local player
    std::optional<int> playerProperty(const Player& player, std::string_view key) const;
    int ping() const;
    // Master client only: asks the room to drop that player. False when not allowed.
    bool closeConnection(const Player& player);

    // Networked entities.
    engine::Entity* instantiate(std::string_view templateName, engine::Vec3 position,
                                engine::Quat rotation, int group, InstantiationData data);
    engine::Entity* instantiateRoomObject(std::string_view templateName, engine::Vec3 position,
                                          engine::Quat rotation, int group, InstantiationData data);
    // Destroys the entity on every client (only the controlling client may).
    void destroy(engine::Entity* entity);
    // Master client only: destroys every networked entity this client controls, on every
    // client (offline: all of them; online the other players' own stay).
    void destroyAll();
    NetworkView* find(int viewId) const;
    // Room-synchronised scene load: this client loads it, and so does every client of the
    // room when automatic scene synchronisation is on and this client is the master.
    void loadLevel(std::string_view scene);

    // Watches the remote calls this client runs, for tools that count them (the headless
    // tool's kill counters); called on each component that takes the call, before it runs.
    using RemoteCallObserver = std::function<void(engine::Component&, std::string_view method)>;
    void setRemoteCallObserver(RemoteCallObserver observer);
    // Watches what happens to the connection and the room (see NetworkEvent), for tools that
    // report it (the headless tool's causes and servers); empty: nobody watches.
    void setEventObserver(NetworkEventObserver observer);

    // Where this client connects when not offline: a host in this process, or a room server
    // ("ws://..." or "wss://..."); the last one given counts.
    void useRoomHost(std::shared_ptr<RoomHost> host);
    void useRoomServer(std::string address);
    const std::string& roomServer() const;
    // A room keeper greets its server with the pass the server gave it (never logged).
    void setKeeperPass(std::string pass);

    // How motion travels (see MotionDef).
    void setMotion(MotionDef motion);
    const MotionDef& motion() const;

    // Requests of this client that the room refused as breaking its rules (0 for an honest
    // client); each is logged as it comes back.
    int refusedCount() const;
    // Bytes this client has received from room hosts (online and offline), as they came.
    std::int64_t bytesReceived() const;

    // The frame's first slot: applies what has arrived, and moves the copies that glide.
    void deliverEvents() override;
    // The frame's last slot: when the network rate says so, the local position and rotation
    // of every view this client controls whose entity moved or turned since it was last sent
    // (nothing when nothing changed, nothing offline); then all that the frame produced goes
    // out as one batch. Every other client applies it at its next deliverEvents.
    void endFrame() override;
    void sceneUnloading() override;

    struct Impl;

private:
    friend class NetworkView;
    std::unique_ptr<Impl> impl_;
};

} // namespace net
