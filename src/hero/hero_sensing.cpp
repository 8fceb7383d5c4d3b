// Target sensing for every hero and the choice of destination of a bot.
#include "balance/balance.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/proximity_sensor.h"
#include "platform/engine/engine.h"

// Without a sensor the target is dropped and not left as it was, since update() keeps aiming and
// attacking for as long as target yields an entity.
void HeroController::senseSurroundings() {
    ProximitySensor* sensor = proximitySensor.get();
    if (!sensor) {
        target.reset();
        return;
    }
    sensor->pulse();
    if (isBot &&
        (botDestination_ - entity().position()).xy().length() < balance::bots.arriveDistance) {
        chooseBotDestination();
    }
    target = sensor->nearestWithTag(names::tags::Player);
}

void HeroController::chooseBotDestination() {
    ProximitySensor* sensor = proximitySensor.get();
    if (engine::Entity* pickup = sensor ? sensor->nearestWithTag(names::tags::BoxI) : nullptr) {
        // The position is copied, so the bot goes on heading there even if the pickup is taken
        // meanwhile, until another destination is chosen.
        botDestination_ = pickup->position();
        return;
    }
    engine::Random& random = engine().random();
    const int x = random.range(-balance::bots.wanderHalf, balance::bots.wanderHalf);
    const int y = random.range(-balance::bots.wanderHalf, balance::bots.wanderHalf);
    botDestination_ = {static_cast<float>(x), static_cast<float>(y), 0};
}
