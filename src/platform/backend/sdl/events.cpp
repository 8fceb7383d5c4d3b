/*
 * Drains SDL's queue once a frame and turns each event into pointer, key or text input, or into a
 * pause, quit or resize call on the engine. pump() opens the input frame and hands the events to
 * handle() one at a time. The held mouse button, the finger table and the pause flag outlive a
 * frame, so that presses, moves and releases pair up across frames. What the caller has to act on
 * comes back in PumpResult.
 */
#include "platform/backend/sdl/events.h"

#include <SDL.h>

#include <algorithm>

#include "platform/backend/sdl/video.h"

namespace sdlbackend {
namespace {

// Sizes are raised to at least 1 because windowToScreen() divides by the window size.
OutputGeometry geometryOf(const Video& video) {
    OutputGeometry g;
    g.windowWidth = std::max(1, video.windowWidth());
    g.windowHeight = std::max(1, video.windowHeight());
    g.outputWidth = std::max(1, video.outputWidth());
    g.outputHeight = std::max(1, video.outputHeight());
    return g;
}

// Scancodes stand for key positions, so the mapping does not depend on the keyboard layout. On
// false `key` is left unset and must not be read.
bool mapKey(SDL_Scancode code, engine::Key& key) {
    using engine::Key;
    switch (code) {
    case SDL_SCANCODE_1:
        key = Key::Digit1;
        return true;
    case SDL_SCANCODE_2:
        key = Key::Digit2;
        return true;
    case SDL_SCANCODE_3:
        key = Key::Digit3;
        return true;
    case SDL_SCANCODE_4:
        key = Key::Digit4;
        return true;
    case SDL_SCANCODE_5:
        key = Key::Digit5;
        return true;
    case SDL_SCANCODE_6:
        key = Key::Digit6;
        return true;
    case SDL_SCANCODE_ESCAPE:
        key = Key::Escape;
        return true;
    case SDL_SCANCODE_BACKSPACE:
        key = Key::Backspace;
        return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        key = Key::Enter;
        return true;
    case SDL_SCANCODE_LEFT:
        key = Key::Left;
        return true;
    case SDL_SCANCODE_RIGHT:
        key = Key::Right;
        return true;
    case SDL_SCANCODE_DELETE:
        key = Key::Delete;
        return true;
    case SDL_SCANCODE_HOME:
        key = Key::Home;
        return true;
    case SDL_SCANCODE_END:
        key = Key::End;
        return true;
    default:
        return false;
    }
}

} // namespace

// With an 800x600 window and 1600x1200 output both ratios are 2, so (100, 50) becomes x = 200 and
// y = 1200 - 1 - 100 = 1099.
engine::Vec2 windowToScreen(float x, float y, const OutputGeometry& g) {
    const float sx = static_cast<float>(g.outputWidth) / static_cast<float>(g.windowWidth);
    const float sy = static_cast<float>(g.outputHeight) / static_cast<float>(g.windowHeight);
    return {x * sx, static_cast<float>(g.outputHeight) - 1 - y * sy};
}

engine::Vec2 touchToScreen(float nx, float ny, const OutputGeometry& g) {
    return {nx * static_cast<float>(g.outputWidth),
            static_cast<float>(g.outputHeight) - 1 - ny * static_cast<float>(g.outputHeight)};
}

PumpResult EventPump::pump(engine::Engine& engine, const Video& video) {
    if (!textStarted_) {
        SDL_StartTextInput();
        textStarted_ = true;
    }
    engine.input().beginFrame();
    PumpResult result;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        handle(e, engine, video, result);
    }
    return result;
}

void EventPump::setPaused(engine::Engine& engine, bool paused) {
    // Several window and application events can report the same change; the engine hears about it
    // once.
    if (paused_ != paused) {
        paused_ = paused;
        engine.pause(paused);
    }
}

void EventPump::handle(const SDL_Event& e, engine::Engine& engine, const Video& video,
                       PumpResult& result) {
    engine::Input& in = engine.input();
    switch (e.type) {
    case SDL_QUIT:
        engine.quit();
        result.quit = true;
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        setPaused(engine, true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        setPaused(engine, false);
        break;
    case SDL_RENDER_DEVICE_RESET:
        // The textures belong to the replayer, so this is passed up for the caller to handle.
        result.texturesLost = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Asks the video for output pixels, as the event itself carries window units.
            engine.setScreenSize(video.outputWidth(), video.outputHeight());
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            setPaused(engine, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            setPaused(engine, false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key releases that happen elsewhere never reach us; do not leave keys held.
            in.releaseAllKeys();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        engine::Key key;
        // A digit key can arrive twice: here as a key and below as typed text.
        if (mapKey(e.key.keysym.scancode, key)) {
            in.keyEvent(key, e.type == SDL_KEYDOWN, e.key.repeat != 0);
        }
        break;
    }
    case SDL_TEXTINPUT:
        in.addTypedText(e.text.text);
        break;
    case SDL_MOUSEMOTION: {
        // SDL also makes mouse events out of touches; without this test one finger would act as
        // pointer 0 as well as under its own id.
        if (e.motion.which == SDL_TOUCH_MOUSEID) {
            break;
        }
        const engine::Vec2 p = windowToScreen(static_cast<float>(e.motion.x),
                                              static_cast<float>(e.motion.y), geometryOf(video));
        in.setMousePosition(p);
        // The position is kept up to date without a button, but Move is sent between Down and Up.
        if (mouseHeld_) {
            in.addPointerEvent({0, engine::PointerPhase::Move, p});
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) {
            break;
        }
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (down == mouseHeld_) {
            break; // a press without release (or the reverse), e.g. across a focus change
        }
        mouseHeld_ = down;
        const engine::Vec2 p = windowToScreen(static_cast<float>(e.button.x),
                                              static_cast<float>(e.button.y), geometryOf(video));
        in.setMousePosition(p);
        in.addPointerEvent({0, down ? engine::PointerPhase::Down : engine::PointerPhase::Up, p});
        break;
    }
    case SDL_FINGERDOWN: {
        // The reverse case, touches that SDL makes out of the mouse, is dropped too, as is a
        // second Down for a finger already in the table.
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || fingers_.count(e.tfinger.fingerId)) {
            break;
        }
        int id = 1;
        // Tries ids upward from 1, as 0 is the mouse. With ids 1 and 3 in use, 1 is taken and the
        // new finger gets 2.
        while (std::any_of(fingers_.begin(), fingers_.end(),
                           [id](const auto& f) { return f.second == id; })) {
            ++id;
        }
        fingers_[e.tfinger.fingerId] = id;
        in.addPointerEvent({id, engine::PointerPhase::Down,
                            touchToScreen(e.tfinger.x, e.tfinger.y, geometryOf(video))});
        break;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Touches made out of the mouse were never entered in the table, so their moves and
        // releases also end here.
        auto it = fingers_.find(e.tfinger.fingerId);
        if (it == fingers_.end()) {
            break; // a finger that went down before we were listening
        }
        const bool up = e.type == SDL_FINGERUP;
        in.addPointerEvent({it->second, up ? engine::PointerPhase::Up : engine::PointerPhase::Move,
                            touchToScreen(e.tfinger.x, e.tfinger.y, geometryOf(video))});
        // Erased after the Up event has used the id, which is then free for the next finger.
        if (up) {
            fingers_.erase(it);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace sdlbackend
