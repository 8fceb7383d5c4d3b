// The purchase bar's looks: dimmed where the score does not reach a button's price, and a
// short red flash on the button of a key or button press refused for its price.
#include <gtest/gtest.h>

#include <string>

#include "balance/balance.h"
#include "hud/match_hud.h"
#include "hud/purchase_bar.h"
#include "platform/engine/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "support/fake_services.h"
#include "support/game_fixture.h"

namespace {

struct Bar {
    engine::LogCapture quiet;
    std::unique_ptr<gametest::Client> c = gametest::offlineMatch(71, 0, 0);
    HeroController* hero = c->localHero();
    PurchaseBar* bar = nullptr;

    Bar() {
        engine::Entity* e = c->e().find("purchase_bar");
        bar = e ? e->getComponent<PurchaseBar>() : nullptr;
        hero->baseSpeed = 0;
    }
    ui::Button& button(int choice) const {
        return *c->e().find(names::inputs::btnB[choice - 1])->getComponent<ui::Button>();
    }
    const ui::Image* cover(int choice) const {
        engine::Entity* e = button(choice).entity().findChild("refusal");
        return e ? e->getComponent<ui::Image>() : nullptr;
    }
    void pressKey(int choice) {
        c->frame([choice](engine::Input& in) {
            in.pressKey(
                static_cast<engine::Key>(static_cast<int>(engine::Key::Digit1) + choice - 1));
        });
    }
    void click(int choice) {
        const engine::Vec2 at = button(choice).screenRect().center();
        c->frame([at](engine::Input& in) {
            in.addPointerEvent({1, engine::PointerPhase::Down, at});
            in.addPointerEvent({1, engine::PointerPhase::Up, at});
        });
    }
};

// The price of a button press only. A key press can cost less: key 1 is accepted at 10 while
// button 1 needs 30.
int price(int choice) {
    return balance::purchases[static_cast<std::size_t>(choice - 1)].buttonPrice;
}

// The price caption of a button: "btnB1_price" to "btnB6_price".
std::string priceName(int choice) {
    return std::string(names::inputs::btnB[choice - 1]) + "_price";
}

TEST(PurchaseBar, AButtonWhosePriceTheScoreDoesNotReachIsDimmed) {
    Bar b;
    ASSERT_NE(b.hero, nullptr);
    ASSERT_NE(b.bar, nullptr);
    for (const int score : {0, 29, 30, 69, 70, 119, 150, 1000}) {
        SCOPED_TRACE(score);
        b.hero->score = score;
        b.c->frame();
        for (int choice = 1; choice <= 6; ++choice) {
            SCOPED_TRACE(choice);
            const bool short_ = score < price(choice);
            EXPECT_EQ(b.bar->dimmed(choice), short_);
            const render::Color drawn = b.button(choice).color;
            if (short_) {
                EXPECT_LT(drawn.r, 0.6f) << "drawn darker";
            } else {
                EXPECT_EQ(drawn, render::Color{}) << "drawn as authored";
            }
            EXPECT_TRUE(b.button(choice).interactable) << "a dimmed button still takes presses";
            // The captions fade with it, and the red cover stays under them.
            const engine::Entity& be = b.button(choice).entity();
            const engine::Entity* priceEntity = be.findChild(priceName(choice));
            const ui::Label* price = priceEntity->getComponent<ui::Label>();
            EXPECT_EQ(price->color.a < 1, short_);
            EXPECT_LT(be.findChild("refusal")->siblingIndex(), priceEntity->siblingIndex());
        }
    }
}

// Once the player's vehicle is destroyed nothing can be bought: the whole bar is dimmed,
// whatever the final score was.
TEST(PurchaseBar, AfterTheVehicleIsDestroyedTheWholeBarIsDimmed) {
    Bar b;
    b.hero->score = 1000;
    b.c->frame();
    for (int choice = 1; choice <= 6; ++choice) {
        ASSERT_FALSE(b.bar->dimmed(choice));
    }
    MatchHud* hud = b.c->e().published<MatchHud>();
    {
        engine::Engine::Scope scope(b.c->e());
        hud->heroDied({"gust100", true, 12.0f}); // as the hero's core goes
        b.c->e().destroy(&b.hero->entity());
    }
    b.c->frames(2);
    ASSERT_EQ(hud->hero.get(), nullptr);
    for (int choice = 1; choice <= 6; ++choice) {
        SCOPED_TRACE(choice);
        EXPECT_TRUE(b.bar->dimmed(choice));
        EXPECT_LT(b.button(choice).color.r, 0.6f);
    }
}

// A vehicle taken out of the match without a death (the idle rule, a room that dropped it):
// nothing can be bought either.
TEST(PurchaseBar, AVehicleGoneWithoutADeathDimsTheBarToo) {
    Bar b;
    b.hero->score = 1000;
    b.c->frame();
    ASSERT_FALSE(b.bar->dimmed(1));
    b.c->e().destroy(&b.hero->entity());
    b.c->frames(2);
    for (int choice = 1; choice <= 6; ++choice) {
        EXPECT_TRUE(b.bar->dimmed(choice)) << choice;
    }
}

// A keyboard buys with the keys 1 to 6, so each button names its key; a touch screen has no
// keys: the part and its price alone.
TEST(PurchaseBar, TouchScreensShowThePartAndItsPriceWithoutItsKey) {
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "keyboard");
        fakes::FakeDevice device(touch ? device::Platform::IPhone : device::Platform::Other);
        Bar b;
        b.c->frame();
        for (int choice = 1; choice <= 6; ++choice) {
            const balance::PurchaseDef& paid =
                balance::purchases[static_cast<std::size_t>(choice - 1)];
            const engine::Entity& be = b.button(choice).entity();
            const std::string name =
                be.findChild(std::string(names::inputs::btnB[choice - 1]) + "_name")
                    ->getComponent<ui::Label>()
                    ->text;
            EXPECT_EQ(name,
                      touch ? std::string(paid.label) : std::to_string(choice) + "  " + paid.label);
            EXPECT_EQ(be.findChild(priceName(choice))->getComponent<ui::Label>()->text,
                      std::to_string(paid.buttonPrice));
        }
    }
}

TEST(PurchaseBar, APressRefusedForItsPriceFlashesThatButtonForAMoment) {
    struct Case {
        const char* what;
        bool byKey;
        int choice;
        int score;
        bool refused;
    };
    const Case cases[] = {
        {"key 1 short of 10", true, 1, 9, true},
        {"key 1 affordable (10), though its button costs 30", true, 1, 10, false},
        {"key 6 short", true, 6, 149, true},
        {"button 1 short of 30", false, 1, 29, true},
        {"button 3 affordable", false, 3, 70, false},
        {"button 5 short", false, 5, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bar b;
        ASSERT_NE(b.bar, nullptr);
        b.hero->score = k.score;
        b.c->frame();
        const engine::Vec2 rest = b.button(k.choice).anchoredPosition;
        if (k.byKey) {
            b.pressKey(k.choice);
        } else {
            b.click(k.choice);
        }
        b.c->frame(); // the bar may run before the hero in the press's frame
        for (int choice = 1; choice <= 6; ++choice) {
            EXPECT_EQ(b.bar->flashing(choice), k.refused && choice == k.choice) << choice;
        }
        const ui::Image* cover = b.cover(k.choice);
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->color.a > 0.3f, k.refused) << "the red cover shows";
        EXPECT_GT(cover->color.r, cover->color.g + 0.5f) << "red";
        b.c->seconds(PurchaseBar::kFlashSeconds + 0.1f);
        EXPECT_FALSE(b.bar->flashing(k.choice));
        EXPECT_EQ(cover->color.a, 0.0f);
        EXPECT_EQ(b.button(k.choice).anchoredPosition.x, rest.x) << "back in its place";
        EXPECT_EQ(b.bar->dimmed(k.choice), b.hero->score < price(k.choice));
    }
}

} // namespace
