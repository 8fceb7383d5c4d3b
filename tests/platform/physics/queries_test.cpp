/*
 * Checks the point, all-hits and ray queries of a physics world against colliders attached to
 * engine entities. Every test builds its own World, adds entities and colliders, and then asks
 * w.world directly, mostly without running a frame in between. The expected answers are worked out
 * by hand from the geometry, with probes placed a little inside and a little outside an outline so
 * that a wrong transform or size shows up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_support.h"

namespace physics_test {
namespace {

using physics::LayerMask;

TEST(PointQuery, CollidersFollowTheirEntityTransform) {
    World w;
    // A box with an offset on a turned child of a turned, unevenly scaled parent.
    Entity* parent = w.entity("parent", {5, 5}, 90);
    parent->setLocalScale({2, 3, 1});
    Entity* boxed = w.entity("boxed", {1, 0}, 45, parent);
    boxed->addComponent<physics::BoxCollider>(Vec2{2, 1}, Vec2{1, 0});
    Entity* round = w.entity("round", {-20, 0}, 0);
    // Uneven scale does not turn the circle into an ellipse. The larger factor scales the radius,
    // 0.5 * 3 = 1.5, while the offset scales per axis, so (0, 1) becomes (0, 3).
    round->setLocalScale({1, 3, 1});
    round->addComponent<physics::CircleCollider>(0.5f, Vec2{0, 1}); // radius 1.5 around (-20, 3)

    struct Case {
        Vec2 local; // in the box's own frame, from its centre, before scale
        bool inside;
    };
    // The box reaches 1 sideways and 0.5 up and down from its centre. The probes keep at least
    // 0.05 away from those bounds, so rounding in the two nested transforms cannot flip an answer.
    const std::vector<Case> boxCases = {
        {{0, 0}, true},          {{0.95f, 0.45f}, true}, {{-0.95f, -0.45f}, true},
        {{0.95f, -0.45f}, true}, {{1.05f, 0}, false},    {{0, 0.55f}, false},
        {{-0.6f, -0.6f}, false}, {{-1.1f, 0.4f}, false},
    };
    for (const Case& c : boxCases) {
        // The offset is added before the transform because it is part of the box's local frame and
        // has to turn and scale with the entity.
        const Vec2 p = boxed->transformPoint(Vec3(Vec2{1, 0} + c.local)).xy();
        SCOPED_TRACE(std::to_string(c.local.x) + "," + std::to_string(c.local.y));
        EXPECT_EQ(w.world.overlapPoint(p) != nullptr, c.inside);
    }
    // Going all the way round catches a radius scaled per axis: along x it would stay 0.5, and the
    // probe at 1.45 would miss.
    for (int deg = 0; deg < 360; deg += 45) {
        const float a = static_cast<float>(deg) * engine::kDegToRad;
        const Vec2 dir{std::cos(a), std::sin(a)};
        EXPECT_NE(w.world.overlapPoint(Vec2{-20, 3} + dir * 1.45f), nullptr) << deg;
        EXPECT_EQ(w.world.overlapPoint(Vec2{-20, 3} + dir * 1.55f), nullptr) << deg;
    }
}

TEST(PointQuery, MaskCreationOrderAndWhoTakesPart) {
    World w;
    const int box = w.engine.addLayer("box");
    // Stacks one more 2 x 2 box on the origin, covering -1 to 1 on both axes. As the boxes
    // coincide, only layer, state and creation order can decide what a query reports.
    auto at = [&](const std::string& name, int layer) {
        Entity* e = w.entity(name, {0, 0});
        e->setLayer(layer);
        e->addComponent<physics::BoxCollider>(Vec2{2, 2});
        return e->getComponent<physics::Collider>();
    };
    physics::Collider* a = at("a", 0);
    physics::Collider* b = at("b", box);
    physics::Collider* ignored = at("ignored", w.engine.layerFromName("Ignore Raycast"));
    at("inactive", 0)->entity().setActive(false);
    at("disabled", 0)->setEnabled(false);
    // A destroyed entity must drop out of the queries at once, since no frame runs before the
    // checks below.
    w.engine.destroy(&at("doomed", 0)->entity());

    // Not started yet (no frame has run since): queries see them all the same.
    EXPECT_EQ(w.world.overlapPoint({0.5f, 0.5f}), a);
    EXPECT_EQ(w.world.overlapPoint({0.5f, 0.5f}, LayerMask::layer(box)), b);
    EXPECT_EQ(w.world.overlapPoint({0.5f, 0.5f}, LayerMask::none()), nullptr);
    EXPECT_EQ(w.world.overlapPoint({3, 0}), nullptr);
    // The default mask leaves out the "Ignore Raycast" layer, so the third box shows up only when
    // LayerMask::all() is passed.
    EXPECT_THAT(w.world.overlapPointAll({0.5f, 0.5f}), ::testing::ElementsAre(a, b));
    // (-1, 1) is exactly a corner of the boxes: points on the outline count as inside.
    EXPECT_THAT(w.world.overlapPointAll({-1, 1}, LayerMask::all()),
                ::testing::ElementsAre(a, b, ignored));
    // A name that matches no layer adds nothing to the mask and does not spoil the names that do
    // match.
    EXPECT_EQ(LayerMask::named(w.engine, {"box", "no such layer"}), LayerMask::layer(box));
    EXPECT_EQ(LayerMask::named(w.engine, {"Default", "box"}),
              LayerMask::layer(0) | LayerMask::layer(box));

    w.step();
    // Running a frame must not reorder the results; they stay in creation order.
    EXPECT_THAT(w.world.overlapPointAll({0.5f, 0.5f}, LayerMask::all()),
                ::testing::ElementsAre(a, b, ignored));
    // No step follows, so deactivating has to take effect on the very next query.
    a->entity().setActive(false);
    EXPECT_EQ(w.world.overlapPoint({0.5f, 0.5f}), b);
}

TEST(Raycast, FindsTheNearestHitWithinTheDistance) {
    World w;
    const int far = w.engine.addLayer("far");
    w.entity("circle", {3, 0})->addComponent<physics::CircleCollider>(0.5f);
    w.entity("box", {5, 0})->addComponent<physics::BoxCollider>();
    Entity* farBox = w.entity("farBox", {8, 0});
    farBox->setLayer(far);
    farBox->addComponent<physics::BoxCollider>();
    w.entity("diamond", {0, 10}, 45)->addComponent<physics::BoxCollider>();

    struct Case {
        const char* what;
        Vec2 origin, direction;
        float distance;
        LayerMask mask;
        const char* hit; // nullptr: nothing
        float at;        // distance of the hit
    };
    const LayerMask all = LayerMask::defaultRaycast();
    // A unit box turned by 45 degrees has its corner sqrt(0.5), about 0.707, from its centre. From
    // y = 5 to the corner below (0, 10) that leaves about 4.293.
    const float diamond = 10 - std::sqrt(0.5f) - 5;
    // On the x axis the circle starts at 2.5, the box at 4.5 and farBox at 7.5. The limit is in
    // world units whatever the length of the direction, and a ray that starts inside a collider
    // hits it at distance 0.
    const std::vector<Case> cases = {
        {"first along +x", {0, 0}, {1, 0}, 100, all, "circle", 2.5f},
        {"direction need not be unit", {0, 0}, {4, 0}, 100, all, "circle", 2.5f},
        {"too short", {0, 0}, {1, 0}, 2.4f, all, nullptr, 0},
        {"between the two", {4, 0}, {1, 0}, 100, all, "box", 0.5f},
        {"starting inside a box", {5.2f, 0.1f}, {1, 0}, 100, all, "box", 0},
        {"starting inside a circle", {3.2f, 0.1f}, {1, 0}, 100, all, "circle", 0},
        {"the other way", {0, 0}, {-1, 0}, 100, all, nullptr, 0},
        {"under a mask", {0, 0}, {1, 0}, 100, LayerMask::layer(far), "farBox", 7.5f},
        {"a turned box's corner", {0, 5}, {0, 1}, 100, all, "diamond", diamond},
        {"from below", {3, -4}, {0, 1}, 100, all, "circle", 3.5f},
        {"zero direction inside", {3.2f, 0.2f}, {0, 0}, 1, all, "circle", 0},
        {"zero direction outside", {1, 0}, {0, 0}, 1, all, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const physics::RayHit hit = w.world.raycast(c.origin, c.direction, c.distance, c.mask);
        if (!c.hit) {
            EXPECT_FALSE(hit);
            // A miss has no collider to read, so the checks below are skipped.
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider->entity().name(), c.hit);
        EXPECT_NEAR(hit.distance, c.at, 1e-4f);
        // The expected point needs a unit direction. A zero direction is kept as zero rather than
        // divided by its length, which puts the expected point on the origin of the ray.
        const float len = std::sqrt(c.direction.lengthSquared());
        const Vec2 dir = len > 0 ? c.direction / len : Vec2{};
        EXPECT_NEAR(hit.point.x, c.origin.x + dir.x * c.at, 1e-4f);
        EXPECT_NEAR(hit.point.y, c.origin.y + dir.y * c.at, 1e-4f);
    }
    // The zero-direction cast is the point query.
    EXPECT_EQ(w.world.raycast({5, 0.4f}, {0, 0}, 1).collider, w.world.overlapPoint({5, 0.4f}));
}

} // namespace
} // namespace physics_test
