/*
 * Keeps template builders and asset loaders by name: adding a template under a taken name replaces
 * the old builder, and removing an unknown asset does nothing.
 */
#include "platform/engine/resources.h"

namespace engine {

void ResourceStore::addTemplate(std::string name, TemplateBuilder builder) {
    templates_[std::move(name)] = std::move(builder);
}

bool ResourceStore::hasTemplate(std::string_view name) const {
    return templates_.find(name) != templates_.end();
}

const TemplateBuilder* ResourceStore::findTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    // Points into the map, and stays valid while other templates are added.
    return it == templates_.end() ? nullptr : &it->second;
}

void ResourceStore::removeAsset(std::string_view name) {
    auto it = assets_.find(name);
    if (it != assets_.end()) {
        assets_.erase(it);
    }
}

} // namespace engine
