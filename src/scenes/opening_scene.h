// The opening scene's component: resets the counters the lobby and the match room keep since
// the opening ("facebookgame" 1, "adsadin" and "ads" 0), initialises the ad service and, three
// seconds later, loads the lobby "room_name" (on every platform).
#pragma once

#include <string>

#include "balance/balance.h"
#include "platform/engine/component.h"

class OpeningScene : public engine::Component {
public:
    static constexpr float kSeconds = balance::lobby::kTitleSeconds;

    void start() override;
    void pressStart() {} // the start button, which does nothing

private:
    engine::Routine openLobbyLater();

    std::string appKey_; // never read
};
