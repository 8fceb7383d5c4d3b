/*
 * Checks a log file that appends lines across runs, limits its size by moving the full file aside,
 * and reports why it could not be opened. The fixture gives each of its tests a fresh temporary
 * folder and reads the files back from disk, so the checks see what was really written and not
 * what the object remembers. The default path is tested apart from the fixture, by changing
 * environment variables only.
 */
#include "platform/engine/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() replaces the X characters in place, so it needs a writable string, and the
        // folder's real name is known only afterwards.
        std::string pattern = (fs::temp_directory_path() / "arena-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The folders "state" and "arena" are not created here, so opening the log has to make
        // them.
        file_ = dir_ / "state" / "arena" / "arena.log";
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw when a removal fails, so cleaning up
        // cannot hide the result of the test.
        fs::remove_all(dir_, ec);
    }
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::vector<std::string> lines(const fs::path& path) {
        std::vector<std::string> out;
        std::istringstream in(readFile(path));
        for (std::string l; std::getline(in, l);) {
            out.push_back(l);
        }
        return out;
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(LogFileTest, LinesArriveAsTheTerminalShowsThemAndAreAppendedAcrossRuns) {
    {
        LogFile log(file_);
        ASSERT_TRUE(log.isOpen()) << log.problem();
        log.write(LogLevel::Info, "ErSCOROOREEE10");
        log.write(LogLevel::Warning, "audio: no sound");
        // Written at once, not when the file closes: a crash loses no line.
        EXPECT_EQ(lines(file_),
                  (std::vector<std::string>{"ErSCOROOREEE10", "warning: audio: no sound"}));
    }
    LogFile again(file_);
    again.write(LogLevel::Error, "settings: cannot save");
    EXPECT_EQ(lines(file_), (std::vector<std::string>{"ErSCOROOREEE10", "warning: audio: no sound",
                                                      "error: settings: cannot save"}));
}

TEST_F(LogFileTest, StaysWithinItsBoundAndKeepsOnePreviousFile) {
    constexpr std::uintmax_t kBound = 200;
    LogFile log(file_, kBound);
    std::vector<std::string> written;
    for (int i = 0; i < 100; ++i) {
        written.push_back("line " + std::to_string(i) + " of the match");
        log.write(LogLevel::Info, written.back());
        ASSERT_LE(fs::file_size(file_), kBound) << i;
    }
    const fs::path previous = LogFile::previousPath(file_);
    ASSERT_TRUE(fs::exists(previous));
    EXPECT_LE(fs::file_size(previous), kBound);
    // The newest lines are in the file, the ones just before them in the previous file, and
    // nothing else is kept.
    std::vector<std::string> kept = lines(previous);
    for (const std::string& l : lines(file_)) {
        kept.push_back(l);
    }
    ASSERT_FALSE(kept.empty());
    // As many of the last written lines as were kept. Comparing them with the previous file
    // followed by the current one shows that no line was lost or doubled at the move.
    const std::vector<std::string> tail(written.end() - static_cast<long>(kept.size()),
                                        written.end());
    EXPECT_EQ(kept, tail);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file_.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 2);
}

TEST_F(LogFileTest, AFileAlreadyFullIsMovedAsideWhenOpened) {
    fs::create_directories(file_.parent_path());
    // 301 bytes with the newline, already over the bound of 200 before the log is opened. The
    // older previous file is there to show that it gets replaced.
    std::ofstream(file_) << std::string(300, 'x') << '\n';
    std::ofstream(LogFile::previousPath(file_)) << "older\n";
    LogFile log(file_, 200);
    log.write(LogLevel::Info, "fresh");
    EXPECT_EQ(lines(file_), std::vector<std::string>{"fresh"});
    EXPECT_EQ(readFile(LogFile::previousPath(file_)), std::string(300, 'x') + '\n');
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedSaysWhyAndTakesNoLines) {
    fs::create_directories(dir_);
    // A regular file stands where a folder is needed, so the path below it cannot be created.
    std::ofstream(dir_ / "blocker") << "a file where the folder should be";
    LogFile log(dir_ / "blocker" / "arena" / "arena.log");
    EXPECT_FALSE(log.isOpen());
    EXPECT_NE(log.problem().find("blocker"), std::string::npos) << log.problem();
    log.write(LogLevel::Error, "nowhere to go");
    EXPECT_EQ(readFile(dir_ / "blocker"), "a file where the folder should be");

    LogFile none{fs::path()};
    EXPECT_FALSE(none.isOpen());
    EXPECT_FALSE(none.problem().empty());
}

TEST(LogFilePath, FollowsTheStateFolderRules) {
    // A null pointer means the variable is unset and "" means it is set but empty; both count as
    // not given. A relative XDG_STATE_HOME is ignored in favour of HOME, and with neither usable
    // the path is empty.
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/st", "/home/u", "/st/arena/arena.log"},
        {"", "/home/u", "/home/u/.local/state/arena/arena.log"},
        {"relative/st", "/home/u", "/home/u/.local/state/arena/arena.log"},
        {nullptr, "/home/u", "/home/u/.local/state/arena/arena.log"},
        {"/st", nullptr, "/st/arena/arena.log"},
        {nullptr, "", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " +
                     (c.home ? c.home : "(unset)"));
        const test_support::ScopedEnv env{{"XDG_STATE_HOME", c.xdg}, {"HOME", c.home}};
        EXPECT_EQ(LogFile::defaultPath(), c.expected);
    }
}

} // namespace
} // namespace engine
