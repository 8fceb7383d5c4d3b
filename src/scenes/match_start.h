// What the opening scene and the lobby settle before a match, in pieces they share, and as one
// call for the ways into a match that skip them (the headless tool, the screenshots of a
// match, the tests).
#pragma once

#include <string>

namespace engine {
class Engine;
class Random;
class SettingsStore;
} // namespace engine

namespace scenes {

// The stored counters and flags the opening scene resets: "facebookgame" 1, "adsadin" 0,
// "ads" 0.
void resetOpeningCounters(engine::SettingsStore& store);
// A new player name: "Player" followed by a random integer in [100, 1000).
std::string freshPlayerName(engine::Random& random);
// The opening scene's counters, then what the lobby settles before a press of play: offline
// mode, the stored name (settleStoredName) as the nickname, automatic scene synchronisation.
// Loading "room_game" next starts a match as the play button does.
void prepareMatchStart(engine::Engine& e);

} // namespace scenes
