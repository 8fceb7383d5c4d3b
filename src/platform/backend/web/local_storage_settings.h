// Web settings backend: the store's text under one localStorage key (kDefaultKey). Storage
// that is missing or refuses access reads as nothing stored (logged once); a write that fails
// (quota, blocked storage) is logged by the page and reported as failed. A damaged text is
// copied to "<key>.damaged-<milliseconds since 1970>" before the store may overwrite it; if
// that copy cannot be made, later writes are refused so the damaged text is never lost.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/settings.h"

namespace webbackend {

class LocalStorageSettingsBackend : public engine::SettingsBackend {
public:
    static constexpr const char* kDefaultKey = "arena-settings";

    explicit LocalStorageSettingsBackend(std::string key = kDefaultKey);

    std::optional<std::string> read() override;
    bool write(const std::string& text) override;
    void setAside() override;
    std::string describe() const override { return "localStorage[\"" + key_ + "\"]"; }

    const std::string& key() const { return key_; }

private:
    std::string key_;
    std::optional<std::string> lastRead_;
    bool refuseWrites_ = false;
    bool unavailableLogged_ = false;
};

} // namespace webbackend
