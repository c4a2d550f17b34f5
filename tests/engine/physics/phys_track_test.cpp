// The world operations over a loaded track surface, on the demo circuit.
#include "engine/physics/phys_track.h"

#include "engine/physics/phys_world.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PhysTrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const std::string path = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/morvalepark.trp";
        // Shutdown releases what is left loaded.
        ASSERT_EQ(SrfOpen(&PhyWorldGet(2)->surface, path.c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    }
    void TearDown() override { PhyShutdown(); }
};

} // namespace

TEST_F(PhysTrackTest, CentreLengthAndBounds)
{
    float length = -1;
    EXPECT_EQ(PhyTrackGetCentreLength(2, &length), 0);
    EXPECT_FLOAT_EQ(length, PhyWorldGet(2)->surface.main.length);
    EXPECT_EQ(PhyTrackGetCentreLength(1, &length), 1); // nothing loaded there
    EXPECT_EQ(length, 0);
    length = -1;
    EXPECT_EQ(PhyTrackGetCentreLength(4, &length), 1);
    EXPECT_EQ(length, 0);

    Vec3 a{}, b{};
    ASSERT_EQ(PhyTrackGetBounds(2, &a, &b), 0);
    const float* bounds = PhyWorldGet(2)->surface.bounds;
    EXPECT_EQ(a.x, bounds[0]);
    EXPECT_EQ(a.z, bounds[2]);
    EXPECT_EQ(b.y, bounds[4]);
    EXPECT_LT(a.x, b.x);
    EXPECT_EQ(PhyTrackGetBounds(0, &a, &b), 1);
}

TEST_F(PhysTrackTest, ChecksumsAddTheObjectsAndOccluders)
{
    const TrackSurface& s = PhyWorldGet(2)->surface;
    int count = 0, a = 0, b = 0;
    ASSERT_EQ(PhyTrackGetChecksums(2, &count, &a, &b), 0);
    EXPECT_EQ(count, s.checkCount);
    EXPECT_EQ(a, s.checkSumA);
    EXPECT_EQ(b, s.checkSumB);

    PhyWorldGet(2)->objectCheck = 1000;
    PhyWorldGet(2)->occluderCheck = 0x7fffffff; // the sum wraps
    ASSERT_EQ(PhyTrackGetChecksums(2, &count, &a, &b), 0);
    EXPECT_EQ(static_cast<uint32_t>(b), static_cast<uint32_t>(s.checkSumB) + 1000u + 0x7fffffffu);
    // Without the third output only the first two are written.
    ASSERT_EQ(PhyTrackGetChecksums(2, &count, &a, nullptr), 0);
    EXPECT_EQ(PhyTrackGetChecksums(-1, &count, &a, &b), 1);
}
