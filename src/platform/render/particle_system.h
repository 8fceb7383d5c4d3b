// A stream of small sprites (exhaust, sparks). Particles live in world space: once emitted they
// fly on their own, whatever the emitter does. While playing, `rate` particles per second leave
// the entity's position along `direction` (in the entity's own frame, turned by its rotation
// about z) within a cone of `spreadDegrees`, at `speed` world units per second, and live
// `lifetime` seconds while their size and colour go from start to end. Stopping ends the
// emission; live particles finish their lives. Simulation runs in the per-frame step.
//
// Particles draw from their own random stream, never from the engine's: the look of the
// effects must not change the game's seeded draws. Where the engine draws no frame, nothing is
// emitted or simulated (the emitter still plays and stops).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/random.h"
#include "platform/render/color.h"
#include "platform/render/renderer.h"

namespace render {

class ParticleSystem final : public Renderer {
public:
    float rate = 30;                         // particles per second while playing
    float lifetime = 0.5f;                   // seconds
    float speed = 2;                         // world units per second
    float spreadDegrees = 20;                // full angle of the emission cone
    engine::Vec2 direction{-1, 0};           // local
    float startSize = 0.3f, endSize = 0.05f; // world units
    Color startColor, endColor;
    std::string sprite = "spark";
    bool playOnAwake = false;
    int maxParticles = 1000;

    ParticleSystem();

    void play();
    // No new particles; the live ones fade out.
    void stop();
    // Removes every live particle at once.
    void clear();
    // Emits `count` particles now, playing or not.
    void burst(int count);
    bool isPlaying() const { return playing_; }
    bool isStopped() const { return !playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    void awake() override;
    void update() override;
    bool prepare(Bounds& out) override;
    void emit(const View& view, Pass& out) const override;

private:
    struct Particle {
        engine::Vec2 position, velocity;
        float age = 0;
    };
    void spawn();

    std::vector<Particle> particles_;
    engine::Random random_;
    float pending_ = 0; // fraction of a particle carried to the next frame
    bool playing_ = false;
};

} // namespace render
