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

class Scr_InventoryCraft : public engine::Component, public DesignBudgetPort {
public:
    // How long the point label flashes after a refusal, in seconds.
    static constexpr float kFlashSeconds = balance::workshop.refusalFlashSeconds;

    static Scr_InventoryCraft* In();

    int point = 0;     // the design's point total
    int point_max = 0; // the budget
    engine::Ref<ui::Slider> slider_point;
    engine::Ref<ui::Label> txt_point;
    bool draggingItem = false;
    engine::Ref<engine::Entity> draggingGameObject; // the ghost
    int draggedItemInt = 0;
    engine::Ref<engine::Entity> hero;
    engine::Ref<engine::Entity> tranform_inven; // the palette's container
    engine::Ref<ui::Button> btnBox, btnJet, btnGun, btnArmor;
    engine::Ref<engine::Entity> Car1; // the default design, as a pattern
    engine::Ref<engine::Entity> help;
    engine::Ref<engine::Entity> panel_mobi;
    bool mobile = false;
    physics::LayerMask layerBox;

    void start() override;
    void update() override;
    void lateUpdate() override;
    const engine::MethodTable& methodTable() const override;

    // Fills the palette with the part templates of one kind: 0 box, 1 jet, 2 gun, 3 armor.
    void getItemCraft(int arg0);
    void getGG(const std::string& s);
    static float RoundToNearestHalfSaferUP2(float a);

    // Stores the design when it fits the budget and goes to the lobby; otherwise stays.
    void Play_Save();
    // Replaces the design with the stored one.
    void Play_Load_Begin();

    // The design budget port: a part left the design.
    void refundPart(int points) override { point -= points; }

    // A refusal the player should notice: the point label flashes for a moment.
    void flashPoint();
    // The part holder of the workshop hero, or nullptr.
    engine::Entity* partHolder() const;

private:
    void getPointMax();
    void setPoint();
    void getPoingRe();
    void CarBegin();

    double flashUntil_ = -1;
    render::Color normal_; // the label's authored colour, taken at the first display
    bool normalSet_ = false;
};
