/*
 * Drives a whole game without a display, one fixed-length frame at a time, and records what each
 * frame left behind. The constructor opens either the match scene or, online, the lobby; after
 * that the caller repeats step() or stepThrough(), and both go through runFrame(). There the pilot
 * acts, the engine advances, and watch() and watchRoom() compare the new state with what they kept
 * from the frame before. Matches, deaths and network figures all come from such comparisons, so a
 * frame run on the engine directly would escape them.
 */
#include "tools/match_runner.h"

#include "arena/arena_population.h"
#include "content/game/game_content.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "scenes/match_start.h"
#include "tools/match_stats.h"
#include "tools/scripted_pilot.h"

namespace tools {

MatchRunner::MatchRunner(const MatchDef& def) : def_(def) {
    // Nothing here draws a frame: the looks of things are left out.
    engine_ = std::make_unique<engine::Engine>(
        engine::EngineDef{.seed = def.seed, .settings = def.settings, .drawsFrames = false});
    // Built before any scene is loaded, so that components starting with the first scene are
    // counted too.
    stats_ = std::make_unique<MatchStats>(*engine_);
    content::installGame(*engine_);
    if (def.online.empty()) {
        scenes::prepareMatchStart(*engine_);
        engine_->loadSceneNow(def.scene);
        // Takes note of the scene just loaded: a run that opens the match has matches() at 1
        // before its first step.
        watch();
        applyTargets();
    } else {
        // As the opening scene does for a client that is online: the stored counters, then
        // the lobby, which settles the name and connects to the room server's lobby of the
        // region.
        engine::Engine& e = *engine_;
        engine::Engine::Scope scope(e);
        engine::SettingsStore& store = e.settings();
        scenes::resetOpeningCounters(store);
        store.setString(names::keys::server, def.region == "asia" ? "asie" : def.region);
        net::NetworkService::of(e).useRoomServer(def.online);
        e.loadSceneNow(names::scenes::room_name);
        // Keeps step() from taking the lobby for a match that has been left.
        connecting_ = true;
    }
    if (def.pilot) {
        // Online the pilot presses play as soon as the lobby shows: the lobby starts the match
        // once its connection is made.
        pilot_ = std::make_unique<ScriptedPilot>(
            def.seed, def.online.empty() ? ScriptedPilot::kLobbySeconds : 0.0);
    }
}

// Searches the entities of the scene as it stands, so it has to follow the loading of the match:
// at once offline, on the first frame in the match online. With both targets negative the scene's
// own numbers stay.
void MatchRunner::applyTargets() {
    if (def_.bots >= 0 || def_.pickups >= 0) {
        for (engine::Entity* root : engine_->roots()) {
            if (auto* map = root->getComponent<ArenaPopulation>()) {
                map->overrideTargets(def_.pickups, def_.bots);
            }
        }
    }
}

// Defined here because the unique_ptr members need the complete types of the engine, the
// statistics and the pilot to delete them.
MatchRunner::~MatchRunner() = default;

bool MatchRunner::inMatch() const {
    return engine_->sceneName() == def_.scene;
}

HeroController* MatchRunner::player() const {
    const MatchHud* hud = engine_->published<MatchHud>();
    return hud ? hud->hero.get() : nullptr;
}

// While connecting, this returns true until the game quits, however long the lobby lasts; a caller
// that wants a time limit has to keep its own.
bool MatchRunner::step() {
    if (connecting_) {
        // Frames in the lobby until the first match begins.
        runFrame();
        if (inMatch()) {
            connecting_ = false;
            applyTargets();
        }
        return !engine_->quitRequested();
    }
    if (!inMatch() || engine_->quitRequested()) {
        return false;
    }
    runFrame();
    return inMatch();
}

// Once stuck_ is set it stays set, and further calls return false without running a frame.
bool MatchRunner::stepThrough() {
    if (engine_->quitRequested() || stuck_) {
        return false;
    }
    runFrame();
    if (connecting_ && inMatch()) {
        connecting_ = false;
        applyTargets();
    }
    if (!def_.online.empty() && !net::NetworkService::of(*engine_).connected()) {
        inPlayAt_ = engine_->time().time; // waiting for the server is not the game's doing
    }
    // watch() moves inPlayAt_ forward on each frame in play. If that was last at 300 s, the first
    // frame past 420 s marks the run as stuck.
    if (engine_->time().time - inPlayAt_ > kMaxSecondsBetweenMatches) {
        stuck_ = true;
    }
    return !stuck_ && !engine_->quitRequested();
}

void MatchRunner::runFrame() {
    // The order matters: the pilot steers after the input frame is opened and before the engine
    // runs, so that its controls belong to this frame, and the watchers look last, at the finished
    // result.
    engine_->input().beginFrame();
    if (pilot_) {
        pilot_->drive(*engine_);
    }
    engine_->runFrame(1.0f / static_cast<float>(def_.fps));
    watch();
    if (!def_.online.empty()) {
        watchRoom();
    }
}

void MatchRunner::watchRoom() {
    net::NetworkService& service = net::NetworkService::of(*engine_);
    const std::int64_t bytes = service.bytesReceived();
    // Forgetting the byte count and the positions makes the next room start afresh: its first
    // frame only sets a baseline, so traffic between rooms is not counted and no hero is compared
    // with one from the room before. The sets of heroes and bots seen are kept.
    if (!service.inRoom()) {
        bytesAtLastFrame_ = -1;
        remoteAt_.clear();
        return;
    }
    // A counter going from 5000 to 5300 adds 300 bytes and one frame's time; both are added
    // together so that the rate stays true.
    if (bytesAtLastFrame_ >= 0) {
        seen_.bytesInRoom += static_cast<double>(bytes - bytesAtLastFrame_);
        seen_.secondsInRoom += engine_->time().deltaTime;
    }
    bytesAtLastFrame_ = bytes;
    seen_.room = service.roomName();
    int players = 0;
    for (const net::Player* p : service.players()) {
        if (p->isKeeper) {
            seen_.keeperSeen = true;
        } else {
            ++players;
        }
    }
    seen_.playersInRoom = std::max(seen_.playersInRoom, players);
    seen_.playersNow = players;
    // Filled anew each frame, so a hero that has gone drops out, and one that returns is not
    // compared with its old position.
    std::map<int, engine::Vec3> remoteAt;
    for (engine::Entity* hero : engine_->findAllWithTag(names::tags::Player)) {
        const auto* pc = hero->getComponent<HeroController>();
        const net::NetworkView* view = pc ? pc->networkView() : nullptr;
        if (!view || view->isMine()) {
            continue;
        }
        const engine::Vec3 at = hero->position();
        // Noted even for a late frame, which isn't counted itself, so that the next comparison
        // again spans a single frame.
        remoteAt[view->viewId()] = at;
        if (const auto before = remoteAt_.find(view->viewId());
            frameOnTime_ && before != remoteAt_.end()) {
            const engine::Vec3 d = at - before->second;
            ++seen_.remoteFrames;
            // The limit applies to the squared distance: a move of less than 0.00001 units in the
            // plane counts as still.
            seen_.remoteStillFrames += d.x * d.x + d.y * d.y < 1e-10f ? 1 : 0;
        }
        if (view->isRoomObject()) {
            botsSeen_.insert(view->viewId());
        } else {
            heroesSeen_.insert(view->viewId());
        }
    }
    remoteAt_ = std::move(remoteAt);
    seen_.remoteHeroesSeen = static_cast<int>(heroesSeen_.size());
    seen_.remoteBotsSeen = static_cast<int>(botsSeen_.size());
}

void MatchRunner::watch() {
    const bool inGame = engine_->sceneName() == names::scenes::room_game;
    // Counts on entry, not on each frame. Clearing sawPlayer_ keeps the wait for the new match's
    // hero from passing for a death.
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
    if (const HeroController* hero = player()) {
        sawPlayer_ = true;
        // Filled once, by the first hero seen; heroes of later matches leave both values alone.
        if (startParts_ < 0) {
            startParts_ = hero->partsAtStart();
            designUsed_ = hero->designParts() > 0;
        }
    } else if (sawPlayer_ && net::NetworkService::of(*engine_).inRoom()) {
        // A dead hero is missing for many frames; clearing the flag counts that as one death until
        // a hero is seen again.
        sawPlayer_ = false;
        ++deaths_;
        lastDiedAt_ = engine_->time().time;
        if (diedAt_ < 0) {
            diedAt_ = engine_->time().time;
        }
    }
}

// `heroes` is the total wanted, the player's own hero included: with 1 present and 20 asked for,
// 19 bots are made, and with 20 or more present none.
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

// Adds up the children of each hero's part holder; a hero without a holder counts as zero.
int MatchRunner::partCount() const {
    int parts = 0;
    for (engine::Entity* hero : engine_->findAllWithTag(names::tags::Player)) {
        if (auto* pc = hero->getComponent<HeroController>(); pc && pc->partHolder) {
            parts += pc->partHolder->childCount();
        }
    }
    return parts;
}

} // namespace tools
