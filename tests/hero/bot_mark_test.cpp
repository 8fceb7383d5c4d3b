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

// Players' heroes have this child too, only inactive, so tests must look at activeSelf() and not
// just at whether it exists.
engine::Entity* badgeOf(const HeroController& hero) {
    return hero.nameCanvas->findChild("bot_mark");
}

// The badge's left edge and the right edge of the name's text, in world units.
struct Edges {
    float textRight, badgeLeft, scale;
};
// The name is centred on its label, so its text ends half a text width right of the centre. The
// estimated width is in the label's own units and is multiplied by the scale to get world units: a
// width of 100 at scale 0.01 ends 0.5 from the centre.
Edges edgesOf(const HeroController& hero) {
    const ui::Label& name = *hero.nameLabel;
    const ui::Widget& badge = *badgeOf(hero)->getComponent<ui::Widget>();
    const float scale = name.scaleFactor();
    const float width = render::EstimatedTextMeasurer{}.width(name.text, name.fontSize, name.bold);
    return {name.screenRect().center().x + width * scale / 2, badge.screenRect().x, scale};
}

// The gap may be off by one label unit either way, scaled like the text.
void expectBesideTheName(const HeroController& hero) {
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
    HeroController* bot = matchtest::spawnBot(a, {0, -30, 0}, "gust4242");
    ASSERT_NE(bot, nullptr);
    // Frames must run before copyOn() can find the bot on the other client.
    room.frames(3);
    HeroController* botOnB = matchtest::copyOn(b, *bot);
    ASSERT_NE(botOnB, nullptr);
    HeroController* heroA = a.localHero();
    HeroController* heroAonB = matchtest::copyOn(b, *heroA);
    ASSERT_NE(heroAonB, nullptr);

    for (const HeroController* shown : {bot, botOnB}) {
        ASSERT_NE(badgeOf(*shown), nullptr);
        EXPECT_TRUE(badgeOf(*shown)->activeSelf());
        EXPECT_EQ(shown->nameLabel->text, "gust4242") << "the name itself is unchanged";
        expectBesideTheName(*shown);
    }
    // Covers a player's hero on its own client, its copy on the other client, and the other
    // player's hero.
    for (const HeroController* player : {heroA, heroAonB, b.localHero()}) {
        ASSERT_NE(badgeOf(*player), nullptr);
        EXPECT_FALSE(badgeOf(*player)->activeSelf());
    }
}

TEST(BotMark, ItFollowsTheLengthOfTheName) {
    engine::LogCapture quiet;
    auto c = gametest::offlineMatch(63, 0, 1);
    HeroController* bot = matchtest::spawnBot(*c, {0, -30, 0}, "gust1");
    ASSERT_NE(bot, nullptr);
    c->frame();
    expectBesideTheName(*bot);
    // Must be taken before the name changes, since edgesOf() reads the current state.
    const float shortLeft = edgesOf(*bot).badgeLeft;
    // Only the label's text is changed; the badge has to catch up in the next frame by itself. A
    // longer centred name ends further right, so the badge must move right too.
    bot->nameLabel->text = "a much longer name";
    c->frame();
    expectBesideTheName(*bot);
    EXPECT_GT(edgesOf(*bot).badgeLeft, shortLeft);
}

} // namespace
