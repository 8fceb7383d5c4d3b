// The small components of the arena: holes spin (their damage is the hero's contact
// handling), decorations turn or draw a line, and a few carry no behaviour at all.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace render {
class LineRenderer;
}

// A hole: turns anticlockwise at 100 degrees per second.
class Hole : public engine::Component {
public:
    void start() override { turned_ = &entity(); }
    void update() override;

private:
    engine::Ref<engine::Entity> turned_;
};

// A decoration that turns 5 degrees every frame, whatever the frame's duration.
class TurningDecoration : public engine::Component {
public:
    void start() override { turned_ = &entity(); }
    void update() override;

private:
    engine::Ref<engine::Entity> turned_;
};

// A line from the entity's first child to its grandparent.
class BeaconLine : public engine::Component {
public:
    void start() override;
    void update() override;

private:
    float q_ = 0; // never read
    engine::Ref<render::LineRenderer> line_;
};

// Markers the arena's content may carry; they hold data only and do nothing: the kind of a
// place (a HomeMarker::Kind, which nothing reads), an object to be removed, a timed effect.
class HomeMarker : public engine::Component {
public:
    enum class Kind { none = 0, home = 1, travel = 2, prison = 3, lucky = 4 };
    int homeKind = 0;
};

class RemovalMarker : public engine::Component {};

class TimedEffectMarker : public engine::Component {};
