// The lobby: what it stores and shows on arrival, the play button with and without the host
// page's ad rule, the page's "videocompleted", the typed name, the region drop-down and where a
// disconnection leads, the workshop button, and the way back from a match.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hero/hero_controller.h"
#include "platform/device/page_messages.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/label.h"
#include "platform/ui/text_input.h"
#include "scenes/match_room.h"
#include "support/fake_services.h"
#include "support/lobby_fixture.h"

namespace {

using gametest::click;
using gametest::Client;
using gametest::inLobby;
using gametest::lobbyOf;

// A client with these keys stored before the lobby opens (after the opening's counters).
std::unique_ptr<Client> lobbyWith(const std::vector<std::pair<std::string, std::string>>& texts,
                                  const std::vector<std::pair<std::string, int>>& ints = {},
                                  std::uint64_t seed = 1) {
    auto c = std::make_unique<Client>(seed);
    // The lobby reads its settings as it opens, so everything a test wants it to find has to be
    // stored before the scene is loaded below.
    for (const auto& [key, value] : texts) {
        c->e().settings().setString(key, value);
    }
    scenes::resetOpeningCounters(c->e().settings());
    // These go in after resetOpeningCounters, so a counter given by the test wins over whatever
    // that call stored. Swapped round, a test asking for facebookgame 0 could find the opening's
    // value instead.
    for (const auto& [key, value] : ints) {
        c->e().settings().setInt(key, value);
    }
    c->e().loadSceneNow(names::scenes::room_name);
    // One frame lets the new lobby start, so callers get a client whose lobby has already filled
    // in its fields.
    c->frame();
    return c;
}

// The index of `line` in the log, or -1.
int logIndex(const engine::LogCapture& log, const std::string& line) {
    // Only a whole line counts as a match, and the first one wins. The index is signed so that -1
    // can mean "not there"; callers compare two indices to prove that lines follow each other
    // directly.
    const auto& lines = log.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool isFreshName(const std::string& name) {
    // regex_match wants the whole text to fit, so only Player100 to Player999 pass: "Player099"
    // fails on its first digit and "Player1000" on its length. The pattern is static so that it is
    // built once, not at each call.
    static const std::regex pattern("Player([1-9][0-9][0-9])");
    return std::regex_match(name, pattern);
}

// ---------------------------------------------------------------------------------------
// Arriving

TEST(LobbyArrival, AFirstRunStoresEuAndAPlayerNameAndShowsNoPoints) {
    // A set drops repeated numbers, so its size tells how many different names 60 seeds gave. With
    // 900 possible numbers, 60 even draws make 1770 pairs and so about two repeats; asking for
    // more than 40 different ones leaves ample room and still catches a fixed name.
    std::set<int> numbers;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        engine::LogCapture log;
        auto c = inLobby(seed);
        const engine::SettingsStore& store = c->e().settings();
        EXPECT_EQ(store.getString(names::keys::server), "eu");
        const std::string name = store.getString(names::keys::name);
        // This has to stop the test, not just note a failure: the next line cuts off the six
        // letters of "Player" and stoi throws if no digits follow. It also means that the set is
        // not empty when its first and last numbers are read after the loop.
        ASSERT_TRUE(isFreshName(name)) << name;
        numbers.insert(std::stoi(name.substr(6)));
        Lobby* lobby = lobbyOf(*c);
        ASSERT_NE(lobby, nullptr);
        EXPECT_EQ(lobby->nameInput->text, name);
        EXPECT_EQ(lobby->pointsLabel->text, "TOBRA UNLOCK | POINT : 0");
        EXPECT_EQ(lobby->region, "eu");
        EXPECT_FALSE(lobby->regionChanged);
        EXPECT_TRUE(log.contains("dropboxSV:eu"));
    }
    EXPECT_GE(*numbers.begin(), 100);
    EXPECT_LE(*numbers.rbegin(), 999);
    EXPECT_GT(numbers.size(), 40u) << "the numbers are drawn, not fixed";
}

TEST(LobbyArrival, TheCaptionShowsTheStoredPoints) {
    // An ordinary number, one with five digits and a negative one: the caption shows the stored
    // value as it is, with no separator in 12000 and no clamping of -5 to zero.
    for (int points : {37, 12000, -5}) {
        SCOPED_TRACE(points);
        auto c = lobbyWith({}, {{std::string(names::keys::dorvscore), points}});
        EXPECT_EQ(lobbyOf(*c)->pointsLabel->text,
                  "TOBRA UNLOCK | POINT : " + std::to_string(points));
    }
}

TEST(LobbyArrival, AStoredNameAndServerAreKeptAndShown) {
    struct Case {
        std::string server;
        int index;           // the drop-down's choice shown
        std::string caption; // the drop-down's caption
    };
    // What is stored and what is shown can differ. "asie" is shown as "asia", and the unknown
    // "mars" is shown as the first choice, "eu", while both the stored key and the lobby's region
    // stay "mars": arriving does not correct the setting.
    for (const Case& k : {Case{"eu", 0, "eu"}, Case{"us", 1, "us"}, Case{"asie", 2, "asia"},
                          Case{"mars", 0, "eu"}}) {
        SCOPED_TRACE(k.server);
        engine::LogCapture log;
        auto c = lobbyWith({{std::string(names::keys::name), "Ada"},
                            {std::string(names::keys::server), k.server}});
        Lobby* lobby = lobbyOf(*c);
        EXPECT_EQ(c->e().settings().getString(names::keys::name), "Ada");
        EXPECT_EQ(c->e().settings().getString(names::keys::server), k.server);
        EXPECT_EQ(lobby->nameInput->text, "Ada");
        EXPECT_EQ(lobby->region, k.server);
        EXPECT_EQ(lobby->regionDropdown->value, k.index);
        EXPECT_EQ(lobby->regionDropdown->captionText()->text, k.caption);
        EXPECT_TRUE(log.contains("dropboxSV:" + k.server));
    }
}

TEST(LobbyArrival, TheServiceGoesOfflineAndItsStateIsShown) {
    auto c = inLobby();
    Lobby* lobby = lobbyOf(*c);
    EXPECT_TRUE(c->net().offlineMode());
    EXPECT_TRUE(c->net().connected());
    EXPECT_TRUE(c->net().automaticallySyncScene());
    EXPECT_EQ(c->net().backgroundTimeout(), 200.0f);
    EXPECT_FALSE(lobby->connectingPanel->activeSelf()) << "connected at once: no panel";
    c->frames(2);
    // In words, not the service's state name: offline mode is connected, and offline.
    EXPECT_EQ(lobby->statusLabel->text, "offline");
    // The second label carries the same text, even though its panel is not shown.
    EXPECT_EQ(lobby->connectingLabel->text, "offline");
}

// A client deployed online whose server does not answer: the line says it is connecting, then
// that it is offline and why, in words.
TEST(LobbyArrival, AFailedConnectionIsShownWithItsCauseInWords) {
    engine::LogCapture quiet;
    auto c = std::make_unique<Client>(3);
    c->net().useRoomServer("ws://127.0.0.1:9/rooms"); // nothing listens on port 9
    gametest::enterLobby(*c);
    Lobby* lobby = lobbyOf(*c);
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->statusLabel->text, "connecting\u2026");
    // The refusal comes back from the network thread: wait for it, with a generous bound.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop ends at the failure or at the deadline, and running out of time is not reported
    // here: the check of the status text below then fails instead. The short sleep gives the
    // network thread real time to answer, since frames alone pass much faster than the game time
    // they stand for.
    while (c->net().state() != net::ClientState::Disconnected &&
           std::chrono::steady_clock::now() < end) {
        c->frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The state may have changed during the last frame of the loop, after the labels were written,
    // so one more frame lets them catch up.
    c->frame();
    // The cause in words, and that the lobby tries again by itself.
    EXPECT_EQ(lobby->statusLabel->text, "the server could not be reached \u2014 trying again");
    EXPECT_EQ(lobby->connectingLabel->text, lobby->statusLabel->text);
}

TEST(LobbyArrival, TheNameFieldKeepsTwelveCharactersOfWhatIsTyped) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The limit counts code points. In the last case é, t, é, a space, two euro signs, a space,
    // the emoji and a space make nine, so "lon" fills the twelve, although the kept text is 21
    // bytes long.
    const Case cases[] = {
        {"Player999", "Player999"}, // the longest fresh name fits whole
        {"Player123456789", "Player123456"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xe2\x82\xac \xf0\x9f\x99\x82 long enough",
         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xe2\x82\xac \xf0\x9f\x99\x82 lon"}, // letters, not bytes
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        auto c = inLobby();
        Lobby* lobby = lobbyOf(*c);
        // A first run has already put a fresh name in the field, and typing adds to what is there.
        // Without clearing it, the kept text would begin with that name.
        lobby->nameInput->text.clear();
        ASSERT_TRUE(click(*c, "inputName"));
        gametest::type(*c, k.typed);
        EXPECT_EQ(lobby->nameInput->text, k.kept);
    }
}

// ---------------------------------------------------------------------------------------
// Play

// Presses play `presses` times from the opening's counters, coming back to the lobby after
// each match start; returns the presses (counted from 1) that asked the page for an ad.
std::vector<int> pressesThatAskForAnAd(int facebookgame, int presses, int& matches) {
    // Both are declared before the client, so they are destroyed after it and stay valid for as
    // long as it can call the page.
    fakes::Calls calls;
    fakes::RecordingHostPage page(calls);
    auto c = inLobby();
    engine::SettingsStore& store = c->e().settings();
    // Written once the lobby is open, so these values replace the opening's and the first press
    // finds the counter at 0.
    store.setInt(names::keys::facebookgame, facebookgame);
    store.setInt(names::keys::adsadin, 0);
    std::vector<int> asked;
    matches = 0;
    for (int press = 1; press <= presses; ++press) {
        // Only a press that started a match has left the lobby. The scene is loaded directly,
        // without resetting the opening's counters, so adsadin goes on counting from press to
        // press.
        if (c->e().sceneName() != names::scenes::room_name) {
            c->e().loadSceneNow(names::scenes::room_name);
            c->frame();
        }
        // Emptied before each press, so that the checks below see the calls of this press alone.
        calls.clear();
        EXPECT_TRUE(click(*c, "btn_play"));
        EXPECT_EQ(store.getInt(names::keys::adsadin), press) << "every press is counted";
        if (c->e().sceneName() == names::scenes::room_game) {
            ++matches;
            // The message is evaluated only when the check fails, and then the list has a first
            // element; calls.front() is not reached on an empty list.
            EXPECT_TRUE(calls.empty()) << calls.front();
        } else {
            EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
            // An ad press makes exactly this one call and leaves the player in the lobby. The
            // match does not start until the page answers or play is pressed again.
            EXPECT_EQ(calls, (fakes::Calls{"evaluate adinplayAds()"}));
            asked.push_back(press);
        }
    }
    return asked;
}

TEST(LobbyPlay, AfterTheOpeningEveryPressStartsTheMatch) {
    int matches = 0;
    EXPECT_EQ(pressesThatAskForAnAd(1, 12, matches), std::vector<int>{});
    EXPECT_EQ(matches, 12);
}

TEST(LobbyPlay, WithFacebookgameZeroEveryFifthPressAsksThePageForAnAdInstead) {
    int matches = 0;
    // The counter before a press is one less than the press, so the ad comes when it stands at 0,
    // 5 or 10, which is at presses 1, 6 and 11. The other nine of the twelve start a match.
    EXPECT_EQ(pressesThatAskForAnAd(0, 12, matches), (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(matches, 9);
}

TEST(LobbyPlay, TheMatchStartsThroughTheRoomWithTheStoredNameAsNickname) {
    auto c = lobbyWith({{std::string(names::keys::name), "Ada"}});
    ASSERT_TRUE(click(*c, "btn_play"));
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_game);
    EXPECT_EQ(c->net().nickname(), "Ada");
    c->frames(3);
    ASSERT_NE(c->localHero(), nullptr);
    EXPECT_EQ(c->localHero()->playerName, "Ada");
}

TEST(LobbyPlay, AnEmptyNameFieldIsFilledStoredAndUsed) {
    auto c = lobbyWith({{std::string(names::keys::name), "Ada"}});
    Lobby* lobby = lobbyOf(*c);
    // The store still holds "Ada", yet play fills an emptied field with a fresh name and
    // overwrites the stored one. Leaving for the workshop with an empty field differs: there the
    // stored name stays.
    lobby->nameInput->text.clear();
    engine::Ref<ui::TextInput> field = lobby->nameInput;
    {
        // play() is called directly and not through a click, so the test itself opens the engine's
        // scope around the call.
        engine::Engine::Scope scope(c->e());
        lobby->play();
    }
    const std::string name = field->text;
    EXPECT_TRUE(isFreshName(name)) << name;
    EXPECT_EQ(c->e().settings().getString(names::keys::name), name);
    EXPECT_EQ(c->net().nickname(), name);
    // The name, the setting and the nickname are settled within play() itself; the scene is
    // checked only after a frame has run.
    c->frame();
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_game);
}

TEST(LobbyPlay, ATypedNameIsStoredAsTypedAndShownAsPlainText) {
    auto c = inLobby();
    Lobby* lobby = lobbyOf(*c);
    lobby->nameInput->text.clear();
    ASSERT_TRUE(click(*c, "inputName"));
    ASSERT_TRUE(lobby->nameInput->focused());
    // Markup and format characters are text; the field keeps twelve code points.
    gametest::type(*c, "\xc3\x9cn\xc3\xaf<b>%s{0}\"x and more");
    // Twelve code points: Ü, n, ï, then <b> makes six, %s eight, {0} eleven and the quote twelve.
    // The "x and more" that follows is dropped.
    const std::string kept = "\xc3\x9cn\xc3\xaf<b>%s{0}\"";
    EXPECT_EQ(lobby->nameInput->text, kept);
    ASSERT_TRUE(click(*c, "btn_play"));
    EXPECT_EQ(c->e().settings().getString(names::keys::name), kept);
    c->frames(3);
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->playerName, kept);
    ASSERT_NE(hero->nameLabel.get(), nullptr);
    // The label holds the same characters as the name, so neither the tag nor the format signs
    // were consumed on the way to the screen.
    EXPECT_EQ(hero->nameLabel->text, kept);
}

TEST(LobbyPlay, VideocompletedFromThePageStartsTheMatchWithoutCounting) {
    engine::LogCapture log;
    // With both values at 0, a press of play would ask for an ad, as the first press does in the
    // test above. A match starting from here shows that the page's message goes past the ad rule,
    // and adsadin staying at 0 shows that it is not counted as a press.
    auto c = lobbyWith(
        {{std::string(names::keys::name), "Ada"}},
        {{std::string(names::keys::facebookgame), 0}, {std::string(names::keys::adsadin), 0}});
    EXPECT_TRUE(device::PageMessages::of(c->e()).post("Connect_Lobby", "videocompleted"));
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name) << "delivered in the next frame";
    c->frame();
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_game);
    EXPECT_EQ(c->e().settings().getInt(names::keys::adsadin), 0);
    EXPECT_EQ(c->net().nickname(), "Ada");
}

TEST(LobbyPlay, ThePageReachesNoOtherMethodOfTheLobby) {
    // Some of these names belong to real methods of the lobby: play() is called directly in a test
    // above, and reLobby is a call it schedules for itself. A message from the page must not reach
    // them just because the name fits.
    for (const char* method : {"reLobby", "play", "startMatch", "startMatchAfterAd", "nothing"}) {
        SCOPED_TRACE(method);
        engine::LogCapture log;
        auto c = inLobby();
        device::PageMessages::of(c->e()).post("Connect_Lobby", method);
        c->frames(2);
        EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
        EXPECT_TRUE(c->net().connected());
        // The refusal is logged with both the target and the method, which tells a refused message
        // from one that was never delivered.
        EXPECT_TRUE(log.contains(std::string("page: nothing named \"Connect_Lobby\" takes \"") +
                                 method + "\""));
    }
}

// ---------------------------------------------------------------------------------------
// Region

TEST(LobbyRegion, ChoosingARegionStoresItLogsDisconnectsAndReloadsTheLobby) {
    struct Case {
        int index;
        std::string before, after, line;
    };
    // Each case starts from a region other than the one it picks, so that the choice is a real
    // change; "eu" is therefore chosen from "us".
    for (const Case& k : {Case{1, "eu", "us", "Re US"}, Case{2, "eu", "asie", "Re ASIE"},
                          Case{0, "us", "eu", "Re EU"}}) {
        SCOPED_TRACE(k.line);
        fakes::FakeDevice device;
        engine::LogCapture log;
        auto c = lobbyWith({{std::string(names::keys::server), k.before}});
        // A Ref turns false once its object is destroyed, which is how the check after the next
        // frame sees that the old lobby is gone. A plain pointer could not tell.
        engine::Ref<Lobby> first = lobbyOf(*c);
        {
            engine::Engine::Scope scope(c->e());
            first->regionDropdown->select(k.index);
        }
        // No frame has run yet, so everything checked from here to the pending reLobby call
        // happened inside select(): the region is stored before the connection is dropped, and the
        // reload is only scheduled.
        EXPECT_EQ(c->e().settings().getString(names::keys::server), k.after);
        const int chosen = logIndex(log, k.line);
        // Stops the test when the line is missing. With -1 the next check would look for
        // "setServer" at index 0 and could pass by accident.
        ASSERT_GE(chosen, 0);
        EXPECT_EQ(logIndex(log, "setServer"), chosen + 1);
        EXPECT_EQ(first->region, k.after);
        EXPECT_TRUE(first->regionChanged);
        EXPECT_FALSE(c->net().connected());
        EXPECT_TRUE(first->isInvoking(names::calls::reLobby));
        c->frame(); // the disconnection arrives; the lobby loads again at the frame's end
        EXPECT_FALSE(first);
        c->frame(); // the new lobby's start
        Lobby* again = lobbyOf(*c);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
        EXPECT_EQ(again->region, k.after);
        // The flag lives in the lobby object, so the new lobby begins without it and does not take
        // a later disconnection for one caused by a choice of region.
        EXPECT_FALSE(again->regionChanged);
        EXPECT_EQ(again->regionDropdown->value, k.index);
        EXPECT_TRUE(c->net().connected()) << "offline mode again";
    }
}

TEST(LobbyRegion, ChoosingUsFromTheListWithTheMouse) {
    fakes::FakeDevice device;
    auto c = inLobby();
    ui::Dropdown* list = lobbyOf(*c)->regionDropdown.get();
    ASSERT_TRUE(click(*c, "dropboxSV"));
    ASSERT_TRUE(list->expanded());
    // Option 1 is "us". Its rectangle is read once the list is open, and pressing and releasing at
    // its centre within one frame makes a whole click.
    const engine::Vec2 us = list->optionRect(1).center();
    c->frame([us](engine::Input& in) {
        in.addPointerEvent({0, engine::PointerPhase::Down, us});
        in.addPointerEvent({0, engine::PointerPhase::Up, us});
    });
    EXPECT_EQ(c->e().settings().getString(names::keys::server), "us");
    // As in the test above, one frame takes up the disconnection and reloads the lobby, and the
    // next one starts the new lobby.
    c->frames(2);
    ASSERT_NE(lobbyOf(*c), nullptr);
    EXPECT_EQ(lobbyOf(*c)->region, "us");
}

// A name typed but not yet stored outlives the lobby's reload for the new region (the field is
// still being edited when the list is opened) and a visit to the workshop; Enter stores it.
TEST(LobbyRegion, ATypedNameIsKeptThroughAChangeOfRegion) {
    fakes::FakeDevice device;
    auto c = lobbyWith({{std::string(names::keys::name), "Ada"}});
    Lobby* lobby = lobbyOf(*c);
    // The plain pointer serves only until the reload destroys the lobby; after that, only the Ref
    // may still be asked.
    engine::Ref<Lobby> first = lobby;
    ASSERT_TRUE(click(*c, "inputName"));
    gametest::type(*c, "lace");
    ASSERT_EQ(lobby->nameInput->text, "Adalace");
    ui::Dropdown* list = lobby->regionDropdown.get();
    ASSERT_TRUE(click(*c, "dropboxSV"));
    ASSERT_TRUE(list->expanded());
    const engine::Vec2 us = list->optionRect(1).center();
    c->frame([us](engine::Input& in) {
        in.addPointerEvent({0, engine::PointerPhase::Down, us});
        in.addPointerEvent({0, engine::PointerPhase::Up, us});
    });
    c->frames(2); // the lobby again, for "us"
    Lobby* again = lobbyOf(*c);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(first) << "a new lobby";
    EXPECT_EQ(again->region, "us");
    EXPECT_EQ(again->nameInput->text, "Adalace");
    EXPECT_EQ(c->e().settings().getString(names::keys::name), "Adalace");
}

TEST(LobbyRegion, ATypedNameIsStoredByEnterAndBeforeTheWorkshop) {
    struct Case {
        const char* what;
        std::function<void(Client&)> then;
    };
    const Case cases[] = {
        {"Enter",
         [](Client& c) { c.frame([](engine::Input& in) { in.pressKey(engine::Key::Enter); }); }},
        {"the workshop", [](Client& c) { EXPECT_TRUE(click(c, "btn_craft")); }},
        {"a region chosen in code",
         [](Client& c) {
             // Nothing is clicked here, so the field does not lose its focus to another control
             // first: choosing the region has to store the typed name by itself.
             engine::Engine::Scope scope(c.e());
             lobbyOf(c)->regionDropdown->select(2);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fakes::FakeDevice device;
        auto c = lobbyWith({{std::string(names::keys::name), "Ada"}});
        ASSERT_TRUE(click(*c, "inputName"));
        gametest::type(*c, "m");
        // The field already shows "Adam" while the setting is still "Ada". This check proves that
        // the step run next is what stores the name, not the typing.
        EXPECT_EQ(c->e().settings().getString(names::keys::name), "Ada") << "not while typing";
        k.then(*c);
        EXPECT_EQ(c->e().settings().getString(names::keys::name), "Adam");
    }
    // An emptied field keeps the stored name.
    auto c = lobbyWith({{std::string(names::keys::name), "Ada"}});
    lobbyOf(*c)->nameInput->text.clear();
    ASSERT_TRUE(click(*c, "btn_craft"));
    EXPECT_EQ(c->e().settings().getString(names::keys::name), "Ada");
}

TEST(LobbyRegion, WithoutInternetAChangeOfRegionLeadsToTheOpeningScene) {
    // Here the device reports no network, so the same choice of region that elsewhere reloads the
    // lobby ends in the opening scene. The region is stored all the same and is there for the next
    // visit.
    fakes::FakeDevice device(device::Platform::Other, device::Reachability::NotReachable);
    auto c = inLobby();
    {
        engine::Engine::Scope scope(c->e());
        lobbyOf(*c)->regionDropdown->select(1);
    }
    c->frame();
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_start);
    EXPECT_EQ(c->e().settings().getString(names::keys::server), "us");
}

TEST(LobbyRegion, ADisconnectionThePlayerDidNotAskForLeadsToTheOpeningScene) {
    fakes::FakeDevice device;
    auto c = inLobby();
    {
        engine::Engine::Scope scope(c->e());
        // No region was chosen, so the disconnection that follows counts as unexpected and leads
        // to the opening scene, even though the device is not set up as offline.
        lobbyOf(*c)->reconnect();
    }
    c->frame();
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_start);
}

// ---------------------------------------------------------------------------------------
// Workshop and the way back

TEST(LobbyWorkshop, TheWorkshopButtonLoadsTheWorkshop) {
    auto c = inLobby();
    int built = 0;
    // The workshop is registered as a scene that builds nothing and counts its loads, so the test
    // checks the button without depending on the workshop's contents, and a double load would show
    // as 2.
    c->e().registerScene(std::string(names::scenes::room_craft),
                         [&built](engine::Engine&) { ++built; });
    ASSERT_TRUE(click(*c, "btn_craft"));
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_craft);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(c->net().connected()) << "a plain load: the service is left as it was";
}

TEST(LobbyWayBack, LeavingAMatchLeadsToTheLobbyWherePlayStartsAFreshMatch) {
    engine::LogCapture quiet;
    auto c = inLobby();
    ASSERT_TRUE(click(*c, "btn_play"));
    c->frames(3);
    ASSERT_NE(c->localHero(), nullptr);
    // Kept so that the hero of the first match can be shown to be gone after the return, not
    // carried over into the lobby or the next match.
    engine::Ref<HeroController> first = c->localHero();
    {
        engine::Engine::Scope scope(c->e());
        c->e().published<MatchRoom>()->exitMatch();
    }
    // Leaving takes some game time, so the test runs well past it before looking for the lobby.
    c->seconds(2.5f);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
    EXPECT_FALSE(first);
    // Long enough for a press left over from the first match, or a delayed call, to start another
    // match by itself if one were still pending.
    c->seconds(4);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name) << "the lobby waits for the player";
    ASSERT_TRUE(click(*c, "btn_play"));
    c->frames(3);
    ASSERT_NE(c->localHero(), nullptr) << "the new match has its own hero";
    EXPECT_TRUE(c->net().inRoom());
    EXPECT_EQ(c->e().settings().getInt(names::keys::ads), 1) << "the departure was counted once";
}

TEST(LobbyKeys, EscapeQuitsFromTheOpeningSceneAndTheLobby) {
    // Each scene gets a client of its own, because the quit request stays with the engine it was
    // made to. The check before the key press shows that opening the scene does not itself ask to
    // quit.
    for (auto scene : {names::scenes::room_start, names::scenes::room_name}) {
        SCOPED_TRACE(std::string(scene));
        Client c;
        c.e().loadSceneNow(scene);
        c.frame();
        EXPECT_FALSE(c.e().quitRequested());
        c.frame([](engine::Input& in) { in.pressKey(engine::Key::Escape); });
        EXPECT_TRUE(c.e().quitRequested());
    }
}

} // namespace
