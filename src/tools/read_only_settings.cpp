/*
 * Opens a settings file for a run that must leave it untouched. readOnlySettings() reads the file
 * through the usual file backend, then hands that result to a ReadOnlyFile, which serves it to the
 * store from memory. A file that is missing, damaged or only partly understood yields a null store
 * and a sentence in `problem`; on success `problem` is not written.
 */
#include "tools/read_only_settings.h"

#include <utility>

#include "platform/engine/settings.h"
#include "platform/engine/settings_file.h"

namespace tools {

namespace {

// The file's text, read once; writes kept in memory. A store asks to set a text aside when it
// could not read all of it: here that is only noted.
class ReadOnlyFile final : public engine::SettingsBackend {
public:
    ReadOnlyFile(engine::SettingsRead text, std::string where, bool& incomplete)
        : text_(std::move(text)), where_(std::move(where)), incomplete_(incomplete) {}
    engine::SettingsRead read() override { return text_; }
    // Reports success although nothing reaches the disk, so the store sees no failed save.
    bool write(const std::string&) override { return true; }
    void setAside() override { incomplete_ = true; }
    std::string describe() const override { return where_ + " (read only)"; }

private:
    engine::SettingsRead text_;
    std::string where_;
    bool& incomplete_;
};

} // namespace

std::shared_ptr<engine::SettingsStore> readOnlySettings(const std::filesystem::path& file,
                                                        std::string& problem) {
    const engine::SettingsRead first = engine::FileSettingsBackend(file).read();
    switch (first.status) {
    case engine::SettingsRead::Status::Missing:
        problem = "there is no settings file " + file.string();
        return nullptr;
    // Both cases are refused alike, with the backend's own reason in brackets.
    case engine::SettingsRead::Status::Unreadable:
    case engine::SettingsRead::Status::Damaged:
        problem = "cannot read " + file.string() + " (" + first.problem + ")";
        return nullptr;
    case engine::SettingsRead::Status::Text:
        break;
    }
    bool incomplete = false;
    auto store = std::make_shared<engine::SettingsStore>(
        std::make_unique<ReadOnlyFile>(first, file.string(), incomplete));
    // Set through setAside(): the text was read, but the store could not make sense of all of it.
    if (incomplete) {
        problem = file.string() + " holds lines the game cannot read (logged above); it is "
                                  "left as it is, and a run reads only a whole settings file";
        return nullptr;
    }
    return store;
}

} // namespace tools
