// One ranked entry of the room score table: a display name and a score.
#pragma once

#include <string>

struct Table_score {
    std::string info_player;
    int score = 0;
};
