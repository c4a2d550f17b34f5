// Tolerant comparisons of vectors and matrices for the maths tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/maths.h"

// A tol of 0 asks for equal values, though -0 still matches 0; NaN fails at whatever tolerance.
inline void ExpectVecNear(const Vec3& got, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(got.x, x, tol);
    EXPECT_NEAR(got.y, y, tol);
    EXPECT_NEAR(got.z, z, tol);
}

inline void ExpectMatNear(const Mat4& got, const Mat4& want, float tol = 1e-5f)
{
    // Carries on past a mismatch, so one run reports every differing element.
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(got.m[i], want.m[i], tol) << "element " << i;
}

inline Mat4 Identity()
{
    Mat4 m;
    Mat4Identity(&m);
    return m;
}
