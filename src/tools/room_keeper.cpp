#include "tools/room_keeper.h"

#include "content/game/game_content.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "scenes/match_room.h"

namespace tools {

struct RoomKeeper::Room {
    std::string name;
    std::unique_ptr<engine::Engine> engine;
    bool asked = false;  // the join went out
    bool joined = false; // it was in the room at some point
    double age = 0;

    net::NetworkService& net() { return net::NetworkService::of(*engine); }
};

RoomKeeper::RoomKeeper(KeeperDef def) : def_(std::move(def)) {}

RoomKeeper::~RoomKeeper() = default;

void RoomKeeper::keep(const std::string& room, const std::string& region,
                      const std::string& gameVersion) {
    auto r = std::make_unique<Room>();
    r->name = room;
    r->engine = std::make_unique<engine::Engine>(engine::EngineDef{.seed = def_.seed + ++serial_});
    engine::Engine& e = *r->engine;
    engine::Engine::Scope scope(e);
    content::installGame(e);
    // As after the opening scene: the arena population's full targets.
    e.settings().setInt(names::keys::facebookgame, 1);
    net::NetworkService& service = r->net();
    service.useRoomServer(def_.server);
    service.setKeeperPass(def_.pass);
    service.setAutomaticallySyncScene(false);
    // Connected (or connecting) before the scene starts, so that the arena population's
    // switch to offline mode is refused and the room is the server's.
    if (!service.connectToRegion(region, gameVersion)) {
        engine::logWarning("keeper: cannot connect for room \"" + room + "\"");
        return;
    }
    e.loadSceneNow(names::scenes::room_game);
    // No hero of its own: the match room's start (the random join, the master request) and
    // its hero creation never run here.
    for (engine::Entity* root : e.roots()) {
        if (auto* match = root->getComponent<MatchRoom>()) {
            match->setEnabled(false);
        }
    }
    rooms_.push_back(std::move(r));
}

std::vector<std::string> RoomKeeper::step(float dt) {
    std::vector<std::string> over;
    for (auto& r : rooms_) {
        net::NetworkService& service = r->net();
        if (!r->asked && service.insideLobby()) {
            engine::Engine::Scope scope(*r->engine);
            r->asked = service.joinRoom(r->name);
        }
        r->engine->input().beginFrame();
        r->engine->runFrame(dt);
        r->age += dt;
        r->joined = r->joined || service.inRoom();
        const bool left = r->joined && !service.inRoom();
        const bool refused = r->asked && !r->joined && service.insideLobby();
        const bool lost = service.state() == net::ClientState::Disconnected;
        const bool late = !r->joined && r->age > def_.giveUpSeconds;
        if (left || refused || lost || late) {
            over.push_back(r->name);
            r->engine.reset();
        }
    }
    std::erase_if(rooms_, [](const std::unique_ptr<Room>& r) { return !r->engine; });
    return over;
}

int RoomKeeper::roomCount() const {
    return static_cast<int>(rooms_.size());
}

int RoomKeeper::joinedCount() const {
    int n = 0;
    for (const auto& r : rooms_) {
        n += r->net().inRoom() ? 1 : 0;
    }
    return n;
}

} // namespace tools
