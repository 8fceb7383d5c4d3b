/*
 * Checks part names against the current catalogue and hands out one shared copy per name. find
 * refuses other names first, then takes the published shelf or makes it, and instantiates a copy
 * only when the shelf holds none. Publishing the shelf is what lets later calls reach the same
 * copies.
 */
#include "workshop/part_shelf.h"

#include <algorithm>
#include <vector>

#include "core/game_catalogue.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

// With no current catalogue no name is a part.
bool PartShelf::isPartTemplate(engine::Engine& e, std::string_view name) {
    const GameCatalogue* catalogue = GameCatalogue::current();
    if (!catalogue || name.empty() || !e.resources().hasTemplate(name)) {
        return false;
    }
    for (const std::vector<std::string>* list : {&catalogue->boxParts, &catalogue->jetParts,
                                                 &catalogue->gunParts, &catalogue->armorParts}) {
        if (std::find(list->begin(), list->end(), name) != list->end()) {
            return true;
        }
    }
    return false;
}

engine::Entity* PartShelf::find(engine::Engine& e, std::string_view name) {
    if (!isPartTemplate(e, name)) {
        engine::logWarning("workshop: no part template named \"" + std::string(name) + "\"");
        return nullptr;
    }
    PartShelf* shelf = e.published<PartShelf>();
    if (!shelf) {
        engine::Entity* holder = e.createEntity("part_shelf");
        holder->setActive(false);
        shelf = holder->addComponent<PartShelf>();
        e.publish(shelf);
    }
    auto it = shelf->parts_.find(name);
    // An entry whose reference has gone empty is not returned; a new copy replaces it below.
    if (it != shelf->parts_.end() && it->second) {
        return it->second.get();
    }
    engine::Entity* copy = e.instantiate(name);
    // The failure is not remembered, so the next call tries again.
    if (!copy) {
        return nullptr;
    }
    copy->setParent(&shelf->entity(), false);
    copy->setName(std::string(name));
    shelf->parts_[std::string(name)] = copy;
    return copy;
}
