// The room score table: everyone in the match ranked by score, one line per row label,
// refreshed every 3 seconds for as long as the component lives (every half second outside a
// room, so that it fills as soon as the match's room is joined). The room's players (with
// their score property) come first in collection order, then the bots (tagged "Player" with
// `isBot` set); a stable sort by score keeps that order among equal scores. The local player
// is ranked by its hero's own score while the hero lives (the room's property of it trails by
// up to 5 s), so that the table agrees with the score on screen. At most `maxRows`
// rows are filled, and never more than there are rows. The local player's own line is drawn in
// `ownColor`; when it ranks below the filled rows, `ownRow` shows it with its rank ("12. you -
// 25") so the player never loses sight of it. Outside a room the first row says how the
// connection stands ("joining a room…"), and nothing offline, where the room is joined at once.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/render/color.h"
#include "scores/room_score_entry.h"

namespace ui {
class Label;
}

class RoomScoreTable : public engine::Component {
public:
    std::vector<engine::Ref<engine::Entity>> rows; // the rows, top to bottom
    int maxRows = 0;
    // Shown (active) only while it holds the local player's rank below the filled rows; may
    // be empty.
    engine::Ref<engine::Entity> ownRow;
    render::Color ownColor{1.0f, 0.86f, 0.35f, 1};

    void start() override;

private:
    engine::Routine keepRefreshing(); // "Load_Score"
    void refresh();
    void setRow(std::size_t index, const std::string& text, bool own = false);
    void showOwnRank(const std::string& text);
    ui::Label* rowLabel(std::size_t index) const;

    std::vector<render::Color> authored_; // each row label's own colour, read at the start
};
