// The resource store of a client: entity templates and data assets, each by name.
// A template is a builder that makes a fresh entity tree; Engine::instantiate runs it and names
// the root "<template>(Clone)". Assets are shared objects of any type (the catalogue).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

class Engine;
class Entity;

using TemplateBuilder = std::function<Entity*(Engine&)>;

class ResourceStore {
public:
    void addTemplate(std::string name, TemplateBuilder builder);
    bool hasTemplate(std::string_view name) const;
    const TemplateBuilder* findTemplate(std::string_view name) const;

    template <class T> void addAsset(std::string name, std::function<std::shared_ptr<T>()> load) {
        assets_[std::move(name)] = {std::type_index(typeid(T)),
                                    [load] { return std::static_pointer_cast<void>(load()); }};
    }
    void removeAsset(std::string_view name);
    // The asset of that name when it is a T, else nullptr.
    template <class T> std::shared_ptr<T> load(std::string_view name) const {
        auto it = assets_.find(name);
        if (it == assets_.end() || it->second.type != std::type_index(typeid(T))) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(it->second.load());
    }

private:
    struct Asset {
        std::type_index type = std::type_index(typeid(void));
        std::function<std::shared_ptr<void>()> load;
    };
    std::map<std::string, TemplateBuilder, std::less<>> templates_;
    std::map<std::string, Asset, std::less<>> assets_;
};

} // namespace engine
