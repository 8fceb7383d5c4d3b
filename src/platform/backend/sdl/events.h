// SDL's events, turned into one frame of engine::Input and the engine's window and life
// calls. Positions become output pixels with the origin at the bottom-left (y up), as the
// engine wants: window units are scaled by the output / window ratio (high-DPI screens),
// then y is flipped (y = height - 1 - sdlY). The mouse is pointer 0 (its left button:
// Down, Move while held, Up); each finger on a touch screen gets the smallest free pointer id
// from 1 while it touches. Resizing sets the engine's screen size; minimising the window (or
// the application going to the background) pauses the engine, restoring resumes it; SDL_QUIT
// calls engine.quit().
#pragma once

#include <map>

#include "platform/engine/engine.h"

union SDL_Event;

namespace sdlbackend {

class Video;

struct OutputGeometry {
    int windowWidth = 1, windowHeight = 1; // window units
    int outputWidth = 1, outputHeight = 1; // pixels
};

// A mouse position in window units to engine screen pixels.
engine::Vec2 windowToScreen(float x, float y, const OutputGeometry& g);
// A touch position (0..1 of the window each way) to engine screen pixels.
engine::Vec2 touchToScreen(float nx, float ny, const OutputGeometry& g);

struct PumpResult {
    bool quit = false;         // the window was closed; engine.quit() has run
    bool texturesLost = false; // the renderer dropped its textures; they must be made again
};

class EventPump {
public:
    // Starts the engine's input frame, then drains SDL's event queue into it.
    PumpResult pump(engine::Engine& engine, const Video& video);
    // One event; `pump` calls it for each.
    void handle(const SDL_Event& event, engine::Engine& engine, const Video& video,
                PumpResult& result);

    bool paused() const { return paused_; }

private:
    void setPaused(engine::Engine& engine, bool paused);

    bool textStarted_ = false;
    bool mouseHeld_ = false;
    bool paused_ = false;
    std::map<long long, int> fingers_; // SDL finger id -> pointer id
};

} // namespace sdlbackend
