// Our overlap sets against Box2D's exact shape tests, on seeded scenes of turned boxes and
// circles, some on turned and unevenly (or negatively) scaled parents, some static, plus
// shapes large enough to bypass the grid.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "physics_support.h"

namespace physics_test {
namespace {

// Fills a world with random colliders, steps it once and compares the pairs it reports as touching
// with Box2D's answer for the same shapes. compareScene builds one scene from a seed and asks
// referenceOverlap twice about every pair that may collide, once with the shapes slightly grown
// and once slightly shrunk. Pairs on which the two answers differ are set aside as borderline; on
// the rest the world has to agree with Box2D. The test repeats this for a fixed range of seeds and
// also demands that the scenes yield enough pairs of both kinds.
struct Piece {
    physics::Collider* collider;
    bool isStatic;
};

// The collider as Box2D sees it, built from the engine's own transform API and grown by
// `grow` on every side. Polygons lose Box2D's skin radius so that the shapes are exact.
bool referenceOverlap(const physics::Collider& a, const physics::Collider& b, float grow) {
    struct Made {
        b2PolygonShape polygon;
        b2CircleShape circle;
        const b2Shape* shape = nullptr;
    };
    // shape points into m itself, so m is filled in place. Returning a Made by value could leave
    // the pointer aimed at the old object.
    auto make = [grow](const physics::Collider& c, Made& m) {
        const Entity& e = c.entity();
        const Vec3 center = e.transformPoint(Vec3(c.offset));
        const Vec3 s = e.lossyScale();
        if (const auto* box = dynamic_cast<const physics::BoxCollider*>(&c)) {
            // SetAsBox takes half extents. A negative scale only mirrors the box, so its absolute
            // value counts: a size of 2 at scale -1.5 gives a half extent of 1.5, plus grow.
            m.polygon.SetAsBox(0.5f * std::fabs(box->size.x * s.x) + grow,
                               0.5f * std::fabs(box->size.y * s.y) + grow,
                               b2Vec2(center.x, center.y),
                               e.rotation().zDegrees() * engine::kDegToRad);
            m.polygon.m_radius = 0;
            m.shape = &m.polygon;
        } else {
            // The cast to a reference throws std::bad_cast for a collider that is neither a box
            // nor a circle, so a new kind cannot pass unnoticed.
            const auto& circle = dynamic_cast<const physics::CircleCollider&>(c);
            m.circle.m_p.Set(center.x, center.y);
            // A circle stays a circle under uneven scale and takes the larger axis: radius 1 at
            // scale (-2, 0.5) becomes 2, plus grow.
            m.circle.m_radius = circle.radius * std::max(std::fabs(s.x), std::fabs(s.y)) + grow;
            m.shape = &m.circle;
        }
    };
    Made ma, mb;
    make(a, ma);
    make(b, mb);
    b2Transform identity;
    // Both shapes were already built in world coordinates, so neither may be transformed again.
    identity.SetIdentity();
    return b2TestOverlap(ma.shape, 0, mb.shape, 0, identity, identity);
}

struct Outcome {
    int compared = 0;
    int touching = 0;
    // Pairs too close to call; they are not part of compared, whereas touching is.
    int borderline = 0;
    std::vector<std::string> mismatches;
};

Outcome compareScene(unsigned seed) {
    World w;
    // Half the scenes have layers as a match has them: 1 and 2 (vehicles' parts) meet neither
    // themselves nor each other, 0 and 3 meet everything.
    const bool layered = seed % 4 >= 2;
    if (layered) {
        w.world.setLayersCollide(1, 1, false);
        w.world.setLayersCollide(2, 2, false);
        w.world.setLayersCollide(1, 2, false);
    }
    // All randomness comes from this generator, so a reported seed rebuilds its scene. An added or
    // removed draw shifts every later one and so changes the scenes.
    std::mt19937 rng(seed);
    auto uniform = [&rng](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    auto chance = [&](float p) { return uniform(0, 1) < p; };

    std::vector<Entity*> groups;
    for (int g = 0; g < 4; ++g) {
        Entity* group = w.entity("group" + std::to_string(g), {uniform(-8, 8), uniform(-8, 8)},
                                 uniform(0, 360));
        group->setLocalScale(
            {uniform(0.5f, 2) * (chance(0.3f) ? -1.0f : 1.0f), uniform(0.5f, 2), 1});
        groups.push_back(group);
    }
    std::vector<Piece> pieces;
    for (int i = 0; i < 160; ++i) {
        Entity* parent = chance(0.4f) ? groups[rng() % groups.size()] : nullptr;
        const bool isStatic = chance(0.25f);
        Entity* e = w.entity("piece" + std::to_string(i), {uniform(-10, 10), uniform(-10, 10)},
                             uniform(0, 360), parent);
        // Places the piece again in world coordinates, so that the position and scale of its group
        // do not carry it out of the crowded field.
        if (parent) {
            e->setPosition({uniform(-10, 10), uniform(-10, 10), 0});
        }
        if (!isStatic) {
            e->addComponent<physics::Body>();
        }
        // About seven in ten pieces go on layer 1 or 2 and the others on 0 or 3, as 3 * (rng() %
        // 2) is either 0 or 3.
        if (layered) {
            // Mostly parts, as in a match.
            e->setLayer(chance(0.7f) ? 1 + static_cast<int>(rng() % 2)
                                     : 3 * static_cast<int>(rng() % 2));
        }
        w.record(e);
        const Vec2 offset{uniform(-1, 1), uniform(-1, 1)};
        if (chance(0.5f)) {
            e->addComponent<physics::BoxCollider>(Vec2{uniform(0.2f, 3), uniform(0.2f, 3)}, offset);
        } else {
            e->addComponent<physics::CircleCollider>(uniform(0.1f, 1.5f), offset);
        }
        pieces.push_back({e->getComponent<physics::Collider>(), isStatic});
    }
    // Together with the layer rule, four seeds in a row cover each mix: 1 has large shapes only, 2
    // layers only, 3 both and 4 neither.
    if (seed % 2 == 1) {
        // Large enough to be tested apart from the grid: a static disc and a long beam body.
        Entity* disc = w.entity("disc", {-22, -22});
        disc->addComponent<physics::CircleCollider>(20.0f);
        w.record(disc);
        pieces.push_back({disc->getComponent<physics::Collider>(), true});
        Entity* beam = w.entity("beam", {0, 0}, 45);
        beam->addComponent<physics::Body>();
        w.record(beam);
        beam->addComponent<physics::BoxCollider>(Vec2{100, 3});
        pieces.push_back({beam->getComponent<physics::Collider>(), false});
    }
    w.step();

    std::set<std::pair<const physics::Collider*, const physics::Collider*>> ours;
    for (const Seen& s : w.seen) {
        const physics::Collider* a = s.contact.ownCollider;
        const physics::Collider* b = s.contact.otherCollider;
        // Ordering the two pointers gives one entry per pair, whichever side reported the contact
        // and however often.
        ours.insert({std::min(a, b), std::max(a, b)});
    }
    Outcome out;
    if (static_cast<int>(ours.size()) != w.world.touchingPairCount()) {
        out.mismatches.push_back("touching pair count differs from the reported pairs");
    }
    constexpr float kEps = 1e-3f;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            const physics::Collider* a = pieces[i].collider;
            const physics::Collider* b = pieces[j].collider;
            // Box2D's shape test knows nothing of bodies or layers and would report these pairs as
            // overlapping, so they are left out of the comparison.
            if ((pieces[i].isStatic && pieces[j].isStatic) ||
                !w.world.layersCollide(a->entity().layer(), b->entity().layer())) {
                continue;
            }
            const bool grown = referenceOverlap(*a, *b, kEps);
            const bool shrunk = referenceOverlap(*a, *b, -kEps);
            // Two circles of radius 1 with centres 2.001 apart overlap when grown (2.002) but not
            // when shrunk (1.998). Rounding could decide such a pair either way, so it is no
            // evidence. Where both answers agree, shrunk stands for Box2D's verdict.
            if (grown != shrunk) {
                ++out.borderline;
                continue;
            }
            ++out.compared;
            out.touching += shrunk ? 1 : 0;
            const bool mine = ours.count({std::min(a, b), std::max(a, b)}) > 0;
            if (mine != shrunk) {
                out.mismatches.push_back(a->entity().name() + " / " + b->entity().name() +
                                         (shrunk ? ": Box2D overlaps" : ": Box2D apart"));
            }
        }
    }
    return out;
}

TEST(Box2DReference, OverlapSetsMatchOnRandomScenes) {
    int touching = 0;
    int compared = 0;
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Outcome o = compareScene(seed);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(o.mismatches.empty())
            << o.mismatches.size() << " mismatches, first: " << o.mismatches.front();
        // Keeps the tolerance from hiding real differences: with 12000 pairs compared, at most 124
        // may be borderline.
        EXPECT_LT(o.borderline, o.compared / 100 + 5);
        touching += o.touching;
        compared += o.compared;
    }
    // The scenes must be dense enough to say something.
    EXPECT_GT(touching, 16 * 50);
    // An average of more than 5000 separate pairs per seed. The 160 ordinary pieces form 160 * 159
    // / 2 = 12720 pairs before the static and layer exclusions.
    EXPECT_GT(compared - touching, 16 * 5000);
}

} // namespace
} // namespace physics_test
