// Components that stand in the scenes where a banner, a pop-up ad, the removal of ads and a
// check of the web page would go; none of them does anything.
#pragma once

#include "platform/engine/component.h"

class BannerAdPlaceholder : public engine::Component {
public:
    void start() override {}
};

class PopupAdPlaceholder : public engine::Component {
public:
    void start() override {}
};

class RemoveAdsPlaceholder : public engine::Component {
public:
    void start() override {}
};

class PageCheckPlaceholder : public engine::Component {
public:
    void start() override {}
    void update() override {}
};
