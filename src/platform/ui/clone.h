// A copy of a small UI tree made at run time (a row of a list from its row template): the
// entities with their names, tags, layers, active flags and local transforms, and their
// widgets, labels and images with every field. Other components are not copied. The copy's
// root is named "<name>(Clone)" and goes last under `parent`, keeping its local placement.
#pragma once

namespace engine {
class Entity;
}

namespace ui {

engine::Entity* cloneTree(const engine::Entity& source, engine::Entity* parent);

} // namespace ui
