// The demo rider on the demo bike without a display: as the bike leans and
// the rider's leaning track follows, the hand attachments keep both hands on
// the grips.
#include "engine/scene/mdl_texture.h"
#include "tests/engine/scene/rider_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kGen = std::string(MORVALE_BINARY_DIR) + "/generated/";

class DemoRiderTest : public ::testing::Test {
protected:
    void SetUp() override { MdlInit(); }
    void TearDown() override
    {
        MdlShutdown();
        EXPECT_EQ(MdlTexCount(), 0);
    }
};

TEST_F(DemoRiderTest, HandsStayOnTheGripsAsTheBikeLeans)
{
    riderfix::RiderOnBike r;
    ASSERT_EQ(riderfix::Seat(&r, kGen), 0) << "build the modelgen_content target";
    const float origin[3] = {3, 0, -7};
    const char* hands[2] = {"l_hand", "r_hand"};
    for (float lean = -45; lean <= 45; lean += 7.5f) {
        // The leaning track runs from one side (0) through upright (0.5);
        // at 45 degrees of lean the rider rolls his upper body by about
        // eight degrees. His arms are nearly straight at rest, so a harder
        // roll would take the outer hand beyond reach.
        const float position = 0.5f + lean / 360;
        riderfix::Pose(r, origin, 30, lean, position);
        MdlUpdateAllInstances();
        for (int s = 0; s < 2; s++) {
            const Vec3 hand = riderfix::NodeOrigin(r.rider, hands[s]);
            const Vec3 grip = riderfix::Grip(r, s);
            EXPECT_LT(Vec3DistanceF(&hand, &grip), 0.01f) << hands[s] << " at lean " << lean;
        }
    }
    // Without the attachments the pose alone takes the hands off the grips.
    MdlSetAttachment(r.rider, r.hands[0], IK_OFF, nullptr, nullptr, nullptr, 0);
    riderfix::Pose(r, origin, 30, 40, 0.7f);
    MdlSetAttachment(r.rider, r.hands[0], IK_OFF, nullptr, nullptr, nullptr, 0);
    MdlUpdateAllInstances();
    const Vec3 hand = riderfix::NodeOrigin(r.rider, "l_hand");
    const Vec3 grip = riderfix::Grip(r, 0);
    EXPECT_GT(Vec3DistanceF(&hand, &grip), 0.02f);
}

} // namespace
