// The rider's gesture states and their timing: pushing the bike, one-shot
// and held gestures, a hand on the clutch, and the foot put down at a stop.
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/bike/rider_body.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr float kDt = 0.002f;

class RiderGesturesTest : public DemoBikeTest {
protected:
    void SetUp() override
    {
        DemoBikeTest::SetUp();
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; i++)
            BikeRiderGestures(bike_, kDt);
    }
    // Steps until the gesture ends; -1 when it outlasts the limit.
    int StepsToEnd(int limit)
    {
        for (int i = 1; i <= limit; i++) {
            BikeRiderGestures(bike_, kDt);
            if (bike_->rider.gestureKind == 0)
                return i;
        }
        return -1;
    }
    void Start(int kind)
    {
        BikeRider& r = bike_->rider;
        r.gestureKind = kind;
        r.gestureTime = r.gestureBlend = 0.0f;
        r.gestureState = 1;
        r.gestureRelease = 0;
    }
};

TEST_F(RiderGesturesTest, PushingTheBikeLoopsAndReversingSwapsTheGesture)
{
    BikeRider& r = bike_->rider;
    BikeStepState& s = bike_->step;
    s.standstill = 1;
    s.pushState = 1;
    Steps(1);
    EXPECT_EQ(r.gestureKind, 1);
    EXPECT_EQ(r.gestureState, 1);
    Steps(100);
    EXPECT_EQ(r.gestureState, 0);
    // 1.5 s of play is one loop.
    const float t0 = r.gestureTime;
    Steps(750);
    EXPECT_NEAR(r.gestureTime, t0, 0.01f);

    s.pushState = -1;
    Steps(1);
    EXPECT_EQ(r.gestureState, 2);
    const int end = StepsToEnd(200);
    EXPECT_NEAR(end, 101, 3);
    Steps(1);
    EXPECT_EQ(r.gestureKind, 2);
    EXPECT_EQ(r.gestureState, 1);
}

TEST_F(RiderGesturesTest, OneShotsLastTheirLengthPlusTheFades)
{
    const struct {
        int kind;
        float seconds; // fade in, play, fade out
    } cases[] = {{8, 0.2f + 1.3f + 0.2f}, {5, 0.2f + 0.9f + 0.2f}, {29, 0.4f + 1.6f + 0.4f}, {20, 0.2f + 1.5f + 0.2f}};
    for (const auto& c : cases) {
        Start(c.kind);
        EXPECT_NEAR(StepsToEnd(2000) * kDt, c.seconds, 0.01f) << c.kind;
    }
}

TEST_F(RiderGesturesTest, HeldGestureStaysUpUntilPushingReleasesIt)
{
    BikeRider& r = bike_->rider;
    Start(3);
    Steps(1000);
    EXPECT_EQ(r.gestureKind, 3);
    EXPECT_EQ(r.gestureState, 0);
    EXPECT_EQ(r.gestureTime, 1.0f);
    bike_->step.standstill = 1;
    bike_->step.pushState = 1;
    Steps(1);
    EXPECT_EQ(r.gestureRelease, 1);
    bike_->step.pushState = 0;
    // Played back down over 0.5 s, then faded out over 0.2 s.
    EXPECT_NEAR(StepsToEnd(1000) * kDt, 0.5f + 0.2f, 0.01f);
}

TEST_F(RiderGesturesTest, ClutchHandTakesTheLeverAboveATenthUnlessBlocked)
{
    BikeRider& r = bike_->rider;
    BikeStepState& s = bike_->step;
    s.clutch = 0.05;
    Steps(10);
    EXPECT_EQ(r.clutchHand.active, 0);
    s.clutch = 0.6;
    Steps(1);
    EXPECT_EQ(r.clutchHand.active, 1);
    EXPECT_EQ(r.clutchHand.phase, 1);
    Steps(60);
    EXPECT_EQ(r.clutchHand.phase, 0);
    EXPECT_FLOAT_EQ(r.clutchHand.value, 0.6f);
    s.clutch = 0.0;
    Steps(80);
    EXPECT_EQ(r.clutchHand.active, 0);

    // A seated rider waving (gesture 3) never reaches for the clutch, and in
    // hold mode the hands still run.
    Start(3);
    s.clutch = 1.0;
    Steps(200);
    EXPECT_EQ(r.clutchHand.active, 0);
    r.gestureKind = 0;
    bike_->run.holdMode = 1;
    Steps(1);
    EXPECT_EQ(r.clutchHand.active, 1);
}

// A seated rider's foot comes down below 12 m/s; once he has passed it, it
// comes back only near a stop.
TEST_F(RiderGesturesTest, StopRatioFollowsTheSpeedBelow12Ms)
{
    BikeRider& r = bike_->rider;
    const struct {
        double speed;
        float ratio;
    } table[] = {{10.0, 10.0f / 12.0f}, {13.0, -1.0f}, {8.0, -1.0f}, {3.0, -0.75f}, {0.2, -0.05f}, {0.2, 0.2f / 12.0f}};
    for (const auto& c : table) {
        bike_->derived.speed = c.speed;
        Steps(1);
        EXPECT_NEAR(r.stopRatio, c.ratio, 1e-6f) << c.speed;
    }
    // The foot goes to the lean's side at 4 per second.
    bike_->step.steer.lean = -8.0;
    r.footSide = 0.0f;
    Steps(50);
    EXPECT_NEAR(r.footSide, -0.4f, 1e-3f);
}

} // namespace
