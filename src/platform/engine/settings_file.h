// Desktop settings backend: the store's text in one file, replaced atomically (write
// "<file>.tmp", fsync, rename over the file) so that a crash in the middle of a save
// leaves the previous file whole. Damaged or unreadable files are renamed aside, never
// deleted.
#pragma once

#include "platform/engine/settings.h"

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class FileSettingsBackend : public SettingsBackend {
public:
    explicit FileSettingsBackend(std::filesystem::path file = defaultPath());

    // $XDG_CONFIG_HOME/arena/settings.txt, else $HOME/.config/arena/settings.txt, else
    // ./arena-settings.txt.
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return file_; }

    // A missing file (or a missing folder on its path) is nullopt with no log line. A file that
    // exists but cannot be read (not a regular file, read error, larger than kMaxBytes) counts as
    // damaged: it is logged, set aside, and read() returns nullopt.
    std::optional<std::string> read() override;
    bool write(const std::string& text) override;
    // Renames the file to "<file>.damaged-<unix seconds>" (with "-2", "-3"... when that
    // name is taken). If the rename fails, this backend refuses every later write so the
    // damaged file is never replaced; that is logged once here.
    void setAside() override;
    std::string describe() const override { return file_.string(); }

    // Settings are a few hundred bytes; anything this big is not ours.
    static constexpr std::size_t kMaxBytes = 16u << 20;

private:
    std::filesystem::path file_;
    bool keepOut_ = false;
};

} // namespace engine
