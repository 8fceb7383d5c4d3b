// A small headless world for the physics tests: builders for bodies and colliders, and a
// component that writes every contact it is told about into a shared log.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_world.h"

namespace physics_test {

using engine::Entity;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;

// One contact as one of its sides saw it. The pointers are as the hook got them and may die
// at the end of that frame; the text keeps the names.
struct Seen {
    Entity* receiver = nullptr; // the entity whose component was told
    engine::Contact contact;
    std::string text; // "receiver: own=<entity> other=<entity> otherBody=<entity>"
};

class ContactRecorder : public engine::Component {
public:
    explicit ContactRecorder(std::vector<Seen>& log) : log_(&log) {}
    void onContactBegin(const engine::Contact& c) override {
        log_->push_back({&entity(), c,
                         entity().name() + ": own=" + c.ownCollider->entity().name() + " other=" +
                             c.otherEntity->name() + " otherBody=" + c.otherBodyEntity->name()});
    }

private:
    std::vector<Seen>* log_;
};

class World {
public:
    World() : world(physics::PhysicsWorld::of(engine)) {
        engine.runFrame(kDt); // the first frame runs no physics step
    }

    static constexpr float kDt = 0.02f;

    // Each frame after the first runs exactly one physics step.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine.runFrame(kDt);
        }
    }

    // The log since the last call, as text.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        for (const Seen& s : seen) {
            out.push_back(s.text);
        }
        seen.clear();
        return out;
    }

    Entity* entity(const std::string& name, Vec2 at, float degrees = 0, Entity* parent = nullptr) {
        Entity* e = engine.createEntity(name, parent);
        e->setLocalPosition(Vec3(at));
        e->setLocalRotation(Quat::fromZ(degrees));
        return e;
    }
    // A body with a recorder on a new entity.
    Entity* bodyEntity(const std::string& name, Vec2 at, float degrees = 0,
                       Entity* parent = nullptr) {
        Entity* e = entity(name, at, degrees, parent);
        e->addComponent<physics::Body>();
        record(e);
        return e;
    }
    Entity* bodyBox(const std::string& name, Vec2 at, Vec2 size = {1, 1}, float degrees = 0) {
        Entity* e = bodyEntity(name, at, degrees);
        e->addComponent<physics::BoxCollider>(size);
        return e;
    }
    Entity* bodyCircle(const std::string& name, Vec2 at, float radius) {
        Entity* e = bodyEntity(name, at);
        e->addComponent<physics::CircleCollider>(radius);
        return e;
    }
    // A collider without a body (static), with a recorder.
    Entity* staticBox(const std::string& name, Vec2 at, Vec2 size = {1, 1}, float degrees = 0) {
        Entity* e = entity(name, at, degrees);
        e->addComponent<physics::BoxCollider>(size);
        record(e);
        return e;
    }
    ContactRecorder* record(Entity* e) { return e->addComponent<ContactRecorder>(seen); }

    engine::Engine engine;
    physics::PhysicsWorld& world;
    std::vector<Seen> seen;
};

} // namespace physics_test
