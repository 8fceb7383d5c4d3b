// A small "BOT" badge beside a bot's name above its vehicle, so that a player can tell bots
// from people; players' heroes show none. It sits right of the name's text, placed by the
// text's estimated width whenever the name changes. Visual only.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ui {
class Label;
class Widget;
} // namespace ui

class BotMark : public engine::Component {
public:
    static constexpr float kGap = 10; // reference pixels between the name and the badge

    engine::Ref<ui::Widget> mark; // the badge, on the hero's name canvas
    engine::Ref<ui::Label> name;  // the hero's name label (centred on the same canvas)

    void lateUpdate() override;

private:
    std::string placedFor_;
    bool placed_ = false;
};
