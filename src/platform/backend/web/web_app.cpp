/*
 * Drives one engine from the browser's animation callback. open() builds the parts and hooks them
 * to the page and the engine, run() registers the callback and returns, and from then on frame()
 * does the work. Drawing is reached indirectly: the engine's frame calls the hook set in open(),
 * which fills the draw list and replays it. The previous frame's time links frame() with
 * setHidden(), which resets it.
 */
#include "platform/backend/web/web_app.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <string>

#include "platform/engine/log.h"

EM_JS(void, webjs_console_line, (int level, const char* text, int len),
      { ArenaWeb.log(level, UTF8ToString(text, len)); });
EM_JS(void, webjs_canvas_sync, (float* out), { ArenaWeb.canvas.sync(out); });
EM_JS(void, webjs_page_started, (), { ArenaWeb.page("arenaStarted"); });
EM_JS(void, webjs_page_ended, (), { ArenaWeb.page("arenaEnded"); });

namespace webbackend {
namespace {

void frameThunk(void* app) {
    static_cast<App*>(app)->frame(emscripten_get_now());
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* app) {
    static_cast<App*>(app)->setHidden(e->hidden != 0);
    return EM_FALSE;
}

} // namespace

void installConsoleLog() {
    engine::setLogSink([](engine::LogLevel level, std::string_view text) {
        const int l = level == engine::LogLevel::Error     ? 2
                      : level == engine::LogLevel::Warning ? 1
                                                           : 0;
        webjs_console_line(l, text.data(), static_cast<int>(text.size()));
    });
}

App::App(engine::Engine& engine) : engine_(engine) {}

// Detaches what would still point at this object. The shared device and host page pointers are
// cleared only if they still name this app's own, so a replacement set by others stays.
App::~App() {
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    engine_.setDrawHook({});
    if (device_ && &device::current() == device_.get()) {
        device::setCurrent(nullptr);
    }
    if (page_ && &device::hostPage() == page_.get()) {
        device::setHostPage(nullptr);
    }
}

bool App::open(AppDef def) {
    installConsoleLog();
    def_ = std::move(def);
    // The log sink is already in place here, so a missing canvas shows in the console. Nothing
    // else has been built or hooked yet.
    if (!replayer_.attach(def_.canvasId)) {
        return false;
    }
    input_ = std::make_unique<InputBridge>(engine_, std::string("#") + def_.canvasId);
    device_ = std::make_unique<WebDevice>();
    page_ = std::make_unique<WebHostPage>(engine_);
    device::setHostPage(page_.get());
    // Needs input_, which receives the geometry, and gives the engine its screen size before the
    // first frame if the canvas is laid out.
    syncCanvas();
    engine_.setDrawHook([this] { draw(); });
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    return true;
}

// Repeated events with the same state change nothing, so the engine's pause is switched only on a
// real change.
void App::setHidden(bool hidden) {
    if (hidden != paused_) {
        paused_ = hidden;
        engine_.pause(hidden);
        last_ = -1; // the time spent hidden is not game time
    }
}

void App::syncCanvas() {
    float g[6] = {};
    webjs_canvas_sync(g);
    if (!(g[2] > 0) || !(g[3] > 0)) {
        return; // not laid out (yet): keep the last size
    }
    input_->setGeometry({g[0], g[1], g[2], g[3], g[4], g[5]});
    // Fractions are cut off: 1279.9 becomes 1279.
    const int w = static_cast<int>(g[4]), h = static_cast<int>(g[5]);
    if (w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        engine_.setScreenSize(w, h);
    }
}

void App::draw() {
    list_.clear();
    if (def_.buildFrame) {
        def_.buildFrame(engine_, list_, replayer_.measurer());
    }
    // With nothing built, one bare pass of the screen's size is still sent.
    if (list_.passes.empty()) {
        render::Pass screen;
        screen.width = width_;
        screen.height = height_;
        list_.passes.push_back(std::move(screen));
    }
    replayer_.replay(list_);
}

int App::run() {
    running_ = true;
    // A rate of 0 means requestAnimationFrame, and the last 0 makes the call return instead of
    // never coming back.
    emscripten_set_main_loop_arg(frameThunk, this, 0, 0);
    return 0;
}

void App::stop() {
    running_ = false;
    ended_ = true;
    emscripten_cancel_main_loop();
    engine::logInfo("the game has ended");
    webjs_page_ended();
}

void App::frame(double now) {
    if (!running_) {
        return;
    }
    syncCanvas();
    // Used when there is no previous time: on the first frame and on the first after a change of
    // visibility.
    float dt = 1.0f / 60.0f;
    if (last_ >= 0) {
        dt = std::clamp(static_cast<float>((now - last_) / 1000.0), 0.0f, kMaxFrameTime);
    }
    last_ = now;
    engine_.runFrame(dt);
    input_->textField().sync();
    // What happens on the page until the next call belongs to the next frame.
    engine_.input().beginFrame();
    const double end = emscripten_get_now();
    // A ring indexed by the count before it is raised: frames 0 to 299 fill the slots in turn, and
    // frame 300 overwrites slot 0.
    frameMs_[static_cast<std::size_t>(frames_ % kTimedFrames)] = end - now;
    if (++frames_ == 1) {
        firstFrameAt_ = end;
        webjs_page_started();
    }
    // The device's request is passed to the engine first, so the single test below covers both
    // sources.
    if (device_->quitRequested()) {
        engine_.quit();
    }
    if (engine_.quitRequested()) {
        stop();
    }
}

double App::frameMsAgo(int ago) const {
    if (ago < 0 || ago >= kTimedFrames || ago >= frames_) {
        return 0;
    }
    // After 301 frames, ago 0 gives slot 300 % 300 = 0 and ago 1 gives slot 299.
    return frameMs_[static_cast<std::size_t>((frames_ - 1 - ago) % kTimedFrames)];
}

double App::averageFrameMs() const {
    // Until the ring is full, only the first n slots hold times; afterwards all do, and their
    // order does not matter to a mean.
    const long long n = std::min<long long>(frames_, kTimedFrames);
    if (n == 0) {
        return 0;
    }
    double sum = 0;
    for (long long i = 0; i < n; ++i) {
        sum += frameMs_[static_cast<std::size_t>(i)];
    }
    return sum / static_cast<double>(n);
}

} // namespace webbackend
