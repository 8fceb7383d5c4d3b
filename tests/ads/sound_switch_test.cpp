// The sound switch: the stored choice sets the master volume and which of its two buttons
// shows whenever a scene with the switch is created, the buttons change and store it, and
// the choice survives a restart of the game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ads/sound_switch.h"
#include "platform/engine/settings.h"
#include "platform/engine/settings_file.h"
#include "support/fake_services.h"
#include "support/lobby_fixture.h"

namespace {

using gametest::Client;

SoundSwitch* switchOf(Client& c) {
    engine::Entity* e = c.e().find("Connect_Lobby");
    return e ? e->getComponent<SoundSwitch>() : nullptr;
}

// Which of the two buttons shows: 0 while the sound plays, 1 while muted, -1 for neither or both.
int shownButton(Client& c) {
    const SoundSwitch* s = switchOf(c);
    const bool playing = s->buttons[0] && s->buttons[0]->activeSelf();
    const bool silent = s->buttons[1] && s->buttons[1]->activeSelf();
    return playing == silent ? -1 : playing ? 0 : 1;
}

TEST(SoundSwitch, TheStoredChoiceSetsTheVolumeWhenTheSwitchIsCreated) {
    struct Case {
        std::optional<std::string> stored;
        float volume;
        int shown;
    };
    for (const Case& k : {Case{std::nullopt, 1, 0}, Case{"on", 0, 1}, Case{"off", 1, 0},
                          Case{"", 1, 0}, Case{"ON", 1, 0}, Case{"yes", 1, 0}}) {
        SCOPED_TRACE(k.stored.value_or("(nothing)"));
        fakes::FakeDevice device;
        device.setMasterVolume(0.5f);
        Client c;
        if (k.stored) {
            c.e().settings().setString(names::keys::audiom, *k.stored);
        }
        c.e().loadSceneNow(names::scenes::room_name);
        EXPECT_EQ(device.masterVolume(), k.volume) << "at creation, before the first frame";
        c.frame();
        EXPECT_EQ(shownButton(c), k.shown);
    }
}

TEST(SoundSwitch, TheButtonsMuteAndRestoreAndStoreTheChoice) {
    fakes::FakeDevice device;
    auto c = gametest::inLobby();
    ASSERT_EQ(shownButton(*c), 0);
    ASSERT_TRUE(gametest::click(*c, "btn_sound_on"));
    EXPECT_EQ(device.masterVolume(), 0.0f);
    EXPECT_EQ(shownButton(*c), 1);
    EXPECT_EQ(c->e().settings().getString(names::keys::audiom), "on");
    ASSERT_TRUE(gametest::click(*c, "btn_sound_off"));
    EXPECT_EQ(device.masterVolume(), 1.0f);
    EXPECT_EQ(shownButton(*c), 0);
    EXPECT_EQ(c->e().settings().getString(names::keys::audiom), "off");
}

TEST(SoundSwitch, AMuteSurvivesARestartOfTheGame) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("arena-sound-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    const std::filesystem::path file = dir / "settings.txt";
    auto run = [&file] {
        auto store = std::make_shared<engine::SettingsStore>(
            std::make_unique<engine::FileSettingsBackend>(file));
        auto c = std::make_unique<Client>(engine::EngineDef{.seed = 1, .settings = store});
        c->e().loadSceneNow(content::firstScene());
        c->seconds(3.2f); // the opening scene, then the lobby
        return c;
    };
    {
        fakes::FakeDevice device;
        auto first = run();
        ASSERT_EQ(first->e().sceneName(), names::scenes::room_name);
        EXPECT_EQ(device.masterVolume(), 1.0f);
        ASSERT_TRUE(gametest::click(*first, "btn_sound_on"));
        first->e().quit();
        first->frame();
    }
    {
        fakes::FakeDevice device; // a new process: the volume starts at 1
        auto second = run();
        EXPECT_EQ(device.masterVolume(), 0.0f);
        EXPECT_EQ(shownButton(*second), 1);
        // Into a match and back: the volume is global and stays.
        ASSERT_TRUE(gametest::click(*second, "btn_play"));
        second->frames(3);
        EXPECT_EQ(device.masterVolume(), 0.0f);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
