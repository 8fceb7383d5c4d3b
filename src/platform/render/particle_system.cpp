/*
 * Emits, ages and draws short-lived sprites. Each update first moves and expires the live
 * particles, then turns rate and elapsed time into a whole number of new ones, which go through
 * burst to spawn. prepare and emit only read the particles, deriving size and colour from age at
 * draw time.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

namespace render {

// The creation number is mixed in so that systems with different numbers get different seeds.
ParticleSystem::ParticleSystem() : random_(0x5041525449434C45ull ^ creationSeq()) {
    order = 5;
}

void ParticleSystem::awake() {
    Renderer::awake();
    if (playOnAwake) {
        play();
    }
}

void ParticleSystem::play() {
    playing_ = true;
}

void ParticleSystem::stop() {
    playing_ = false;
    // Drops the carried fraction, so a later play starts counting from zero.
    pending_ = 0;
}

void ParticleSystem::clear() {
    particles_.clear();
}

void ParticleSystem::burst(int count) {
    if (!engine().drawsFrames()) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        spawn();
    }
}

void ParticleSystem::spawn() {
    // At the limit new particles are dropped; no live one is replaced.
    if (static_cast<int>(particles_.size()) >= maxParticles) {
        return;
    }
    const engine::Entity& e = entity();
    // Only the angle of direction counts, not its length. With (-1, 0), spread 20 and no rotation,
    // the base is 180 degrees and particles leave between 170 and 190.
    const float base = std::atan2(direction.y, direction.x) * engine::kRadToDeg;
    const float half = spreadDegrees / 2;
    const float angle =
        (base + e.rotation().zDegrees() + random_.range(-half, half)) * engine::kDegToRad;
    Particle p;
    p.position = e.position().xy();
    p.velocity = engine::Vec2{std::cos(angle), std::sin(angle)} * speed;
    particles_.push_back(p);
}

void ParticleSystem::update() {
    if (!engine().drawsFrames()) {
        particles_.clear();
        pending_ = 0;
        return;
    }
    const float dt = engine().time().deltaTime;
    const float life = std::max(lifetime, 1e-4f);
    for (Particle& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    // Runs even when stopped, so live particles still expire.
    std::erase_if(particles_, [life](const Particle& p) { return p.age >= life; });
    if (!playing_) {
        return;
    }
    // Whole particles leave now and the rest waits: rate 30 over 0.05 s adds 1.5, so one is
    // emitted and 0.5 carried over.
    pending_ += std::max(rate, 0.0f) * dt;
    const int n = static_cast<int>(pending_);
    pending_ -= static_cast<float>(n);
    burst(n);
}

bool ParticleSystem::prepare(Bounds& out) {
    if (particles_.empty() || sprite.empty()) {
        return false;
    }
    // Size runs between startSize and endSize, so half the larger magnitude covers a particle at
    // any age.
    const float pad = std::max(std::fabs(startSize), std::fabs(endSize)) / 2;
    Bounds b{particles_[0].position.x, particles_[0].position.y, particles_[0].position.x,
             particles_[0].position.y};
    for (const Particle& p : particles_) {
        b.minX = std::min(b.minX, p.position.x);
        b.minY = std::min(b.minY, p.position.y);
        b.maxX = std::max(b.maxX, p.position.x);
        b.maxY = std::max(b.maxY, p.position.y);
    }
    out = {b.minX - pad, b.minY - pad, b.maxX + pad, b.maxY + pad};
    return true;
}

void ParticleSystem::emit(const View& view, Pass& out) const {
    const float life = std::max(lifetime, 1e-4f);
    for (const Particle& p : particles_) {
        const float t = p.age / life;
        const float size = std::fabs(startSize + (endSize - startSize) * t);
        const Bounds b{p.position.x - size / 2, p.position.y - size / 2, p.position.x + size / 2,
                       p.position.y + size / 2};
        if (size <= 0 || !b.overlaps(view.seen)) {
            continue;
        }
        SpriteCmd c;
        c.sprite = sprite;
        c.cx = view.toX(p.position.x);
        c.cy = view.toY(p.position.y);
        c.w = c.h = size * view.pixelsPerUnit;
        c.tint = lerp(startColor, endColor, t);
        out.add(std::move(c));
    }
}

} // namespace render
