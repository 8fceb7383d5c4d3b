// Components that stand in the scenes where a banner, a pop-up ad, the removal of ads and a
// check of the web page would go; none of them does anything.
#pragma once

#include "platform/engine/component.h"

class ads_banner : public engine::Component {
public:
    void start() override {}
};

class ads_loadpop : public engine::Component {
public:
    void start() override {}
};

class ads_remove : public engine::Component {
public:
    void start() override {}
};

class scr_checkHtml : public engine::Component {
public:
    void start() override {}
    void update() override {}
};
