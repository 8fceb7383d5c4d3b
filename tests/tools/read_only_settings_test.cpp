// A settings file read for a headless run: its keys as the game reads them, nothing ever
// written back, and a file the game could not read whole refused; the match runner reports
// how the player's vehicle started with them.
#include "tools/read_only_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "tools/match_runner.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a temporary directory of its own, in which settings files are written, opened
// through tools::readOnlySettings and then compared byte for byte with what was written. Counting
// the directory's entries shows whether opening or flushing left another file behind. The last
// test passes such a store to a MatchRunner and checks how the vehicle started. SetUp must run
// before any helper, since they all work under dir.
class ReadOnlySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process share the path, so TearDown has to empty it for the next entry count to hold.
        dir = fs::temp_directory_path() / ("read_only_settings_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Binary mode keeps the newlines exact for later comparison.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    static std::string read(const fs::path& p) {
        std::ostringstream out;
        out << std::ifstream(p, std::ios::binary).rdbuf();
        return out.str();
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    engine::LogCapture log;
    fs::path dir;
};

// A player's file with a design of two parts, "MY DESIGN" on or off.
std::string designFile(int switchOn) {
    // Each line after the header is a type letter, a key and a value, separated by tabs. The slot0
    // count of 2 must match the rows of parts below.
    std::string text = "arena-settings 1\ns\tname\tAnn\ni\tmydesign\t" + std::to_string(switchOn) +
                       "\ni\tslot0\t2\n";
    const char* parts[2][3] = {{"jet_small", "-1", "0"}, {"gun_light", "0", "1"}};
    for (int i = 0; i < 2; ++i) {
        const std::string k = "slot0_" + std::to_string(i);
        // For i = 0 this gives the key slot0_0name with the value jet_small, then slot0_0px = -1
        // and slot0_0py = 0.
        text += "s\t" + k + "name\t" + parts[i][0] + "\n";
        text += "f\t" + k + "px\t" + parts[i][1] + "\nf\t" + k + "py\t" + parts[i][2] + "\n";
    }
    return text;
}

TEST_F(ReadOnlySettingsTest, TheKeysAreReadAndWhatTheRunStoresNeverReachesTheFile) {
    const fs::path file = write("settings.txt", designFile(1));
    std::string problem;
    auto store = tools::readOnlySettings(file, problem);
    ASSERT_NE(store, nullptr) << problem;
    EXPECT_EQ(store->getString(names::keys::name), "Ann");
    EXPECT_EQ(store->getInt(names::keys::slot0), 2);
    store->setString(names::keys::name, "Bob");
    // The flush comes after a change, so an unchanged file below proves that the write was
    // dropped.
    store->flush();
    EXPECT_EQ(store->getString(names::keys::name), "Bob") << "kept in memory";
    EXPECT_FALSE(store->dirty());
    EXPECT_EQ(read(file), designFile(1));
    EXPECT_EQ(entries(), 1u) << "no lock, temporary or damaged file beside it";
}

TEST_F(ReadOnlySettingsTest, AFileTheGameCannotReadWholeIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* what;
        const char* text; // nullptr: no file
        const char* problem;
    };
    const Case cases[] = {
        {"no file", nullptr, "there is no settings file"},
        {"a damaged line", "arena-settings 1\ns\tname\tAnn\ni\tslot0\n", "cannot read"},
        {"not a settings file", "hello\n", "cannot read"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const fs::path file = k.text ? write("s.txt", k.text) : dir / "none.txt";
        std::string problem;
        EXPECT_EQ(tools::readOnlySettings(file, problem), nullptr);
        EXPECT_NE(problem.find(k.problem), std::string::npos) << problem;
        if (k.text) {
            EXPECT_EQ(read(file), k.text);
            EXPECT_EQ(entries(), 1u) << "nothing set aside";
            // The next case expects exactly one entry again.
            fs::remove(file);
        }
    }
}

TEST_F(ReadOnlySettingsTest, TheRunnerReportsTheVehicleItsFirstMatchStartedWith) {
    for (const int on : {1, 0}) {
        SCOPED_TRACE(on ? "MY DESIGN on" : "off");
        std::string problem;
        auto store = tools::readOnlySettings(write("settings.txt", designFile(on)), problem);
        ASSERT_NE(store, nullptr) << problem;
        tools::MatchRunner match({.seed = 4, .settings = store});
        // Before the first step there is no count yet, which -1 tells apart from a start with 0
        // parts.
        EXPECT_EQ(match.startParts(), -1);
        for (int f = 0; f < 30; ++f) {
            ASSERT_TRUE(match.step());
        }
        EXPECT_EQ(match.startParts(), on ? 2 : 0);
        EXPECT_EQ(match.designUsed(), on == 1);
    }
}

} // namespace
