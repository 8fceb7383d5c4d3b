// The game catalogue: the four ordered lists of part templates (by template name, which is
// also the part's entity name) and the game version text. `In()` loads the asset
// "GameSetting" from the resource store at its first use and caches it; a failed load leaves
// it empty and is tried again at the next use.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Scr_GameData {
public:
    static std::shared_ptr<Scr_GameData> instance;
    static Scr_GameData* In();

    std::string verGame;
    std::vector<std::string> itemBox;
    std::vector<std::string> itemJet;
    std::vector<std::string> itemGun;
    std::vector<std::string> itemArmor;
};
