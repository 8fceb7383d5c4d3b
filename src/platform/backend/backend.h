// The backend contract on one screen: what a backend gives the engine and the game, and
// nothing else. The desktop (sdl/) and web (web/) backends keep all of it. The headless runner
// (headless/) keeps only the input feed (a script fills it) and the frame pacing (a fixed
// frame time, or free-running on the wall clock); it has no screen, sound or device.
//
//   Window or canvas  opens where frames are shown; reports its size in pixels through
//                     Engine::setScreenSize when it opens and whenever it changes.
//   Draw-list replay  a Replayer (below) behind the engine's draw hook: each frame the
//                     FrameBuilder fills the draw list, measuring text with the replayer's
//                     measurer, and the replayer plays it; sprites come from
//                     render::findSprite (platform/render/sprite_source.h).
//   Input feed        starts each input frame with Input::beginFrame, then reports into
//                     Engine::input() what happened since the last frame: the keys (as
//                     Input::keyEvent, auto-repeat included; Input::releaseAllKeys when
//                     the focus goes), the mouse position, pointer events (0 the mouse, 1..
//                     fingers; pixels, origin bottom-left) and typed text.
//   Device services   a device::Device (platform/device/device.h) that the program installs with
//                     device::setCurrent while it lives; its quit request ends the run.
//   Host page         (web) a device::HostPage (platform/device/host_page.h) installed with
//                     device::setHostPage while the app lives: the page's functions, its
//                     script evaluation, and its messages to the game (device::PageMessages);
//                     elsewhere the page-less bridge logs each call.
//   Settings backend  an engine::SettingsBackend the program hands to the engine's settings
//                     store (desktop: engine::FileSettingsBackend; web: localStorage).
//   Audio             makes Device::playSound and setMasterVolume heard (desktop: an SDL
//                     mixer; web: WebAudio); never waits.
//   Frame pacing      calls Engine::runFrame once per shown frame with the measured frame
//                     time capped at kMaxFrameTime (or a fixed frame time), pauses the engine
//                     while the window or page is hidden, and never blocks inside a frame.
//
// A backend with a screen wraps all of it in an App (below) around one engine: made, then
// opened with its own def (an AppDef and the backend's extras), then the game starts and
// run() hands the frames over; the run ends when the window closes or the game or device
// asks to quit.
#pragma once

#include <functional>

#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/render/draw_list.h"

namespace backend {

// The longest frame time handed to the engine: a stall (a debugger, a slow tab) is not a
// leap in game time.
constexpr float kMaxFrameTime = 0.1f;

// Fills a frame's draw list from the scene, laying text out with the given measurer.
using FrameBuilder =
    std::function<void(engine::Engine&, render::DrawList&, const render::TextMeasurer&)>;

class Replayer {
public:
    virtual ~Replayer() = default;
    // Draws the passes of one frame's list in order.
    virtual void replay(const render::DrawList& list) = 0;
    // Measures text as replay() draws it.
    virtual const render::TextMeasurer& measurer() const = 0;
};

// What every backend's app is opened with.
struct AppDef {
    // Fills the frame's draw list from the scene; without one the screen is cleared black.
    FrameBuilder buildFrame;
};

class App {
public:
    virtual ~App() = default;
    // Runs the frames until the end and returns the exit code where the program owns its loop
    // (desktop); where the host calls each frame (web) it hands the frame over and returns 0 at
    // once, and the app must outlive main().
    virtual int run() = 0;
    // True once the run is over.
    virtual bool ended() const = 0;
    // Frames run so far.
    virtual long long frames() const = 0;
    // The backend's device services, made by opening; the program installs them.
    virtual device::Device& device() = 0;
};

} // namespace backend
