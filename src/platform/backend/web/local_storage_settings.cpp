/*
 * Keeps one settings text in the browser's localStorage and can put a damaged one aside. read()
 * remembers the text it returned, and setAside() copies that memory, not the stored value, so it
 * does nothing unless the latest read() found a text. A failed copy switches write() off for the
 * life of the object.
 */
#include "platform/backend/web/local_storage_settings.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

#include "platform/engine/log.h"
#include "platform/engine/utf8_check.h"

// *status: 0 the value (malloc'd UTF-8), 1 no such key, 2 no storage.
EM_JS(char*, webjs_storage_get, (const char* key, int* status),
      { return ArenaWeb.storage.getForWasm(UTF8ToString(key), status); });
// UTF8ToString stops at the first NUL even when given a length, which is why write() checks
// storable() first.
EM_JS(int, webjs_storage_set, (const char* key, const char* value, int len),
      { return ArenaWeb.storage.set(UTF8ToString(key), UTF8ToString(value, len)) ? 1 : 0; });
EM_JS(void, webjs_storage_remove_older, (const char* prefix, const char* keep),
      { ArenaWeb.storage.removeWithPrefix(UTF8ToString(prefix), UTF8ToString(keep)); });
EM_JS(double, webjs_now_epoch_ms, (), { return Date.now(); });

namespace webbackend {

LocalStorageSettingsBackend::LocalStorageSettingsBackend(std::string key) : key_(std::move(key)) {}

bool LocalStorageSettingsBackend::storable(std::string_view text) {
    return text.find('\0') == std::string_view::npos && engine::isWellFormedUtf8(text);
}

engine::SettingsRead LocalStorageSettingsBackend::read() {
    // Starts as "no storage", the answer that stands if the page leaves it unset.
    int status = 2;
    char* p = webjs_storage_get(key_.c_str(), &status);
    // Forgets the earlier text first, so a failed read leaves nothing for setAside() to copy.
    lastRead_.reset();
    if (status == 0 && p) {
        lastRead_ = std::string(p);
        std::free(p);
        return {engine::SettingsRead::Status::Text, *lastRead_, {}};
    }
    if (status == 2 && !unavailableLogged_) {
        unavailableLogged_ = true;
        engine::logWarning("settings: localStorage is unavailable; settings last for this visit");
    }
    // A missing key and missing storage give the same result; only the log tells them apart.
    return {};
}

bool LocalStorageSettingsBackend::write(const std::string& text) {
    if (refuseWrites_) {
        return false;
    }
    if (!storable(text)) {
        engine::logError("settings: refused to save to " + describe() +
                         ": the text is not valid UTF-8 without NUL bytes, which it would not "
                         "keep whole");
        return false;
    }
    return webjs_storage_set(key_.c_str(), text.data(), static_cast<int>(text.size())) != 0;
}

void LocalStorageSettingsBackend::setAside() {
    if (!lastRead_) {
        return;
    }
    const auto stamp = static_cast<long long>(webjs_now_epoch_ms());
    // With the default key and a stamp of 1700000000000 the copy goes to
    // "arena-settings.damaged-1700000000000".
    const std::string prefix = key_ + ".damaged-";
    const std::string aside = prefix + std::to_string(stamp);
    if (webjs_storage_set(aside.c_str(), lastRead_->data(), static_cast<int>(lastRead_->size()))) {
        // Older copies go only after the new one is stored, so a failed copy leaves them in place.
        webjs_storage_remove_older(prefix.c_str(), aside.c_str());
        engine::logInfo("settings: the damaged text is kept in localStorage[\"" + aside + "\"]");
    } else {
        refuseWrites_ = true;
        engine::logError("settings: cannot keep the damaged text apart; settings will not be "
                         "saved in this visit");
    }
}

} // namespace webbackend
