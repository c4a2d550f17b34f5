// The shared body helpers: probe weights and the mass transform.
#include "engine/vehicles/veh_body.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(VehBodyTest, ProbeWeightsSumToOneAndPeakInTheMiddle)
{
    float w[VEH_PROBES];
    ASSERT_EQ(VehProbeWeights(w), 0);
    float sum = 0.0f;
    for (int k = 0; k < VEH_PROBES; k++) {
        sum += w[k];
        if (k != 7) {
            EXPECT_LT(w[k], w[7]) << k;
        }
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // Symmetric along and across; a step across weighs exp(-9/8) of the
    // middle, one along exp(-1/2).
    EXPECT_EQ(w[0], w[14]);
    EXPECT_EQ(w[6], w[8]);
    EXPECT_NEAR(w[6] / w[7], std::exp(-1.125f), 1e-5f);
    EXPECT_NEAR(w[4] / w[7], std::exp(-0.5f), 1e-5f);
}

TEST(VehBodyTest, MassTransformRotatesThenMovesByThePose)
{
    dMass m;
    dMassSetBoxTotal(&m, 2.0, 1.0, 2.0, 4.0); // longest along z
    // A quarter turn about y, then a move of (1, 2, 3); the offset (0, 0, 1)
    // is turned onto x before the move.
    Mat4 pose = {};
    pose.m[2] = 1.0f;
    pose.m[5] = 1.0f;
    pose.m[8] = -1.0f;
    pose.m[15] = 1.0f;
    pose.m[3] = 1.0f;
    pose.m[7] = 2.0f;
    pose.m[11] = 3.0f;
    const Vec3 offset = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(VehMassTransform(&m, &pose, &offset), 0);
    EXPECT_NEAR(m.c[0], 2.0, 1e-6);
    EXPECT_NEAR(m.c[1], 2.0, 1e-6);
    EXPECT_NEAR(m.c[2], 3.0, 1e-6);
    dMass n;
    dMassSetBoxTotal(&n, 2.0, 1.0, 2.0, 4.0);
    ASSERT_EQ(VehMassTransform(&n, &pose, nullptr), 0);
    EXPECT_NEAR(n.c[0], 1.0, 1e-6);
    // Turned: the long side now lies along x, so the moment about x is the
    // one the box had about z.
    dMass box;
    dMassSetBoxTotal(&box, 2.0, 1.0, 2.0, 4.0);
    EXPECT_NEAR(m.I[0] - m.mass * (m.c[1] * m.c[1] + m.c[2] * m.c[2]), box.I[10], 1e-4);
}

} // namespace
