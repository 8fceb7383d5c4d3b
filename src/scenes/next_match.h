// Until the opening scene and the lobby are in the game, "room_start" and "room_name" are a
// short pause between matches: a countdown line, then straight back into a new match with
// the preparation the lobby makes and its room-synchronised scene load.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ui {
class Label;
}

class NextMatch : public engine::Component {
public:
    static constexpr int kSeconds = 3;

    engine::Ref<ui::Label> countdown;

    void start() override;

private:
    engine::Routine run();
};
