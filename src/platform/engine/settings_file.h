// Desktop settings backend: the store's text in one file, replaced atomically (write a
// temporary file of a name no other write uses, fsync, rename it over the file) so that a
// crash in the middle of a save leaves the previous file whole and two copies of the game
// saving at once never mix their texts: the last complete save wins. An advisory lock on
// "<file>.lock" is held around each load and save, so that no copy sets a file aside while
// another replaces it. Damaged files are renamed aside, never deleted; a file that cannot
// be read just now is left where it is.
#pragma once

#include "platform/engine/settings.h"

#include <filesystem>
#include <string>

namespace engine {

class FileSettingsBackend : public SettingsBackend {
public:
    // `lockWait`: how long a load or save waits for another copy's lock, in seconds.
    explicit FileSettingsBackend(std::filesystem::path file = defaultPath(),
                                 double lockWait = kLockWait);
    ~FileSettingsBackend() override;
    FileSettingsBackend(const FileSettingsBackend&) = delete;
    FileSettingsBackend& operator=(const FileSettingsBackend&) = delete;

    // $XDG_CONFIG_HOME/arena/settings.txt, else $HOME/.config/arena/settings.txt, else
    // ./arena-settings.txt.
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return file_; }

    // A missing file (or a missing folder on its path) is Missing. A file that exists but is
    // not a text of ours to read (not a regular file, larger than kMaxBytes) is Damaged. A
    // file that cannot be opened or read just now (out of file descriptors, no permission,
    // an I/O error) is Unreadable.
    SettingsRead read() override;
    bool write(const std::string& text) override;
    // Renames the file to "<file>.damaged-<unix seconds>" (with "-2", "-3"... when that
    // name is taken). If the rename fails, this backend refuses every later write so the
    // damaged file is never replaced; that is logged once here.
    void setAside() override;
    // Waits up to the lock wait (kLockWait unless given) for the lock. Without a folder there is
    // nothing to lock yet, and a lock file that cannot be made (a read-only folder) is gone
    // without: both count as held.
    bool lock() override;
    void unlock() override;
    std::string describe() const override { return file_.string(); }

    // Settings are a few hundred bytes; anything this big is not ours.
    static constexpr std::size_t kMaxBytes = 16u << 20;
    static constexpr double kLockWait = 2.0; // seconds

private:
    // Removes what crashed saves left behind; only while the lock is held, since each save
    // of another copy writes its own temporary file under the same lock.
    void removeLeftovers() const;

    std::filesystem::path file_;
    double lockWait_;
    bool keepOut_ = false;
    int lockFd_ = -1;
    bool locked_ = false;
};

} // namespace engine
