// Reports a finished match to the score server and adds its score to the player's points.
// In its start step it sends the score shown by `scoreLabel` with the stored name in one GET
// request, adds that score to the stored "dorvscore" (the points of the lobby's caption) and
// logs "point" with the new total, without waiting for the answer; the answer is only
// logged. The scene starts it when `scoreLabel` shows the final score.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ui {
class Label;
}

class ScorePosting : public engine::Component {
public:
    ScorePosting();

    engine::Ref<ui::Label> scoreLabel;
    // Up to and including "/save.php?score=" (ARENA_SCORE_URL); empty: none, nothing is sent.
    std::string scoreUrl;

    void start() override;

private:
    engine::Routine sendScore();
    std::string address() const;

    std::string lastAddress_; // the address of the request sent
};
