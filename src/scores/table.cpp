/*
 * Keeps the labels of a score table up to date. start() launches the endless Load_Score() loop,
 * which calls refresh() and then waits. In a room, refresh() gathers players and bots into a new
 * list, ranks it and writes it out through setRow(), which passes over a row that is missing or
 * has no label.
 */
#include "scores/table.h"

#include <algorithm>

#include "balance/balance.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/net/network_service.h"
#include "platform/ui/label.h"

void Table::start() {
    startRoutine(Load_Score());
}

engine::Routine Table::Load_Score() {
    for (;;) {
        refresh();
        co_await engine::WaitSeconds{balance::scores::kTableRefreshSeconds};
    }
}

void Table::setRow(std::size_t index, const std::string& text) {
    if (index >= info_player_obj.size()) {
        return;
    }
    engine::Entity* row = info_player_obj[index].get();
    if (ui::Label* label = row ? row->getComponentInChildren<ui::Label>() : nullptr) {
        label->text = text;
    }
}

void Table::refresh() {
    net::NetworkService& service = net::NetworkService::of(engine());
    if (!service.inRoom()) {
        setRow(0, service.stateName());
        return;
    }
    std::vector<Table_score> entries;
    for (const net::Player* p : service.players()) {
        if (p->isKeeper) {
            continue; // the room's keeper (the server's own client) is no player
        }
        entries.push_back(
            {" " + p->nickname, service.playerProperty(*p, net::kScoreProperty).value_or(0)});
    }
    // Heroes that are not bots are passed over here: their players came from the room's list
    // above.
    for (engine::Entity* e : engine().findAllWithTag(names::tags::Player)) {
        const HeroController* hero = e->getComponent<HeroController>();
        if (hero && hero->isBot) {
            entries.push_back({" " + hero->playerName, hero->score});
        }
    }
    // Players were added first, so one at 30 stays ahead of a bot at 30.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Table_score& a, const Table_score& b) { return a.score > b.score; });
    // A `top` beyond the rows (or below 0) fills as many rows as there are.
    const std::size_t rows = info_player_obj.size();
    const std::size_t limit = top >= 0 ? std::min(rows, static_cast<std::size_t>(top)) : rows;
    std::size_t i = 0;
    for (; i < entries.size() && i < limit; ++i) {
        setRow(i, entries[i].info_player + " - " + std::to_string(entries[i].score));
    }
    // With 10 rows, `top` 5 and 3 entries, rows 0 to 2 are filled and 3 to 9 blanked, so that
    // nobody who left lingers.
    for (; i < rows; ++i) {
        setRow(i, "");
    }
}
