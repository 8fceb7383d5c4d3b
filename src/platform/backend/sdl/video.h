// The desktop window and its renderer. One window per process; it owns SDL's video
// subsystem while it lives. The renderer is accelerated with vsync where the machine allows
// and software otherwise (always software on the "dummy" video driver, which supports
// nothing else). Sizes come in two units: window units (what SDL's mouse events use) and
// output pixels (what the renderer draws and the engine sees); they differ on high-DPI
// screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace sdlbackend {

struct VideoDef {
    std::string title = "Arena";
    int width = 1280, height = 720; // window units
    bool resizable = true;
    bool vsync = true;
    bool forceSoftware = false;
    bool hidden = false;
};

// An RGBA picture read back from the renderer; row 0 is the top.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

class Video {
public:
    Video() = default;
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // Opens the window and the renderer; false when that failed (logged). Call once.
    bool open(const VideoDef& def = {});
    bool isOpen() const { return renderer_ != nullptr; }

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

    int windowWidth() const;
    int windowHeight() const;
    int outputWidth() const;
    int outputHeight() const;
    // Frames per second of the display the window is on; 60 when the display does not say.
    int refreshRate() const;
    bool software() const { return software_; }
    // True when present() waits for the display, so the loop needs no pacing of its own.
    bool vsync() const { return vsync_; }

    // The screen's pixels as drawn so far this frame. Call after drawing and before present()
    // (presenting may discard the back buffer). Empty on failure (logged).
    Pixels readPixels() const;
    void present();

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false;
    bool vsync_ = false;
    bool videoInit_ = false;
};

} // namespace sdlbackend
