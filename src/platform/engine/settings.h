// Settings store: typed int / float / text values by key, held in memory and saved whole
// through a backend (one file on the desktop, localStorage on the web, nothing in tests).
// Invariants: a key holds exactly one type at a time; loading checks every stored line and
// a damaged text is set aside by the backend while the store starts empty; writes only
// mark the store dirty and flush() saves, so a frame's many writes cost one save.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// Where the store's text lives. The text format belongs to the store and is the same for
// every backend; a backend only moves the text. A backend logs its own failures and never
// throws.
class SettingsBackend {
public:
    virtual ~SettingsBackend();
    // The stored text, or nullopt when nothing is stored yet.
    virtual std::optional<std::string> read() = 0;
    // Replaces the stored text as a whole; false when that failed (already logged).
    virtual bool write(const std::string& text) = 0;
    // Called after read() gave a damaged text: keep that text apart so that the next
    // write() does not destroy it.
    virtual void setAside() {}
    // Names the storage in log lines, for example the file path.
    virtual std::string describe() const = 0;
};

class SettingsStore {
public:
    // Loads from the backend at once; without one the store lives in memory only.
    explicit SettingsStore(std::unique_ptr<SettingsBackend> backend = nullptr);

    // A missing key, or one stored with another type, reads as the fallback.
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.f) const;
    std::string getString(std::string_view key, std::string_view fallback = "") const;

    // A set replaces whatever the key held, whatever its type. Setting the value a key
    // already holds changes nothing and leaves the store clean. A float that is not
    // finite is refused with a logged warning.
    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setString(std::string_view key, std::string_view v);

    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes the whole store through the backend when it changed since the last save.
    // The engine calls it at the end of every frame and at quit; the destructor does not.
    // A failed write is not retried each frame (a read-only disk would log 60 lines a
    // second): the store stays dirty and the next change tries again.
    void flush();
    // True while there are changes not yet saved.
    bool dirty() const { return revision_ != savedRevision_; }

private:
    using Value = std::variant<int, float, std::string>;

    void put(std::string_view key, Value value);
    void load();
    std::string toText() const;

    std::map<std::string, Value, std::less<>> values_;
    std::unique_ptr<SettingsBackend> backend_;
    // Bumped on every change; the save state is "which revision is on the backend".
    std::uint64_t revision_ = 0;
    std::uint64_t savedRevision_ = 0;
    std::uint64_t failedRevision_ = 0;
};

} // namespace engine
