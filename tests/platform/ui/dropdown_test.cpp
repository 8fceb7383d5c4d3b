// Drop-down: opening, choosing an option, closing by a press outside.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_system.h"
#include "ui_fixture.h"

using ui_test::UiFixture;

// Sets up one drop-down with three options and records each value its listener hears, so tests can
// tell a real change from a click that changes nothing.
class DropdownTest : public UiFixture {
protected:
    DropdownTest() {
        box = place<ui::Dropdown>("servers", 500, 400, 200, 40);
        // The options are filled in before the first frame, which is when the caption picks up its
        // text.
        box->options = {"eu", "us", "asia"};
        box->addListener([this](ui::Dropdown& d) { heard.push_back(d.value); });
        frame(); // starts it: the caption shows the current option
    }
    // The centre of option i while the list is open below the box.
    engine::Vec2 option(int i) const { return {600, 400 - 40 * static_cast<float>(i) - 20}; }

    ui::Dropdown* box;
    std::vector<int> heard;
};

TEST_F(DropdownTest, ClickOpensAndAClickOnAnOptionSelectsIt) {
    ASSERT_NE(box->captionText(), nullptr);
    EXPECT_EQ(box->captionText()->text, "eu");
    EXPECT_FALSE(box->expanded());

    click({600, 420});
    ASSERT_TRUE(box->expanded());
    EXPECT_EQ(box->optionAt(option(2)), 2);
    EXPECT_EQ(ui::UiSystem::of(e).hit(option(1)), box) << "the open list is on top";

    click(option(1));
    EXPECT_FALSE(box->expanded());
    EXPECT_EQ(box->value, 1);
    EXPECT_EQ(box->captionText()->text, "us");
    EXPECT_EQ(heard, (std::vector<int>{1}));

    click({600, 420});
    click(option(1));
    EXPECT_EQ(heard, (std::vector<int>{1})) << "the same option again changes nothing";

    // Only the shown text changes: the value stays, and the text need not be one of the options.
    box->setCaption("asie");
    EXPECT_EQ(box->captionText()->text, "asie");
    EXPECT_EQ(box->value, 1);
}

TEST_F(DropdownTest, PressOutsideClosesWithoutReachingWhatIsUnder) {
    auto* b = place<ui::Button>("under", 0, 0, 200, 100);
    int clicks = 0;
    b->addListener([&] { ++clicks; });

    click({600, 420});
    ASSERT_TRUE(box->expanded());
    // This lies on the button, yet the press is used up by closing the list, so the button must
    // not count it.
    click({100, 50});
    EXPECT_FALSE(box->expanded());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(box->value, 0);
    EXPECT_TRUE(heard.empty());

    // A press on an option released elsewhere chooses nothing.
    click({600, 420});
    // Choosing takes press and release on the same option. Here neither the pressed nor the
    // released one is taken, and the list stays open for another try.
    pointer(engine::PointerPhase::Down, option(2));
    pointer(engine::PointerPhase::Up, option(0));
    frame();
    EXPECT_EQ(box->value, 0);
    EXPECT_TRUE(box->expanded());

    click({100, 50});
    EXPECT_EQ(clicks, 0);
    click({100, 50});
    EXPECT_EQ(clicks, 1) << "closed again, the button is reachable";
}

TEST_F(DropdownTest, OpensUpwardsWithoutRoomBelow) {
    // The three rows need 120 units, but only 60 are left under the box. The list therefore sits
    // on the top edge of the box at y = 100, with rows at 100, 140 and 180.
    box->anchoredPosition = {500, 60};
    click({600, 80});
    ASSERT_TRUE(box->expanded());
    const ui::Rect first = box->optionRect(0);
    const ui::Rect last = box->optionRect(2);
    EXPECT_FLOAT_EQ(last.y, 100);
    EXPECT_FLOAT_EQ(first.y, 180) << "first option on top";
    click(first.center());
    // Option 0 was already selected, so the value alone proves little; the closed list shows that
    // the click reached it.
    EXPECT_EQ(box->value, 0);
    EXPECT_FALSE(box->expanded());
}
