// Quits the application when Escape (the back key on phones) goes down, where quitting closes
// it; in a web page, which cannot close itself, Escape ends nothing.
#pragma once

#include "platform/engine/component.h"

class QuitOnEscapeOrBack : public engine::Component {
public:
    void update() override;
};
