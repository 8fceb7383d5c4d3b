// The two part enums. `type_box` is the kind of a part; `type_dir` names one side of a square
// part and indexes every part's direction table: up (0, 1), down (0, -1), right (1, 0),
// left (-1, 0), in the part's own frame.
#pragma once

#include "platform/engine/component.h"

class ScrType : public engine::Component {
public:
    enum class type_box { none = 0, hero = 1, box = 2, jet = 3, gun = 4, armor = 5 };
    enum class type_dir { up = 0, down = 1, right = 2, left = 3 };
};
