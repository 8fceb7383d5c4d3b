// Settings store: typed int / float / text values by key, held in memory and saved whole
// through a backend (one file on the desktop, localStorage on the web, nothing in tests).
// Invariants: a key holds exactly one type at a time; writes only mark the store dirty and
// flush() saves, so a frame's many writes cost one save. Loading checks every stored line:
// a line that cannot be read is skipped (logged) and the rest loads, and the stored
// original is set aside by the backend before anything replaces it; a text that is not the
// store's at all (its first line is wrong) is set aside whole and the store starts empty.
// A store that could not read what is stored (a transient failure: out of file
// descriptors, a permission error) runs on what it has and saves nothing that session, so
// that the stored values are never replaced by defaults. Any key and value survive a save,
// NUL bytes and bytes that are not UTF-8 included: the stored text is always valid UTF-8.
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

// What a backend found when asked for the stored text.
struct SettingsRead {
    enum class Status {
        Missing,    // nothing is stored yet
        Text,       // `text` is what is stored
        Damaged,    // something is stored that is not a text (`problem` says what)
        Unreadable, // something is stored and could not be read just now (`problem`)
    };
    Status status = Status::Missing;
    std::string text;
    std::string problem;
};

// Where the store's text lives. The text format belongs to the store and is the same for
// every backend; a backend only moves the text. A backend logs its own failures and never
// throws.
class SettingsBackend {
public:
    virtual ~SettingsBackend();
    virtual SettingsRead read() = 0;
    // Replaces the stored text as a whole; false when that failed (already logged).
    virtual bool write(const std::string& text) = 0;
    // Called after read() gave a damaged text (or one with lines that cannot be read): keep
    // that text apart so that the next write() does not destroy it.
    virtual void setAside() {}
    // Held by the store around each load (read, and set aside) and each write, so that two
    // copies of the game on one storage never interleave them. False when it could not be
    // had in reasonable time (logged by the backend); the store then goes without.
    virtual bool lock() { return true; }
    virtual void unlock() {}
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
    // True when loading could not read what is stored: nothing is saved this session.
    bool savesRefused() const { return refuseSaves_; }

    // Lines that cannot be read are each logged, up to this many; then their number.
    static constexpr int kMaxLoggedLines = 20;

private:
    using Value = std::variant<int, float, std::string>;

    void put(std::string_view key, Value value);
    void load();
    void loadLocked();
    std::string toText() const;

    std::map<std::string, Value, std::less<>> values_;
    std::unique_ptr<SettingsBackend> backend_;
    // Bumped on every change; the save state is "which revision is on the backend".
    std::uint64_t revision_ = 0;
    std::uint64_t savedRevision_ = 0;
    std::uint64_t failedRevision_ = 0;
    bool refuseSaves_ = false;
};

} // namespace engine
