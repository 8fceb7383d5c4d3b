// The desktop backend as a whole: window and renderer, draw-list replay, events, audio and
// the device, around one engine. The desktop program loops over frame() (run() does it);
// each frame is: SDL events into the engine's input, the scripted player (if any), the
// engine's frame (whose drawing slot builds the draw list and replays it), the screenshot
// (if due: after drawing, before presenting), then present.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/sdl/audio.h"
#include "platform/backend/sdl/desktop_device.h"
#include "platform/backend/sdl/events.h"
#include "platform/backend/sdl/replay.h"
#include "platform/backend/sdl/video.h"
#include "platform/engine/engine.h"
#include "platform/render/draw_list.h"

namespace sdlbackend {

using InputScript = std::function<void(engine::Engine&, long long frame)>;

struct AppDef : backend::AppDef {
    VideoDef video;
    TextDef text;
    bool audio = true;
    float fixedFrameTime = 0; // > 0: every frame advances game time by this much
    // Non-empty: after `screenshotAfter` seconds of game time the screen is written there as
    // PNG, its summary line printed on stdout, and the run ends.
    std::string screenshotPath;
    double screenshotAfter = 0;
    // Plays the player: fills the input after the events of each frame (frames count from 1).
    InputScript script;
};

class App final : public backend::App {
public:
    explicit App(engine::Engine& engine);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the window, the renderer, audio and the device, and takes over the engine's draw
    // hook and screen size. False when there is no window (logged).
    bool open(AppDef def);

    // One frame of `deltaTime` seconds; false when the program should end (the window was
    // closed, the game or the device asked to quit, or the screenshot was taken).
    bool frame(float deltaTime);
    // Runs frames until the end, paced by vsync or else by the display's refresh rate (a
    // screenshot run is not paced). Frame times are measured and capped at 0.1 s unless the
    // frame time is fixed. Returns the exit code: 0, or 1 if a screenshot was asked for and
    // not written.
    int run() override;
    // True once a frame has ended the run (the window closed, a quit, the screenshot).
    bool ended() const override { return ended_; }

    Video& video() { return video_; }
    Replayer& replayer() { return *replayer_; }
    DesktopDevice& device() override { return *device_; }
    Mixer* mixer() { return mixer_.get(); }
    long long frames() const override { return frames_; }
    bool screenshotTaken() const { return screenshotTaken_; }
    const Pixels& screenshot() const { return shot_; }

    static constexpr float kMaxFrameTime = backend::kMaxFrameTime;

private:
    void draw();
    bool screenshotDue() const;

    engine::Engine& engine_;
    AppDef def_;
    Video video_;
    std::unique_ptr<Replayer> replayer_;
    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<DesktopDevice> device_;
    EventPump pump_;
    render::DrawList list_;
    long long frames_ = 0;
    bool ended_ = false;
    bool screenshotTaken_ = false;
    bool screenshotFailed_ = false;
    Pixels shot_;
};

} // namespace sdlbackend
