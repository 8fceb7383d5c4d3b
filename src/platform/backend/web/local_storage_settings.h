// Web settings backend: the store's text under one localStorage key (kDefaultKey). Storage
// that is missing or refuses access reads as nothing stored (logged once); a write that fails
// (quota, blocked storage) is logged by the page and reported as failed. The store's text is
// valid UTF-8 without NUL bytes, which localStorage keeps exactly; a text that is not is
// refused with a log line rather than cut short. A damaged text is copied to
// "<key>.damaged-<milliseconds since 1970>" before the store may overwrite it, and earlier
// damaged copies are removed: only the latest is kept. If that copy cannot be made, later
// writes are refused so the damaged text is never lost.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/settings.h"

namespace webbackend {

class LocalStorageSettingsBackend : public engine::SettingsBackend {
public:
    static constexpr const char* kDefaultKey = "arena-settings";

    explicit LocalStorageSettingsBackend(std::string key = kDefaultKey);

    engine::SettingsRead read() override;
    bool write(const std::string& text) override;
    void setAside() override;
    std::string describe() const override { return "localStorage[\"" + key_ + "\"]"; }

    const std::string& key() const { return key_; }

    // What localStorage keeps exactly: valid UTF-8 without NUL bytes.
    static bool storable(std::string_view text);

private:
    std::string key_;
    std::optional<std::string> lastRead_;
    bool refuseWrites_ = false;
    bool unavailableLogged_ = false;
};

} // namespace webbackend
