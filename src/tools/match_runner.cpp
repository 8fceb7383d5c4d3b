#include "tools/match_runner.h"

#include "arena/control_map.h"
#include "content/game/game_content.h"
#include "core/names.h"
#include "hero/player_control.h"
#include "hud/ui_player.h"
#include "platform/engine/engine.h"
#include "platform/net/network_service.h"
#include "scenes/match_start.h"
#include "tools/match_stats.h"
#include "tools/scripted_pilot.h"

namespace tools {

MatchRunner::MatchRunner(const MatchDef& def) : def_(def) {
    // Nothing here draws a frame: the looks of things are left out.
    engine_ =
        std::make_unique<engine::Engine>(engine::EngineDef{.seed = def.seed, .drawsFrames = false});
    stats_ = std::make_unique<MatchStats>(*engine_);
    content::installGame(*engine_);
    scenes::prepareMatchStart(*engine_);
    engine_->loadSceneNow(def.scene);
    watch();
    if (def.bots >= 0 || def.pickups >= 0) {
        for (engine::Entity* root : engine_->roots()) {
            if (auto* map = root->getComponent<Control_Map>()) {
                map->overrideTargets(def.pickups, def.bots);
            }
        }
    }
    if (def.pilot) {
        pilot_ = std::make_unique<ScriptedPilot>(def.seed);
    }
}

MatchRunner::~MatchRunner() = default;

bool MatchRunner::inMatch() const {
    return engine_->sceneName() == def_.scene;
}

Player_Control* MatchRunner::player() const {
    const UI_Player* hud = engine_->published<UI_Player>();
    return hud ? hud->player.get() : nullptr;
}

bool MatchRunner::step() {
    if (!inMatch() || engine_->quitRequested()) {
        return false;
    }
    runFrame();
    return inMatch();
}

bool MatchRunner::stepThrough() {
    if (engine_->quitRequested() || stuck_) {
        return false;
    }
    runFrame();
    if (engine_->time().time - inPlayAt_ > kMaxSecondsBetweenMatches) {
        stuck_ = true;
    }
    return !stuck_ && !engine_->quitRequested();
}

void MatchRunner::runFrame() {
    engine_->input().beginFrame();
    if (pilot_) {
        pilot_->drive(*engine_);
    }
    engine_->runFrame(1.0f / static_cast<float>(def_.fps));
    watch();
}

void MatchRunner::watch() {
    const bool inGame = engine_->sceneName() == names::scenes::room_game;
    if (inGame && !wasInGame_) {
        ++matches_;
        sawPlayer_ = false;
    }
    wasInGame_ = inGame;
    if (inGame || inMatch()) {
        inPlayAt_ = engine_->time().time;
    }
    if (!inGame) {
        return;
    }
    // The hero also goes when the room is left or the connection is lost; only a hero that
    // vanishes while the room is still held was killed.
    if (player()) {
        sawPlayer_ = true;
    } else if (sawPlayer_ && net::NetworkService::of(*engine_).inRoom()) {
        sawPlayer_ = false;
        ++deaths_;
        lastDiedAt_ = engine_->time().time;
        if (diedAt_ < 0) {
            diedAt_ = engine_->time().time;
        }
    }
}

void MatchRunner::fillWithBots(int heroes) {
    engine::Engine& e = *engine_;
    engine::Engine::Scope scope(e);
    net::NetworkService& service = net::NetworkService::of(e);
    for (int n = heroCount(); n < heroes; ++n) {
        // Drawn in the arena population's order: the name's number, then x, then y.
        const int number = e.random().range(100, 1000);
        const int x = e.random().range(-60, 60);
        const int y = e.random().range(-60, 60);
        service.instantiateRoomObject(names::templates::Player,
                                      {static_cast<float>(x), static_cast<float>(y), 0}, {}, 0,
                                      {"gust" + std::to_string(number), 1});
    }
}

int MatchRunner::heroCount() const {
    return engine_->countWithTag(names::tags::Player);
}

int MatchRunner::partCount() const {
    int parts = 0;
    for (engine::Entity* hero : engine_->findAllWithTag(names::tags::Player)) {
        if (auto* pc = hero->getComponent<Player_Control>(); pc && pc->box) {
            parts += pc->box->childCount();
        }
    }
    return parts;
}

} // namespace tools
