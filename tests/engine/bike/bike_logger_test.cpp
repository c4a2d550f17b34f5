// The data logger on the demo bike: a small ring wraps with the newest
// samples oldest first, the file holds the count and the samples, failures
// give 1 and keep an older file, and the sample's slots sit where readers
// look for them. The full 50,000-sample ring (233 MB) runs by hand only.
#include "engine/bike/bike_logger.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_step_math.h"

#include "engine/bike/bike_place.h"
#include "engine/core/mem.h"
#include "engine/platform/plat_file.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class BikeLoggerTest : public DemoBikeTest {
protected:
    void SetUp() override
    {
        DemoBikeTest::SetUp();
        // Free, so that the latched inputs reach the samples.
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        path_ = ::testing::TempDir() + "morvale_logger_" + std::to_string(getpid()) + ".log";
    }
    void TearDown() override
    {
        PlatFileSetFailHook(nullptr);
        MemFailAfter(-1);
        std::remove(path_.c_str());
        DemoBikeTest::TearDown();
    }

    // One step whose sample carries k in the rider's lateral input (slot 31).
    void Step(int k)
    {
        bike_->inputs.riderLateralInput = 0.01 * k;
        PhyWorldStep(1, PhyStepMs());
    }

    static float Slot(const BikeLogSample& s, int slot)
    {
        float v;
        std::memcpy(&v, reinterpret_cast<const char*>(&s) + 4 * slot, 4);
        return v;
    }
    static int IntSlot(const BikeLogSample& s, int slot)
    {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<const char*>(&s) + 4 * slot, 4);
        return v;
    }

    std::vector<char> ReadFile() const
    {
        std::vector<char> data;
        if (FILE* f = std::fopen(path_.c_str(), "rb")) {
            char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
                data.insert(data.end(), buf, buf + n);
            std::fclose(f);
        }
        return data;
    }

    std::string path_;
};

TEST_F(BikeLoggerTest, NothingBeforeStart)
{
    BikeLogSample s;
    std::memset(&s, 0x5a, sizeof(s));
    EXPECT_EQ(BikeLoggerGet(id_, &s, 0), 1);
    static const BikeLogSample zero = {};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof(s)), 0);
    int n = 7;
    EXPECT_EQ(BikeLoggerCount(id_, &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(BikeLoggerSave(id_, path_.c_str()), 1);
    EXPECT_TRUE(ReadFile().empty());
    for (int i = 0; i < 3; i++)
        Step(i);
    EXPECT_EQ(bike_->logger.ring.count, 0);
    // Unknown bikes.
    EXPECT_EQ(BikeLoggerStart(id_ + 100), 1);
    EXPECT_EQ(BikeLoggerCount(id_ + 100, &n), 1);
    EXPECT_EQ(BikeLoggerSave(id_ + 100, path_.c_str()), 1);
}

TEST_F(BikeLoggerTest, SmallRingWrapsKeepingTheNewestOldestFirst)
{
    ASSERT_EQ(BikeLoggerStartRing(bike_, 3), 0);
    int n = -1;
    EXPECT_EQ(BikeLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 0);
    BikeLogSample s;
    EXPECT_EQ(BikeLoggerGet(id_, &s, 0), 1); // an empty ring
    struct Case {
        int steps, count;
        std::vector<int> order;
    } cases[] = {{2, 2, {1, 2}}, {1, 3, {1, 2, 3}}, {1, 3, {2, 3, 4}}, {3, 3, {5, 6, 7}}, {2, 3, {7, 8, 9}}};
    int k = 1;
    for (const Case& c : cases) {
        for (int i = 0; i < c.steps; i++)
            Step(k++);
        ASSERT_EQ(BikeLoggerCount(id_, &n), 0);
        ASSERT_EQ(n, c.count);
        for (int i = 0; i < c.count; i++) {
            ASSERT_EQ(BikeLoggerGet(id_, &s, i), 0);
            EXPECT_FLOAT_EQ(Slot(s, 31), 0.01f * c.order[i]) << "after step " << k - 1 << " sample " << i;
        }
        EXPECT_EQ(BikeLoggerGet(id_, &s, c.count), 1);
        EXPECT_EQ(BikeLoggerGet(id_, &s, -1), 1);
    }
    // Starting again starts an empty ring.
    ASSERT_EQ(BikeLoggerStartRing(bike_, 3), 0);
    EXPECT_EQ(BikeLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 0);
}

TEST_F(BikeLoggerTest, FileHoldsTheCountAndTheSamplesOldestFirst)
{
    ASSERT_EQ(BikeLoggerStartRing(bike_, 3), 0);
    for (int k = 1; k <= 5; k++)
        Step(k);
    ASSERT_EQ(BikeLoggerSave(id_, path_.c_str()), 0);
    const std::vector<char> data = ReadFile();
    ASSERT_EQ(data.size(), 4u + 3u * 4660u);
    int32_t count;
    std::memcpy(&count, data.data(), 4);
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; i++) {
        BikeLogSample s;
        ASSERT_EQ(BikeLoggerGet(id_, &s, i), 0);
        EXPECT_EQ(std::memcmp(data.data() + 4 + i * 4660, &s, sizeof(s)), 0) << i;
    }

    // A failed write leaves the older file whole.
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_WRITE ? 1 : 0; });
    Step(6);
    EXPECT_EQ(BikeLoggerSave(id_, path_.c_str()), 1);
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(ReadFile(), data);
}

TEST_F(BikeLoggerTest, RingThatCannotBeHadLeavesLoggingOff)
{
    ASSERT_EQ(BikeLoggerStartRing(bike_, 3), 0);
    Step(1);
    MemFailAfter(0);
    EXPECT_EQ(BikeLoggerStart(id_), 1);
    MemFailAfter(-1);
    int n = 7;
    EXPECT_EQ(BikeLoggerCount(id_, &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(bike_->logger.ring.ring, nullptr);
    Step(2);
    BikeLogSample s;
    EXPECT_EQ(BikeLoggerGet(id_, &s, 0), 1);
    EXPECT_EQ(BikeLoggerStartRing(bike_, 0), 1);
    EXPECT_EQ(BikeLoggerStartRing(bike_, -5), 1);
}

TEST_F(BikeLoggerTest, CountNeedsARunningBike)
{
    ASSERT_EQ(BikeLoggerStartRing(bike_, 3), 0);
    Step(1);
    bike_->running = 0;
    int n = 7;
    EXPECT_EQ(BikeLoggerCount(id_, &n), 1);
    EXPECT_EQ(n, 0);
    Step(2); // a bike that is not running logs nothing
    bike_->running = 1;
    EXPECT_EQ(BikeLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 1);
}

// Slots the analysis screens read, against the state they copy.
TEST_F(BikeLoggerTest, SlotsSitWhereTheReadersLook)
{
    for (int k = 0; k < 20; k++)
        Step(k);
    bike_->rider.fallen = 1;
    // Steering values of a bike in a bend (held here, the step leaves them 0).
    BikeSteerState& steer = bike_->step.steer;
    steer.massLeanRate = 12.5;
    steer.massLeanRates = {{10.0, 12.0}, 2, 2};
    steer.leanTarget = -30.0;
    steer.axleLine[0][0] = 4.0f, steer.axleLine[0][1] = 0.8f;
    steer.axleLine[1][0] = 5.0f, steer.axleLine[1][1] = 0.0f;
    BikeLogSample s;
    BikeLoggerFill(bike_, &s);
    const BikeStepState& st = bike_->step;
    EXPECT_EQ(IntSlot(s, 18), bike_->drive.gearbox.gear);
    EXPECT_EQ(IntSlot(s, 992), 1);
    EXPECT_FLOAT_EQ(Slot(s, 12), static_cast<float>(bike_->run.engineSpeed));
    EXPECT_FLOAT_EQ(Slot(s, 33 + 21), static_cast<float>(st.wheelSpin[0]));
    EXPECT_FLOAT_EQ(Slot(s, 402 + 21), static_cast<float>(st.wheelSpin[1]));
    EXPECT_FLOAT_EQ(Slot(s, 33 + 3), st.wheelPose[0].m[3]);
    EXPECT_FLOAT_EQ(Slot(s, 402 + 262), bike_->contact[1].min_gap);
    EXPECT_FLOAT_EQ(Slot(s, 771 + 3), st.steerPose.m[3]);
    EXPECT_FLOAT_EQ(Slot(s, 789), st.steerAngle);
    EXPECT_FLOAT_EQ(Slot(s, 812), st.gravityMoment);
    EXPECT_FLOAT_EQ(Slot(s, 793), static_cast<float>(st.steer.massLeanRate));
    EXPECT_FLOAT_EQ(Slot(s, 794), 11.0f);
    EXPECT_FLOAT_EQ(Slot(s, 795), static_cast<float>(st.steer.leanTarget));
    EXPECT_FLOAT_EQ(Slot(s, 33 + 362), st.steer.axleLine[0][0]);
    EXPECT_FLOAT_EQ(Slot(s, 402 + 362), st.steer.axleLine[1][0]);
    // The display frame's lateral axis reaches the intersection: scaled by
    // parameter / horizontal axle length, unscaled without a length.
    const Vec3 lateral0 = Col(bike_->contact[0].display_slip_frame, 0) * 5.0f;
    EXPECT_FLOAT_EQ(Slot(s, 33 + 363), lateral0.x);
    EXPECT_FLOAT_EQ(Slot(s, 33 + 365), lateral0.z);
    EXPECT_FLOAT_EQ(Slot(s, 402 + 363), Col(bike_->contact[1].display_slip_frame, 0).x);
    EXPECT_FLOAT_EQ(Slot(s, 885), bike_->frontState.travel);
    EXPECT_FLOAT_EQ(Slot(s, 933), bike_->rearState.wheelTravel);
    EXPECT_FLOAT_EQ(Slot(s, 934), bike_->rearState.wheelTravelRate);
    EXPECT_FLOAT_EQ(Slot(s, 1060 + 7), st.chassisPose.m[7]);
    EXPECT_FLOAT_EQ(Slot(s, 1102), st.wheelbase);
    EXPECT_FLOAT_EQ(Slot(s, 1106), static_cast<float>(bike_->derived.speed));
    EXPECT_FLOAT_EQ(Slot(s, 1115), static_cast<float>(st.pitch));
    for (int slot : {0, 8, 19 + 33, 830, 861, 1101, 1113, 1114})
        EXPECT_EQ(Slot(s, slot), 0.0f) << slot;
}

// Slots that no step writes, as ranges [first, last].
constexpr int kZeroSlots[][2] = {
    {0, 8},     {33 + 19, 33 + 20}, {33 + 22, 33 + 24}, {402 + 19, 402 + 20}, {402 + 22, 402 + 24},
    {830, 861}, {879, 884},         {891, 894},         {927, 932},           {935, 941},
    {958, 989}, {1076, 1078},       {1101, 1101},       {1113, 1114}};

// Each rider slot read back from the saved file against the rider model's
// values of the same step: a seated rider hanging off in a lean that the
// low-speed support holds, then a standing rider in the air with the slide
// assist on, whose level frame fills 1135..1150.
// At full throttle the rear travel (slot 933) follows the swingarm's angle as
// the step before read it back, by millimetres, and slot 934 is its rate.
TEST_F(BikeLoggerTest, RearTravelFollowsTheSwingarmWithItsRate)
{
    BikeSetAutoShift(id_, 1);
    BikeSetShiftHelp(id_, 1);
    BikeSetAutoClutch(id_, 1);
    for (int i = 0; i < 500; i++)
        Step(0);
    BikeSetThrottle(id_, 1.0f);
    const BikeRearSuspensionSetup& rs = bike_->setupValues.rear;
    const double toRad = MTH_DEG_TO_RAD;
    float angle = bike_->step.swingarmAngle, previous = bike_->rearState.wheelTravel;
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 1500; i++) {
        Step(0);
        BikeLogSample s;
        BikeLoggerFill(bike_, &s);
        const float travel = Slot(s, 933);
        ASSERT_NEAR(travel, (std::sin(angle * toRad) - std::sin(rs.swingarmRefAngle * toRad)) * rs.swingarmLength, 1e-6)
            << i;
        ASSERT_NEAR(Slot(s, 934), (travel - previous) / 0.002f, 1e-3f) << i;
        low = std::min(low, travel);
        high = std::max(high, travel);
        previous = travel;
        angle = bike_->step.swingarmAngle;
    }
    EXPECT_GT(high - low, 0.002f);
    EXPECT_GT(low, 0.0f);
    EXPECT_LT(high, (std::sin(rs.swingarmAngle * toRad) - std::sin(rs.swingarmRefAngle * toRad)) * rs.swingarmLength);
}

TEST_F(BikeLoggerTest, RiderSlotsHoldTheRiderModelsValuesOfTheStep)
{
    ASSERT_EQ(BikeLoggerStartRing(bike_, 8), 0);
    BikeRider& r = bike_->rider;
    // The rider's values as the step left them: the logger writes its sample
    // after the pre-step, and the post-step leaves these alone.
    struct Values {
        float pitch, standBlend, legExtension, headClearance;
        Vec3 couplingForce, headPoint;
        Mat4 poseTarget, levelFrame;
    } values[2];
    auto take = [&](Values* v) {
        *v = {static_cast<float>(r.pitch),
              static_cast<float>(r.standBlend),
              static_cast<float>(r.legExtension),
              r.headClearance,
              r.couplingForce,
              r.headPoint,
              r.poseTarget,
              r.levelFrame};
    };

    // Hanging off to one side, the bike pushed over beyond the support's
    // two degrees at walking pace: the support holds it.
    bike_->inputs.riderLateralInput = 1.0;
    bike_->inputs.ridingStyle = 1;
    for (int i = 0; i < 1000 && bike_->step.massCentreLean > -6.0; i++) {
        const Vec3 roll = Col(bike_->step.chassisPose, 2) * 400.0f;
        dBodyAddTorque(bike_->chassis.body, roll.x, roll.y, roll.z);
        PhyWorldStep(1, PhyStepMs());
    }
    ASSERT_LT(bike_->step.massCentreLean, -6.0);
    ASSERT_LT(bike_->derived.speed, 2.5);
    ASSERT_EQ(bike_->run.holdMode, 0);
    for (const BikeWheelContact& c : bike_->contact)
        ASSERT_TRUE(c.probe_hit && c.min_gap < 0.2f);
    take(&values[0]);

    // Two metres up with both wheels clear: a standing rider is airborne,
    // and the slide assist's air stability builds its frames.
    r.kind = 1;
    ASSERT_EQ(BikeSetSlideAssist(id_, 1, 1.0f), 0);
    for (dBodyID b : {bike_->chassis.body, bike_->steering.body, bike_->frontSuspension.body,
                      bike_->rearSuspension.body, bike_->wheels[0].body, bike_->wheels[1].body, r.body}) {
        if (b) {
            const dReal* p = dBodyGetPosition(b);
            dBodySetPosition(b, p[0], p[1] + 2.0f, p[2]);
        }
    }
    PhyWorldStep(1, PhyStepMs());
    ASSERT_EQ(r.airborne, 1);
    take(&values[1]);

    ASSERT_EQ(BikeLoggerSave(id_, path_.c_str()), 0);
    const std::vector<char> data = ReadFile();
    int n = 0;
    ASSERT_EQ(BikeLoggerCount(id_, &n), 0);
    ASSERT_EQ(data.size(), 4u + n * sizeof(BikeLogSample));
    const int index[2] = {n - 2, n - 1}; // the last two steps
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k == 0 ? "lean" : "air");
        BikeLogSample s;
        std::memcpy(&s, data.data() + 4 + index[k] * sizeof(BikeLogSample), sizeof(s));
        const Values& v = values[k];
        // The target sits on the chassis pose the sample carries.
        Mat4 chassis, target;
        for (int i = 0; i < 16; i++)
            chassis.m[i] = Slot(s, 1060 + i);
        Mat4Mul(&target, &chassis, &v.poseTarget);
        const struct {
            int first, count;
            const float* want;
        } rows[] = {{1009, 1, &v.pitch},           {1010, 1, &v.standBlend},  {1011, 1, &v.legExtension},
                    {1015, 3, &v.couplingForce.x}, {1034, 16, target.m},      {1050, 3, &v.headPoint.x},
                    {1053, 1, &v.headClearance},   {1135, 16, v.levelFrame.m}};
        for (const auto& row : rows) {
            for (int i = 0; i < row.count; i++)
                EXPECT_EQ(Slot(s, row.first + i), row.want[i]) << "slot " << row.first + i;
        }
        for (const auto& range : kZeroSlots) {
            for (int slot = range[0]; slot <= range[1]; slot++)
                EXPECT_EQ(Slot(s, slot), 0.0f) << "slot " << slot;
        }
    }
    // Values worth comparing: the rider pulls to his side, stands on the
    // pegs, and the level frame stands upright at the rear wheel's centre.
    EXPECT_GT(std::fabs(values[0].couplingForce.x), 10.0f);
    EXPECT_GT(values[0].standBlend, 0.0f);
    EXPECT_EQ(values[0].levelFrame.m[5], 0.0f); // never airborne before
    const Mat4& level = values[1].levelFrame;
    EXPECT_NEAR(level.m[5], 1.0f, 1e-6f);
    const Vec3 rear = Origin(bike_->contact[1].tyre_frame);
    EXPECT_NEAR(level.m[3], rear.x, 1e-4f);
    EXPECT_NEAR(level.m[7], rear.y, 1e-4f);
    EXPECT_NEAR(level.m[11], rear.z, 1e-4f);
}

// The full ring: 50,001 steps keep 50,000, the first of them the second step
// logged, and the file is 233,000,004 bytes. Run by hand (label "manual").
TEST_F(BikeLoggerTest, DISABLED_FullRing)
{
    ASSERT_EQ(BikeLoggerStart(id_), 0);
    for (int k = 0; k <= 50000; k++)
        Step(k % 100);
    int n = 0;
    ASSERT_EQ(BikeLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 50000);
    BikeLogSample s;
    ASSERT_EQ(BikeLoggerGet(id_, &s, 0), 0);
    EXPECT_FLOAT_EQ(Slot(s, 31), 0.01f);
    ASSERT_EQ(BikeLoggerSave(id_, path_.c_str()), 0);
    FILE* f = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 233000004L);
    std::rewind(f);
    int32_t count = 0;
    EXPECT_EQ(std::fread(&count, 4, 1, f), 1u);
    EXPECT_EQ(count, 50000);
    std::fclose(f);
}

} // namespace
