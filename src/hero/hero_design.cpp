// A player's hero starts a match with its player's design: the parts its creation data lists,
// placed where the workshop placed them, each on its cell (so that growth fills the others)
// and counting towards the part cap. They are networked creations as grown parts are, so every
// copy of the hero shows them; each names its entry of the design, by which a room host knows
// it for one.
#include <string>
#include <vector>

#include "core/vehicle_design.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"

namespace {

// The design the creation data lists, or nullopt with why it lists none that can be read.
std::optional<VehicleDesign> designIn(const net::InstantiationData& data, std::string& why) {
    std::vector<std::string> texts;
    for (std::size_t i = creation_data::heroDesignFrom; i < data.size(); ++i) {
        const auto* text = std::get_if<std::string>(&data[i]);
        if (!text) {
            why = "value " + std::to_string(i) + " of its creation data is no text";
            return std::nullopt;
        }
        texts.push_back(*text);
    }
    return readDesignTexts(texts, &why);
}

} // namespace

void HeroController::placeDesign() {
    const net::NetworkView* view = networkView();
    if (!view || !partHolder || view->instantiationData().size() <= creation_data::heroDesignFrom) {
        return;
    }
    std::string why;
    const std::optional<VehicleDesign> design = designIn(view->instantiationData(), why);
    if (!design) {
        engine::logError("hero: starts bare: its design cannot be read: " + why);
        return;
    }
    net::NetworkService& service = net::NetworkService::of(engine());
    int entry = 0;
    for (const DesignedPart& p : design->parts) {
        ++entry;
        const engine::Vec3 at{static_cast<float>(p.x), static_cast<float>(p.y), 0};
        const engine::Quat turn = engine::Quat::fromZ(90.0f * static_cast<float>(p.quarterTurns));
        net::InstantiationData data{view->viewId(), entry};
        engine::Entity* part = service.instantiate(p.templateName, at, turn, 0, std::move(data));
        if (!part) {
            engine::logError("hero: the design's part " + std::to_string(entry) + " (\"" +
                             p.templateName + "\") could not be made");
            continue;
        }
        settlePart(*part, at, turn, cellName(p.x, p.y));
        ++designParts_;
    }
}
