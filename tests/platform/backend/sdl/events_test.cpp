// SDL events pushed into SDL's queue come out as the engine's input, screen size and life
// calls.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/backend/sdl/events.h"
#include "platform/backend/sdl/video.h"
#include "support/probe.h"
#include "support/sdl_window.h"

namespace {

using engine::Key;
using engine::PointerPhase;

// Queues hand-made events in SDL's real queue, lets the pump drain them into an engine, and reads
// the outcome from the engine's input, screen size and component calls. Nothing reaches the engine
// until frame() pumps, so a test first queues what belongs to one frame and checks afterwards.
// Window, engine and pump are new for each test; within a test, held keys, the mouse button and
// finger ids carry over from one frame() to the next. The coordinate arithmetic is also checked
// directly, without a window.
class EventsTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 320, kHeight = 240;

    // The drivers are chosen before the window opens because SDL picks its video driver when it
    // starts. Without the first pump, events raised by opening the window would turn up in a
    // test's first frame(). If opening fails, the fatal assertion also skips the test body.
    void SetUp() override {
        desktop_test::useDummyDrivers();
        ASSERT_TRUE(video.open({.width = kWidth, .height = kHeight, .hidden = true}));
        windowId = SDL_GetWindowID(video.window());
        pump.pump(eng, video); // whatever SDL queued while opening the window
    }

    // The event is taken by value, so the time stamp goes on a copy. SDL_PushEvent returns 1 when
    // the event was queued, 0 when a filter dropped it and a negative number on error. A failed
    // assertion leaves this helper, not the calling test.
    void push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    void button(bool down, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = windowId;
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    // Fills in the scancode and leaves keysym.sym at zero, so the key tests depend on the pump
    // mapping physical keys, not the characters of a keyboard layout.
    void key(bool down, SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = code;
        push(e);
    }
    // Finger coordinates are fractions of the window from 0 to 1, not pixels. The fingers share
    // one touchId, so fingerId is what tells them apart.
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = what;
        push(e);
    }
    sdlbackend::PumpResult frame() { return pump.pump(eng, video); }
    // Refers to the engine's own list, whose contents change with the next frame(), so finish
    // reading it before pumping again.
    const std::vector<engine::PointerEvent>& pointers() { return eng.input().pointerEvents(); }

    testing_support::Journal journal; // outlives the engine, whose probes write to it
    sdlbackend::Video video;
    engine::Engine eng{{.screenWidth = kWidth, .screenHeight = kHeight}};
    sdlbackend::EventPump pump;
    Uint32 windowId = 0;
};

// With 240 rows, y = 20 from the top becomes 240 - 1 - 20 = 219 from the bottom. The extra 1 makes
// the last row, 239, come out as 0.
TEST_F(EventsTest, MousePositionIsFlippedToBottomLeftOrigin) {
    motion(10, 20);
    frame();
    EXPECT_EQ(eng.input().mousePosition().x, 10);
    EXPECT_EQ(eng.input().mousePosition().y, kHeight - 1 - 20);
    EXPECT_TRUE(pointers().empty()); // moving without a button is no pointer event
    motion(0, kHeight - 1);
    frame();
    EXPECT_EQ(eng.input().mousePosition().y, 0);
}

TEST_F(EventsTest, LeftButtonIsPointerZeroDownMoveUp) {
    button(true, 30, 40);
    motion(35, 45);
    motion(36, 46);
    frame();
    ASSERT_EQ(pointers().size(), 3u);
    EXPECT_EQ(pointers()[0].pointerId, 0);
    EXPECT_EQ(pointers()[0].phase, PointerPhase::Down);
    EXPECT_EQ(pointers()[0].position.x, 30);
    EXPECT_EQ(pointers()[0].position.y, kHeight - 1 - 40);
    EXPECT_EQ(pointers()[1].phase, PointerPhase::Move);
    EXPECT_EQ(pointers()[2].position.x, 36);
    EXPECT_EQ(pointers()[2].position.y, kHeight - 1 - 46);

    // Held across frames: motion is still a drag.
    motion(50, 50);
    button(false, 50, 50);
    frame();
    ASSERT_EQ(pointers().size(), 2u);
    EXPECT_EQ(pointers()[0].phase, PointerPhase::Move);
    EXPECT_EQ(pointers()[1].phase, PointerPhase::Up);

    motion(60, 60);
    frame();
    EXPECT_TRUE(pointers().empty());
}

TEST_F(EventsTest, OtherMouseButtonsAreNotPointers) {
    button(true, 30, 40, SDL_BUTTON_RIGHT);
    motion(35, 45);
    button(false, 35, 45, SDL_BUTTON_RIGHT);
    frame();
    EXPECT_TRUE(pointers().empty());
}

TEST_F(EventsTest, KeysAreDownForOneFrameAndHeldUntilReleased) {
    key(true, SDL_SCANCODE_3);
    frame();
    EXPECT_TRUE(eng.input().keyDown(Key::Digit3));
    EXPECT_TRUE(eng.input().keyHeld(Key::Digit3));
    EXPECT_FALSE(eng.input().keyDown(Key::Digit2));

    frame();
    EXPECT_FALSE(eng.input().keyDown(Key::Digit3));
    EXPECT_TRUE(eng.input().keyHeld(Key::Digit3));

    key(false, SDL_SCANCODE_3);
    frame();
    EXPECT_FALSE(eng.input().keyHeld(Key::Digit3));
}

TEST_F(EventsTest, EveryMappedKeyArrives) {
    const std::pair<SDL_Scancode, Key> table[] = {
        {SDL_SCANCODE_1, Key::Digit1},      {SDL_SCANCODE_2, Key::Digit2},
        {SDL_SCANCODE_3, Key::Digit3},      {SDL_SCANCODE_4, Key::Digit4},
        {SDL_SCANCODE_5, Key::Digit5},      {SDL_SCANCODE_6, Key::Digit6},
        {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {SDL_SCANCODE_RETURN, Key::Enter},  {SDL_SCANCODE_KP_ENTER, Key::Enter},
        {SDL_SCANCODE_LEFT, Key::Left},     {SDL_SCANCODE_RIGHT, Key::Right},
        {SDL_SCANCODE_DELETE, Key::Delete}, {SDL_SCANCODE_HOME, Key::Home},
        {SDL_SCANCODE_END, Key::End},
    };
    // Each key is released before the next is pressed. Return and keypad Enter share Key::Enter,
    // so without the release the second would arrive while the first is still held. The inner loop
    // catches a scancode that sets some other key as well.
    for (const auto& [code, k] : table) {
        key(true, code);
        frame();
        EXPECT_TRUE(eng.input().keyDown(k)) << SDL_GetScancodeName(code);
        for (int other = 0; other < static_cast<int>(Key::Count); ++other) {
            if (static_cast<Key>(other) != k) {
                EXPECT_FALSE(eng.input().keyDown(static_cast<Key>(other)))
                    << SDL_GetScancodeName(code);
            }
        }
        key(false, code);
        frame();
        EXPECT_FALSE(eng.input().keyHeld(k));
    }
}

TEST_F(EventsTest, KeypadDigitsAndLettersAreNotGameKeys) {
    key(true, SDL_SCANCODE_KP_1);
    key(true, SDL_SCANCODE_A);
    frame();
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        EXPECT_FALSE(eng.input().keyHeld(static_cast<Key>(k)));
    }
}

TEST_F(EventsTest, HeldEditingKeysRepeatOthersDoNot) {
    key(true, SDL_SCANCODE_BACKSPACE);
    key(true, SDL_SCANCODE_1);
    frame();
    // Neither key was released, so the repeat event alone makes Backspace count as down again. The
    // repeat of 1 is ignored, yet that key stays held.
    key(true, SDL_SCANCODE_BACKSPACE, true);
    key(true, SDL_SCANCODE_1, true);
    frame();
    EXPECT_TRUE(eng.input().keyDown(Key::Backspace));
    EXPECT_FALSE(eng.input().keyDown(Key::Digit1));
    EXPECT_TRUE(eng.input().keyHeld(Key::Digit1));
}

TEST_F(EventsTest, LosingFocusReleasesHeldKeys) {
    key(true, SDL_SCANCODE_LEFT);
    frame();
    // No key-up is pushed. A key released while another window has the focus may not be reported
    // here, so the pump has to let go of it itself.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_FALSE(eng.input().keyHeld(Key::Left));
}

TEST_F(EventsTest, TypedTextIsCollectedForTheFrame) {
    // The last part is written as two literals because a hex escape swallows the hex digits that
    // follow it: with the e attached, \x9Fe would be one number too large for a char.
    for (const char* part : {"Gr", "\xC3\xB6",
                             "\xC3\x9F"
                             "e"}) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId;
        std::strncpy(e.text.text, part, sizeof e.text.text - 1);
        push(e);
    }
    frame();
    EXPECT_EQ(eng.input().typedText(), "Gr\xC3\xB6\xC3\x9F"
                                       "e");
    frame();
    EXPECT_EQ(eng.input().typedText(), "");
}

TEST_F(EventsTest, FingersGetTheSmallestFreePointerIdFromOne) {
    finger(SDL_FINGERDOWN, 1001, 0.5f, 0.25f);
    finger(SDL_FINGERDOWN, 2002, 0.1f, 0.9f);
    frame();
    ASSERT_EQ(pointers().size(), 2u);
    EXPECT_EQ(pointers()[0].pointerId, 1);
    EXPECT_EQ(pointers()[0].phase, PointerPhase::Down);
    EXPECT_FLOAT_EQ(pointers()[0].position.x, 0.5f * kWidth);
    EXPECT_FLOAT_EQ(pointers()[0].position.y, kHeight - 1 - 0.25f * kHeight);
    EXPECT_EQ(pointers()[1].pointerId, 2);

    // The pointer events keep the queue's order: 2002 moves under its old id 2, 1001 goes up as 1,
    // and 3003 can take that id within the same frame because the release comes first.
    finger(SDL_FINGERMOTION, 2002, 0.2f, 0.8f);
    finger(SDL_FINGERUP, 1001, 0.5f, 0.25f);
    finger(SDL_FINGERDOWN, 3003, 0.7f, 0.7f); // takes the freed id 1
    frame();
    ASSERT_EQ(pointers().size(), 3u);
    EXPECT_EQ(pointers()[0].pointerId, 2);
    EXPECT_EQ(pointers()[0].phase, PointerPhase::Move);
    EXPECT_EQ(pointers()[1].pointerId, 1);
    EXPECT_EQ(pointers()[1].phase, PointerPhase::Up);
    EXPECT_EQ(pointers()[2].pointerId, 1);
    EXPECT_EQ(pointers()[2].phase, PointerPhase::Down);

    finger(SDL_FINGERUP, 4004, 0.5f, 0.5f); // never went down
    frame();
    EXPECT_TRUE(pointers().empty());
}

TEST_F(EventsTest, WindowCloseQuitsTheEngine) {
    eng.createEntity("p")->addComponent<testing_support::Probe>(journal, "p");
    eng.runFrame(0.016f);
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    const auto result = frame();
    EXPECT_TRUE(result.quit);
    EXPECT_TRUE(eng.quitRequested());
    EXPECT_EQ(journal.of("p").back(), "quit");
}

TEST_F(EventsTest, MinimisingPausesOnceAndRestoringResumes) {
    eng.createEntity("p")->addComponent<testing_support::Probe>(journal, "p");
    eng.runFrame(0.016f);
    // Drops what creation and the first frame wrote, so the final comparison sees just the calls
    // made while pumping. Each window event is sent twice to show that a repeated state makes no
    // second call.
    journal.take();
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    frame();
    EXPECT_TRUE(pump.paused());
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    frame();
    EXPECT_FALSE(pump.paused());
    EXPECT_EQ(journal.of("p"), (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(EventsTest, ResizingSetsTheEngineScreenSize) {
    // SDL raises the size event for this itself. The engine has to follow the renderer's output in
    // pixels, which here equals the window's 400 x 300.
    SDL_SetWindowSize(video.window(), 400, 300);
    frame();
    EXPECT_EQ(eng.screenWidth(), video.outputWidth());
    EXPECT_EQ(eng.screenHeight(), video.outputHeight());
    EXPECT_EQ(eng.screenWidth(), 400);
    EXPECT_EQ(eng.screenHeight(), 300);
}

// The output is twice the window both ways, so (10, 20) scales to (20, 40) and then flips to y =
// 719 - 40 = 679; flipping before scaling would give another row. Touch fractions multiply the
// output size directly: 0.25 * 720 = 180, so y = 539.
TEST(EventGeometry, HighDensityScreensScaleWindowUnitsToPixels) {
    const sdlbackend::OutputGeometry g{
        .windowWidth = 640, .windowHeight = 360, .outputWidth = 1280, .outputHeight = 720};
    const engine::Vec2 p = sdlbackend::windowToScreen(10, 20, g);
    EXPECT_FLOAT_EQ(p.x, 20);
    EXPECT_FLOAT_EQ(p.y, 719 - 40);
    const engine::Vec2 t = sdlbackend::touchToScreen(0.5f, 0.25f, g);
    EXPECT_FLOAT_EQ(t.x, 640);
    EXPECT_FLOAT_EQ(t.y, 719 - 180);
}

} // namespace
