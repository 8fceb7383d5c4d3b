// The rating button: opens the game's store page for the platform it runs on (the iOS store
// page on an iPhone, the Android one everywhere else). Both addresses are deployment
// settings (core/game_config.h).
#pragma once

#include "platform/engine/component.h"

class RatingButton : public engine::Component {
public:
    void openStorePage();
};
