// Particles: playing and stopping, fading out, direction, and their own random stream.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/frame/scene_renderer.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/text_estimate.h"

using render::ParticleSystem;

namespace {

// Advances by fixed steps of a sixtieth of a second, so 30 frames are half a second, one full
// particle lifetime of the emitter below.
void run(engine::Engine& e, int frames) {
    for (int i = 0; i < frames; ++i) {
        e.runFrame(1.0f / 60);
    }
}

// Adds a new entity on each call, so calling it twice on one engine gives two independent
// emitters. It is not playing yet when returned.
ParticleSystem* emitter(engine::Engine& e) {
    auto* ps = e.createEntity("exhaust")->addComponent<ParticleSystem>();
    ps->rate = 30;
    ps->lifetime = 0.5f;
    return ps;
}

} // namespace

TEST(Particles, PlayEmitsStopLetsTheLiveOnesFadeOut) {
    engine::Engine e;
    ParticleSystem* ps = emitter(e);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
    run(e, 30);
    EXPECT_EQ(ps->particleCount(), 0) << "idle until played";

    ps->play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isStopped());
    run(e, 60);
    // 30 per second living half a second: about 15 alive at any time.
    EXPECT_GE(ps->particleCount(), 14);
    // The margin of one either way allows for a birth or a death falling on a frame boundary.
    EXPECT_LE(ps->particleCount(), 16);

    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
    const int live = ps->particleCount();
    // A tenth of a second is a fifth of the lifetime, so some of the particles have expired and
    // the younger ones remain. The 30 frames further down take the total past half a second, when
    // even the last one is gone.
    run(e, 6);
    EXPECT_GT(ps->particleCount(), 0) << "live particles finish their lives";
    EXPECT_LT(ps->particleCount(), live) << "and no new ones come";
    run(e, 30);
    EXPECT_EQ(ps->particleCount(), 0);

    ps->play();
    run(e, 10);
    EXPECT_GT(ps->particleCount(), 0) << "plays again after a stop";
    ps->entity().setActive(false);
    const int frozen = ps->particleCount();
    // The wait is twice the lifetime, so any simulation at all would have changed the count.
    run(e, 60);
    EXPECT_EQ(ps->particleCount(), frozen) << "an inactive emitter does not simulate";
}

TEST(Particles, PlayOnAwakeFlyOutAlongTheTurnedDirectionAndFade) {
    engine::Engine e(engine::EngineDef{.screenWidth = 800, .screenHeight = 600});
    auto* cam = e.createEntity("cam")->addComponent<render::Camera>();
    cam->orthographicSize = 5;
    e.resources().addTemplate("Jet", [](engine::Engine& en) {
        engine::Entity* jet = en.createEntity("jet");
        auto* ps = jet->addComponent<ParticleSystem>();
        // The flag is set after the component was added and still counts: the emitter is already
        // playing when instantiate returns, before any frame has run.
        ps->playOnAwake = true;
        ps->speed = 4;
        ps->spreadDegrees = 20;
        ps->startColor = {1, 1, 0, 1};
        ps->endColor = {1, 0, 0, 0};
        return jet;
    });
    // Turned a quarter: the local -x direction points down the world y axis.
    engine::Entity* jet = e.instantiate("Jet", {}, engine::Quat::fromZ(90));
    auto* ps = jet->getComponent<ParticleSystem>();
    ASSERT_TRUE(ps->isPlaying());
    run(e, 20);

    render::DrawList list;
    frame::buildDrawList(e, list, render::EstimatedTextMeasurer{});
    const render::Pass& p = list.passes.at(0);
    // Guards front() and back() below, and makes sure there are particles of different ages to
    // compare.
    ASSERT_GT(p.sprites.size(), 3u);
    // The spread is the full angle, so particles stray at most 10 degrees to either side. At 100
    // pixels below the emitter that allows about 17.6 pixels sideways.
    const float halfCone = std::tan(10 * engine::kDegToRad);
    for (const render::SpriteCmd& s : p.sprites) {
        EXPECT_EQ(s.sprite, "spark");
        // Draw list y grows downwards, so a larger cy is lower on the screen. The emitter sits at
        // the world origin, which the camera puts at (400, 300).
        EXPECT_GE(s.cy, 300) << "below the emitter on screen";
        EXPECT_LE(std::fabs(s.cx - 400), halfCone * (s.cy - 300) + 1e-3f) << "inside the cone";
        // Red is 1 in both the start and the end colour, so blending between them must leave it
        // alone.
        EXPECT_EQ(s.tint.r, 1);
    }
    // The oldest particle has faded and shrunk the most.
    EXPECT_LT(p.sprites.front().tint.a, p.sprites.back().tint.a);
    // Sprites come in order of emission, the oldest at the front.
    EXPECT_LT(p.sprites.front().w, p.sprites.back().w);
}

// Two engines with the same seed run the same number of frames, and only one has particles. If
// emission, steady or in a burst, took a number from the engine's source, the sequences compared
// at the end would have drifted apart, and with them any game logic that relies on the seed.
TEST(Particles, NeverDrawFromTheEngineRandomSource) {
    engine::Engine quiet(engine::EngineDef{.seed = 42});
    engine::Engine busy(engine::EngineDef{.seed = 42});
    emitter(busy)->play();
    emitter(busy)->burst(50);
    run(quiet, 30);
    run(busy, 30);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(quiet.random().next(), busy.random().next());
    }
}

TEST(Particles, NothingIsEmittedWhereNoFrameIsDrawnAndEmissionResumesWhenFramesAre) {
    engine::Engine e(engine::EngineDef{.drawsFrames = false});
    ParticleSystem* ps = emitter(e);
    ps->play();
    run(e, 30);
    // A burst is dropped as well, not only the steady emission.
    ps->burst(5);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying()) << "it still plays: the game may ask";
    e.setDrawsFrames(true);
    run(e, 30);
    // Half a second at 30 per second gives about 15, without another call to play().
    EXPECT_GE(ps->particleCount(), 14);
    e.setDrawsFrames(false);
    run(e, 1);
    EXPECT_EQ(ps->particleCount(), 0) << "the live ones go with the drawing";
}
