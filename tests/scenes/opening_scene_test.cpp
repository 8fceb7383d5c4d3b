// The opening scene: it resets the counters kept since the opening, initialises the ad service
// once, and opens the lobby three seconds later; without internet a lost connection brings the
// game back here, and from here to the lobby again.
#include <gtest/gtest.h>

#include "game_start.h"
#include "platform/backend/backend.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "support/fake_services.h"
#include "support/lobby_fixture.h"

namespace {

using gametest::kFrame;

// The backend side of a program as startGame sees it: only its device, here of a platform
// of the test's choosing.
class DeviceOnlyApp final : public backend::App {
public:
    explicit DeviceOnlyApp(device::Platform platform) : device_(platform) {}
    int run() override { return 0; }
    bool ended() const override { return false; }
    long long frames() const override { return 0; }
    device::Device& device() override { return device_; }

private:
    fakes::FakeDevice device_;
};

// The programs start the game through startGame: without a scene asked for, or with one
// that does not exist, the game opens on the opening scene, whatever the device says it is,
// and the opening scene's own start runs in its first frame.
TEST(OpeningScene, TheGameStartsHereOnEveryPlatform) {
    struct Case {
        device::Platform platform;
        const char* asked; // the scene a developer's shortcut asked for
        bool known;
    };
    const Case cases[] = {
        {device::Platform::Android, "", true},
        {device::Platform::IPhone, "", true},
        {device::Platform::Other, "", true},
        {device::Platform::Other, "room_nowhere", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(k.platform) << " " << k.asked);
        engine::LogCapture log;
        DeviceOnlyApp app(k.platform);
        engine::Engine e({.seed = 1});
        e.settings().setInt(names::keys::adsadin, 17);
        EXPECT_EQ(apps::startGame(app, e, k.asked), k.known);
        EXPECT_EQ(e.sceneName(), names::scenes::room_start);
        e.runFrame(kFrame);
        EXPECT_EQ(e.settings().getInt(names::keys::adsadin), 0) << "the opening's start ran";
        EXPECT_EQ(
            log.contains("arena: there is no scene named \"room_nowhere\"; opening room_start"),
            !k.known);
    }
}

TEST(OpeningScene, ResetsTheCountersKeptSinceTheOpening) {
    auto c = std::make_unique<gametest::Client>();
    engine::SettingsStore& store = c->e().settings();
    store.setInt(names::keys::facebookgame, 0);
    store.setInt(names::keys::adsadin, 17);
    store.setInt(names::keys::ads, 4);
    store.setInt(names::keys::dorvscore, 250); // not one of them
    c->e().loadSceneNow(names::scenes::room_start);
    c->frame();
    EXPECT_EQ(store.getInt(names::keys::facebookgame), 1);
    EXPECT_EQ(store.getInt(names::keys::adsadin), 0);
    EXPECT_EQ(store.getInt(names::keys::ads), 0);
    EXPECT_EQ(store.getInt(names::keys::dorvscore), 250);
}

TEST(OpeningScene, InitialisesTheAdServiceOnceWithACallbackThatDoesNothing) {
    fakes::Calls calls;
    fakes::RecordingAdService ads(calls);
    auto c = gametest::atOpening();
    const engine::SettingsStore& store = c->e().settings();
    c->seconds(1);
    EXPECT_EQ(calls, (fakes::Calls{"ads initialize"}));
    EXPECT_EQ(ads.completions, 1);
    EXPECT_EQ(store.getInt(names::keys::facebookgame), 1) << "the callback changed nothing";
}

TEST(OpeningScene, OpensTheLobbyAfterThreeSeconds) {
    auto c = gametest::atOpening();
    const int frames = static_cast<int>(3.0f / kFrame + 0.5f);
    c->frames(frames - 2);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_start);
    c->frames(3);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
    ASSERT_NE(gametest::lobbyOf(*c), nullptr);
}

TEST(OpeningScene, ALostConnectionWithoutInternetComesBackHereAndThenToTheLobby) {
    fakes::FakeDevice device(device::Platform::Other, device::Reachability::NotReachable);
    engine::LogCapture log;
    auto c = gametest::inLobby();
    c->net().disconnect();
    c->frame();
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_start);
    c->seconds(3.1f);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
}

} // namespace
