// The host page hooks call the page once per creation of their scene, each with its one
// argument; the scenes that carry the placeholders make only the calls the game's tables of
// page and ad calls list; and the game's scenes carry the hooks where a page wants to hear of
// the moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "ads/page_hooks.h"
#include "ads/placeholders.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "support/fake_services.h"
#include "support/game_fixture.h"

namespace {

using gametest::Client;

// A scene of one entity carrying the component, loaded `times` times with a few frames each.
template <class T> void loadSceneWith(Client& c, int times) {
    // The builder runs at each load, so every load creates a new component. That is what lets the
    // tests count calls per creation.
    c.e().registerScene("probe",
                        [](engine::Engine& e) { e.createEntity("hook")->addComponent<T>(); });
    // The extra frames would expose a hook that repeats its call on every frame.
    for (int i = 0; i < times; ++i) {
        c.e().loadSceneNow("probe");
        c.frames(3);
    }
}

TEST(PageHooks, EachCallsItsPageFunctionOncePerSceneLoadWithItsArgument) {
    struct Case {
        const char* name;
        std::function<void(Client&, int)> load;
        std::string call;
    };
    const Case cases[] = {
        {"GameLoadedHook", loadSceneWith<GameLoadedHook>, "call onFacebookload(onFacebookload)"},
        {"AdsOffHook", loadSceneWith<AdsOffHook>, "call offVideoAds(offVideo)"},
        {"AdsOnHook", loadSceneWith<AdsOnHook>, "call onVideoAds(onVideo)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fakes::Calls calls;
        fakes::RecordingHostPage page(calls);
        Client c;
        k.load(c, 1);
        EXPECT_EQ(calls, fakes::Calls{k.call});
        k.load(c, 2);
        EXPECT_EQ(calls, (fakes::Calls{k.call, k.call, k.call}));
    }
}

TEST(PageHooks, WithoutAPageTheCallIsLoggedAndDoesNothingElse) {
    engine::LogCapture log;
    Client c;
    loadSceneWith<AdsOnHook>(c, 1);
    EXPECT_TRUE(log.contains("page: no page to call onVideoAds(\"onVideo\")"));
}

// Whether an entity of the scene carries a T.
template <class T> bool sceneCarries(Client& c) {
    for (engine::Entity* root : c.e().roots()) {
        if (root->getComponentInChildren<T>()) {
            return true;
        }
    }
    return false;
}

// The placeholders sit in the opening scene and the lobby, where a banner, a pop-up, the
// removal of ads and a check of the page would go: those scenes make the calls of the tables
// of page and ad calls and none else, over the seconds before the opening passes on.
TEST(PagePlaceholders, TheScenesThatCarryThemMakeOnlyTheTablesCalls) {
    struct Case {
        std::string_view scene;
        std::function<bool(Client&)> carriesPlaceholders;
        fakes::Calls calls;
    };
    const Case cases[] = {
        {names::scenes::room_start,
         [](Client& c) {
             return sceneCarries<PopupAdPlaceholder>(c) && sceneCarries<PageCheckPlaceholder>(c);
         },
         {"ads initialize", "call onFacebookload(onFacebookload)"}},
        {names::scenes::room_name,
         [](Client& c) {
             return sceneCarries<BannerAdPlaceholder>(c) && sceneCarries<RemoveAdsPlaceholder>(c);
         },
         {"call onVideoAds(onVideo)"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scene);
        fakes::Calls calls;
        fakes::RecordingHostPage page(calls);
        fakes::RecordingAdService ads(calls);
        fakes::FakeDevice device;
        Client c;
        c.e().loadSceneNow(k.scene);
        c.seconds(2.5f);
        ASSERT_EQ(c.e().sceneName(), k.scene);
        EXPECT_TRUE(k.carriesPlaceholders(c));
        std::sort(calls.begin(), calls.end()); // in whatever order the scene's entities start
        EXPECT_EQ(calls, k.calls);
        EXPECT_TRUE(device.opened.empty());
        EXPECT_EQ(device.masterVolume(), 1.0f);
    }
}

TEST(PageHooks, TheGamesScenesCallThePageWhereItWantsToHear) {
    fakes::Calls calls;
    fakes::RecordingHostPage page(calls);
    Client c;
    c.e().loadSceneNow(names::scenes::room_start);
    c.frame();
    EXPECT_EQ(calls, fakes::Calls{"call onFacebookload(onFacebookload)"}) << "the game has loaded";
    // Cleared between scenes, so each expectation covers one scene's calls alone and would show a
    // stray extra one.
    calls.clear();
    c.e().loadSceneNow(names::scenes::room_name);
    c.frame();
    EXPECT_EQ(calls, fakes::Calls{"call onVideoAds(onVideo)"}) << "in the menus";
    calls.clear();
    c.e().loadSceneNow(names::scenes::room_game);
    c.frame();
    EXPECT_EQ(calls, fakes::Calls{"call offVideoAds(offVideo)"}) << "in a match";
}

} // namespace
