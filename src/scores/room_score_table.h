// The room score table: everyone in the match ranked by score, one line per row label,
// refreshed every 3 seconds for as long as the component lives. The room's players (with
// their score property) come first in collection order, then the bots (tagged "Player" with
// `isBot` set); a stable sort by score keeps that order among equal scores. Outside a room the
// first row shows the network service's connection state instead. At most `maxRows` rows are
// filled, and never more than there are rows.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "scores/room_score_entry.h"

class RoomScoreTable : public engine::Component {
public:
    std::vector<engine::Ref<engine::Entity>> rows; // the rows, top to bottom
    int maxRows = 0;

    void start() override;

private:
    engine::Routine keepRefreshing(); // "Load_Score"
    void refresh();
    void setRow(std::size_t index, const std::string& text);
};
