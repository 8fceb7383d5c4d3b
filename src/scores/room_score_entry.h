// One ranked entry of the room score table: a display name and a score.
#pragma once

#include <string>

struct RoomScoreEntry {
    std::string name;
    int score = 0;
};
