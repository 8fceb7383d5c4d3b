// The rating button opens the store page of the platform the game runs on: the iOS page on an
// iPhone, the Android page everywhere else. Both pages are deployment settings; without one
// for this platform the lobby shows no rating button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ads/rating_button.h"
#include "core/game_config.h"
#include "support/fake_services.h"
#include "support/lobby_fixture.h"

namespace {

// Store pages set in the environment for one test.
class StorePages {
public:
    // Reloads only after both variables are changed, so the configuration is read with the pair in
    // place.
    StorePages(const char* android, const char* ios) {
        set("ARENA_STORE_ANDROID", android);
        set("ARENA_STORE_IOS", ios);
        config::reload();
    }
    // Removes the variables instead of restoring earlier values, then reloads so that later tests
    // don't see these pages.
    ~StorePages() {
        unsetenv("ARENA_STORE_ANDROID");
        unsetenv("ARENA_STORE_IOS");
        config::reload();
    }

private:
    static void set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            // A null page removes the variable, so a value inherited from the shell can't decide a
            // case.
            unsetenv(name);
        }
    }
};

constexpr const char* kAndroid = "https://store.example/android/arena";
constexpr const char* kIos = "https://store.example/ios/arena";

TEST(Rating, OpensTheStorePageOfThePlatform) {
    StorePages pages(kAndroid, kIos);
    struct Case {
        device::Platform platform;
        const char* opened;
    };
    // Both pages are set throughout, so only the platform decides; Other expects the Android page.
    for (const Case& k :
         {Case{device::Platform::IPhone, kIos}, Case{device::Platform::Android, kAndroid},
          Case{device::Platform::Other, kAndroid}}) {
        SCOPED_TRACE(k.opened);
        fakes::FakeDevice device(k.platform);
        auto c = gametest::inLobby();
        ASSERT_TRUE(gametest::click(*c, "btn_rate"));
        // Comparing the whole list also fails if one click opens a page twice.
        EXPECT_EQ(device.opened, std::vector<std::string>{k.opened});
    }
}

TEST(Rating, WithoutAStorePageForThePlatformThereIsNoRatingButton) {
    struct Case {
        const char* android;
        const char* ios;
        device::Platform platform;
        bool shown;
    };
    // A page for the other platform is no substitute: with only the iOS page set, Android gets no
    // button while an iPhone does.
    for (const Case& k : {Case{nullptr, nullptr, device::Platform::Other, false},
                          Case{nullptr, kIos, device::Platform::Android, false},
                          Case{nullptr, kIos, device::Platform::IPhone, true},
                          Case{kAndroid, nullptr, device::Platform::IPhone, false},
                          Case{kAndroid, nullptr, device::Platform::Other, true}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(k.platform)) + (k.shown ? " shown" : ""));
        // Made before the lobby, so its button is decided under this case's pages, and destroyed
        // at the end of each pass, so no page carries over to the next.
        StorePages pages(k.android, k.ios);
        fakes::FakeDevice device(k.platform);
        auto c = gametest::inLobby();
        EXPECT_EQ(c->e().find("btn_rate") != nullptr, k.shown);
        // Shows that the lobby was really built, so a missing rating button can't come from an
        // empty scene.
        EXPECT_NE(c->e().find("btn_sound_on"), nullptr) << "the sound switch is always there";
    }
}

// Clears both variables first, so the defaults are tested even where the environment defines
// pages.
TEST(Rating, TheSettingsDefaultToNoStorePage) {
    StorePages none(nullptr, nullptr);
    EXPECT_EQ(config::get().androidStoreUrl, "");
    EXPECT_EQ(config::get().iosStoreUrl, "");
}

} // namespace
