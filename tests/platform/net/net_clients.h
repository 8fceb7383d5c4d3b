// Clients for the network tests: each one is its own engine (its own world) with the test
// templates and scenes, a network service, a listener that journals the service's events and
// a record of what its event observer hears.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/net/net_behaviour.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "platform/net/room_host.h"
#include "support/probe.h"

namespace nettest {

using testing_support::Journal;

// The networked test entity ("Unit"): it records its creation and the remote calls that reach
// it. "tick" may be scheduled but not called remotely.
class Unit : public net::NetBehaviour {
public:
    int instantiated = 0;
    bool mineAtCreation = false;
    net::InstantiationData dataAtCreation;
    int pings = 0;
    std::vector<int> added;

    void onNetworkInstantiate() override {
        ++instantiated;
        const net::NetworkView* view = networkView();
        mineAtCreation = view && view->isMine();
        dataAtCreation = view ? view->instantiationData() : net::InstantiationData{};
    }
    void ping() { ++pings; }
    void add(int v) { added.push_back(v); }
    void tick() {}
    const engine::MethodTable& methodTable() const override {
        static const engine::MethodTable t{engine::remote("ping", &Unit::ping),
                                           engine::remote("add", &Unit::add),
                                           engine::scheduled("tick", &Unit::tick)};
        return t;
    }
};

// A second component with a remote "ping": on the root it must run, on the child it must not.
class Echo : public engine::Component {
public:
    int pings = 0;
    void ping() { ++pings; }
    const engine::MethodTable& methodTable() const override {
        static const engine::MethodTable t{engine::remote("ping", &Echo::ping)};
        return t;
    }
};

// A behaviour below the root: it finds the root's view, and gets no creation handler call.
class Limb : public net::NetBehaviour {
public:
    int instantiated = 0;
    void onNetworkInstantiate() override { ++instantiated; }
};

// A networked part ("Part"): its creation data holds the view id of the Unit it belongs to,
// and every copy hangs itself below that Unit's "arm", keeping its local transform, the way
// the game's parts go below their hero's part holder.
class Mount : public net::NetBehaviour {
public:
    void onNetworkInstantiate() override {
        const net::NetworkView* view = networkView();
        if (!view || view->instantiationData().empty()) {
            return;
        }
        const net::NetworkView* unit =
            net::NetworkService::of(engine()).find(net::toInt(view->instantiationData()[0]));
        if (unit && unit->entity().childCount() > 0) {
            entity().setParent(unit->entity().child(0), false);
        }
    }
};

// Journals every event of the service as "<name>.<event>".
class Listener : public net::NetBehaviour {
public:
    Listener(Journal& journal, std::string name) : journal_(&journal), name_(std::move(name)) {}

    void onConnectedToMaster() override { add("connectedToMaster"); }
    void onJoinedLobby() override { add("joinedLobby"); }
    void onJoinedRoom() override { add("joinedRoom"); }
    void onLeftRoom() override { add("leftRoom"); }
    void onDisconnected(net::DisconnectCause c) override {
        add(std::string("disconnected:") + net::causeName(c));
    }
    void onJoinRandomFailed() override { add("randomJoinFailed"); }
    void onConnectFailed(net::DisconnectCause c) override {
        add(std::string("connectFailed:") + net::causeName(c));
    }
    void onMasterClientSwitched(const net::Player& p) override {
        add("masterSwitched:" + std::to_string(p.actorNumber));
    }
    void onPlayerLeftRoom(const net::Player& p) override {
        add("playerLeft:" + std::to_string(p.actorNumber));
    }

private:
    void add(const std::string& what) { journal_->add(name_, what); }
    Journal* journal_;
    std::string name_;
};

// An event of the service's observer as a line: "connected", "connectFailed:<cause>",
// "disconnected:<cause>" (":asked" after it when this client disconnected itself),
// "redirected:<address>", "joinedRoom:<room>", "leftRoom", "waitingForRoom".
inline std::string describe(const net::NetworkEvent& e) {
    using Kind = net::NetworkEvent::Kind;
    switch (e.kind) {
    case Kind::Connected:
        return "connected";
    case Kind::ConnectFailed:
        return std::string("connectFailed:") + net::causeName(e.cause);
    case Kind::Disconnected:
        return std::string("disconnected:") + net::causeName(e.cause) +
               (e.byThisClient ? ":asked" : "");
    case Kind::Redirected:
        return "redirected:" + e.address;
    case Kind::JoinedRoom:
        return "joinedRoom:" + e.room;
    case Kind::LeftRoom:
        return "leftRoom";
    case Kind::WaitingForRoom:
        return "waitingForRoom";
    }
    return "unknown";
}

inline constexpr const char* kArena = "arena";
inline constexpr const char* kField = "field";

// One client. The scene "arena" holds the listener; "field" only a marker entity.
class Client {
public:
    explicit Client(std::string nickname, std::shared_ptr<net::RoomHost> host = nullptr)
        : net(net::NetworkService::of(engine)) {
        engine.resources().addTemplate("Unit", [](engine::Engine& e) {
            engine::Entity* root = e.createEntity("Unit");
            root->setTag("Unit");
            root->addComponent<Unit>();
            root->addComponent<Echo>();
            engine::Entity* arm = e.createEntity("arm", root);
            arm->addComponent<Echo>();
            arm->addComponent<Limb>();
            return root;
        });
        engine.resources().addTemplate("Part", [](engine::Engine& e) {
            engine::Entity* root = e.createEntity("Part");
            root->setTag("Part");
            root->addComponent<Mount>();
            return root;
        });
        engine.registerScene(kArena, [this](engine::Engine& e) {
            e.createEntity("listener")->addComponent<Listener>(journal, "listener");
        });
        engine.registerScene(kField, [](engine::Engine& e) { e.createEntity("field marker"); });
        engine.loadSceneNow(kArena);
        net.useRoomHost(std::move(host));
        net.setNickname(std::move(nickname));
        net.setEventObserver(
            [this](const net::NetworkEvent& e) { observed.push_back(describe(e)); });
        frame(); // starts the listener
    }

    void frame() { engine.runFrame(1 / 60.f); }
    // The listener's events since the last call.
    std::vector<std::string> events() {
        std::vector<std::string> out = journal.of("listener");
        journal.lines.clear();
        return out;
    }

    net::NetworkView* view(int viewId) const { return net.find(viewId); }
    Unit* unit(int viewId) const {
        net::NetworkView* v = net.find(viewId);
        return v ? v->entity().getComponent<Unit>() : nullptr;
    }
    int actor() const { return net.localPlayer()->actorNumber; }
    // This client's copy of a networked entity, or nullptr.
    engine::Entity* copy(int viewId) const {
        net::NetworkView* v = net.find(viewId);
        return v ? &v->entity() : nullptr;
    }

    Journal journal;
    std::vector<std::string> observed; // what the service's event observer heard, in order
    engine::Engine engine;
    net::NetworkService& net;
};

inline void frames(const std::vector<Client*>& clients, int count = 1) {
    for (int i = 0; i < count; ++i) {
        for (Client* c : clients) {
            c->frame();
        }
    }
}

// Enters a room the way the match does: connect, a random join, and a new room (up to 10
// players) when none is found. Fails the calling test when any step does.
inline void enterRoom(Client& x) {
    ASSERT_TRUE(x.net.connectToRegion("eu", "1"));
    x.frame();
    ASSERT_TRUE(x.net.insideLobby());
    ASSERT_TRUE(x.net.joinRandomRoom());
    x.frame();
    if (!x.net.inRoom()) {
        ASSERT_TRUE(x.net.createRoom(std::nullopt, {.maxPlayers = 10}));
        x.frame();
    }
    ASSERT_TRUE(x.net.inRoom());
}

} // namespace nettest
