// The proximity sensor records exactly what a look at every tagged entity would find, in the
// same order, however the scene changes between two pulses.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "hero/proximity_sensor.h"
#include "platform/engine/engine.h"

namespace {

// What a pulse must record: tag by tag, in creation order, the active, not-dying entities other
// than the sensor's own within range.
std::vector<engine::Entity*> expected(engine::Engine& e, const ProximitySensor& s) {
    std::vector<engine::Entity*> out;
    const engine::Vec3 here = s.entity().position();
    for (const std::string& tag : s.tags) {
        for (engine::Entity* x : e.findAllWithTag(tag)) {
            if (x != &s.entity() && !x->destroyRequested() &&
                (x->position() - here).xy().lengthSquared() <= s.range * s.range) {
                out.push_back(x);
            }
        }
    }
    return out;
}

std::vector<engine::Entity*> recorded(const ProximitySensor& s) {
    std::vector<engine::Entity*> out;
    for (const auto& ref : s.detected()) {
        out.push_back(ref.get());
    }
    return out;
}

// What nearestWithTag must answer: among the recorded entities still there, active and carrying
// the tag now, the first of those nearest to the sensor now.
engine::Entity* nearestExpected(const ProximitySensor& s, std::string_view tag) {
    const engine::Vec3 here = s.entity().position();
    engine::Entity* best = nullptr;
    float bestD2 = 0;
    for (const auto& ref : s.detected()) {
        engine::Entity* x = ref.get();
        if (!x || !x->compareTag(tag) || !x->activeInHierarchy()) {
            continue;
        }
        const float d2 = (x->position() - here).xy().lengthSquared();
        if (!best || d2 < bestD2) {
            best = x;
            bestD2 = d2;
        }
    }
    return best;
}

void expectNearest(const ProximitySensor& s) {
    for (const char* tag : {"Player", "BoxI", "Hole"}) {
        EXPECT_EQ(s.nearestWithTag(tag), nearestExpected(s, tag)) << tag;
    }
}

} // namespace

TEST(ProximitySensor, RecordsWhatALookAtEveryTaggedEntityFindsThroughMovesAndChanges) {
    engine::Engine e;
    engine::Random& random = e.random();
    engine::Entity* holder = e.createEntity("holder"); // pickups hang under one, as in a match
    std::vector<engine::Entity*> all;
    for (int i = 0; i < 300; ++i) {
        const bool pickup = i % 3 == 0;
        engine::Entity* x = e.createEntity("x", pickup ? holder : nullptr);
        x->setTag(pickup ? "BoxI" : "Player");
        x->setPosition({random.range(-75.0f, 75.0f), random.range(-75.0f, 75.0f), 0});
        all.push_back(x);
    }
    engine::Entity* self = all[1];
    auto* sensor = self->addComponent<ProximitySensor>();
    sensor->range = 14;

    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        sensor->pulse();
        ASSERT_EQ(recorded(*sensor), expected(e, *sensor));
        expectNearest(*sensor);
        const auto pick = static_cast<std::size_t>(random.range(0, static_cast<int>(all.size())));
        engine::Entity* x = all[pick];
        switch (round % 7) {
        case 0: // somebody drives into range, with no frame in between
            x->setPosition(self->position() + engine::Vec3{random.range(-10.0f, 10.0f), 3, 0});
            break;
        case 1:
            self->setPosition({random.range(-75.0f, 75.0f), random.range(-75.0f, 75.0f), 0});
            break;
        case 2: // the pickups' holder moves: every pickup moves with it
            holder->setPosition({random.range(-5.0f, 5.0f), random.range(-5.0f, 5.0f), 0});
            break;
        case 3:
            x->setTag(x->tag() == "Player" ? "BoxI" : "Player");
            break;
        case 4:
            if (round % 14 == 4) {
                holder->setActive(!holder->activeSelf()); // every pickup with it
            } else {
                x->setActive(!x->activeSelf());
            }
            break;
        case 5:
            if (x != self) {
                e.destroy(x); // it is still there, dying, until the end of the frame
                all.erase(all.begin() + static_cast<std::ptrdiff_t>(pick));
            }
            break;
        default:
            if (x != self) {
                x->setParent(x->parent() ? nullptr : holder);
            }
            e.runFrame(1 / 60.f); // what was destroyed is freed
            while (all.size() < 300) {
                engine::Entity* y = e.createEntity("y");
                y->setTag("Player");
                y->setPosition(self->position() + engine::Vec3{2, 2, 0});
                all.push_back(y);
            }
            break;
        }
        expectNearest(*sensor); // what the last pulse recorded, as things stand now
    }
    sensor->pulse();
    EXPECT_FALSE(sensor->detected().empty()) << "the scene keeps somebody near";
}
