// The hero: the core block of one vehicle. Every client of a room runs one for its copy of
// every hero; the copy whose network view is this client's own (the controlling client)
// moves, grows and destroys it; aiming, damage bookkeeping, culling and the arena clamp run
// on every copy. `isBot` marks a bot (controlled by the master client).
#pragma once

#include <array>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/net/net_behaviour.h"

class ProximitySensor;
namespace render {
class Camera;
}
namespace ui {
class Label;
}
namespace net {
class NetworkService;
}

class HeroController final : public net::NetBehaviour {
public:
    engine::Vec3 idlePosition; // where the last idle check found the hero, and its aim
    int idleAimAngle = 0;
    bool isBot = false;
    engine::Ref<ProximitySensor> proximitySensor;
    std::string playerName; // the name shown above the vehicle
    float baseSpeed = 0;    // authored: units per second before the parts' bonuses
    float baseTurnRate = 0; // authored: the turning factor before the parts' bonuses
    int score = 0;
    int boxCount = 0;       // boxes earned: one per pickup, ten per kill (the HUD shows it)
    float speedBonus = 0;   // the sum of the attached parts' speed bonuses
    float turnBonus = 0;    // the sum of the attached parts' turning bonuses
    bool attacking = false; // a target is in sight: the guns fire
    int aimAngle = 0;       // whole degrees from the hero to its target; the guns aim along it
    engine::Ref<engine::Entity> partHolder; // its children, in order, are the vehicle's parts
    engine::Ref<engine::Entity> nameCanvas; // the canvas of the name, kept upright
    engine::Ref<ui::Label> nameLabel;
    int ping = 0;                  // the network service's last round-trip time, milliseconds
    bool keepsCutOffParts = false; // authored: the connectivity check keeps parts cut off
    int pendingPurchase = 0;       // the paid choice (1 to 6) of the next growth; 0: a random one
    int maxParts = 0;              // authored: the part count at which growth stops
    float measuredSpeed = 0;       // units per second, measured every second; jets read it
    engine::Ref<engine::Entity> target;

    // Hooks.
    void onNetworkInstantiate() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onContactBegin(const engine::Contact& contact) override;
    void onDestroy() override;
    // A bot goes with the master role: the new master takes over its scheduled movement,
    // growth and score calls and its parts' bonuses; the former one lets them go.
    void onMasterClientSwitched(const net::Player& master) override;
    const engine::MethodTable& methodTable() const override;

    // Scheduled calls, by the names in the method table.
    void checkIdle();                // "setafk": a master disconnects a player who stood still
    void cullPartsAndMeasureSpeed(); // "disrobot": far parts hidden, the speed measured
    void senseSurroundings();        // "getSensor": the nearest hero becomes the target
    void chooseBotDestination();     // "getMove": a pickup in sight, else a random place
    void growBot();                  // "creBotBuild"
    void publishScore();             // "setScore": the score property, the ping, the counter
    void sendBotScore();             // "setScoreai": a bot's score to every copy

    // Remote calls, by the names in the method table.
    void creditKill();            // "addkill": the reward of the shooter's controlling client
    void takeBotScore(int value); // "aiscore"

    // A press of the purchase button of choice 1 to 6 ("btnB1" to "btnB6"), at its button
    // price.
    void pressPurchaseButton(int choice);

    // Growth.
    void grow();
    bool placePart(int row, int col);

    // Units per second and the turning factor, with the parts' bonuses: heavy parts slow a
    // vehicle and its turning down to the balance's least at most (a vehicle never stops).
    float speed() const;
    float turnRate() const;

    // Spawn grace: a player's fresh hero takes no damage (no shot, no hole) for a few seconds
    // or until it first fires. Every copy keeps it; the controlling client ends it for all
    // ("endgrace") when one of its guns first fires.
    bool graced() const;
    double graceEndsAt() const { return graceUntil_; } // game time; 0 for a bot
    void gunFired();                                   // a gun of this hero fired on this copy
    void endGrace();                                   // "endgrace"

    // The parts of its player's design the hero started with (placed at its start by its
    // controlling client, from its creation data), and its part count when it started.
    int designParts() const { return designParts_; }
    int partsAtStart() const { return partsAtStart_; }

    // This client controls the hero (false in the workshop, where it has no network view).
    bool isMine() const;
    bool isLocalPlayerHero() const { return isMine() && !isBot; }

    // Run-time state, readable for tests and tools.
    engine::Vec3 botDestination() const { return botDestination_; }
    float steeringAngle() const { return steeringAngle_; }
    engine::Vec3 lastPositionSeen() const { return lastPosition_; }
    // Presses of the key or button of a paid choice (1 to 6) refused for want of score, so
    // far: the purchase bar flashes the button at each new one.
    int refusedPurchases(int choice) const {
        return refused_[static_cast<std::size_t>(choice - 1)];
    }

private:
    void refusePurchase(int choice) { ++refused_[static_cast<std::size_t>(choice - 1)]; }
    void forwardStep(float dt);
    void turnTowards(float degrees, float fraction);
    void botStep(float dt);
    void keepPartsInside();
    float partReach();
    void refreshPartCounter() const;
    void scheduleBotWork(bool withScore);
    void placeDesign();
    // A new part joins the part holder on the controlling client, at `at` turned by
    // `rotation`, named by its cell.
    void settlePart(engine::Entity& part, engine::Vec3 at, engine::Quat rotation,
                    const std::string& cell);

    engine::Vec3 botDestination_;
    engine::Ref<render::Camera> camera_;
    engine::Vec3 lastPosition_;
    float steeringAngle_ = 0;
    float partReach_ = 0;         // the farthest a part's centre stands from the core
    int reachCount_ = -1;         // the parts partReach_ was worked out for
    bool nothingToPlace_ = false; // set by placePart: this growth has no template to place
    std::array<int, 6> refused_{};
    double startedAt_ = 0;  // game time of the hero's start: how long it lived, at its death
    double graceUntil_ = 0; // game time the spawn grace ends; 0: none
    bool graceOver_ = false;
    int designParts_ = 0;
    int partsAtStart_ = 0;
};
