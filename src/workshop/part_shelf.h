// The part templates as entities. The palette and the ghost read a template's pictures and
// points; templates here are builders, so the shelf keeps one inactive copy of each part
// template, named like the template, made on first use under an inactive entity of the
// current scene (and gone with it). Inactive copies take part in no query, contact or drawing.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine {
class Engine;
}

class PartShelf : public engine::Component {
public:
    // True when the name is one of the catalogue's part templates and the resource store can
    // build it. Stored designs are outside data: any other name is no part.
    static bool isPartTemplate(engine::Engine& e, std::string_view name);
    // The copy of the part template of that name, or nullptr (with a log line) when it is no
    // part template.
    static engine::Entity* find(engine::Engine& e, std::string_view name);

private:
    std::map<std::string, engine::Ref<engine::Entity>, std::less<>> parts_;
};
