#include "scores/room_score_table.h"

#include <algorithm>
#include <optional>

#include "balance/balance.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "platform/ui/label.h"
#include "scenes/connection_line.h"

void RoomScoreTable::start() {
    authored_.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ui::Label* label = rowLabel(i);
        authored_.push_back(label ? label->color : render::Color{});
    }
    showOwnRank("");
    startRoutine(keepRefreshing());
}

engine::Routine RoomScoreTable::keepRefreshing() {
    for (;;) {
        refresh();
        // Outside a room it looks again soon, so that the table fills once the room is joined.
        const bool inRoom = net::NetworkService::of(engine()).inRoom();
        co_await engine::WaitSeconds{inRoom ? balance::scores::kTableRefreshSeconds
                                            : balance::scores::kTableJoinCheckSeconds};
    }
}

ui::Label* RoomScoreTable::rowLabel(std::size_t index) const {
    engine::Entity* row = index < rows.size() ? rows[index].get() : nullptr;
    return row ? row->getComponentInChildren<ui::Label>() : nullptr;
}

void RoomScoreTable::setRow(std::size_t index, const std::string& text, bool own) {
    if (ui::Label* label = rowLabel(index)) {
        label->text = text;
        if (index < authored_.size()) {
            label->color = own ? ownColor : authored_[index];
        }
    }
}

void RoomScoreTable::showOwnRank(const std::string& text) {
    engine::Entity* row = ownRow.get();
    if (!row) {
        return;
    }
    if (ui::Label* label = row->getComponentInChildren<ui::Label>()) {
        label->text = text;
    }
    row->setActive(!text.empty());
}

void RoomScoreTable::refresh() {
    net::NetworkService& service = net::NetworkService::of(engine());
    if (!service.inRoom()) {
        // Offline the room is on this device and joins at once: nothing to tell.
        setRow(0, service.offlineMode()
                      ? std::string()
                      : scenes::connectionLine(scenes::connectionFacts(
                            service, engine().settings().getString(names::keys::server))));
        showOwnRank("");
        return;
    }
    std::vector<RoomScoreEntry> bots;
    std::optional<int> ownScore; // the local player's hero's score while it lives
    for (engine::Entity* e : engine().findAllWithTag(names::tags::Player)) {
        const HeroController* hero = e->getComponent<HeroController>();
        if (hero && hero->isBot) {
            bots.push_back({" " + hero->playerName, hero->score});
        } else if (hero && hero->isLocalPlayerHero()) {
            ownScore = hero->score;
        }
    }
    const net::Player* me = service.localPlayer();
    std::vector<RoomScoreEntry> entries;
    for (const net::Player* p : service.players()) {
        if (p->isKeeper) {
            continue; // the room's keeper (the server's own client) is no player
        }
        // The room learns a player's score every few seconds; this client ranks its own player
        // by the score the HUD shows, so that the table and the score never disagree.
        const int score = p == me && ownScore
                              ? *ownScore
                              : service.playerProperty(*p, net::kScoreProperty).value_or(0);
        entries.push_back({" " + p->nickname, score, p == me});
    }
    entries.insert(entries.end(), bots.begin(), bots.end());
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const RoomScoreEntry& a, const RoomScoreEntry& b) { return a.score > b.score; });
    // A `maxRows` beyond the rows (or below 0) fills as many rows as there are.
    const std::size_t rowCount = rows.size();
    const std::size_t limit =
        maxRows >= 0 ? std::min(rowCount, static_cast<std::size_t>(maxRows)) : rowCount;
    std::size_t i = 0;
    for (; i < entries.size() && i < limit; ++i) {
        setRow(i, entries[i].name + " - " + std::to_string(entries[i].score), entries[i].own);
    }
    for (; i < rowCount; ++i) {
        setRow(i, "");
    }
    std::string ownRank;
    for (std::size_t rank = limit; rank < entries.size(); ++rank) {
        if (entries[rank].own) {
            ownRank = std::to_string(rank + 1) + ". you - " + std::to_string(entries[rank].score);
            break;
        }
    }
    showOwnRank(ownRank);
}
