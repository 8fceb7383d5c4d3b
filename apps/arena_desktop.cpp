// The desktop game: one engine in an SDL window.
//   arena                                   play
//   arena --screenshot FILE.png --after S   play S seconds of game time with the scripted
//                                           player, write the screen to FILE.png, exit; the
//                                           run keeps its settings in memory and posts no
//                                           score unless a setting names a server
//   arena --settings FILE                   keep the settings in FILE instead of the
//                                           player's own (a screenshot run too)
//   arena --fixed-fps N                     advance game time by 1/N per frame
//   arena --seed N                          seed the game's random source
//   arena --scene NAME                      open that scene (room_craft: the workshop) instead
//                                           of the usual first one; a developer's shortcut
//   arena --verbose                         every log line on the terminal too, not only
//                                           warnings and errors (all of them are kept in
//                                           the log file, see sdlbackend::DesktopLog)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "core/game_config.h"
#include "game_start.h"
#include "platform/backend/sdl/app.h"
#include "platform/backend/sdl/desktop_log.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/engine/settings_file.h"
#include "platform/frame/scene_renderer.h"
#include "tools/command_line.h"
#include "tools/scripted_pilot.h"

namespace {

constexpr double kMaxAfter = 86400;

struct Options {
    std::string screenshot;
    double after = 3;
    bool afterGiven = false;
    int fixedFps = 0;
    std::uint64_t seed = 0; // from the clock when not given (play), 1 (screenshots)
    bool seedGiven = false;
    std::string scene;    // empty: the game's first scene
    std::string settings; // empty: the player's own (play), none kept (screenshots)
    bool verbose = false;
};

void usage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: arena [--screenshot FILE.png [--after SECONDS]] [--fixed-fps N] [--seed N]\n"
        "             [--scene NAME] [--settings FILE] [--verbose]\n"
        "  the game's log is kept in %s\n",
        engine::LogFile::defaultPath().empty() ? "no file (neither XDG_STATE_HOME nor HOME is set)"
                                               : engine::LogFile::defaultPath().c_str());
}

// Fills `o`; on a bad command line says why on stderr and returns false.
bool parse(int argc, char** argv, Options& o) {
    const auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "arena: %s\n", why.c_str());
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        }
        if (arg == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (arg != "--screenshot" && arg != "--after" && arg != "--fixed-fps" && arg != "--seed" &&
            arg != "--scene" && arg != "--settings") {
            return refuse("unknown option \"" + arg + "\"");
        }
        if (i + 1 >= argc) {
            return refuse(arg + " needs a value");
        }
        const char* v = argv[++i];
        if (arg == "--screenshot") {
            if (!*v) {
                return refuse("--screenshot wants the name of the PNG file to write");
            }
            o.screenshot = v;
        } else if (arg == "--settings") {
            if (!*v) {
                return refuse("--settings wants the name of the settings file");
            }
            o.settings = v;
        } else if (arg == "--scene") {
            if (!*v) {
                return refuse("--scene wants the name of a scene");
            }
            o.scene = v;
        } else if (arg == "--after") {
            const std::optional<double> after = tools::parseDecimal(v, 0, kMaxAfter);
            if (!after) {
                return refuse(tools::secondsRefusal(arg, v, 0, kMaxAfter));
            }
            o.after = *after;
            o.afterGiven = true;
        } else if (arg == "--fixed-fps") {
            const std::optional<std::uint64_t> fps = tools::parseWholeNumber(v, 1, 1000);
            if (!fps) {
                return refuse(tools::wholeNumberRefusal(arg, v, 1, 1000));
            }
            o.fixedFps = static_cast<int>(*fps);
        } else {
            constexpr std::uint64_t kMaxSeed = std::numeric_limits<std::uint64_t>::max();
            const std::optional<std::uint64_t> seed = tools::parseWholeNumber(v, 0, kMaxSeed);
            if (!seed) {
                return refuse(tools::wholeNumberRefusal(arg, v, 0, kMaxSeed));
            }
            o.seed = *seed;
            o.seedGiven = true;
        }
    }
    if (o.afterGiven && o.screenshot.empty()) {
        return refuse("--after is the time before the screenshot; it needs --screenshot");
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage(stderr);
        return 2;
    }
    const sdlbackend::DesktopLog log({.verbose = opt.verbose});
    const bool screenshot = !opt.screenshot.empty();
    if (!opt.seedGiven) {
        opt.seed = screenshot ? 1
                              : (static_cast<std::uint64_t>(std::random_device{}()) << 32 |
                                 std::random_device{}());
    }

    // A screenshot run is a replay, not the player's game: it keeps its settings to itself (in
    // memory, unless --settings names a file) and reaches only servers a setting names, so
    // that nothing of it shows in the player's own settings or leaderboard.
    if (!screenshot) {
        config::useLocalServerByDefault();
    }
    std::unique_ptr<engine::SettingsBackend> stored;
    if (!opt.settings.empty()) {
        stored = std::make_unique<engine::FileSettingsBackend>(opt.settings);
    } else if (!screenshot) {
        stored = std::make_unique<engine::FileSettingsBackend>(
            engine::FileSettingsBackend::defaultPath());
    }
    auto settings = std::make_shared<engine::SettingsStore>(std::move(stored));
    engine::Engine engine({.seed = opt.seed, .settings = settings});

    sdlbackend::AppDef def;
    def.buildFrame = frame::buildDrawList;
    if (opt.fixedFps > 0) {
        def.fixedFrameTime = 1.0f / static_cast<float>(opt.fixedFps);
    }
    if (screenshot) {
        // A screenshot run is a replayable match: fixed frames, no waiting for the display, no
        // sound.
        def.video.vsync = false;
        if (def.fixedFrameTime <= 0) {
            def.fixedFrameTime = 1.0f / 60.0f;
        }
        def.screenshotPath = opt.screenshot;
        def.screenshotAfter = opt.after;
        def.script = tools::scriptedPlayerInput;
        def.audio = false;
    }

    apps::installMedia();
    sdlbackend::App app(engine);
    if (!app.open(def)) {
        return 1;
    }
    if (!apps::startGame(app, engine, opt.scene)) {
        std::fprintf(stderr, "arena: there is no scene named \"%s\"\n", opt.scene.c_str());
        return 2;
    }
    return app.run();
}
