// The workshop's controller: the budget earned with kills, the point total of the design (the
// parts under the workshop hero's part holder), its display, the palette of one part kind at a
// time, and the stored design (kept in the settings store under "slot0" and its per-part keys).
// Single instance, published at its start, also as the parts' design budget port.
#pragma once

#include <string>

#include "balance/balance.h"
#include "core/design_budget_port.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/physics/layer_mask.h"
#include "platform/render/color.h"

namespace ui {
class Button;
class Label;
class Slider;
} // namespace ui

class WorkshopController : public engine::Component, public DesignBudgetPort {
public:
    // How long the point label flashes after a refusal, in seconds.
    static constexpr float kFlashSeconds = balance::workshop.refusalFlashSeconds;

    static WorkshopController* current();

    int designPoints = 0; // what the parts of the design cost together
    int budget = 0;       // the most the design may cost: grows with the kills made in matches
    engine::Ref<ui::Slider> pointSlider;
    engine::Ref<ui::Label> pointLabel;
    bool partChosen = false;            // set at the start and by every palette press
    engine::Ref<engine::Entity> marker; // the cell marker: the chosen part's ghost
    int draggedItemIndex = 0;
    engine::Ref<engine::Entity> hero;        // the workshop hero, whose part holder is the design
    engine::Ref<engine::Entity> paletteRoot; // the palette's buttons are its children
    engine::Ref<ui::Button> boxTab, jetTab, gunTab, armorTab; // the palette's part kinds
    engine::Ref<engine::Entity> defaultDesign; // its children are the parts of the first design
    engine::Ref<engine::Entity> helpPanel;
    engine::Ref<engine::Entity> touchPanel;
    bool touchPlacement = false; // the marker moves by dragging (set at the start)
    physics::LayerMask partLayers;

    void start() override;
    void update() override;
    void lateUpdate() override;
    const engine::MethodTable& methodTable() const override;

    // Fills the palette with the part templates of one kind: 0 box, 1 jet, 2 gun, 3 armor.
    void showPalette(int kind);
    // Writes the text to the log.
    void logText(const std::string& s);

    // Stores the design when it fits the budget and goes to the lobby; otherwise stays.
    void saveDesign();
    // Replaces the design with the stored one.
    void loadDesign();

    // The design budget port: a part left the design.
    void refundPart(int points) override { designPoints -= points; }

    // A refusal the player should notice: the point label flashes for a moment.
    void flashPointLabel();
    // The part holder of the workshop hero, or nullptr.
    engine::Entity* partHolder() const;

private:
    void updateBudget();       // from the stored experience, capped
    void sumDesignPoints();    // over the parts of the design
    void refreshPoints();      // "getPoingRe": both, every second
    void buildDefaultDesign(); // copies of the default design's parts

    double flashUntil_ = -1;
    render::Color authoredColour_; // the label's authored colour, taken at the first display
    bool authoredColourTaken_ = false;
};
