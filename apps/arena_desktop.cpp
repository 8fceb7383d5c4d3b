// The desktop game: one engine in an SDL window.
//   arena                                   play
//   arena --screenshot FILE.png --after S   play S seconds of game time with the scripted
//                                           player, write the screen to FILE.png, exit
//   arena --fixed-fps N                     advance game time by 1/N per frame
//   arena --seed N                          seed the game's random source
//   arena --scene NAME                      open that scene (room_craft: the workshop) instead
//                                           of the usual first one; a developer's shortcut
//   arena --verbose                         every log line on the terminal too, not only
//                                           warnings and errors (all of them are kept in
//                                           the log file, see sdlbackend::DesktopLog)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "game_start.h"
#include "platform/backend/sdl/app.h"
#include "platform/backend/sdl/desktop_log.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/engine/settings_file.h"
#include "platform/frame/scene_renderer.h"
#include "tools/scripted_pilot.h"

namespace {

struct Options {
    std::string screenshot;
    double after = 3;
    int fixedFps = 0;
    unsigned long long seed = 0; // 0: from the clock (play), 1 (screenshots)
    bool seedGiven = false;
    std::string scene; // empty: the game's first scene
    bool verbose = false;
};

void usage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: arena [--screenshot FILE.png [--after SECONDS]] [--fixed-fps N] [--seed N]\n"
        "             [--scene NAME] [--verbose]\n"
        "  the game's log is kept in %s\n",
        engine::LogFile::defaultPath().empty() ? "no file (neither XDG_STATE_HOME nor HOME is set)"
                                               : engine::LogFile::defaultPath().c_str());
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        char* end = nullptr;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--screenshot" && (v = value())) {
            o.screenshot = v;
        } else if (arg == "--after" && (v = value())) {
            o.after = std::strtod(v, &end);
            if (*end || !(o.after >= 0)) {
                return false;
            }
        } else if (arg == "--fixed-fps" && (v = value())) {
            o.fixedFps = static_cast<int>(std::strtol(v, &end, 10));
            if (*end || o.fixedFps <= 0 || o.fixedFps > 1000) {
                return false;
            }
        } else if (arg == "--scene" && (v = value())) {
            o.scene = v;
            if (o.scene.empty()) {
                return false;
            }
        } else if (arg == "--seed" && (v = value())) {
            o.seed = std::strtoull(v, &end, 10);
            o.seedGiven = !*end;
            if (*end) {
                return false;
            }
        } else {
            return false;
        }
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
                              : (static_cast<unsigned long long>(std::random_device{}()) << 32 |
                                 std::random_device{}());
    }

    auto settings = std::make_shared<engine::SettingsStore>(
        std::make_unique<engine::FileSettingsBackend>(engine::FileSettingsBackend::defaultPath()));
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
