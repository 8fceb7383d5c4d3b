// Euler angles of a rotation: what fromEuler turns back into the same rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/math.h"

namespace {

using engine::Quat;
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

} // namespace
