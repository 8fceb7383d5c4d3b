// Every call the game makes to the ad service and the host page, in order, along the roads of
// a player: the opening, the lobby, a match and back, with and without the page's ad rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/game_config.h"
#include "platform/device/page_messages.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "scenes/match_room.h"
#include "support/fake_services.h"
#include "support/lobby_fixture.h"

namespace {

using fakes::Calls;

// The ad unit set in the environment for one test.
class AdUnit {
public:
    explicit AdUnit(const char* unit) {
        setenv("ARENA_AD_UNIT", unit, 1);
        config::reload();
    }
    ~AdUnit() {
        unsetenv("ARENA_AD_UNIT");
        config::reload();
    }
};

// From the opening through a match and back to the lobby; the calls of each step.
struct Journey {
    Calls opening, lobby, match, leaving, back;
};

Journey travel(bool adLoads) {
    AdUnit unit("unit-under-test");
    Calls calls;
    fakes::RecordingHostPage page(calls);
    fakes::RecordingAdService ads(calls, adLoads);
    engine::LogCapture quiet;
    Journey j;
    auto c = gametest::atOpening();
    c->seconds(3.1f);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
    // The opening's calls, then the lobby's, in one list: split after the opening's.
    const auto lobbyCall = std::find(calls.begin(), calls.end(), "call onVideoAds(onVideo)");
    j.opening.assign(calls.begin(), lobbyCall);
    j.lobby.assign(lobbyCall, calls.end());
    calls.clear();
    EXPECT_TRUE(gametest::click(*c, "btn_play"));
    c->frames(3);
    j.match = calls;
    calls.clear();
    const int adsBefore = c->e().settings().getInt(names::keys::ads);
    {
        engine::Engine::Scope scope(c->e());
        c->e().published<MatchRoom>()->exitMatch();
    }
    c->frames(3);
    EXPECT_EQ(c->e().settings().getInt(names::keys::ads), adsBefore + 1);
    j.leaving = calls;
    calls.clear();
    c->seconds(2.1f);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
    j.back = calls;
    return j;
}

TEST(AdCalls, CallByCallFromTheOpeningThroughAMatchAndBack) {
    struct Case {
        bool adLoads;
        Calls leaving;
    };
    for (const Case& k :
         {Case{false, {"ads isLoaded unit-under-test"}},
          Case{true, {"ads isLoaded unit-under-test", "ads show unit-under-test"}}}) {
        SCOPED_TRACE(k.adLoads ? "an ad is loaded" : "no ad is loaded");
        const Journey j = travel(k.adLoads);
        EXPECT_EQ(j.opening, (Calls{"ads initialize", "call onFacebookload(onFacebookload)"}));
        EXPECT_EQ(j.lobby, Calls{"call onVideoAds(onVideo)"});
        EXPECT_EQ(j.match, (Calls{"ads create unit-under-test", "ads load unit-under-test",
                                  "call offVideoAds(offVideo)"}));
        EXPECT_EQ(j.leaving, k.leaving);
        EXPECT_EQ(j.back, Calls{"call onVideoAds(onVideo)"});
    }
}

TEST(AdCalls, ThePagesAdComesBeforeTheMatchWhenThePageRuleApplies) {
    Calls calls;
    fakes::RecordingHostPage page(calls);
    fakes::RecordingAdService ads(calls);
    auto c = gametest::inLobby();
    c->e().settings().setInt(names::keys::facebookgame, 0);
    c->e().settings().setInt(names::keys::adsadin, 0);
    calls.clear();
    ASSERT_TRUE(gametest::click(*c, "btn_play"));
    c->frames(3);
    EXPECT_EQ(calls, Calls{"evaluate adinplayAds()"}) << "no match, no interstitial";
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
    // The page's ad ends and the page says so.
    device::PageMessages::of(c->e()).post("Connect_Lobby", "videocompleted");
    c->frames(3);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_game);
    EXPECT_EQ(
        calls,
        (Calls{"evaluate adinplayAds()", "ads create " + config::get().interstitialAdUnit,
               "ads load " + config::get().interstitialAdUnit, "call offVideoAds(offVideo)"}));
}

} // namespace
