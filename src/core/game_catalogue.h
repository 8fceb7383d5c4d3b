// The game catalogue: the four ordered lists of part templates (by template name, which is
// also the part's entity name) and the game version text. `current()` loads the asset
// "GameSetting" from the resource store at its first use and caches it; a failed load leaves
// it empty and is tried again at the next use.
#pragma once

#include <memory>
#include <string>
#include <vector>

class GameCatalogue {
public:
    static std::shared_ptr<GameCatalogue> cached;
    static GameCatalogue* current();

    std::string gameVersion;
    std::vector<std::string> boxParts;
    std::vector<std::string> jetParts;
    std::vector<std::string> gunParts;
    std::vector<std::string> armorParts;
};
