#include "hero/proximity_sensor.h"

#include "platform/engine/engine.h"

void ProximitySensor::pulse() {
    detected_.clear();
    const engine::Vec3 here = entity().position();
    const float r2 = range * range;
    for (const std::string& tag : tags) {
        for (engine::Entity* e : engine().findAllWithTag(tag)) {
            if (e == &entity() || e->destroyRequested()) {
                continue;
            }
            if ((e->position() - here).xy().lengthSquared() <= r2) {
                detected_.emplace_back(e);
            }
        }
    }
}

engine::Entity* ProximitySensor::nearestWithTag(std::string_view tag) const {
    const engine::Vec3 here = entity().position();
    engine::Entity* best = nullptr;
    float bestD2 = 0;
    for (const auto& ref : detected_) {
        engine::Entity* e = ref.get();
        if (!e || !e->compareTag(tag) || !e->activeInHierarchy()) {
            continue;
        }
        const float d2 = (e->position() - here).xy().lengthSquared();
        if (!best || d2 < bestD2) {
            best = e;
            bestD2 = d2;
        }
    }
    return best;
}
