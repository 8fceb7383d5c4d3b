// Score posting: the request it sends, and the points it adds whether or not the server answers.
#include "scores/score_posting.h"

#include <gtest/gtest.h>

#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/ui/label.h"
#include "scores_fixture.h"
#include "support/canned_http_server.h"
#include "support/silent_listener.h"

namespace {

using testing_support::CannedHttpServer;

// Runs a ScorePosting component in an engine whose settings hold a name that needs escaping and a
// starting total of 100. A test builds a label and a poster with post(), runs frames, then reads
// the total from the settings and the outcome from the captured log.
class ScorePostingTest : public scorestest::ServerSuite {
protected:
    void SetUp() override {
        ServerSuite::SetUp();
        trustServer(engine_);
        engine_.settings().setString(names::keys::name, "A B&C");
        engine_.settings().setInt(names::keys::dorvscore, 100);
    }
    // A label showing `shown` and the poster reading it; it starts in the next frame.
    ScorePosting& post(const std::string& shown, const std::string& url) {
        engine::Engine::Scope scope(engine_);
        engine::Entity* e = engine_.createEntity("panel_end");
        auto* label = e->addComponent<ui::Label>();
        label->text = shown;
        auto* poster = e->addComponent<ScorePosting>();
        poster->scoreLabel = label;
        poster->scoreUrl = url;
        return *poster;
    }
    void frame() { engine_.runFrame(1.0f / 60.0f); }
    int points() { return engine_.settings().getInt(names::keys::dorvscore); }
    bool waitFor(const std::string& line) {
        return scorestest::framesUntil(engine_, [&] { return log_.contains(line); });
    }

    // Declared before the engine, so it is built first and destroyed last, and it is there for the
    // engine's whole life.
    engine::LogCapture log_;
    engine::Engine engine_;
};

TEST_F(ScorePostingTest, AddsTheScoreAndLogsTheAnswer) {
    post("25", scoreUrl());
    frame();
    // One frame is enough for 100 + 25: the total is checked before the answer is waited for.
    EXPECT_EQ(points(), 125);
    EXPECT_TRUE(log_.contains("point125"));
    EXPECT_TRUE(waitFor("ok\n"));
}

TEST_F(ScorePostingTest, AddsTheScoreWhenNoServerAnswersAndLogsTheError) {
    post("25",
         "http://127.0.0.1:" + std::to_string(testing_support::closedPort()) + "/save.php?score=");
    frame();
    EXPECT_EQ(points(), 125);
    EXPECT_TRUE(log_.contains("point125"));
    // The failure is logged only once the request has ended, so the lines are counted after
    // nothing is in flight.
    ASSERT_TRUE(scorestest::framesUntil(
        engine_, [&] { return http::HttpClient::of(engine_).inFlight() == 0; }));
    int failures = 0;
    for (const std::string& l : log_.lines()) {
        failures += l.rfind("http: GET ", 0) == 0;
    }
    EXPECT_EQ(failures, 1);
}

TEST_F(ScorePostingTest, SendsTheLabelAndTheEscapedName) {
    struct Case {
        std::string shown;
        int points;     // "dorvscore" afterwards
        bool pointLine; // "point" was logged
    };
    // The total carries over from case to case: "25" takes 100 to 125, "0" leaves it there but
    // still logs the point line, and "abc" adds nothing and logs none. All three are sent.
    const Case cases[] = {{"25", 125, true}, {"0", 125, true}, {"abc", 125, false}};
    CannedHttpServer canned(200, "saved");
    std::size_t sent = 0;
    for (const Case& c : cases) {
        // Without this, the "saved" and "point125" lines of the case before would satisfy the
        // checks of the next one.
        log_.clear();
        post(c.shown, canned.baseUrl() + "/save.php?score=");
        ASSERT_TRUE(waitFor("saved")) << c.shown;
        EXPECT_EQ(points(), c.points) << c.shown;
        EXPECT_EQ(log_.contains("point" + std::to_string(c.points)), c.pointLine) << c.shown;
        const auto targets = canned.targets();
        // The posters of earlier cases remain in the engine, so the exact count also shows that
        // none of them has sent its request again.
        ASSERT_EQ(targets.size(), ++sent);
        EXPECT_EQ(targets.back(), "/save.php?score=" + c.shown + "&name=A+B%26C");
    }
}

} // namespace
