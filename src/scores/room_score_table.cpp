#include "scores/room_score_table.h"

#include <algorithm>

#include "balance/balance.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/net/network_service.h"
#include "platform/ui/label.h"

void RoomScoreTable::start() {
    startRoutine(keepRefreshing());
}

engine::Routine RoomScoreTable::keepRefreshing() {
    for (;;) {
        refresh();
        co_await engine::WaitSeconds{balance::scores::kTableRefreshSeconds};
    }
}

void RoomScoreTable::setRow(std::size_t index, const std::string& text) {
    if (index >= rows.size()) {
        return;
    }
    engine::Entity* row = rows[index].get();
    if (ui::Label* label = row ? row->getComponentInChildren<ui::Label>() : nullptr) {
        label->text = text;
    }
}

void RoomScoreTable::refresh() {
    net::NetworkService& service = net::NetworkService::of(engine());
    if (!service.inRoom()) {
        setRow(0, service.stateName());
        return;
    }
    std::vector<RoomScoreEntry> entries;
    for (const net::Player* p : service.players()) {
        if (p->isKeeper) {
            continue; // the room's keeper (the server's own client) is no player
        }
        entries.push_back(
            {" " + p->nickname, service.playerProperty(*p, net::kScoreProperty).value_or(0)});
    }
    for (engine::Entity* e : engine().findAllWithTag(names::tags::Player)) {
        const HeroController* hero = e->getComponent<HeroController>();
        if (hero && hero->isBot) {
            entries.push_back({" " + hero->playerName, hero->score});
        }
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const RoomScoreEntry& a, const RoomScoreEntry& b) { return a.score > b.score; });
    // A `maxRows` beyond the rows (or below 0) fills as many rows as there are.
    const std::size_t rowCount = rows.size();
    const std::size_t limit =
        maxRows >= 0 ? std::min(rowCount, static_cast<std::size_t>(maxRows)) : rowCount;
    std::size_t i = 0;
    for (; i < entries.size() && i < limit; ++i) {
        setRow(i, entries[i].name + " - " + std::to_string(entries[i].score));
    }
    for (; i < rowCount; ++i) {
        setRow(i, "");
    }
}
