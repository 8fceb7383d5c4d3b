// The host page hooks call the page once per creation of their scene, each with its one
// argument; the placeholders make no call at all; and the game's scenes carry the hooks where
// a page wants to hear of the moment.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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
    c.e().registerScene("probe",
                        [](engine::Engine& e) { e.createEntity("hook")->addComponent<T>(); });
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

TEST(PagePlaceholders, MakeNoCallAtAll) {
    const std::function<void(Client&, int)> loads[] = {
        loadSceneWith<BannerAdPlaceholder>, loadSceneWith<PopupAdPlaceholder>,
        loadSceneWith<RemoveAdsPlaceholder>, loadSceneWith<PageCheckPlaceholder>};
    for (const auto& load : loads) {
        fakes::Calls calls;
        fakes::RecordingHostPage page(calls);
        fakes::RecordingAdService ads(calls);
        fakes::FakeDevice device;
        Client c;
        engine::LogCapture log;
        load(c, 2);
        EXPECT_TRUE(calls.empty()) << calls.front();
        EXPECT_TRUE(device.opened.empty());
        EXPECT_EQ(device.masterVolume(), 1.0f);
        EXPECT_FALSE(c.e().settings().dirty()) << "nothing stored";
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    }
}

TEST(PageHooks, TheGamesScenesCallThePageWhereItWantsToHear) {
    fakes::Calls calls;
    fakes::RecordingHostPage page(calls);
    Client c;
    c.e().loadSceneNow(names::scenes::room_start);
    c.frame();
    EXPECT_EQ(calls, fakes::Calls{"call onFacebookload(onFacebookload)"}) << "the game has loaded";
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
