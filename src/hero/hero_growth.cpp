// Growth: one new part at a time on the first free cell of widening rings round the core.
#include <algorithm>
#include <string>

#include "balance/balance.h"
#include "core/game_catalogue.h"
#include "core/vehicle_design.h"
#include "hero/hero_controller.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"

namespace {

// The template a growth uses: a paid choice, or (any other value) a random one. `missing`
// says what the catalogue lacks when there is no template to take.
struct GrowthChoice {
    std::string templateName;
    std::string missing;
};

const char* listName(PartKind kind) {
    switch (kind) {
    case PartKind::box:
        return "box";
    case PartKind::jet:
        return "jet";
    case PartKind::gun:
        return "gun";
    default:
        return "armor";
    }
}

GrowthChoice chooseTemplate(int pendingPurchase, engine::Random& random) {
    const GameCatalogue* catalogue = GameCatalogue::current();
    if (!catalogue) {
        return {{}, "there is no catalogue"};
    }
    auto pick = [](const std::vector<std::string>& list, std::size_t i,
                   PartKind kind) -> GrowthChoice {
        if (i < list.size() && !list[i].empty()) {
            return {list[i], {}};
        }
        return {{},
                "the catalogue's " + std::string(listName(kind)) + " list has no element " +
                    std::to_string(i)};
    };
    if (pendingPurchase >= 1 && pendingPurchase <= static_cast<int>(balance::purchases.size())) {
        const balance::PurchaseDef& paid =
            balance::purchases[static_cast<std::size_t>(pendingPurchase - 1)];
        const auto index = static_cast<std::size_t>(paid.index);
        return pick(paid.kind == PartKind::jet ? catalogue->jetParts : catalogue->gunParts, index,
                    paid.kind);
    }
    const int r = random.range(0, balance::growth.draws);
    const PartKind kind = r <= balance::growth.boxUpTo   ? PartKind::box
                          : r <= balance::growth.jetUpTo ? PartKind::jet
                                                         : PartKind::gun;
    const std::vector<std::string>& list = kind == PartKind::box   ? catalogue->boxParts
                                           : kind == PartKind::jet ? catalogue->jetParts
                                                                   : catalogue->gunParts;
    const int i = random.range(0, static_cast<int>(list.size()));
    return pick(list, static_cast<std::size_t>(i), kind);
}

} // namespace

void HeroController::grow() {
    if (!isMine() || !partHolder) {
        return;
    }
    if (partHolder->childCount() == maxParts) {
        return;
    }
    // The walk stops at the first cell that takes a part, or at the first free cell when
    // there is nothing to place there (the template is missing): every further cell would
    // fail the same way.
    nothingToPlace_ = false;
    for (int i = 0; i < balance::growth.rings; ++i) {
        for (int j = 0; j <= i; ++j) {
            if (i == 0 && j == 0) {
                continue;
            }
            const int cells[8][2] = {{i, j}, {i, -j}, {-i, j}, {-i, -j},
                                     {j, i}, {j, -i}, {-j, i}, {-j, -i}};
            for (const auto& cell : cells) {
                if (placePart(cell[0], cell[1]) || nothingToPlace_) {
                    return;
                }
            }
        }
    }
}

bool HeroController::placePart(int row, int col) {
    const std::string cell = cellName(row, col);
    if (partHolder->findChild(cell)) {
        return false;
    }
    engine::Engine& e = engine();
    const net::NetworkView* view = networkView();
    net::InstantiationData data{view ? view->viewId() : 0};
    const GrowthChoice choice = chooseTemplate(pendingPurchase, e.random());
    if (choice.templateName.empty()) {
        // A damaged or short catalogue: the paid choice stays pending, as with a full holder.
        nothingToPlace_ = true;
        engine::logError("hero: growth places nothing: " + choice.missing);
        return false;
    }
    const std::string& templateName = choice.templateName;
    pendingPurchase = 0;
    const float u1 = e.random().range(balance::growth.stretchMin, balance::growth.stretchMax);
    const float u2 = e.random().range(balance::growth.stretchMin, balance::growth.stretchMax);
    const engine::Vec3 at{u1 * static_cast<float>(row), u2 * static_cast<float>(col), 0};
    // A bot's parts belong to the room as the bot does, so that control of them passes with
    // the bot when the master changes.
    net::NetworkService& service = net::NetworkService::of(e);
    engine::Entity* part =
        view && view->isRoomObject()
            ? service.instantiateRoomObject(templateName, at, {}, 0, std::move(data))
            : service.instantiate(templateName, at, {}, 0, std::move(data));
    if (!part) {
        nothingToPlace_ = true; // the service said why; another cell would fare no better
        return false;
    }
    settlePart(*part, at, {}, cell);
    return true;
}

void HeroController::settlePart(engine::Entity& part, engine::Vec3 at, engine::Quat rotation,
                                const std::string& cell) {
    part.setParent(partHolder.get(), false);
    part.setLocalPosition(at);
    part.setLocalRotation(rotation);
    if (auto* block = part.getComponent<VehicleBlock>()) {
        block->connected = true;
    }
    part.setName(cell); // on this client only: the other copies keep the template's name
    partReach_ = std::max(partReach_, at.xy().length()); // the wall keeps it inside too
}

void HeroController::growBot() {
    grow();
}
