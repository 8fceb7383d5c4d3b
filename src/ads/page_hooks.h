// The components whose only job is to tell the host page about a moment: each makes its one
// page call in its start step, so a scene that carries one calls again every time it loads.
#pragma once

#include "platform/engine/component.h"

// Calls the page's "onFacebookload" with "onFacebookload".
class GameLoadedHook : public engine::Component {
public:
    void start() override;
};

// Calls the page's "offVideoAds" with "offVideo".
class AdsOffHook : public engine::Component {
public:
    void start() override;
};

// Calls the page's "onVideoAds" with "onVideo".
class AdsOnHook : public engine::Component {
public:
    void start() override;
};
