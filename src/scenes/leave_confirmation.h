// Asks once before the player leaves a match. Escape (the back key on phones) or the match's
// EXIT control shows the question "LEAVE THE MATCH?" with its keys: Enter (or the LEAVE button)
// leaves through the match room's exit, Escape (or STAY) plays on. Asking again while the
// question shows changes nothing. The match goes on meanwhile; on a touch screen the keys are
// not shown, only the two buttons.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class MatchRoom;

class LeaveConfirmation : public engine::Component {
public:
    engine::Ref<engine::Entity> question; // the panel, hidden until asked
    engine::Ref<engine::Entity> keys;     // the line of keys on it, for keyboards only
    engine::Ref<MatchRoom> room;

    void start() override;
    void update() override;

    void ask();
    void leave(); // the match room's exit
    void stay();
    bool asking() const;

private:
    long long askedInFrame_ = -1; // the key that asked does not also answer
};
