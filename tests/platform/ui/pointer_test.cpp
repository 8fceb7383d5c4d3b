// Pointer dispatch: which widget a pointer hits, where press, drag and release go, buttons and
// sliders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"
#include "ui_fixture.h"

using engine::PointerPhase;
using engine::Vec2;
using ui_test::UiFixture;

namespace {

// A game-side component that listens to the pointer on its widget's entity.
class Recorder : public engine::Component, public ui::PointerHandler {
public:
    // A copy of the data from one call, in the order of arrival, so a test can compare the whole
    // sequence afterwards.
    struct Event {
        std::string what;
        int pointer;
        Vec2 position, delta;
        // Set only on a release that ends over the pressed widget. Down and drag events carry
        // false, even inside it.
        bool over;
    };
    std::vector<Event> events;
    void onPointerDown(const ui::PointerEventData& d) override {
        events.push_back({"down", d.pointerId, d.position, d.delta, d.overPressed});
    }
    void onDrag(const ui::PointerEventData& d) override {
        events.push_back({"drag", d.pointerId, d.position, d.delta, d.overPressed});
    }
    void onPointerUp(const ui::PointerEventData& d) override {
        events.push_back({"up", d.pointerId, d.position, d.delta, d.overPressed});
    }
};

// Turns a miss into a name too, so hits and misses can share one table and a failure prints
// readable text.
std::string nameOf(const ui::Widget* w) {
    return w ? w->entity().name() : "(none)";
}

} // namespace

class HitTest : public UiFixture {};

TEST_F(HitTest, TopmostTargetFirstSkippingInactiveDisabledAndClearWidgets) {
    // Made before the main canvas but sorted above it.
    auto* top = e.createEntity("top canvas")->addComponent<ui::Canvas>();
    // The sort order outranks creation order between canvases; inside one canvas, later siblings
    // and children lie on top.
    top->sortOrder = 1;
    place<ui::Image>("badge", 0, 600, 100, 120, &top->entity());

    auto* panel = place<ui::Image>("panel", 0, 0, 800, 720);
    place<ui::Label>("label", 100, 100, 200, 50, &panel->entity());
    place<ui::Button>("button", 400, 300, 200, 100);
    place<ui::Image>("cover", 550, 300, 200, 100); // a later sibling over the button's right end
    // This widget, "glass" and "off" each fill the screen and come later than the button and the
    // panel. If any of them took the pointer, it would hide nearly every expected answer below.
    place<ui::Image>("hidden", 0, 0, 1280, 720)->entity().setActive(false);
    place<ui::Image>("glass", 0, 0, 1280, 720)->raycastTarget = false;
    place<ui::Image>("off", 0, 0, 1280, 720)->setEnabled(false);
    // A bare widget shows nothing, but a pointer handler on its entity makes it a target. The
    // group after it has none, so the pointer passes through to the canvas below.
    place<ui::Widget>("touch", 900, 0, 100, 100)->entity().addComponent<Recorder>();
    place<ui::Widget>("group", 1000, 0, 280, 300); // shows nothing, listens to nothing

    auto* below = e.createEntity("below canvas")->addComponent<ui::Canvas>();
    below->sortOrder = -1;
    place<ui::Image>("under", 0, 0, 1280, 200, &below->entity());

    const ui::UiSystem& ui = ui::UiSystem::of(e);
    const struct {
        Vec2 at;
        const char* want;
    } cases[] = {
        {{450, 350}, "button"}, {{600, 350}, "cover"},   {{110, 110}, "label"},
        {{50, 650}, "badge"},   {{50, 400}, "panel"},    {{950, 50}, "touch"},
        {{1100, 50}, "under"},  {{1100, 400}, "(none)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameOf(ui.hit(c.at)), c.want) << "at " << c.at.x << ", " << c.at.y;
    }

    panel->entity().setActive(false);
    // The label is still active itself; only its parent is off. With both gone, the point falls
    // through to the lower canvas, which reaches up to y = 200.
    EXPECT_EQ(nameOf(ui.hit({110, 110})), "under") << "an inactive parent hides its children";
    top->setEnabled(false);
    // Neither the hidden panel nor the lower canvas can take over here, so nothing is hit.
    EXPECT_EQ(nameOf(ui.hit({50, 650})), "(none)") << "a disabled canvas takes no pointer";
}

class Pointer : public UiFixture {};

// The entity that takes the press keeps receiving that pointer until it is released, wherever the
// pointer goes.
TEST_F(Pointer, PressCapturesTheHandlerEntityForDragAndRelease) {
    auto* pad = place<ui::Image>("pad", 100, 100, 200, 200);
    auto* rec = pad->entity().addComponent<Recorder>();
    // A label on the pad passes its presses up to the pad's handlers.
    place<ui::Label>("caption", 0, 0, 200, 40, &pad->entity());

    pointer(PointerPhase::Move, {150, 150}); // hovering: nothing pressed
    // This lands on the label, which covers y from 100 to 140, yet the recorder on the pad hears
    // it.
    pointer(PointerPhase::Down, {120, 120});
    pointer(PointerPhase::Move, {160, 130});
    frame();
    pointer(PointerPhase::Move, {500, 500}); // far outside: still the pad's drag
    pointer(PointerPhase::Up, {500, 500});
    frame();
    pointer(PointerPhase::Down, {150, 250});
    pointer(PointerPhase::Up, {155, 250});
    frame();

    // The hover leaves no event, so six are left from two presses.
    ASSERT_EQ(rec->events.size(), 6u);
    const struct {
        const char* what;
        Vec2 position, delta;
        bool over;
    } want[] = {
        {"down", {120, 120}, {0, 0}, false},     {"drag", {160, 130}, {40, 10}, false},
        {"drag", {500, 500}, {340, 370}, false}, {"up", {500, 500}, {0, 0}, false},
        {"down", {150, 250}, {0, 0}, false},     {"up", {155, 250}, {5, 0}, true},
    };
    for (std::size_t i = 0; i < rec->events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec->events[i].what, want[i].what);
        EXPECT_EQ(rec->events[i].position, want[i].position);
        EXPECT_EQ(rec->events[i].delta, want[i].delta);
        EXPECT_EQ(rec->events[i].over, want[i].over);
    }

    rec->setEnabled(false);
    click({150, 150});
    EXPECT_EQ(rec->events.size(), 6u) << "a disabled handler hears nothing";
}

// Each finger is tracked by its own id: a click depends on where that finger went down and came
// up, while held() stays true as long as one finger remains.
TEST_F(Pointer, ButtonClicksOnReleaseInsideAndStaysHeldByAnyFinger) {
    auto* b = place<ui::Button>("left", 100, 100, 200, 100);
    place<ui::Label>("left_label", 0, 0, 200, 100, &b->entity());
    int clicks = 0;
    b->addListener([&] { ++clicks; });
    const ui::UiSystem& ui = ui::UiSystem::of(e);

    pointer(PointerPhase::Down, {150, 150}, 1); // on the caption label
    frame();
    EXPECT_TRUE(b->held());
    // The system finds held buttons by entity name, and an unknown name is simply not held.
    EXPECT_TRUE(ui.isHeld("left"));
    EXPECT_FALSE(ui.isHeld("right"));

    // Both fingers are now down on the button, so releasing the first one clicks but does not let
    // go.
    pointer(PointerPhase::Down, {250, 150}, 2);
    frame();
    pointer(PointerPhase::Up, {160, 160}, 1);
    frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b->held()) << "the second finger still holds it";

    pointer(PointerPhase::Move, {600, 600}, 2);
    pointer(PointerPhase::Up, {600, 600}, 2);
    frame();
    EXPECT_EQ(clicks, 1) << "released outside: no click";
    EXPECT_FALSE(b->held());
    EXPECT_FALSE(ui.isHeld("left"));

    // Pressed outside, released inside: no click either.
    pointer(PointerPhase::Down, {600, 600});
    pointer(PointerPhase::Up, {150, 150});
    frame();
    EXPECT_EQ(clicks, 1);

    b->interactable = false;
    click({150, 150});
    EXPECT_EQ(clicks, 1);
    b->interactable = true;
    click({150, 150});
    EXPECT_EQ(clicks, 2);

    pointer(PointerPhase::Down, {150, 150});
    frame();
    b->entity().setActive(false);
    // No frame runs after the deactivation and the finger is still down, so the held state must
    // take the active flag into account when asked.
    EXPECT_FALSE(ui.isHeld("left")) << "an inactive button is not held";
}

// The value is the share of the track covered: the track runs from x = 100 to 500, so 200 gives
// 100 / 400 = 0.25 and 400 gives 0.75. Only x matters once the press has landed.
TEST_F(Pointer, SliderFollowsThePressAndItsDrag) {
    auto* s = place<ui::Slider>("slider", 100, 100, 400, 20);
    std::vector<float> heard;
    s->addListener([&](float v) { heard.push_back(v); });

    pointer(PointerPhase::Down, {200, 110});
    frame();
    EXPECT_FLOAT_EQ(s->value, 0.25f);
    pointer(PointerPhase::Move, {400, 300}); // off the track vertically: still dragging
    frame();
    EXPECT_FLOAT_EQ(s->value, 0.75f);
    // Beyond the right end the value is clamped to 1. The next move gives 1 again, and listeners
    // are told only when the value changes.
    pointer(PointerPhase::Move, {900, 110});
    pointer(PointerPhase::Move, {950, 110}); // no change, no call
    frame();
    EXPECT_FLOAT_EQ(s->value, 1);
    // Left of the track it clamps to 0, and the release at the same place makes no further call.
    pointer(PointerPhase::Move, {0, 110});
    pointer(PointerPhase::Up, {0, 110});
    frame();
    EXPECT_FLOAT_EQ(s->value, 0);
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 0.75f, 1, 0}));

    s->interactable = false;
    // Would give 0.5 if the slider still reacted.
    click({300, 110});
    EXPECT_FLOAT_EQ(s->value, 0);
}
