// What a contact-begin hook receives. The pointers are valid during the call only; keep a
// Ref if the information must outlive it.
#pragma once

namespace physics {
class Collider;
class Body;
} // namespace physics

namespace engine {

class Entity;

struct Contact {
    physics::Collider* otherCollider = nullptr; // the collider touched on the other side
    Entity* otherEntity = nullptr;              // the entity that carries otherCollider
    Entity* otherBodyEntity = nullptr;          // the entity of the other side's body
    physics::Collider* ownCollider = nullptr;   // this body's own collider that was touched
};

} // namespace engine
