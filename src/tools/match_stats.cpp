/*
 * Turns engine and network events into match counters. The Watcher is registered with both sources
 * by the constructor: components starting or being destroyed reach started() and destroying(),
 * remote calls reach remoteCall(). Besides plain counts it records the times of the player's kills
 * and of remote cores going, which killsWithoutVictim() pairs up afterwards.
 */
#include "tools/match_stats.h"

#include <string_view>

#include "arena/pickup.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/projectile.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"

namespace tools {

// Nested in MatchStats so that it can write the private time lists as well as the public counters.
class MatchStats::Watcher : public engine::ComponentObserver {
public:
    explicit Watcher(MatchStats& s) : s_(s) {}

    void started(engine::Component& c) override {
        if (auto* shot = engine::componentCast<Projectile>(&c)) {
            ++s_.shots;
            // A shot whose shooter is unset or gone still counts in `shots`, just not as the
            // player's.
            const engine::Entity* shooter = shot->shooter.get();
            const auto* hero = shooter ? shooter->getComponent<HeroController>() : nullptr;
            s_.playerShots += hero && hero->isLocalPlayerHero() ? 1 : 0;
        } else if (auto* hero = engine::componentCast<HeroController>(&c)) {
            s_.botsCreated += hero->isBot && hero->isMine() ? 1 : 0;
        } else if (auto* part = engine::componentCast<VehicleBlock>(&c)) {
            const net::NetworkView* view = part->networkView();
            s_.partsCreated += part->kind != PartKind::core && view && view->isMine() ? 1 : 0;
        }
    }

    void destroying(engine::Component& c, bool sceneUnloading) override {
        // Unloading a scene destroys its parts and pickups as well, which is no event of the
        // match.
        if (sceneUnloading || c.engine().sceneName() != names::scenes::room_game) {
            return;
        }
        if (auto* pickup = engine::componentCast<Pickup>(&c)) {
            s_.pickupsTaken += pickup->taken ? 1 : 0;
        } else if (auto* part = engine::componentCast<VehicleBlock>(&c)) {
            s_.partsDestroyed += part->kind != PartKind::core ? 1 : 0;
            const net::NetworkView* view = part->networkView();
            if (part->kind == PartKind::core && view && !view->isMine()) {
                s_.remoteCoresGoneAt_.push_back(c.engine().time().time);
            }
        }
    }

    void remoteCall(engine::Component& c, std::string_view method) {
        auto* hero = engine::componentCast<HeroController>(&c);
        if (method == names::remote::addkill && hero && hero->isMine()) {
            ++(hero->isBot ? s_.killsByBots : s_.killsByPlayer);
            if (!hero->isBot) {
                s_.playerKillsAt_.push_back(c.engine().time().time);
            }
        }
    }

private:
    MatchStats& s_;
};

MatchStats::MatchStats(engine::Engine& e) : engine_(e), watcher_(new Watcher(*this)) {
    e.addComponentObserver(watcher_);
    net::NetworkService::of(e).setRemoteCallObserver(
        [w = watcher_](engine::Component& c, std::string_view method) {
            w->remoteCall(c, method);
        });
}

// Kills at 10.0 and 10.2 with a single core gone at 10.5 give 1: the first kill uses up the core,
// and the second finds none left.
long long MatchStats::killsWithoutVictim() const {
    // Both lists are in time order; each core pays for one kill at most.
    constexpr double kWithin = 1.0;
    long long without = 0;
    std::size_t core = 0;
    for (const double kill : playerKillsAt_) {
        // A core too old for this kill is too old for the later ones too, so the index need not go
        // back.
        while (core < remoteCoresGoneAt_.size() && remoteCoresGoneAt_[core] < kill - kWithin) {
            ++core;
        }
        if (core < remoteCoresGoneAt_.size() && remoteCoresGoneAt_[core] <= kill + kWithin) {
            ++core;
        } else {
            ++without;
        }
    }
    return without;
}

// Both observers hold the bare watcher pointer, so they are unhooked before it is deleted.
MatchStats::~MatchStats() {
    engine_.removeComponentObserver(watcher_);
    net::NetworkService::of(engine_).setRemoteCallObserver(nullptr);
    delete watcher_;
}

} // namespace tools
