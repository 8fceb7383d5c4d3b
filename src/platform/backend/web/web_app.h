// The web backend as a whole, around one engine: the canvas replayer, the DOM input, the
// device (with WebAudio) and the browser's frame. The browser calls frame() once per
// animation frame (emscripten_set_main_loop on requestAnimationFrame); each frame is:
// fit the canvas to the window (setScreenSize when it changed), measure the frame time from
// performance.now (clamped to kMaxFrameTime), run the engine's frame (its drawing slot builds
// the draw list and replays it on the canvas), let the page's text field follow the game's
// (web_text_field.h), then start the next input frame, which gathers the DOM events until the
// next call. The app installs the host page bridge (web_host_page.h) while it lives. Nothing in it
// waits. A hidden page pauses the engine (visibilitychange) and the first frame after it counts as
// a normal one. When the game or the device asks to quit, the loop stops and the page's
// Module.arenaEnded() (if any) is called; the page cannot close itself.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "platform/backend/backend.h"
#include "platform/backend/web/canvas_replay.h"
#include "platform/backend/web/web_device.h"
#include "platform/backend/web/web_host_page.h"
#include "platform/backend/web/web_input.h"
#include "platform/engine/engine.h"
#include "platform/render/draw_list.h"

namespace webbackend {

struct AppDef : backend::AppDef {
    const char* canvasId = "canvas"; // the element id of the page's canvas
};

// Console lines for engine::log (info: console.log, warning: console.warn, error:
// console.error). Installed by App::open; harmless to call again.
void installConsoleLog();

class App final : public backend::App {
public:
    explicit App(engine::Engine& engine);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Finds the canvas, hooks the DOM events, makes the device, and takes over the engine's
    // draw hook and screen size. False (logged) when the page has no canvas.
    bool open(AppDef def);
    // Hands the frame to the browser and returns 0 at once; the app must outlive main().
    int run() override;
    // One frame; the browser's callback. `now` is performance.now() in milliseconds.
    void frame(double now);
    // The page was hidden (true) or shown again; the visibilitychange callback.
    void setHidden(bool hidden);

    WebDevice& device() override { return *device_; }
    CanvasReplayer& replayer() { return replayer_; }
    long long frames() const override { return frames_; }
    bool running() const { return running_; }
    // True once the game or the device asked to quit and the loop stopped.
    bool ended() const override { return ended_; }
    // Mean time spent in frame() over the last kTimedFrames frames (fewer at first), in ms.
    double averageFrameMs() const;
    // The time spent in frame() `ago` frames back (0: the last one), in ms; 0 beyond the last
    // kTimedFrames frames.
    double frameMsAgo(int ago) const;
    // When the first frame ended, in ms of the page's clock (from its navigation); 0 before.
    double firstFrameAt() const { return firstFrameAt_; }

    static constexpr float kMaxFrameTime = backend::kMaxFrameTime;
    static constexpr int kTimedFrames = 300;

private:
    void draw();
    void syncCanvas();
    void stop();

    engine::Engine& engine_;
    AppDef def_;
    CanvasReplayer replayer_;
    std::unique_ptr<InputBridge> input_;
    std::unique_ptr<WebDevice> device_;
    std::unique_ptr<WebHostPage> page_;
    render::DrawList list_;
    int width_ = 0, height_ = 0;
    double last_ = -1; // performance.now of the previous frame; <0: none yet
    bool paused_ = false;
    bool running_ = false;
    bool ended_ = false;
    long long frames_ = 0;
    std::array<double, kTimedFrames> frameMs_{};
    double firstFrameAt_ = 0;
};

} // namespace webbackend
