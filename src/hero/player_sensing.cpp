// Target sensing for every hero and the choice of destination of a bot.
#include "balance/balance.h"
#include "core/names.h"
#include "hero/player_control.h"
#include "hero/proximity_sensor.h"
#include "platform/engine/engine.h"

void Player_Control::getSensor() {
    ProximitySensor* sensor = AIsensor.get();
    if (!sensor) {
        target.reset();
        return;
    }
    // Must come first: getMove and the target choice below both read what this pulse recorded.
    sensor->pulse();
    // Only an arrived bot picks a new destination here; the distance ignores z.
    if (ai && (AI_move - entity().position()).xy().length() < balance::bots.arriveDistance) {
        getMove();
    }
    target = sensor->nearestWithTag(names::tags::Player);
}

void Player_Control::getMove() {
    ProximitySensor* sensor = AIsensor.get();
    if (engine::Entity* pickup = sensor ? sensor->nearestWithTag(names::tags::BoxI) : nullptr) {
        // Stores the place, not the pickup, so the bot keeps heading there even if the pickup
        // goes.
        AI_move = pickup->position();
        return;
    }
    engine::Random& random = engine().random();
    // With no pickup recorded, or no sensor, the bot wanders to a random whole-number point.
    const int x = random.range(-balance::bots.wanderHalf, balance::bots.wanderHalf);
    const int y = random.range(-balance::bots.wanderHalf, balance::bots.wanderHalf);
    AI_move = {static_cast<float>(x), static_cast<float>(y), 0};
}
