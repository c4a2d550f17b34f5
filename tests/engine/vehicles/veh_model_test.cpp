// The impact entry the car and kart models register: which parts and which
// wheel a contact on a body or a wheel geometry reaches.
#include "engine/vehicles/veh_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct ImpactVehicle {
    DetachableParts parts;
    Mat4 poses[1];
    DetachablePart storage[2];
    std::vector<int> wheels; // wheel indices the wheel handler saw
};

const Mat4* ImpactPoses(const ImpactVehicle* v)
{
    return v->poses;
}

int ImpactWheel(ImpactVehicle* v, int wheel, float, const Vec3*, const Vec3*)
{
    v->wheels.push_back(wheel);
    return 0;
}

// Two parts at the pose's origin, the second one detached.
void BuildImpactVehicle(ImpactVehicle* v)
{
    std::memset(v->storage, 0, sizeof(v->storage));
    Mat4Identity(&v->poses[0]);
    v->parts = DetachableParts{};
    v->parts.count = 2;
    v->parts.parts = v->storage;
    v->storage[1].isDetached = 1;
}

TEST(VehModelTest, ImpactReachesTouchedPartsAndWheels)
{
    const Vec3 p{0, 0, 0}, n{0, 1, 0}, t{0, 0, 0};
    for (const bool skipGone : {false, true}) {
        ImpactVehicle v;
        BuildImpactVehicle(&v);
        auto impact = skipGone ? VehImpactEntry<ImpactVehicle, ImpactPoses, ImpactWheel, true>
                               : VehImpactEntry<ImpactVehicle, ImpactPoses, ImpactWheel, false>;
        impact(&v, 0, 2, -2.0f, &p, &n, &t); // the detached part
        EXPECT_EQ(v.storage[0].impactSum, skipGone ? 0.0f : 2.0f) << skipGone;
        const float before = v.storage[0].impactSum;
        impact(&v, 1, 3, -2.0f, &p, &n, &t); // felt at the joint, 0 m away, then the wheel
        EXPECT_FLOAT_EQ(v.storage[0].impactSum, before + 2.0f) << skipGone;
        EXPECT_EQ(v.wheels, std::vector<int>{3}) << skipGone;
        impact(&v, 0, 1, -2.0f, &p, &n, &t); // touched directly, along no direction
        EXPECT_FLOAT_EQ(v.storage[0].impactSum, before + 2.0f) << skipGone;
        EXPECT_EQ(v.wheels.size(), 1u) << skipGone;
    }
}

} // namespace
