// The lobby's switch "MY DESIGN": greyed and off while no design is stored, on by itself once
// one is, turned over and stored by each press, and the match PLAY starts takes the choice:
// the stored design, or the bare core.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "scenes/design_switch.h"
#include "support/lobby_fixture.h"
#include "support/workshop_fixture.h"
#include "workshop/match_design.h"

namespace {

using gametest::click;
using gametest::Client;

const std::vector<gametest::DesignPart> kDesign = {{"jet_small", -1, 0, 0}, {"gun_light", 0, 1, 0}};

// The lobby of a client whose store `prepare` filled.
std::unique_ptr<Client> lobby(const std::function<void(engine::SettingsStore&)>& prepare) {
    auto c = std::make_unique<Client>(3);
    prepare(c->e().settings());
    gametest::enterLobby(*c);
    return c;
}

DesignSwitch& switchOf(Client& c) {
    auto* s = gametest::lobbyOf(c)->getComponent<DesignSwitch>();
    EXPECT_NE(s, nullptr);
    return *s;
}

render::Color lightOf(Client& c) {
    return switchOf(c).light->color;
}

TEST(DesignSwitch, WithNoDesignStoredItIsGreyedOffAndAPressChangesNothing) {
    engine::LogCapture quiet;
    auto c = lobby([](engine::SettingsStore&) {});
    DesignSwitch& s = switchOf(*c);
    EXPECT_FALSE(s.on());
    EXPECT_FALSE(s.button->interactable);
    EXPECT_EQ(s.button->entity().getComponentInChildren<ui::Label>()->text, "MY DESIGN");
    const render::Color unlit = lightOf(*c);
    click(*c, "btn_mydesign");
    {
        engine::Engine::Scope scope(c->e());
        s.toggle(); // even asked directly
    }
    EXPECT_FALSE(s.on());
    EXPECT_FALSE(c->e().settings().hasKey(names::keys::mydesign));
    EXPECT_EQ(lightOf(*c), unlit);
}

TEST(DesignSwitch, OnOnceADesignIsStoredEachPressTurnsItOverAndItIsKept) {
    engine::LogCapture log;
    auto c = lobby([](engine::SettingsStore& s) { gametest::storeDesign(s, kDesign); });
    DesignSwitch& s = switchOf(*c);
    EXPECT_TRUE(s.on());
    EXPECT_TRUE(s.button->interactable);
    const render::Color lit = lightOf(*c);
    ASSERT_TRUE(click(*c, "btn_mydesign"));
    EXPECT_FALSE(s.on());
    EXPECT_EQ(c->e().settings().getInt(names::keys::mydesign), 0);
    EXPECT_NE(lightOf(*c), lit);
    EXPECT_TRUE(log.contains("lobby: \"MY DESIGN\" off"));

    // Back in the lobby later, as it was left.
    gametest::enterLobby(*c);
    EXPECT_FALSE(switchOf(*c).on());
    ASSERT_TRUE(click(*c, "btn_mydesign"));
    EXPECT_TRUE(switchOf(*c).on());
    EXPECT_EQ(c->e().settings().getInt(names::keys::mydesign), 1);
    EXPECT_EQ(lightOf(*c), lit);
}

TEST(DesignSwitch, PlayStartsTheMatchWithTheDesignWhenItIsOnAndBareWhenOff) {
    engine::LogCapture quiet;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        auto c = lobby([](engine::SettingsStore& s) { gametest::storeDesign(s, kDesign); });
        if (!on) {
            ASSERT_TRUE(click(*c, "btn_mydesign"));
        }
        ASSERT_TRUE(click(*c, "btn_play"));
        ASSERT_EQ(c->e().sceneName(), names::scenes::room_game);
        c->frames(3);
        HeroController* hero = c->localHero();
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->designParts(), on ? 2 : 0);
    }
}

} // namespace
