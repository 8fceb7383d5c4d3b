// The network service's motion: the controlled views' transforms that changed go out at the
// network rate, and the copies other clients control glide to the updates they hear.
#include <algorithm>
#include <cstring>

#include "platform/engine/log.h"
#include "platform/net/service_impl.h"

namespace net {

using namespace wire;

namespace {

// Bit for bit, so that a value that cannot be sent (not a number) counts as unchanged after
// the first attempt instead of being retried every frame.
bool sameBits(engine::Vec3 a, engine::Vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(engine::Quat a, engine::Quat b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

void NetworkService::Impl::rebuildMine() {
    mine.clear();
    for (const auto& [id, ref] : views) {
        if (NetworkView* v = ref.get(); v && controls(v->ownerActor_)) {
            mine.push_back(ref);
        }
    }
}

void NetworkService::Impl::sendTransforms() {
    if (offline || !joined()) {
        return; // offline this is the only copy; outside a room there is no one to tell
    }
    if (motion.sendRate > 0) {
        const double t = engine.time().time;
        const double period = 1.0 / motion.sendRate;
        if (t + 1e-4 < nextTransformsAt) {
            return;
        }
        // A fixed cadence; after a long stall, the next one period from now.
        nextTransformsAt = t - nextTransformsAt > period ? t + period : nextTransformsAt + period;
    }
    Transforms batch;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        NetworkView* v = mine[i].get();
        if (!v || v->destroyed() || !controls(v->ownerActor_)) {
            continue; // gone, or control passed to another client: dropped from the list
        }
        mine[kept++] = mine[i];
        const engine::Entity& e = v->entity();
        const engine::Vec3 p = e.localPosition();
        const engine::Quat q = e.localRotation();
        if (sameBits(p, v->heardPosition_) && sameBits(q, v->heardRotation_)) {
            continue;
        }
        v->heardPosition_ = p;
        v->heardRotation_ = q;
        if (!fits(p) || !fits(q)) {
            engine::logWarning("net: the transform of view " + std::to_string(v->viewId_) +
                               " is out of range and is not sent");
            continue;
        }
        batch.views.push_back({v->viewId_, p, q});
        if (batch.views.size() == kMaxTransformsPerMessage) {
            send(batch);
            batch.views.clear();
        }
    }
    mine.resize(kept);
    if (!batch.views.empty()) {
        send(batch);
    }
}

// The host passes on only what the sender controls; a copy that this client controls, or
// whose controller is another than the sender as far as this client knows, is left alone
// all the same (one logged line per batch). Unknown views are skipped without a word: their
// copies went with a scene this client unloaded, or were destroyed on the way.
void NetworkService::Impl::handle(const Transforms& m, bool) {
    if (!holdsRoom()) {
        return;
    }
    int refused = 0;
    int firstRefused = 0;
    for (const ViewTransform& t : m.views) {
        auto it = views.find(t.viewId);
        NetworkView* v = it == views.end() ? nullptr : it->second.get();
        if (!v || v->destroyed()) {
            continue;
        }
        if (controls(v->ownerActor_) || controllerOf(v->ownerActor_) != m.senderActor) {
            if (refused++ == 0) {
                firstRefused = t.viewId;
            }
            continue;
        }
        engine::Entity& e = v->entity();
        if (!motion.interpolate) {
            e.setLocalPosition(t.position);
            e.setLocalRotation(t.rotation);
            // As stored, so that a client that takes control later sends only real moves.
            v->heardPosition_ = e.localPosition();
            v->heardRotation_ = e.localRotation();
            continue;
        }
        // From the update before to this one, over the time between them: at 60 frames a
        // second and 20 updates, each frame moves a third of the way, and the glide over one
        // interval ends where the next begins. (Starting from where the copy stands would
        // never move it when the updates come every frame.)
        const double now = engine.time().time;
        const double fallback = motion.sendRate > 0 ? 1.0 / motion.sendRate : 1.0 / 60;
        const double since = v->lastHeardAt_ < 0 ? fallback : now - v->lastHeardAt_;
        v->lastHeardAt_ = now;
        v->glideFromPosition_ = v->heardPosition_;
        v->glideFromRotation_ = v->heardRotation_;
        v->glideStart_ = now;
        v->glideSeconds_ = std::clamp(since, 1.0 / 240, 0.25);
        v->heardPosition_ = t.position;
        v->heardRotation_ = t.rotation.normalized();
        if (!v->gliding_) {
            v->gliding_ = true;
            gliding.emplace_back(v);
        }
    }
    if (refused > 0) {
        engine::logWarning("net: " + std::to_string(refused) + " transform(s) from actor " +
                           std::to_string(m.senderActor) + " dropped: it does not control view " +
                           std::to_string(firstRefused) + " here");
    }
}

void NetworkService::Impl::glide() {
    if (gliding.empty()) {
        return;
    }
    const double now = engine.time().time;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < gliding.size(); ++i) {
        NetworkView* v = gliding[i].get();
        if (!v || v->destroyed() || !v->gliding_) {
            continue;
        }
        engine::Entity& e = v->entity();
        if (controls(v->ownerActor_)) {
            // Control came here mid-glide: the copy stands where the room last heard it.
            v->gliding_ = false;
            e.setLocalPosition(v->heardPosition_);
            e.setLocalRotation(v->heardRotation_);
            continue;
        }
        const double a = std::clamp((now - v->glideStart_) / v->glideSeconds_, 0.0, 1.0);
        if (a >= 1.0) {
            v->gliding_ = false;
            e.setLocalPosition(v->heardPosition_);
            e.setLocalRotation(v->heardRotation_);
            continue;
        }
        const float f = static_cast<float>(a);
        e.setLocalPosition(engine::lerp(v->glideFromPosition_, v->heardPosition_, f));
        e.setLocalRotation(engine::slerp(v->glideFromRotation_, v->heardRotation_, f));
        gliding[kept++] = gliding[i];
    }
    gliding.resize(kept);
}

} // namespace net
