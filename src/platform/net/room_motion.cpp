// The room host's motion: the transforms the referee accepted go on to the other members, and
// a hero far from a member's own reaches that member at a lower rate, the latest one held
// until it is due.
#include <algorithm>

#include "platform/net/room_host_impl.h"

namespace net {

using namespace wire;
using namespace hosting;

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
