// A bot carries a small "BOT" badge right of its name, on every client's copy; a player's
// hero carries none.
#include <gtest/gtest.h>

#include <string>

#include "hero/bot_mark.h"
#include "platform/render/text_estimate.h"
#include "platform/ui/label.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"

namespace {

// Players have the badge entity as well, only switched off, so its presence says nothing: tests
// have to look at activeSelf().
engine::Entity* badgeOf(const Player_Control& hero) {
    return hero.ui_canvas->findChild("bot_mark");
}

// The badge's left edge and the right edge of the name's text, in world units.
struct Edges {
    float textRight, badgeLeft, scale;
};
// The name is centred in its rect, so its text ends half its width to the right of the centre. The
// measured width is in unscaled units and must be multiplied by the label's scale: a width of 80
// at scale 0.5 ends 20 from the centre.
Edges edgesOf(const Player_Control& hero) {
    const ui::Label& name = *hero.txt_name;
    const ui::Widget& badge = *badgeOf(hero)->getComponent<ui::Widget>();
    const float scale = name.scaleFactor();
    const float width = render::EstimatedTextMeasurer{}.width(name.text, name.fontSize, name.bold);
    return {name.screenRect().center().x + width * scale / 2, badge.screenRect().x, scale};
}

void expectBesideTheName(const Player_Control& hero) {
    // The gap may be off by one unscaled unit either way, and the tolerance scales along with the
    // label.
    const Edges e = edgesOf(hero);
    EXPECT_GE(e.badgeLeft, e.textRight + (BotMark::kGap - 1) * e.scale) << "clear of the name";
    EXPECT_LE(e.badgeLeft, e.textRight + (BotMark::kGap + 1) * e.scale) << "beside it";
}

TEST(BotMark, BotsShowItBesideTheirNameOnEveryClientAndPlayersNever) {
    engine::LogCapture quiet;
    gametest::Room room;
    gametest::Client& a = room.join(61, 0);
    gametest::Client& b = room.join(62, 0);
    room.frames(3);
    Player_Control* bot = matchtest::spawnBot(a, {0, -30, 0}, "gust4242");
    ASSERT_NE(bot, nullptr);
    // Gives the bot time to appear on the other client before its copy is looked up there.
    room.frames(3);
    Player_Control* botOnB = matchtest::copyOn(b, *bot);
    ASSERT_NE(botOnB, nullptr);
    Player_Control* heroA = a.localHero();
    Player_Control* heroAonB = matchtest::copyOn(b, *heroA);
    ASSERT_NE(heroAonB, nullptr);

    for (const Player_Control* shown : {bot, botOnB}) {
        ASSERT_NE(badgeOf(*shown), nullptr);
        EXPECT_TRUE(badgeOf(*shown)->activeSelf());
        EXPECT_EQ(shown->txt_name->text, "gust4242") << "the name itself is unchanged";
        expectBesideTheName(*shown);
    }
    for (const Player_Control* player : {heroA, heroAonB, b.localHero()}) {
        ASSERT_NE(badgeOf(*player), nullptr);
        EXPECT_FALSE(badgeOf(*player)->activeSelf());
    }
}

TEST(BotMark, ItFollowsTheLengthOfTheName) {
    engine::LogCapture quiet;
    auto c = gametest::offlineMatch(63, 0, 1);
    Player_Control* bot = matchtest::spawnBot(*c, {0, -30, 0}, "gust1");
    ASSERT_NE(bot, nullptr);
    c->frame();
    expectBesideTheName(*bot);
    const float shortLeft = edgesOf(*bot).badgeLeft;
    bot->txt_name->text = "a much longer name";
    // The badge is placed during a frame, so the new text has to be followed by one before the
    // edges are measured.
    c->frame();
    expectBesideTheName(*bot);
    EXPECT_GT(edgesOf(*bot).badgeLeft, shortLeft);
}

} // namespace
