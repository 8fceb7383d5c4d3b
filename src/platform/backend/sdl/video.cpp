/*
 * Opens the window and its renderer, answers questions about their sizes and reads the drawn
 * picture back. open() goes in steps, the video subsystem, the driver check, the window and then
 * the renderer, and returns false at the first one that fails. Whatever was made by then stays in
 * the members, and the destructor releases it. Drawing itself happens elsewhere on the renderer;
 * present() shows the result, and readPixels() should come before it, since SDL does not promise
 * the back buffer's contents afterwards.
 */
#include "platform/backend/sdl/video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/engine/log.h"

namespace sdlbackend {

// Released in the reverse order of creation, as the renderer belongs to the window and both need
// the video subsystem.
Video::~Video() {
    if (renderer_) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    if (videoInit_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool Video::open(const VideoDef& def) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        engine::logError(std::string("video: cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    videoInit_ = true;
    // Without a display SDL falls back to a driver that shows nothing; a player would see a
    // game that runs and no window. Those drivers are for whoever asks for them by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL_GetHint also sees the environment variable of the same name, so a driver chosen there
    // counts as asked for.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && *asked)) {
        // DISPLAY only decides the wording of the message; the refusal itself rests on the driver.
        const char* display = std::getenv("DISPLAY");
        engine::logError(std::string("video: no display to open the window on (") +
                         (display && *display ? std::string("cannot reach ") + display
                                              : std::string("DISPLAY is not set")) +
                         "); ./arena sim plays a match without one");
        return false;
    }
    // Touches and the mouse arrive as separate pointers; SDL must not fake one from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (def.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    flags |= def.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               def.width, def.height, flags);
    if (!window_) {
        engine::logError(std::string("video: cannot open the window: ") + SDL_GetError());
        return false;
    }

    const bool dummy = driver && std::strcmp(driver, "dummy") == 0;
    // The dummy driver goes straight to software, while "offscreen" still tries an accelerated
    // renderer first.
    if (!def.forceSoftware && !dummy) {
        Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
        if (def.vsync) {
            rflags |= SDL_RENDERER_PRESENTVSYNC;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, rflags);
        if (!renderer_) {
            engine::logWarning(std::string("video: no accelerated renderer (") + SDL_GetError() +
                               "); drawing in software");
        }
    }
    // Reached with no renderer in three cases: software was forced, the driver is the dummy one,
    // or the accelerated attempt failed.
    if (!renderer_) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) {
            engine::logError(std::string("video: cannot create a renderer: ") + SDL_GetError());
            return false;
        }
    }
    // The flags are read back from the renderer because it may differ from what was requested, for
    // example without vsync after the software fallback.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // This mode covers filled shapes and lines; textures carry their own blend mode.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    engine::logInfo(std::string("video: ") + (driver ? driver : "?") + " driver, " + info.name +
                    " renderer" + (vsync_ ? " with vsync" : ""));
    return true;
}

// Window sizes are in screen units and output sizes in pixels. With high DPI allowed they can
// differ: on a display scaled by 2, a 1280 wide window can have a 2560 wide output.
int Video::windowWidth() const {
    int w = 0, h = 0;
    if (window_) {
        SDL_GetWindowSize(window_, &w, &h);
    }
    return w;
}

int Video::windowHeight() const {
    int w = 0, h = 0;
    if (window_) {
        SDL_GetWindowSize(window_, &w, &h);
    }
    return h;
}

int Video::outputWidth() const {
    int w = 0, h = 0;
    if (renderer_) {
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    }
    return w;
}

int Video::outputHeight() const {
    int w = 0, h = 0;
    if (renderer_) {
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    }
    return h;
}

int Video::refreshRate() const {
    SDL_DisplayMode mode{};
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // A negative index means the display lookup failed, and display 0 is used instead. SDL reports
    // a rate of 0 when it is unknown, which leads to the fallback of 60.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
        return mode.refresh_rate;
    }
    return 60;
}

Pixels Video::readPixels() const {
    Pixels out;
    if (!renderer_) {
        return out;
    }
    // Reading takes from the current target, so the screen is selected and viewport and clip are
    // lifted to get the full picture. The earlier settings are not restored.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    out.width = outputWidth();
    out.height = outputHeight();
    // Four bytes per pixel and no padding between rows: 1280x720 takes 3686400 bytes. RGBA32 means
    // the bytes lie in the order R, G, B, A on any machine, the layout writePng hands to the
    // encoder.
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    if (out.rgba.empty() || SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32,
                                                 out.rgba.data(), out.width * 4) != 0) {
        engine::logError(std::string("video: cannot read the screen back: ") + SDL_GetError());
        // A failed read gives back an empty picture with size 0, which writePng refuses, rather
        // than a half-filled buffer.
        return {};
    }
    return out;
}

void Video::present() {
    if (renderer_) {
        SDL_RenderPresent(renderer_);
    }
}

} // namespace sdlbackend
