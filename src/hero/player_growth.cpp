// Growth: one new part at a time on the first free cell of widening rings round the core.
#include <string>

#include "content/balance/balance.h"
#include "core/scr_gamedata.h"
#include "hero/player_control.h"
#include "hero/scr_box.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"

namespace {

// The template a growth uses: a paid choice, or (any other value) a random one.
std::string chooseTemplate(int unBox, engine::Random& random) {
    // An empty string means that no template was found, and ins_box then places nothing.
    const Scr_GameData* catalogue = Scr_GameData::In();
    if (!catalogue) {
        return {};
    }
    // The bounds check covers an empty list and an index beyond its end; both give the empty
    // string.
    auto pick = [](const std::vector<std::string>& list, std::size_t i) {
        return i < list.size() ? list[i] : std::string();
    };
    // Paid choices count from 1 and the table from 0, so choice 3 reads purchases[2].
    if (unBox >= 1 && unBox <= static_cast<int>(balance::purchases.size())) {
        const balance::PurchaseDef& paid = balance::purchases[static_cast<std::size_t>(unBox - 1)];
        const auto index = static_cast<std::size_t>(paid.index);
        return pick(paid.kind == ScrType::type_box::jet ? catalogue->itemJet : catalogue->itemGun,
                    index);
    }
    const int r = random.range(0, 11);
    const std::vector<std::string>& list = r <= 1   ? catalogue->itemBox
                                           : r <= 4 ? catalogue->itemJet
                                                    : catalogue->itemGun;
    const int i = random.range(0, static_cast<int>(list.size()));
    return pick(list, static_cast<std::size_t>(i));
}

} // namespace

// Only the controlling client grows the hero; the other copies get the part through the network
// instantiation and attach it in ScrBox::onNetworkInstantiate.
void Player_Control::AddBox() {
    if (!isMine() || !box) {
        return;
    }
    if (box->childCount() == max_box) {
        return;
    }
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j <= i; ++j) {
            if (i == 0 && j == 0) {
                // The core itself stands at cell 0,0.
                continue;
            }
            // Mirrors cell (i, j) into all eight octants. With i = 1 and j = 0 the order is (1,0),
            // (-1,0), (0,1), (0,-1), some tried twice, which is harmless because a taken cell is
            // refused by name; j = 1 then gives the corners.
            if (ins_box(i, j) || ins_box(i, -j) || ins_box(-i, j) || ins_box(-i, -j) ||
                ins_box(j, i) || ins_box(j, -i) || ins_box(-j, i) || ins_box(-j, -i)) {
                return;
            }
        }
    }
}

bool Player_Control::ins_box(int row, int col) {
    const std::string cell = "box" + std::to_string(row) + "," + std::to_string(col);
    if (box->findChild(cell)) {
        return false;
    }
    engine::Engine& e = engine();
    const net::NetworkView* view = networkView();
    // ScrBox::onNetworkInstantiate looks up the hero by this view id, so it must stay the first
    // element.
    net::InstantiationData data{view ? view->viewId() : 0};
    const std::string templateName = chooseTemplate(unBox, e.random());
    // A paid choice serves one draw; left set, it would also decide later growths.
    unBox = 0;
    const float u1 = e.random().range(1.0f, 2.0f);
    const float u2 = e.random().range(1.0f, 2.0f);
    // Cell (2, -1) with factors 1.5 and 1.2 lands at (3, -1.2); a zero row or column stays on its
    // axis.
    const engine::Vec3 at{u1 * static_cast<float>(row), u2 * static_cast<float>(col), 0};
    if (templateName.empty()) {
        engine::logError("hero: the catalogue has no template for this growth");
        return false;
    }
    engine::Entity* part =
        net::NetworkService::of(e).instantiate(templateName, at, {}, 0, std::move(data));
    if (!part) {
        return false;
    }
    part->setParent(box.get(), false);
    part->setLocalPosition(at);
    part->setLocalRotation({});
    if (auto* scr = part->getComponent<ScrBox>()) {
        // ScrBox::ChackToHero destroys parts without this mark, so a part placed while such a run
        // waits is kept.
        scr->ToHero = true;
    }
    // The name is the record of occupancy that findChild checks above.
    part->setName(cell);
    return true;
}

void Player_Control::creBotBuild() {
    AddBox();
}
