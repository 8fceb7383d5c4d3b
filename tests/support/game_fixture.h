// Clients of the real game for the game's tests: an engine with the game's content, in an
// offline match as after the opening scene, or several clients in one in-process room.
// Header-only, for the test programs that link the game.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "arena/arena_population.h"
#include "content/game/game_content.h"
#include "content/rules/room_rules.h"
#include "core/game_config.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "platform/net/room_host.h"
#include "scenes/match_start.h"
#include "tools/match_stats.h"

namespace gametest {

inline constexpr float kFrame = 1.0f / 60.0f;

// The game's score requests go to a closed port of this machine in tests, never to a local
// server a developer may be running; a test that wants a server names its own first.
inline void keepScoresLocal() {
    setenv("ARENA_LEADERBOARD_URL", "http://127.0.0.1:9/leaderboard_game/addscore.php?", 0);
    setenv("ARENA_SCORE_URL", "http://127.0.0.1:9/save.php?score=", 0);
    config::reload();
}

struct Client {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<tools::MatchStats> stats; // after the engine: it goes first

    explicit Client(std::uint64_t seed = 1) : Client(engine::EngineDef{.seed = seed}) {}
    // A client on an engine of its own making (a settings store on a real file, a screen).
    explicit Client(engine::EngineDef def)
        : engine(std::make_unique<engine::Engine>(std::move(def))) {
        keepScoresLocal();
        stats = std::make_unique<tools::MatchStats>(*engine);
        content::installGame(*engine);
    }

    engine::Engine& e() { return *engine; }
    net::NetworkService& net() { return net::NetworkService::of(*engine); }

    // One frame; `script` fills its input first (keys, mouse, pointers).
    void frame(const std::function<void(engine::Input&)>& script = {}, float dt = kFrame) {
        engine->input().beginFrame();
        if (script) {
            script(engine->input());
        }
        engine->runFrame(dt);
    }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            frame({}, dt);
        }
    }
    void seconds(float s, float dt = kFrame) { frames(static_cast<int>(s / dt + 0.5f), dt); }

    // The local player's hero, once the HUD knows it.
    HeroController* localHero() const {
        const MatchHud* hud = engine->published<MatchHud>();
        return hud ? hud->hero.get() : nullptr;
    }
    ArenaPopulation* arenaPopulation() const {
        for (engine::Entity* root : engine->roots()) {
            if (auto* map = root->getComponent<ArenaPopulation>()) {
                return map;
            }
        }
        return nullptr;
    }
    // Loads the match scene; targets (pickups, heroes) replace the arena's when >= 0.
    void loadMatch(int pickups = -1, int heroes = -1) {
        engine->loadSceneNow(names::scenes::room_game);
        if (pickups >= 0 || heroes >= 0) {
            arenaPopulation()->overrideTargets(pickups, heroes);
        }
    }
};

// An offline match as after the opening scene ("facebookgame" 1): the room is joined and the
// local hero exists after `warmup` frames.
inline std::unique_ptr<Client> offlineMatch(std::uint64_t seed = 1, int pickups = -1,
                                            int heroes = -1, int warmup = 3) {
    auto c = std::make_unique<Client>(seed);
    scenes::prepareMatchStart(c->e());
    c->loadMatch(pickups, heroes);
    c->frames(warmup);
    return c;
}

// The game's rules of control, but with heroes' motion taken as sent: for tests that put
// heroes where they want them by hand (a pin), as no motion of the game does.
inline net::RoomRules handPlacedRules() {
    net::RoomRules rules = content::roomRules();
    rules.motion = {};
    return rules;
}

// Several clients in one in-process room. Each connects to the shared host and plays the
// match scene with "facebookgame" 0, so the service stays online; the first to join
// creates the room and is its master. The host enforces the game's rules, as a room server's.
// Its clock (the far heroes' rate, the strikes) is the game time of the first client.
struct Room {
    std::shared_ptr<net::RoomHost> host = std::make_shared<net::RoomHost>(
        net::RoomHostDef{.rules = content::roomRules(), .clock = [this] { return gameTime(); }});
    double gameTime() const { return clients.empty() ? 0 : clients[0]->engine->time().time; }
    // The clients go first (they leave the host), out of the list the clock reads.
    ~Room() {
        auto leaving = std::move(clients);
        clients.clear();
    }
    std::vector<std::unique_ptr<Client>> clients;

    // Adds a client, connects it, loads the match and lets it join (and create its hero).
    // `before` prepares its settings store first (a stored design, say).
    Client& join(std::uint64_t seed, int pickups = -1, int heroes = 0,
                 const std::function<void(engine::SettingsStore&)>& before = {}) {
        auto c = std::make_unique<Client>(seed);
        if (before) {
            before(c->e().settings());
        }
        c->e().settings().setInt(names::keys::facebookgame, 0);
        c->net().useRoomHost(host);
        c->net().setNickname("p" + std::to_string(clients.size() + 1));
        c->net().setAutomaticallySyncScene(true);
        c->net().connectToRegion("eu", "test");
        clients.push_back(std::move(c));
        frames(3);
        clients.back()->loadMatch(pickups, heroes);
        frames(4);
        return *clients.back();
    }
    // Runs a frame on every client in turn.
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            for (auto& c : clients) {
                c->frame({}, dt);
            }
        }
    }
    void seconds(float s, float dt = kFrame) { frames(static_cast<int>(s / dt + 0.5f), dt); }
};

} // namespace gametest
