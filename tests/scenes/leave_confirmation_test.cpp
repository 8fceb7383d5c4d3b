// Leaving a match: Escape and the EXIT control ask once, Enter or LEAVE leaves, Escape or STAY
// plays on; the end panel's own button leaves at once.
#include "scenes/leave_confirmation.h"

#include <gtest/gtest.h>

#include <string>

#include "hud/match_hud.h"
#include "platform/engine/log.h"
#include "scenes/match_room.h"
#include "support/fake_services.h"
#include "support/game_fixture.h"
#include "support/lobby_fixture.h"

namespace {

using gametest::click;
using gametest::Client;

// One offline match per test. The order of the members matters: log is made before c and destroyed
// after it, so it is there while the match is built and while it is torn down.
struct Match {
    engine::LogCapture log;
    std::unique_ptr<Client> c = gametest::offlineMatch(81, 0, 0);
    LeaveConfirmation* confirmation = nullptr;

    // confirmation stays null when the entity or its component is missing. The check is left to
    // the test, because ASSERT macros cannot be used in a constructor.
    Match() {
        engine::Entity* room = c->e().find("ConnectAndJoinRandom");
        confirmation = room ? room->getComponent<LeaveConfirmation>() : nullptr;
    }
    // A key pressed and let go within one frame.
    void key(engine::Key k) {
        // Press and release go into the same frame, so the key is up again afterwards and the next
        // call with the same key counts as a new press.
        c->frame([k](engine::Input& in) {
            in.pressKey(k);
            in.releaseKey(k);
        });
    }
    // False for an entity that does not exist as well as for one hidden by itself or by a parent.
    bool shown(std::string_view name) {
        engine::Entity* e = c->e().find(name);
        return e && e->activeInHierarchy();
    }
    // The room's departure arrives between frames.
    bool left() {
        // This moves the match on by one frame. The log is never cleared, so once true the answer
        // stays true.
        c->frame();
        return log.contains("match: left the room");
    }
};

// The whole keyboard path in one match: ask, take it back, ask again, leave.
TEST(LeaveConfirmation, EscapeAsksOnceEscapeAgainPlaysOnAndEnterLeaves) {
    Match m;
    ASSERT_NE(m.confirmation, nullptr);
    EXPECT_FALSE(m.shown("panel_leave")) << "hidden until asked";
    m.key(engine::Key::Enter);
    EXPECT_FALSE(m.shown("panel_leave")) << "Enter alone asks nothing";

    m.key(engine::Key::Escape);
    EXPECT_TRUE(m.shown("panel_leave"));
    EXPECT_TRUE(m.shown("keys")) << "the keys are shown on a keyboard";
    EXPECT_EQ(m.log.count("match: asked whether to leave"), 1);
    // Longer than the 2.2 seconds after which a real departure has changed the scene below, so a
    // departure started by mistake would have shown by now.
    m.c->seconds(3);
    EXPECT_FALSE(m.left()) << "asking is not leaving; the match goes on";
    EXPECT_FALSE(m.c->e().quitRequested()) << "Escape in a match never quits";

    m.key(engine::Key::Escape);
    EXPECT_FALSE(m.shown("panel_leave"));
    EXPECT_EQ(m.c->e().sceneName(), names::scenes::room_game);

    m.key(engine::Key::Escape);
    ASSERT_TRUE(m.shown("panel_leave"));
    m.key(engine::Key::Enter);
    EXPECT_FALSE(m.shown("panel_leave"));
    EXPECT_TRUE(m.left());
    m.c->seconds(2.2f);
    EXPECT_EQ(m.c->e().sceneName(), names::scenes::room_name);
    EXPECT_FALSE(m.c->e().quitRequested());
}

// The same question answered by clicks. The count is taken before the second round, which asks
// again and would raise it.
TEST(LeaveConfirmation, ExitAsksAndTheQuestionsButtonsAnswer) {
    Match m;
    ASSERT_TRUE(click(*m.c, "btn_exit"));
    EXPECT_TRUE(m.shown("panel_leave"));
    ASSERT_TRUE(click(*m.c, "btn_exit")); // asked again while the question shows
    EXPECT_TRUE(m.shown("panel_leave"));
    EXPECT_EQ(m.log.count("match: asked whether to leave"), 1) << "once";
    ASSERT_TRUE(click(*m.c, "btn_leave_no"));
    EXPECT_FALSE(m.shown("panel_leave"));
    m.c->seconds(3);
    EXPECT_FALSE(m.left());

    ASSERT_TRUE(click(*m.c, "btn_exit"));
    ASSERT_TRUE(click(*m.c, "btn_leave_yes"));
    EXPECT_TRUE(m.left());
    m.c->seconds(2.2f);
    EXPECT_EQ(m.c->e().sceneName(), names::scenes::room_name);
}

TEST(LeaveConfirmation, OnATouchScreenOnlyTheButtonsShow) {
    // Must come before Match, whose members build the match at once, so that the match starts on
    // the phone.
    fakes::FakeDevice phone(device::Platform::Android);
    Match m;
    ASSERT_TRUE(click(*m.c, "btn_exit"));
    EXPECT_TRUE(m.shown("panel_leave"));
    EXPECT_FALSE(m.shown("keys"));
    EXPECT_TRUE(m.shown("btn_leave_yes"));
    EXPECT_TRUE(m.shown("btn_leave_no"));
    m.key(engine::Key::Escape); // the back key
    EXPECT_FALSE(m.shown("panel_leave"));
}

TEST(LeaveConfirmation, TheEndPanelsButtonLeavesWithoutAsking) {
    Match m;
    MatchHud* hud = m.c->e().published<MatchHud>();
    {
        // The panel is opened from the test and not from within a frame, so the call is wrapped in
        // an engine scope that ends before the next frame runs.
        engine::Engine::Scope scope(m.c->e());
        hud->showEndPanel();
    }
    // Gives the panel a frame on screen before its button is clicked.
    m.c->frame();
    ASSERT_TRUE(click(*m.c, "btn_leave"));
    EXPECT_FALSE(m.shown("panel_leave"));
    // The log covers the match from its start, so zero means the question was never asked, not
    // just that it is hidden now.
    EXPECT_EQ(m.log.count("match: asked whether to leave"), 0);
    EXPECT_TRUE(m.left());
}

} // namespace
