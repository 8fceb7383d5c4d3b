// The keys of one frame as the backends report them: presses, releases, the system's
// auto-repeat (a new press only for the editing keys) and losing the focus.
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/input.h"

namespace {

using engine::Input;
using engine::Key;

const std::set<Key> kEditingKeys = {Key::Backspace, Key::Delete, Key::Left, Key::Right};

Key keyAt(int i) {
    return static_cast<Key>(i);
}

TEST(InputKeys, PressHoldRelease) {
    Input in;
    in.beginFrame();
    in.keyEvent(Key::Digit1, true, false);
    EXPECT_TRUE(in.keyDown(Key::Digit1));
    EXPECT_TRUE(in.keyHeld(Key::Digit1));
    EXPECT_FALSE(in.keyHeld(Key::Digit2));

    in.beginFrame();
    EXPECT_FALSE(in.keyDown(Key::Digit1)) << "down lasts one frame";
    EXPECT_TRUE(in.keyHeld(Key::Digit1));
    in.keyEvent(Key::Digit1, true, false);
    EXPECT_FALSE(in.keyDown(Key::Digit1)) << "a second down without a release is no new press";

    in.beginFrame();
    in.keyEvent(Key::Digit1, false, false);
    EXPECT_FALSE(in.keyHeld(Key::Digit1));
    in.keyEvent(Key::Digit1, true, false);
    EXPECT_TRUE(in.keyDown(Key::Digit1)) << "released and pressed within one frame";
}

TEST(InputKeys, AutoRepeatIsANewPressOnlyForEditingKeys) {
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        const Key key = keyAt(i);
        const bool edits = kEditingKeys.count(key) > 0;
        SCOPED_TRACE(i);
        Input in;
        in.beginFrame();
        in.keyEvent(key, true, false);
        in.beginFrame();
        in.keyEvent(key, true, true);
        EXPECT_EQ(in.keyDown(key), edits);
        EXPECT_TRUE(in.keyHeld(key));
        // Several repeats in one frame are one press.
        in.keyEvent(key, true, true);
        EXPECT_EQ(in.keyDown(key), edits);
        in.keyEvent(key, false, false);
        EXPECT_FALSE(in.keyHeld(key));
    }
}

TEST(InputKeys, AutoRepeatOfAKeyNotHeld) {
    // After the focus came back with a key still down: only an editing key starts again.
    Input in;
    in.beginFrame();
    in.keyEvent(Key::Digit3, true, true);
    in.keyEvent(Key::Backspace, true, true);
    EXPECT_FALSE(in.keyDown(Key::Digit3));
    EXPECT_FALSE(in.keyHeld(Key::Digit3));
    EXPECT_TRUE(in.keyDown(Key::Backspace));
    EXPECT_TRUE(in.keyHeld(Key::Backspace));
}

TEST(InputKeys, ReleasingAllKeysLetsTheNextPressCount) {
    Input in;
    in.beginFrame();
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        in.keyEvent(keyAt(i), true, false);
    }
    in.beginFrame();
    in.releaseAllKeys();
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(in.keyHeld(keyAt(i)));
        in.keyEvent(keyAt(i), true, false);
        EXPECT_TRUE(in.keyDown(keyAt(i)));
    }
}

} // namespace
