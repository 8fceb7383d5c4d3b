// The one rule of a player's name where the game takes one: typed or pasted into the lobby's
// field, and stored on the device (by an earlier version, or edited by hand) as the game
// starts, through the lobby or straight into a match. The room host's and the leaderboard's
// side of the rule are tested with them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/ui/text_input.h"
#include "platform/ui/utf8.h"
#include "scenes/match_start.h"
#include "support/lobby_fixture.h"

namespace {

using gametest::Client;

std::string times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

bool isFreshName(const std::string& name) {
    static const std::regex pattern("Player([1-9][0-9][0-9])");
    return std::regex_match(name, pattern);
}

struct Typed {
    const char* what;
    std::string input;
    std::string kept;
};

const std::vector<Typed>& typedCases() {
    static const std::vector<Typed> cases = {
        {"letters, marks and signs", "Zo\xc3\xab <i>%s</i", "Zo\xc3\xab <i>%s</i"},
        {"C1 controls",
         "A\xc2\x85"
         "B\xc2\x9f"
         "C\xc2\x80"
         "D",
         "ABCD"},
        {"C0 controls and DEL",
         "A\x7f"
         "B\t\x1b"
         "C\r\nD",
         "ABCD"},
        {"line and paragraph separators",
         "A\xe2\x80\xa8"
         "B\xe2\x80\xa9"
         "C",
         "ABC"},
        {"bytes that are not UTF-8",
         "\x80"
         "A\xff"
         "B\xc0\xaf"
         "C\xed\xa0\x80"
         "D",
         "ABCD"},
        {"twelve characters of four bytes, no more", times(13, "\xf0\x9f\x99\x82"),
         times(12, "\xf0\x9f\x99\x82")},
        {"twelve characters after what is left out", "\xc2\x85" + times(14, "a"), times(12, "a")},
    };
    return cases;
}

// The lobby's field, emptied and focused.
ui::TextInput* emptyFocusedField(Client& c) {
    ui::TextInput* field = gametest::lobbyOf(c)->nameInput.get();
    field->text.clear();
    return gametest::click(c, "inputName") && field->focused() ? field : nullptr;
}

TEST(NameField, TypingKeepsOnlyWhatANameMayHold) {
    for (const Typed& k : typedCases()) {
        SCOPED_TRACE(k.what);
        engine::LogCapture quiet;
        auto c = gametest::inLobby();
        ui::TextInput* field = emptyFocusedField(*c);
        ASSERT_NE(field, nullptr);
        // A character a frame, as keys give them.
        for (std::size_t i = 0; i < k.input.size();) {
            const std::string_view point = ui::utf8::at(k.input, i);
            i += point.size();
            gametest::type(*c, std::string(point));
        }
        EXPECT_EQ(field->text, k.kept);
    }
}

TEST(NameField, APasteKeepsOnlyWhatANameMayHoldAndTheNameIsPlayedAsKept) {
    for (const Typed& k : typedCases()) {
        SCOPED_TRACE(k.what);
        engine::LogCapture quiet;
        auto c = gametest::inLobby();
        ui::TextInput* field = emptyFocusedField(*c);
        ASSERT_NE(field, nullptr);
        gametest::type(*c, k.input); // all of it in one frame
        EXPECT_EQ(field->text, k.kept);
        // What the page's own field hands over on the web, whole.
        EXPECT_EQ(field->kept(k.input), k.kept);

        ASSERT_TRUE(gametest::click(*c, "btn_play"));
        EXPECT_EQ(c->e().settings().getString(names::keys::name), k.kept);
        EXPECT_EQ(c->net().nickname(), k.kept);
    }
}

// A name stored outside the rule is cut to what of it can stay, or replaced, with a log line,
// as the lobby opens or a match starts without it; it is stored so, and played so.
struct Stored {
    const char* what;
    std::string stored;
    std::string settled; // empty: a fresh name
};

const std::vector<Stored>& storedCases() {
    static const std::vector<Stored> cases = {
        {"a name", "Ada", "Ada"},
        {"twelve characters of four bytes", times(12, "\xf0\x9f\x99\x82"),
         times(12, "\xf0\x9f\x99\x82")},
        {"a C1 control inside",
         "A\xc2\x85"
         "da",
         "Ada"},
        {"more than twelve characters", "Abcdefghijklmnop", "Abcdefghijkl"},
        {"70 bytes", std::string(70, 'x'), std::string(12, 'x')},
        {"bytes that are not UTF-8 among letters",
         "Ad\xff"
         "a",
         "Ada"},
        {"nothing that can stay", "\xff\xfe\x01\xc2\x9b", ""},
        {"empty", "", ""},
    };
    return cases;
}

void expectSettled(const Stored& k, const std::string& name, const engine::LogCapture& log) {
    if (k.settled.empty()) {
        EXPECT_TRUE(isFreshName(name)) << name;
    } else {
        EXPECT_EQ(name, k.settled);
    }
    int warned = 0;
    for (const std::string& line : log.lines()) {
        if (line.rfind("name: the stored name breaks the name rule (", 0) == 0) {
            ++warned;
            EXPECT_NE(line.find("the name is now \"" + name + "\""), std::string::npos) << line;
            if (!k.stored.empty()) {
                EXPECT_EQ(line.find(k.stored), std::string::npos)
                    << "the stored text itself is not logged";
            }
        }
    }
    EXPECT_EQ(warned, k.stored == name ? 0 : 1) << "a line for a name changed, none for one kept";
}

TEST(StoredName, TheLobbyTakesAStoredNameOnlyWithinTheRule) {
    for (const Stored& k : storedCases()) {
        SCOPED_TRACE(k.what);
        engine::LogCapture log;
        auto c = std::make_unique<Client>(1);
        c->e().settings().setString(names::keys::name, k.stored);
        gametest::enterLobby(*c);
        const std::string name = c->e().settings().getString(names::keys::name);
        expectSettled(k, name, log);
        EXPECT_EQ(gametest::lobbyOf(*c)->nameInput->text, name);

        ASSERT_TRUE(gametest::click(*c, "btn_play"));
        EXPECT_EQ(c->net().nickname(), name);
        c->frames(3);
        ASSERT_NE(c->localHero(), nullptr);
        EXPECT_EQ(c->localHero()->playerName, name);
    }
}

TEST(StoredName, AMatchStartedWithoutTheLobbyTakesItOnlyWithinTheRuleToo) {
    for (const Stored& k : storedCases()) {
        SCOPED_TRACE(k.what);
        engine::LogCapture log;
        Client c(1);
        c.e().settings().setString(names::keys::name, k.stored);
        scenes::prepareMatchStart(c.e());
        const std::string name = c.e().settings().getString(names::keys::name);
        expectSettled(k, name, log);
        EXPECT_EQ(c.net().nickname(), name);
    }
}

} // namespace
