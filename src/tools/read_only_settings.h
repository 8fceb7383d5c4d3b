// A player's settings file read as the desktop game reads it, for a headless run that plays
// with the stored keys (a design among them) and must never change them: what the run stores
// stays in memory, nothing is written, locked or moved aside, and a file the game could not
// read whole (damaged lines, or not a settings file at all) is refused rather than used in
// part.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class SettingsStore;
}

namespace tools {

// The store of the file's keys; null, with why in `problem`, when the file is missing, cannot
// be read, or is not one the game reads whole (the store has logged which lines).
std::shared_ptr<engine::SettingsStore> readOnlySettings(const std::filesystem::path& file,
                                                        std::string& problem);

} // namespace tools
