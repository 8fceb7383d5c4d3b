// One ranked entry of the room score table: a display name, a score, and whether it is the
// local player's own.
#pragma once

#include <string>

struct RoomScoreEntry {
    std::string name;
    int score = 0;
    bool own = false;
};
