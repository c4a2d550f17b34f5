#include "engine/net/net_entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/core/state_codec.h"
#include "engine/core/state_rate.h"

namespace {

// A rider-like state: position, velocity, orientation (degrees), body-frame
// angular velocity, then a gear.
struct TestState {
    float position[3];
    float velocity[3];
    float angles[3];
    float angular[3];
    int32_t gear;
};

class NetEntityTest : public testing::Test {
protected:
    void SetUp() override
    {
        const int F = SCH_FLOAT;
        const int words[] = {F, F, F, F, F, F, SCH_ANGLES3, F, F, F, SCH_INT};
        const float params[] = {
            -5000, 5000, 0.001f, -5000, 5000, 0.001f, -5000, 5000, 0.001f, // position
            -200,  200,  0.001f, -200,  200,  0.001f, -200,  200,  0.001f, // velocity
            0.01f,                                                         // angles
            -50,   50,   0.001f, -50,   50,   0.001f, -50,   50,   0.001f, // angular velocity
            0,     6,                                                      // gear
        };
        int unpacked = 0;
        ASSERT_EQ(SchBuild(&schema, nullptr, &unpacked, words, params, 11), 0);
        ASSERT_EQ(unpacked, static_cast<int>(sizeof(TestState)));
        h = std::make_unique<EntityHistory>();
        memset(h.get(), 0, sizeof(EntityHistory));
    }

    // A body moving from p with velocity v and constant world acceleration a,
    // seen at t seconds.
    static TestState Moving(float t, const float p[3], const float v[3], const float a[3], float yaw = 0)
    {
        TestState s = {};
        for (int k = 0; k < 3; ++k) {
            s.position[k] = p[k] + v[k] * t + 0.5f * a[k] * t * t;
            s.velocity[k] = v[k] + a[k] * t;
        }
        s.angles[1] = yaw;
        return s;
    }
    int Store(const TestState& s, int time, uint8_t flag = 0)
    {
        return NetEntityStoreState(h.get(), &schema, 1, flag, &s, sizeof(s), time);
    }
    static TestState AtX(float x, int32_t gear = 0)
    {
        TestState s = {};
        s.position[0] = x;
        s.gear = gear;
        return s;
    }
    std::vector<int32_t> Times() const
    {
        std::vector<int32_t> out;
        for (int i = 0; i < h->rowCount; ++i)
            out.push_back(NetEntityRow(h.get(), i)->time);
        return out;
    }
    // The rotation a state with that yaw (degrees) stands for.
    static const Mat4& Orientation(float yaw)
    {
        static Mat4 m;
        float angles[3] = {0, yaw, 0};
        BinBuffer b;
        BufInit(&b, angles, sizeof(angles));
        BufGetRotation(&b, &m);
        return m;
    }
    const TestState& Sampled() const { return *reinterpret_cast<const TestState*>(h->sampledState); }

    StateSchema schema = {};
    std::unique_ptr<EntityHistory> h;
};

TEST_F(NetEntityTest, BlendsTwoStatesThroughTheSchema)
{
    TestState a = AtX(10, 2), b = AtX(13, 3);
    a.velocity[0] = b.velocity[0] = 100;
    a.angles[1] = 10;
    b.angles[1] = 20;
    Store(a, 30);
    Store(b, 60);
    ASSERT_EQ(NetEntitySample(h.get(), &schema, 45), 0);
    EXPECT_EQ(h->sampleValid, 1);
    TestState expect = {};
    SchInterpolate(&schema, &expect, &a, &b, 0.03f, 0.5f, NetEntityRow(h.get(), 1)->meanRate, nullptr);
    EXPECT_EQ(memcmp(&Sampled(), &expect, sizeof(expect)), 0);
    EXPECT_FLOAT_EQ(h->sampledPosition.x, expect.position[0]);
    EXPECT_FLOAT_EQ(h->sampledVelocity.x, 100);
    EXPECT_EQ(h->estimatedAcceleration.x, 0);
    EXPECT_EQ(Sampled().gear, 3); // ints take the nearer state; 0.5 is b's
}

TEST_F(NetEntityTest, BlendsOnlyStatesLessThanThreeTenthsApart)
{
    struct Case {
        int gap;
        int valid;
    };
    for (Case c : {Case{270, 1}, Case{300, 0}, Case{330, 0}}) {
        SCOPED_TRACE(c.gap);
        memset(h.get(), 0, sizeof(EntityHistory));
        Store(AtX(0), 30);
        Store(AtX(1), 30 + c.gap);
        EXPECT_EQ(NetEntitySample(h.get(), &schema, 60), c.valid ? 0 : 1);
        EXPECT_EQ(h->sampleValid, c.valid);
    }
    // One row is not enough.
    memset(h.get(), 0, sizeof(EntityHistory));
    Store(AtX(0), 30);
    EXPECT_EQ(NetEntitySample(h.get(), &schema, 30), 1);
}

TEST_F(NetEntityTest, ReachesEightHundredMillisecondsEitherSide)
{
    Store(AtX(0), 1000);
    Store(AtX(1), 1030);
    struct Case {
        int time;
        int result;
    };
    for (Case c : {Case{1830, 0}, Case{1831, 1}, Case{200, 0}, Case{199, 1}}) {
        SCOPED_TRACE(c.time);
        h->sampledPosition.x = -1;
        EXPECT_EQ(NetEntitySample(h.get(), &schema, c.time), c.result);
        EXPECT_EQ(h->sampleValid, 1 - c.result);
        // A failed sample leaves the previous outputs.
        if (c.result) {
            EXPECT_EQ(h->sampledPosition.x, -1);
        }
    }
}

TEST_F(NetEntityTest, CopiesTheNearerStateAcrossABreakInContinuity)
{
    Store(AtX(0, 1), 0 + 100, 1);
    Store(AtX(100, 5), 100 + 100, 2);
    // 100 ms apart: 49 ms in is fraction 0.49, 50 ms is 0.5.
    ASSERT_EQ(NetEntitySample(h.get(), &schema, 149), 0);
    EXPECT_EQ(h->sampledFlag, 1);
    EXPECT_EQ(Sampled().position[0], 0);
    ASSERT_EQ(NetEntitySample(h.get(), &schema, 150), 0);
    EXPECT_EQ(h->sampledFlag, 2);
    EXPECT_EQ(Sampled().position[0], 100);
    EXPECT_EQ(Sampled().gear, 5);
}

TEST_F(NetEntityTest, KeepsTheEightNewestStatesInTimeOrder)
{
    for (int i = 1; i <= 8; ++i)
        Store(AtX(static_cast<float>(i)), i * 30);
    EXPECT_EQ(h->rowCount, 8);
    Store(AtX(9), 270); // newer than all: the oldest goes
    EXPECT_EQ(Times(), (std::vector<int32_t>{60, 90, 120, 150, 180, 210, 240, 270}));
    Store(AtX(0), 30);  // older than all eight: ignored
    Store(AtX(7), 210); // a time already stored: ignored
    EXPECT_EQ(Times(), (std::vector<int32_t>{60, 90, 120, 150, 180, 210, 240, 270}));
    Store(AtX(3.5f), 105); // in between: the oldest goes, the rest make room
    EXPECT_EQ(Times(), (std::vector<int32_t>{90, 105, 120, 150, 180, 210, 240, 270}));
    float x;
    memcpy(&x, NetEntityRow(h.get(), 1)->state, 4);
    EXPECT_EQ(x, 3.5f);
}

TEST_F(NetEntityTest, EachRowKeepsItsOwnStateThroughInsertsAndDrops)
{
    // Every state carries its own time; whatever order they come in and
    // whatever is dropped, each row must still hold the state of its time.
    // The extrapolation reads each row's motion too: it must match that of
    // the same rows stored in order.
    const int times[] = {30, 90, 60, 150, 120, 240, 210, 180, 300, 270, 45, 330, 75, 360, 105, 390, 375};
    auto at = [](int t) {
        TestState s = AtX(static_cast<float>(t));
        s.velocity[0] = static_cast<float>(t % 70);
        s.angles[1] = static_cast<float>(t % 90);
        return s;
    };
    int n = 0;
    for (int t : times) {
        Store(at(t), t);
        if (++n == 9)
            NetEntityStoreState(h.get(), &schema, 0, 0, nullptr, 0, 150);
    }
    EXPECT_EQ(Times(), (std::vector<int32_t>{210, 240, 270, 300, 330, 360, 375, 390}));
    for (int i = 0; i < h->rowCount; ++i) {
        float x;
        memcpy(&x, NetEntityRow(h.get(), i)->state, 4);
        EXPECT_EQ(x, static_cast<float>(NetEntityRow(h.get(), i)->time)) << i;
    }
    ASSERT_EQ(NetEntityExtrapolate(h.get(), 0.1f), 0);
    const Vec3 shuffled[3] = {h->sampledPosition, h->sampledVelocity, h->estimatedAcceleration};
    memset(h.get(), 0, sizeof(EntityHistory));
    for (int t : {210, 240, 270, 300, 330, 360, 375, 390})
        Store(at(t), t);
    ASSERT_EQ(NetEntityExtrapolate(h.get(), 0.1f), 0);
    const Vec3 inOrder[3] = {h->sampledPosition, h->sampledVelocity, h->estimatedAcceleration};
    EXPECT_EQ(memcmp(inOrder, shuffled, sizeof(inOrder)), 0);
}

TEST_F(NetEntityTest, ADropConsumesEverythingUpToItsTime)
{
    Store(AtX(1), 30);
    Store(AtX(2), 60);
    Store(AtX(3), 90);
    EXPECT_EQ(NetEntityStoreState(h.get(), &schema, 0, 0, nullptr, 0, 60), 0);
    EXPECT_EQ(Times(), std::vector<int32_t>{90});
    Store(AtX(4), 60);
    Store(AtX(4), 45);
    EXPECT_EQ(Times(), std::vector<int32_t>{90});
    Store(AtX(5), 120);
    EXPECT_EQ(Times(), (std::vector<int32_t>{90, 120}));
    // An older drop changes nothing; a later one empties the history.
    NetEntityStoreState(h.get(), &schema, 0, 0, nullptr, 0, 30);
    EXPECT_EQ(h->lastConsumed, 60);
    NetEntityStoreState(h.get(), &schema, 0, 0, nullptr, 0, 150);
    EXPECT_EQ(h->rowCount, 0);
    // Time 0 counts as consumed from the start.
    memset(h.get(), 0, sizeof(EntityHistory));
    Store(AtX(1), 0);
    EXPECT_EQ(h->rowCount, 0);
}

TEST_F(NetEntityTest, RefusesStatesThatDoNotFitARow)
{
    std::vector<uint8_t> big(NET_ENTITY_MAX_STATE + 1);
    EXPECT_EQ(NetEntityStoreState(h.get(), &schema, 1, 0, big.data(), NET_ENTITY_MAX_STATE + 1, 30), 1);
    EXPECT_EQ(NetEntityStoreState(h.get(), &schema, 1, 0, nullptr, 4, 30), 1);
    EXPECT_EQ(NetEntityStoreState(h.get(), &schema, 2, 0, big.data(), 4, 30), 1);
    EXPECT_EQ(h->rowCount, 0);
    // A short state is stored with the rest zero, also in the place of a
    // longer one: eight full rows, then eight short states over them.
    EXPECT_EQ(NetEntityStoreState(h.get(), &schema, 1, 0, big.data(), 4, 30), 0);
    EXPECT_EQ(h->rowCount, 1);
    std::fill(big.begin(), big.end(), uint8_t{0x41});
    for (int i = 0; i < 16; ++i)
        NetEntityStoreState(h.get(), &schema, 1, 0, big.data(), i < 8 ? NET_ENTITY_MAX_STATE : 4, 60 + 30 * i);
    ASSERT_EQ(Times().front(), 300);
    for (int k = 0; k < h->rowCount; ++k) {
        const uint8_t* state = NetEntityRow(h.get(), k)->state;
        EXPECT_EQ(std::count(state + 4, state + NET_ENTITY_STATE_ROOM, 0), NET_ENTITY_STATE_ROOM - 4) << k;
    }
}

TEST_F(NetEntityTest, ExtrapolatesConstantVelocityInAStraightLine)
{
    const float p[3] = {100, 2, -50}, v[3] = {30, 0, -4}, a[3] = {0, 0, 0};
    for (int i = 0; i < 5; ++i)
        Store(Moving(i * 0.03f, p, v, a, 40), 1000 + i * 30);
    // 500 ms past the newest state, at 1120 ms.
    ASSERT_EQ(NetEntitySample(h.get(), &schema, 1620), 0);
    const TestState expect = Moving(0.62f, p, v, a);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((&h->sampledPosition.x)[k], expect.position[k], 1e-3);
        EXPECT_NEAR((&h->sampledVelocity.x)[k], v[k], 1e-4);
        EXPECT_NEAR((&h->estimatedAcceleration.x)[k], 0, 1e-3);
        EXPECT_EQ(Sampled().position[k], (&h->sampledPosition.x)[k]);
        EXPECT_EQ(Sampled().velocity[k], (&h->sampledVelocity.x)[k]);
    }
}

TEST_F(NetEntityTest, ExtrapolatesWithTheMeanAccelerationInTheBodyFrame)
{
    // Accelerating along world x while yawed 90 degrees: the estimate is in
    // the body frame, the motion in the world frame.
    const float p[3] = {0, 0, 0}, v[3] = {10, 0, 0}, a[3] = {4, 0, 0};
    for (int i = 0; i < 4; ++i)
        Store(Moving(i * 0.06f, p, v, a, 90), 60 + i * 60);
    ASSERT_EQ(NetEntityExtrapolate(h.get(), 0.5f), 0);
    const TestState expect = Moving(0.18f + 0.5f, p, v, a);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((&h->sampledPosition.x)[k], expect.position[k], 1e-3);
        EXPECT_NEAR((&h->sampledVelocity.x)[k], expect.velocity[k], 1e-3);
    }
    const Vec3 world = {4, 0, 0};
    Vec3 body;
    Mat4RotateVecInv(&body, &Orientation(90), &world);
    EXPECT_GT(fabsf(body.z), 3.9f); // yawed a quarter turn: world x is a body axis across
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR((&h->estimatedAcceleration.x)[k], (&body.x)[k], 1e-3);
    // Too few rows.
    memset(h.get(), 0, sizeof(EntityHistory));
    Store(Moving(0, p, v, a), 30);
    EXPECT_EQ(NetEntityExtrapolate(h.get(), 0.5f), 1);
}

TEST_F(NetEntityTest, TurnsTheBodyAngularVelocityIntoTheWorldFrame)
{
    TestState s = AtX(0);
    s.angles[1] = 90;
    s.angular[0] = 2; // rolling about the body x axis
    Store(s, 30);
    s.position[0] = 1;
    Store(s, 60);
    ASSERT_EQ(NetEntitySample(h.get(), &schema, 60), 0);
    const Vec3 bodyRoll = {2, 0, 0};
    Vec3 world;
    Mat4RotateVec(&world, &Orientation(90), &bodyRoll);
    EXPECT_GT(fabsf(world.z), 1.9f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR((&h->sampledAngularVelocity.x)[k], (&world.x)[k], 1e-4);
}

TEST_F(NetEntityTest, TimesFromPeersNeverOverflow)
{
    Store(AtX(0), INT_MAX - 30);
    Store(AtX(1), INT_MAX);
    EXPECT_EQ(NetEntitySample(h.get(), &schema, INT_MIN), 1);
    EXPECT_EQ(NetEntitySample(h.get(), &schema, INT_MAX - 15), 0);
    memset(h.get(), 0, sizeof(EntityHistory));
    Store(AtX(0), 1);
    Store(AtX(1), INT_MAX);
    EXPECT_EQ(NetEntitySample(h.get(), &schema, INT_MAX), 1); // far too far apart
    NetEntityExtrapolate(h.get(), 1.0f);
}

TEST_F(NetEntityTest, RatesFollowTheRowsAroundAnInsertedState)
{
    // x = i^2 at step i: rates of 1, 3 and 5 per 30-ms step.
    for (int i : {0, 1, 3})
        Store(AtX(static_cast<float>(i * i)), 30 + 30 * i);
    Store(AtX(4), 90); // i = 2 arrives late, between 1 and 3
    ASSERT_EQ(Times(), (std::vector<int32_t>{30, 60, 90, 120}));
    float rate[4], change[4];
    for (int k = 1; k < 4; ++k) {
        memcpy(&rate[k], NetEntityRow(h.get(), k)->rate, 4);
        EXPECT_EQ(NetEntityRow(h.get(), k)->hasRate, 1);
    }
    EXPECT_NEAR(rate[1], 1 / 0.03f, 1e-2);
    EXPECT_NEAR(rate[2], 3 / 0.03f, 1e-2);
    EXPECT_NEAR(rate[3], 5 / 0.03f, 1e-2); // from the late row, not from row 1
    memcpy(&change[3], NetEntityRow(h.get(), 3)->rateChange, 4);
    EXPECT_NEAR(change[3], (5 - 3) / 0.03f / 0.03f, 1);
    float mean;
    memcpy(&mean, NetEntityRow(h.get(), 3)->meanRate, 4);
    EXPECT_NEAR(mean, 3.0f / 0.03f, 1e-2);

    // A state of another continuity in between leaves the next row without
    // a rate.
    Store(AtX(50), 105, 7);
    EXPECT_EQ(NetEntityRow(h.get(), 3)->hasRate, 0);
    EXPECT_EQ(NetEntityRow(h.get(), 4)->hasRate, 0);
    EXPECT_EQ(NetEntityRow(h.get(), 4)->hasRateChange, 0);
}

} // namespace
