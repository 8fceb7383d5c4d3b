// Rotations: the order in which fromEuler turns, the Euler angles read from a given rotation,
// what fromEuler turns back into the same rotation, and the normalised interpolation, each
// against values worked out by hand from rotation matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/math.h"

namespace {

using engine::nlerp;
using engine::Quat;
using engine::slerp;
using engine::Vec3;

// Two rotations agree when they turn the three axes alike.
void expectSameRotation(Quat a, Quat b) {
    // Comparing turned axes and not quaternion components also accepts q and -q, which differ in
    // sign yet are one rotation.
    for (const Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        const Vec3 u = a.rotate(axis), v = b.rotate(axis);
        EXPECT_NEAR(u.x, v.x, 1e-4f);
        EXPECT_NEAR(u.y, v.y, 1e-4f);
        EXPECT_NEAR(u.z, v.z, 1e-4f);
    }
}

TEST(EulerAngles, TurnBackIntoTheSameRotationAndLieInZeroTo360) {
    const Vec3 cases[] = {
        {0, 0, 0},   {0, 0, 90},   {0, 0, -90},  {0, 0, 270},     {0, 0, 180},
        {30, 0, 0},  {0, 45, 0},   {10, 20, 30}, {-40, 170, -95}, {89, 10, 20},
        {90, 30, 0}, {-90, 0, 60}, {270, 0, 0},  {0, 0, 359.5f},
    };
    for (const Vec3 c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        const Quat q = Quat::fromEuler(c.x, c.y, c.z);
        const Vec3 e = q.eulerAngles();
        // The lower bound is inclusive and the upper one strict, so a full turn has to come back
        // as 0 and not as 360.
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0);
            EXPECT_LT(a, 360);
        }
        // The angles are not compared with the input, because several triples name one rotation:
        // (0, 0, -90) and (0, 0, 270) are the same turn.
        expectSameRotation(Quat::fromEuler(e.x, e.y, e.z), q);
    }
}

TEST(EulerAngles, ATurnAboutZAloneGivesItsAngle) {
    for (const float z : {0.0f, 90.0f, 180.0f, 270.0f, 45.0f}) {
        const Vec3 e = Quat::fromZ(z).eulerAngles();
        EXPECT_NEAR(e.x, 0, 1e-3f);
        EXPECT_NEAR(e.y, 0, 1e-3f);
        EXPECT_NEAR(e.z, z, 1e-3f);
    }
    // A negative turn comes back in the 0 to 360 range: -90 + 360 = 270.
    EXPECT_NEAR(Quat::fromZ(-90).eulerAngles().z, 270, 1e-3f);
}

// Where fromEuler sends a vector: it turns about z, then x, then y (Ry * Rx * Rz), each
// counter-clockwise seen from the axis's positive end. The pairs of turns tell the order.
TEST(EulerAngles, FromEulerTurnsAboutZThenXThenY) {
    struct Case {
        Vec3 euler, in, out;
    };
    const Case cases[] = {
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}}, // z first: x -> y, then about x: y -> z
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}}, // x before y: y -> z, then about y: z -> x
        {{0, 90, 90}, {0, 0, 1}, {1, 0, 0}}, // z first leaves z alone, then about y: z -> x
        {{30, 45, 60}, {1, 0, 0}, {0.6597f, 0.7500f, -0.0474f}},
        {{30, 45, 60}, {0, 1, 0}, {-0.4356f, 0.4330f, 0.7891f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.euler.x << ", " << k.euler.y << ", " << k.euler.z << " turning " << k.in.x
                     << ", " << k.in.y << ", " << k.in.z);
        const Vec3 v = Quat::fromEuler(k.euler.x, k.euler.y, k.euler.z).rotate(k.in);
        EXPECT_NEAR(v.x, k.out.x, 1e-3f);
        EXPECT_NEAR(v.y, k.out.y, 1e-3f);
        EXPECT_NEAR(v.z, k.out.z, 1e-3f);
    }
}

// The angles read from rotations given by their components (x, y, z, w), made from the
// matrices Ry * Rx * Rz of known angles: negative angles come back in [0, 360), and at x = 90
// (where z turns about the same axis as y) the turn about z is read as one about y.
TEST(EulerAngles, AreReadFromAGivenRotation) {
    struct Case {
        Quat q;
        Vec3 euler;
        float tolerance; // degrees: at x = 90 the rounding of the components weighs more
    };
    const Case cases[] = {
        {{0.3919038f, 0.2005621f, 0.3604234f, 0.8223632f}, {30, 45, 60}, 0.01f},
        {{-0.0381346f, -0.1893079f, -0.2685358f, 0.9437144f}, {350, 340, 330}, 0.01f},
        {{0.7044160f, -0.0616284f, 0.0616284f, 0.7044160f}, {90, 350, 0}, 0.1f}, // 90, 10, 20
        {{0, 0, 0.3826834f, 0.9238795f}, {0, 0, 45}, 0.01f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.euler.x << ", " << k.euler.y << ", " << k.euler.z);
        const Vec3 e = k.q.eulerAngles();
        EXPECT_NEAR(e.x, k.euler.x, k.tolerance);
        EXPECT_NEAR(e.y, k.euler.y, k.tolerance);
        EXPECT_NEAR(e.z, k.euler.z, k.tolerance);
    }
}

// Interpolating two turns about z: the normalised linear interpolation covers less of the
// angle than a steady turn would (8.33 degrees, not 9, a tenth of the way from 0 to 90),
// always goes the shorter way, and clamps its fraction to [0, 1].
TEST(RotationInterpolation, NormalisedLinearAlongTheShorterWayWithAClampedFraction) {
    struct Case {
        float from, to, t;
        float degrees; // about z
    };
    const Case cases[] = {
        {0, 90, 0.1f, 8.3326f}, {0, 45, 5.0f / 60, 3.6764f}, {350, 10, 0.5f, 0},
        {10, 180, 0.5f, 95},    {0, 240, 0.25f, 332.2042f},  {30, 90, 2, 90},
        {30, 90, -1, 30},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " to " << k.to << " by " << k.t);
        const float got = nlerp(Quat::fromZ(k.from), Quat::fromZ(k.to), k.t).zDegrees();
        EXPECT_NEAR(std::remainder(got - k.degrees, 360.0f), 0, 1e-3f);
    }
    // A steady turn covers its share of the angle.
    EXPECT_NEAR(slerp(Quat::fromZ(0), Quat::fromZ(90), 0.1f).zDegrees(), 9, 1e-3f);
}

} // namespace
