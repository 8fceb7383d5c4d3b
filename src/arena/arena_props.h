// The small components of the arena: holes spin (their damage is the hero's contact
// handling), decorations turn or draw a line, and a few carry no behaviour at all.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace render {
class LineRenderer;
}

// A hole: turns anticlockwise at 100 degrees per second.
class Scr_Hole : public engine::Component {
public:
    void start() override { tan = &entity(); }
    void update() override;

private:
    engine::Ref<engine::Entity> tan;
};

// A decoration that turns 5 degrees every frame, whatever the frame's duration.
class ScrRot : public engine::Component {
public:
    void start() override { tan = &entity(); }
    void update() override;

private:
    engine::Ref<engine::Entity> tan;
};

// A line from the entity's first child to its grandparent.
class box_line : public engine::Component {
public:
    void start() override;
    void update() override;

private:
    float q = 0;
    engine::Ref<render::LineRenderer> lineRenderer;
};

class Scr_Home : public engine::Component {
public:
    enum class typeHome { none = 0, home = 1, travel = 2, prison = 3, lukky = 4 };
    int home_int = 0;
};

class remove_Object : public engine::Component {};

class PEDestoryTimed : public engine::Component {};
