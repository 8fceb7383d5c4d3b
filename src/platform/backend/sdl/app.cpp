/*
 * Ties a window, replayer, mixer, device and event pump to one engine. open() comes first; run()
 * then calls frame() until it returns false. frame() pumps events, lets the script act, runs the
 * engine, whose draw hook calls draw(), and presents the result. Between frames run() paces the
 * loop and works out the next frame's time.
 */
#include "platform/backend/sdl/app.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/backend/sdl/screenshot.h"
#include "platform/engine/log.h"

namespace sdlbackend {

App::App(engine::Engine& engine) : engine_(engine) {}

App::~App() {
    // The hook holds this app's address, so it must go before the app does.
    engine_.setDrawHook({});
    // Another device may have been installed since; that one is left in place.
    if (device_ && &device::current() == device_.get()) {
        device::setCurrent(nullptr);
    }
    // The replayer's textures go before the renderer that made them (video_ is destroyed last).
    replayer_.reset();
}

bool App::open(AppDef def) {
    def_ = std::move(def);
    if (!video_.open(def_.video)) {
        return false;
    }
    replayer_ = std::make_unique<Replayer>(video_.renderer(), def_.text);
    if (def_.audio) {
        mixer_ = std::make_unique<Mixer>();
    }
    // The mixer is made before the device, which takes its address; without audio the device gets
    // a null mixer.
    device_ = std::make_unique<DesktopDevice>(DesktopDeviceDef{.mixer = mixer_.get()});
    engine_.setScreenSize(video_.outputWidth(), video_.outputHeight());
    engine_.setDrawHook([this] { draw(); });
    return true;
}

void App::draw() {
    list_.clear();
    if (def_.buildFrame) {
        def_.buildFrame(engine_, list_, replayer_->measurer());
    }
    if (list_.passes.empty()) {
        // A null target means the window itself, so the clear cannot land in a texture that was
        // left bound.
        SDL_SetRenderTarget(video_.renderer(), nullptr);
        SDL_SetRenderDrawColor(video_.renderer(), 0, 0, 0, 255);
        SDL_RenderClear(video_.renderer());
        return;
    }
    replayer_->replay(list_);
}

bool App::screenshotDue() const {
    // Called after the frame ran: game time at its end against the time asked for.
    const engine::Time& t = engine_.time();
    // The 1e-6 absorbs rounding in summed frame times, so a sum just under 1 still meets a
    // screenshotAfter of 1.
    return !def_.screenshotPath.empty() && !screenshotTaken_ &&
           t.time + static_cast<double>(t.deltaTime) >= def_.screenshotAfter - 1e-6;
}

bool App::frame(float deltaTime) {
    if (!video_.isOpen()) {
        return false;
    }
    const PumpResult events = pump_.pump(engine_, video_);
    if (events.texturesLost) {
        replayer_->dropTextures();
    }
    if (events.quit) {
        ended_ = true;
        return false;
    }
    ++frames_;
    if (def_.script) {
        def_.script(engine_, frames_);
    }
    engine_.runFrame(deltaTime);
    // The pixels are read before present(), because SDL does not promise to keep the drawn image
    // afterwards.
    if (screenshotDue()) {
        screenshotTaken_ = true;
        shot_ = video_.readPixels();
        if (writePng(def_.screenshotPath, shot_)) {
            std::printf("%s\n", describe(def_.screenshotPath, summarize(shot_)).c_str());
            std::fflush(stdout);
        } else {
            screenshotFailed_ = true;
        }
    }
    video_.present();
    if (device_->quitRequested()) {
        engine_.quit();
    }
    if (engine_.quitRequested() || screenshotTaken_) {
        ended_ = true;
        return false;
    }
    return true;
}

int App::run() {
    const bool screenshotRun = !def_.screenshotPath.empty();
    // A reported rate of 0 counts as 1, which keeps the division valid and gives a period of one
    // second.
    const double period = 1.0 / std::max(1, video_.refreshRate());
    const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    float dt = def_.fixedFrameTime > 0 ? def_.fixedFrameTime : static_cast<float>(period);
    // Some renderers claim vsync without waiting (software on some drivers); frames much
    // shorter than the display's period for a while mean the loop must pace itself.
    bool selfPaced = !video_.vsync();
    int shortFrames = 0;
    while (frame(dt)) {
        if (!selfPaced) {
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) * tick;
            // At 60 Hz the period is 16.7 ms: ten frames in a row under 8.3 ms turn self-pacing
            // on, and a longer one before that restarts the count. Once on, it stays on.
            shortFrames = spent < period / 2 ? shortFrames + 1 : 0;
            selfPaced = shortFrames >= 10;
        }
        if (pump_.paused()) {
            // Minimised: nothing to show, so wait for the window to come back (or 0.1 s).
            SDL_WaitEventTimeout(nullptr, 100);
        } else if (selfPaced && !screenshotRun) {
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) * tick;
            if (spent < period) {
                // The wait is cut to whole milliseconds: with a 16.7 ms period and 5 ms spent, it
                // asks for 11 ms.
                SDL_Delay(static_cast<Uint32>((period - spent) * 1000.0));
            }
        }
        // Read after the wait, so that the measured frame time includes it.
        const Uint64 now = SDL_GetPerformanceCounter();
        const float measured = static_cast<float>(static_cast<double>(now - last) * tick);
        last = now;
        dt = def_.fixedFrameTime > 0 ? def_.fixedFrameTime
                                     : std::clamp(measured, 0.0f, kMaxFrameTime);
    }
    // A screenshot run returns 0 only if the picture was both taken and written; closing the
    // window early gives 1.
    if (screenshotRun && (!screenshotTaken_ || screenshotFailed_)) {
        if (!screenshotTaken_) {
            engine::logError("screenshot: the program ended before the screenshot was due");
        }
        return 1;
    }
    return 0;
}

} // namespace sdlbackend
