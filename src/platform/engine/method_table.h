// Methods that are addressed by name: scheduled calls ("setafk" every 30 s), remote calls and
// the messages of the web page the game runs in.
// Each component class lists them once, in one table; a name that is not in the table is a
// programming error, reported loudly (assert in debug builds, an error line in release).
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

struct MethodEntry {
    std::string name;
    std::function<void(Component&, std::optional<int>)> call;
    bool remote = false;   // may be called through the network service
    bool takesInt = false; // the one argument remote calls carry
    bool page = false;     // may be called by the host page (platform/device/page_messages.h)
};

class MethodTable {
public:
    MethodTable() = default;
    MethodTable(std::initializer_list<MethodEntry> entries) : entries_(entries) {}

    const MethodEntry* find(std::string_view name) const {
        for (const MethodEntry& e : entries_) {
            if (e.name == name) {
                return &e;
            }
        }
        return nullptr;
    }
    const std::vector<MethodEntry>& entries() const { return entries_; }

private:
    std::vector<MethodEntry> entries_;
};

// A method that may be scheduled by name.
template <class T> MethodEntry scheduled(std::string name, void (T::*fn)()) {
    return {std::move(name), [fn](Component& c, std::optional<int>) { (static_cast<T&>(c).*fn)(); },
            false, false};
}

// A remotely callable method without argument.
template <class T> MethodEntry remote(std::string name, void (T::*fn)()) {
    return {std::move(name), [fn](Component& c, std::optional<int>) { (static_cast<T&>(c).*fn)(); },
            true, false};
}

// A remotely callable method with one int argument (0 when the call carries none).
template <class T> MethodEntry remote(std::string name, void (T::*fn)(int)) {
    return {
        std::move(name),
        [fn](Component& c, std::optional<int> arg) { (static_cast<T&>(c).*fn)(arg.value_or(0)); },
        true, true};
}

// A method the host page may call by name; it takes no argument.
template <class T> MethodEntry fromPage(std::string name, void (T::*fn)()) {
    return {std::move(name), [fn](Component& c, std::optional<int>) { (static_cast<T&>(c).*fn)(); },
            false, false, true};
}

} // namespace engine
