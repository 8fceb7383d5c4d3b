/*
 * Plays 200 frames of an offline match and prints its state for the first six frames and then
 * every tenth. It asserts nothing; the output is there to be read.
 */
#include "hero/scr_box.h"
#include "support/game_fixture.h"
#include <cstdio>
#include <gtest/gtest.h>

TEST(Explore, Timeline) {
    auto c = gametest::offlineMatch(1, -1, 3, 1);
    for (int f = 0; f < 200; ++f) {
        c->frame();
        auto* h = c->localHero();
        if (f % 10 == 0 || f < 6) {
            std::printf("f=%d t=%.3f hero=%p heroes=%d pickups=%d parts=%d bots=%lld\n", f,
                        c->e().time().time, (void*)h, c->e().countWithTag("Player"),
                        c->e().countWithTag("BoxI"), h && h->box ? h->box->childCount() : -1,
                        c->stats->botsCreated);
        }
    }
}
