// One key per C++ type, the same wherever it is asked for: the address of a variable of that
// type's own. Comparing two keys is comparing two pointers, where std::type_index compares
// names; the engine's look-ups by type on the hot paths use it (a component of a final class,
// a system, a published instance).
#pragma once

namespace engine {

using TypeKey = const void*;

template <class T> inline char kTypeKey = 0; // not const: no two may share an address

template <class T> constexpr TypeKey typeKeyOf() {
    return &kTypeKey<T>;
}

} // namespace engine
