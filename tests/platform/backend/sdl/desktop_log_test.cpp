// Where the desktop game's log lines go: all of them to the log file, only warnings and
// errors to the terminal unless verbose; a log file that cannot be kept is said once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/backend/sdl/desktop_log.h"
#include "platform/engine/log.h"

namespace {

namespace fs = std::filesystem;

// Each test logs the same four lines through play() and compares what reached the terminal with
// what reached the file, in a folder of its own.
class DesktopLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "arena-desktop-log-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the string's
        // own writable buffer.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form does not throw, so a failed clean-up cannot fail a test.
        fs::remove_all(dir_, ec);
    }
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What the terminal shows while the lines of a match start are logged.
    std::string play(const sdlbackend::DesktopLogDef& def) {
        // Capture starts before the log is opened, so a complaint about the file itself is
        // included. The inner block then closes the log before the text is returned, and callers
        // can read the finished file.
        testing::internal::CaptureStderr();
        {
            const sdlbackend::DesktopLog log(def);
            engine::logInfo("video: x11 driver");
            engine::logInfo("ErSCOROOREEE0");
            engine::logWarning("audio: cannot open the audio device; no sound");
            engine::logError("settings: cannot save");
        }
        return testing::internal::GetCapturedStderr();
    }

    fs::path dir_;
};

// Information lines carry no prefix; warnings and errors get theirs in the file and on the
// terminal alike.
const std::string kAllLines = "video: x11 driver\n"
                              "ErSCOROOREEE0\n"
                              "warning: audio: cannot open the audio device; no sound\n"
                              "error: settings: cannot save\n";

TEST_F(DesktopLogTest, TheTerminalShowsWarningsAndErrorsAndTheFileEverything) {
    // The "arena" folder does not exist yet, so the log has to create it.
    const fs::path file = dir_ / "arena" / "arena.log";
    EXPECT_EQ(play({.file = file}), "warning: audio: cannot open the audio device; no sound\n"
                                    "error: settings: cannot save\n");
    EXPECT_EQ(readFile(file), kAllLines);
}

TEST_F(DesktopLogTest, VerboseShowsEveryLineOnTheTerminal) {
    const fs::path file = dir_ / "arena" / "arena.log";
    EXPECT_EQ(play({.verbose = true, .file = file}), kAllLines);
    EXPECT_EQ(readFile(file), kAllLines);
}

TEST_F(DesktopLogTest, ALogFileThatCannotBeKeptIsSaidOnce) {
    // An ordinary file in the folder's place makes the path impossible whatever the user's
    // permissions, so the test also works as root.
    std::ofstream(dir_ / "blocker") << "a file where the folder should be";
    const std::string terminal = play({.file = dir_ / "blocker" / "arena.log"});
    // Takes the first line with its newline. Without any newline, npos + 1 wraps to 0 and the
    // result is empty, which fails the checks below.
    const std::string said = terminal.substr(0, terminal.find('\n') + 1);
    EXPECT_EQ(said.rfind("warning: log: ", 0), 0u) << terminal;
    EXPECT_NE(said.find((dir_ / "blocker").string()), std::string::npos) << terminal;
    EXPECT_NE(said.find("; the game's log is not kept\n"), std::string::npos) << terminal;
    // An exact match on the rest shows that the notice is not repeated for each later line, and
    // that the terminal goes on working without a file.
    EXPECT_EQ(terminal.substr(terminal.find('\n') + 1),
              "warning: audio: cannot open the audio device; no sound\n"
              "error: settings: cannot save\n");
}

TEST_F(DesktopLogTest, ThePreviousSinkIsBackAfterwards) {
    // Installed before play(), so it is the sink that has to come back. It must not see the four
    // lines logged in between, only the one that follows.
    engine::LogCapture outer;
    play({.file = dir_ / "arena.log"});
    engine::logInfo("after");
    EXPECT_EQ(outer.lines(), std::vector<std::string>{"after"});
}

} // namespace
