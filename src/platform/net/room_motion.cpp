// The room host's motion: a hero's transforms are judged against what it can do, the
// transforms the referee accepted go on to the other members at each view's pace and within
// the room's budget (the latest of a view waiting for its turn), and a hero far from a
// member's own reaches that member at a lower rate, the latest one held until it is due.
#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/net/room_host_impl.h"

namespace net {

using namespace wire;
using namespace hosting;

namespace {

// What one frame's forward step moves a hero at most, whatever its speed.
constexpr float kOneStep = 1;
// The encoded size of a transforms message: its header, and each view in it.
constexpr double kTransformsHeaderBytes = 7;
constexpr double kViewTransformBytes = 32;

float degreesBetween(engine::Quat a, engine::Quat b) {
    const float d = std::min(1.0f, std::abs(dot(a, b)));
    return 2.0f * std::acos(d) * engine::kRadToDeg;
}

double relayCost(const Room& room, std::size_t views) {
    const double recipients =
        static_cast<double>(std::max<std::size_t>(room.members.size(), 1) - 1);
    return (kTransformsHeaderBytes + kViewTransformBytes * static_cast<double>(views)) * recipients;
}

// The room's budget of transform bytes: spent when the batch fits (a batch larger than the
// whole budget goes when the budget is full, and leaves a debt).
bool spendRelayBudget(Room& room, const RoomRules::RelayRules& r, double at, std::size_t views) {
    if (r.relayBytesPerMember <= 0) {
        return true;
    }
    const double rate = r.relayBytesPerMember * static_cast<double>(room.members.size());
    const double cost = relayCost(room, views);
    room.relayBudget.refill(at, rate, rate);
    if (room.relayBudget.tokens < std::min(cost, rate)) {
        return false;
    }
    room.relayBudget.tokens -= cost;
    return true;
}

void holdForRelay(Room& room, Object& o, int sender, const ViewTransform& t) {
    if (!o.relayWaiting) {
        o.relayWaiting = true;
        room.relayWaiting.push_back(o.create.viewId);
    }
    o.waitingSender = sender;
    o.waitingTransform = t;
}

} // namespace

float RoomHost::Impl::topSpeed(const Object& hero) const {
    const RoomRules::MotionRules& m = def.rules.motion;
    const float fastest =
        std::max(std::abs(m.speed + hero.speedUp), std::abs(m.speed + hero.speedDown));
    return m.speed > 0 ? fastest * (1 + m.tolerance) : 0;
}

// A turn towards an angle takes the fraction f = turning x frame time of the way each frame,
// which turns at most 2 f of a half turn in a frame: 360 degrees a second per unit of turning.
float RoomHost::Impl::topTurn(const Object& hero) const {
    const RoomRules::MotionRules& m = def.rules.motion;
    return 360.0f * std::max(0.0f, m.turn + hero.turnUp) * (1 + m.tolerance);
}

bool RoomHost::Impl::judgeMotion(Object& hero, ViewTransform& t) {
    const RoomRules::MotionRules& m = def.rules.motion;
    HeroMotion& motion = hero.motion;
    // The claim is kept even when refused: the updates after a jump start from it, and are
    // judged by speed, so that the hero glides at its top speed to where its controller has it.
    const bool jumped = m.teleport > 0 && distance(t.position, motion.claimed) > m.teleport;
    motion.claimed = t.position;
    if (jumped) {
        ++traffic.teleportsRefused;
        return false;
    }
    if (m.speed <= 0) {
        return true;
    }
    const double at = now();
    engine::Vec3 to = t.position;
    if (m.arenaHalf > 0) {
        to.x = std::clamp(to.x, -m.arenaHalf, m.arenaHalf);
        to.y = std::clamp(to.y, -m.arenaHalf, m.arenaHalf);
    }
    bool clamped = !(to == t.position);
    const engine::Vec3 from = hero.create.position;
    const float speed = topSpeed(hero);
    Bucket& travel = motion.travel;
    travel.refill(at, speed, speed * m.catchUpSeconds + kOneStep);
    if (distance(from, to) > travel.tokens) {
        to = engine::moveTowards(from, to, static_cast<float>(travel.tokens));
        clamped = true;
    }
    travel.tokens = std::max(0.0, travel.tokens - distance(from, to));

    const float turn = topTurn(hero);
    Bucket& turning = motion.turning;
    turning.refill(at, turn, turn * m.catchUpSeconds);
    engine::Quat q = t.rotation;
    const float angle = degreesBetween(hero.create.rotation, q);
    if (angle > turning.tokens) {
        q = engine::slerp(hero.create.rotation, q, static_cast<float>(turning.tokens) / angle);
        clamped = true;
    }
    turning.tokens = std::max(0.0, turning.tokens - std::min<double>(angle, turning.tokens));
    if (clamped) {
        ++traffic.transformsClamped;
        t.position = to;
        t.rotation = q;
    }
    return true;
}

void RoomHost::Impl::relayPaced(Room& room, Transforms out) {
    const RoomRules::RelayRules& r = def.rules.relay;
    if (r.transformsPerSecond <= 0 && r.relayBytesPerMember <= 0) {
        relayTransforms(room, out);
        return;
    }
    const double at = now();
    Transforms due{out.senderActor, {}};
    std::vector<Object*> dueObjects;
    for (const ViewTransform& v : out.views) {
        Object* o = room.findObject(v.viewId);
        // One that waits already only has its latest replaced: it keeps its turn.
        const bool itsTurn = !o->relayWaiting && (r.transformsPerSecond <= 0 ||
                                                  o->relayPace.take(at, r.transformsPerSecond,
                                                                    std::max(1, r.transformBurst)));
        if (!itsTurn) {
            ++traffic.transformsWaited;
            holdForRelay(room, *o, out.senderActor, v);
            continue;
        }
        due.views.push_back(v);
        dueObjects.push_back(o);
    }
    if (due.views.empty()) {
        return;
    }
    if (!spendRelayBudget(room, r, at, due.views.size())) {
        traffic.transformsWaited += static_cast<std::int64_t>(due.views.size());
        for (std::size_t i = 0; i < due.views.size(); ++i) {
            holdForRelay(room, *dueObjects[i], out.senderActor, due.views[i]);
        }
        return;
    }
    relayTransforms(room, due);
}

void RoomHost::Impl::flushWaiting() {
    const RoomRules::RelayRules& r = def.rules.relay;
    const double at = now();
    for (auto& owned : rooms) {
        Room& room = *owned;
        if (room.relayWaiting.empty()) {
            continue;
        }
        std::vector<int> queue;
        queue.swap(room.relayWaiting);
        std::map<int, std::vector<Object*>> bySender;
        for (int viewId : queue) {
            Object* o = room.findObject(viewId);
            if (!o || !o->relayWaiting) {
                continue; // gone
            }
            if (room.controllerOf(*o) != o->waitingSender) {
                o->relayWaiting = false; // moved by another since
                continue;
            }
            if (r.transformsPerSecond > 0 &&
                !o->relayPace.take(at, r.transformsPerSecond, std::max(1, r.transformBurst))) {
                room.relayWaiting.push_back(viewId);
                continue;
            }
            bySender[o->waitingSender].push_back(o);
        }
        for (auto& [sender, objects] : bySender) {
            if (!spendRelayBudget(room, r, at, objects.size())) {
                for (Object* o : objects) {
                    room.relayWaiting.push_back(o->create.viewId);
                }
                continue;
            }
            Transforms batch{sender, {}};
            for (Object* o : objects) {
                o->relayWaiting = false;
                batch.views.push_back(o->waitingTransform);
            }
            relayTransforms(room, batch);
        }
    }
}

std::optional<engine::Vec3> RoomHost::Impl::heroPosition(Room& room, int actor) {
    auto it = room.heroOf.find(actor);
    const Object* o = it == room.heroOf.end() ? nullptr : room.findObject(it->second);
    return o ? std::optional<engine::Vec3>(o->create.position) : std::nullopt;
}

void RoomHost::Impl::relayTransforms(Room& room, const Transforms& out) {
    const RoomRules& rules = def.rules;
    if (rules.farDistance <= 0 || rules.heroTemplate.empty()) {
        toRoom(room, out, out.senderActor);
        return;
    }
    // Which of the batch are heroes, and where.
    const double t = now();
    const double period = rules.farRate > 0 ? 1.0 / rules.farRate : 0;
    const float farSquared = rules.farDistance * rules.farDistance;
    std::vector<const ViewTransform*> heroes;
    for (const ViewTransform& v : out.views) {
        const Object* o = room.findObject(v.viewId);
        if (o && o->hero) {
            heroes.push_back(&v);
        }
    }
    if (heroes.empty()) {
        toRoom(room, out, out.senderActor);
        return;
    }
    std::vector<std::uint8_t> whole;
    for (const auto& [actor, member] : room.members) {
        if (actor == out.senderActor) {
            continue;
        }
        auto cit = connections.find(member.connection);
        if (cit == connections.end()) {
            continue;
        }
        Connection& c = cit->second;
        const std::optional<engine::Vec3> own = heroPosition(room, actor);
        Transforms mine{out.senderActor, {}};
        bool held = false;
        for (const ViewTransform& v : out.views) {
            const bool isHero = std::find(heroes.begin(), heroes.end(), &v) != heroes.end();
            if (isHero && own) {
                const float dx = v.position.x - own->x;
                const float dy = v.position.y - own->y;
                if (dx * dx + dy * dy > farSquared) {
                    FarView& f = c.far[v.viewId];
                    if (t - f.lastSent < period) {
                        traffic.transformsHeld += 1;
                        f.held = true;
                        f.senderActor = out.senderActor;
                        f.transform = v;
                        c.holdsFar = true;
                        held = true;
                        continue;
                    }
                    f.lastSent = t;
                    f.held = false;
                } else if (auto it = c.far.find(v.viewId); it != c.far.end()) {
                    c.far.erase(it); // near again: nothing of it stays held
                }
            }
            mine.views.push_back(v);
        }
        if (!held && mine.views.size() == out.views.size()) {
            if (whole.empty()) {
                whole = encode(out);
            }
            deliver(c, whole);
        } else if (!mine.views.empty()) {
            deliver(c, encode(mine));
        }
    }
}

void RoomHost::Impl::flushFar() {
    const RoomRules& rules = def.rules;
    if (rules.farDistance <= 0) {
        return;
    }
    const double t = now();
    const double period = rules.farRate > 0 ? 1.0 / rules.farRate : 0;
    for (auto& [id, c] : connections) {
        if (!c.holdsFar || !c.room) {
            continue;
        }
        std::map<int, Transforms> bySender;
        bool stillHeld = false;
        for (auto it = c.far.begin(); it != c.far.end();) {
            FarView& f = it->second;
            const Object* o = c.room->findObject(it->first);
            if (!o) {
                it = c.far.erase(it); // gone
                continue;
            }
            ++it;
            if (!f.held) {
                continue;
            }
            if (c.room->controllerOf(*o) != f.senderActor) {
                f.held = false; // moved by another since
                continue;
            }
            if (t - f.lastSent < period) {
                stillHeld = true;
                continue;
            }
            f.lastSent = t;
            f.held = false;
            Transforms& batch = bySender[f.senderActor];
            batch.senderActor = f.senderActor;
            batch.views.push_back(f.transform);
        }
        c.holdsFar = stillHeld;
        for (const auto& [sender, batch] : bySender) {
            deliver(c, encode(batch));
        }
    }
}
} // namespace net
