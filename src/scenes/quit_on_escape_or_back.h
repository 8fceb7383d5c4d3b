// Quits the application when Escape (the back key on phones) goes down.
#pragma once

#include "platform/engine/component.h"

class QuitOnEscapeOrBack : public engine::Component {
public:
    void update() override;
};
