// The hero: the core block of one vehicle. Every client of a room runs one for its copy of
// every hero; the copy whose network view is this client's own (the controlling client)
// moves, grows and destroys it; aiming, damage bookkeeping, culling and the arena clamp run
// on every copy. `ai` marks a bot (controlled by the master client).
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

class Player_Control final : public net::NetBehaviour {
public:
    engine::Vec3 afk_position;
    int afk_angle = 0;
    bool ai = false;
    engine::Ref<ProximitySensor> AIsensor;
    std::string player_name;
    float player_speed = 0;  // authored
    float player_rotate = 0; // authored
    int player_score = 0;
    int player_box = 0;
    float player_Addspeed = 0;
    float player_Addrotate = 0;
    bool player_atk = false;
    int angel_move = 0;
    engine::Ref<engine::Entity> box;       // the part holder
    engine::Ref<engine::Entity> ui_canvas; // the name canvas
    engine::Ref<ui::Label> txt_name;
    int ping = 0;
    bool reBox = false;
    int unBox = 0;
    int max_box = 0; // authored: the part count at which growth stops
    float dispSpeed = 0;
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

    // Scheduled calls.
    void setafk();
    void disrobot();
    void getSensor();
    void getMove();
    void creBotBuild();
    void setScore();
    void setScoreai();

    // Remote calls.
    void addkill();
    void aiscore(int value);

    // Purchase buttons "btnB1" to "btnB6".
    void btnB01() { buy(1); }
    void btnB02() { buy(2); }
    void btnB03() { buy(3); }
    void btnB04() { buy(4); }
    void btnB05() { buy(5); }
    void btnB06() { buy(6); }

    // Growth.
    void AddBox();
    bool ins_box(int row, int col);

    // This client controls the hero (false in the workshop, where it has no network view).
    bool isMine() const;
    bool isLocalPlayerHero() const { return isMine() && !ai; }

    // Run-time state, readable for tests and tools.
    engine::Vec3 aiMove() const { return AI_move; }
    float handAngle() const { return hand_angle; }
    engine::Vec3 lastPositionSeen() const { return lastPosition; }
    // Presses of the key or button of a paid choice (1 to 6) refused for want of score, so
    // far: the purchase bar flashes the button at each new one.
    int refusedPurchases(int choice) const {
        return refused_[static_cast<std::size_t>(choice - 1)];
    }

private:
    void buy(int choice);
    void refusePurchase(int choice) { ++refused_[static_cast<std::size_t>(choice - 1)]; }
    void forwardStep(float dt);
    void turnTowards(float degrees, float fraction);
    void botStep(float dt);
    void refreshPartCounter() const;
    void scheduleBotWork(bool withScore);

    engine::Vec3 AI_move;
    engine::Ref<render::Camera> cam;
    engine::Vec3 lastPosition;
    float hand_angle = 0;
    bool nothingToPlace_ = false; // set by ins_box: this growth has no template to place
    std::array<int, 6> refused_{};
    double startedAt_ = 0; // game time of the hero's start: how long it lived, at its death
};
