// The car's data logger on the demo car: samples against the car's state
// (this step's inputs, the previous post-step's poses), reads by index as
// a small ring fills and wraps, the count of an inactive car, a restart, and
// the logger file with its failures.
#include "engine/vehicles/car/car_logger.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/platform/plat_file.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class CarLoggerTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
        ASSERT_EQ(CarCreate(&id_, 1, (kCarDemo + "demo2000.cfg").c_str(), (kCarDemo + "tyres/tyresets.cfg").c_str(),
                            "demo2000", 0, 0),
                  0);
        car_ = PhyWorldFindCarLocal(id_);
        ASSERT_NE(car_, nullptr);
        car_->logCapacity = 4;
    }
    void TearDown() override
    {
        PlatFileSetFailHook(nullptr);
        PhyShutdown();
        TempFolderTest::TearDown();
    }

    // Steps once; the chassis height before the step is what the step's
    // sample holds, kept as the sample's mark.
    void Step()
    {
        marks_.push_back(car_->chassisPose.m[7]);
        PhyWorldStepOnce(1, 0.002f);
    }

    float MarkOf(int n)
    {
        CarLogSample s;
        EXPECT_EQ(CarLoggerGet(id_, &s, n), 0) << n;
        return s.pose[7];
    }

    int id_ = 0;
    LocalCar* car_ = nullptr;
    std::vector<float> marks_;
};

TEST_F(CarLoggerTest, NothingIsLoggedBeforeTheStartOrWhileInactive)
{
    int n = -1;
    EXPECT_EQ(CarLoggerCount(id_, &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(CarLoggerSave(id_, "never.log"), 1);
    EXPECT_EQ(Read("never.log"), "<missing>");
    ASSERT_EQ(CarLoggerStart(id_), 0);
    EXPECT_EQ(CarLoggerCount(id_, &n), 1) << "not yet placed: inactive";
    PhyWorldStepOnce(1, 0.002f);
    CarLogSample s;
    std::memset(&s, 0xff, sizeof(s));
    EXPECT_EQ(CarLoggerGet(id_, &s, 0), 1);
    EXPECT_EQ(CarLoggerGet(id_, &s, -1), 1);
    EXPECT_EQ(s.gear, 0) << "zero-filled on refusal";
    EXPECT_EQ(CarLoggerStart(999), 1);
    EXPECT_EQ(CarLoggerGet(999, &s, 0), 1);
    EXPECT_EQ(CarLoggerSave(999, "x.log"), 1);
}

TEST_F(CarLoggerTest, ReadsByIndexAsTheRingFillsAndWraps)
{
    ASSERT_EQ(CarPlace(id_, 0.0f, 0.0f, 0.0f, 1.0f), 0);
    ASSERT_EQ(CarLoggerStart(id_), 0);
    for (int i = 0; i < 3; i++)
        Step();
    int n = 0;
    ASSERT_EQ(CarLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 3);
    const struct {
        int n, mark;
    } filling[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 2}, {-1, 2}};
    for (const auto& c : filling)
        EXPECT_EQ(MarkOf(c.n), marks_[c.mark]) << "n " << c.n;
    for (int i = 0; i < 3; i++)
        Step();
    ASSERT_EQ(CarLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 4) << "the ring holds four";
    const struct {
        int n, mark;
    } full[] = {{0, 2}, {3, 5}, {4, 2}, {-1, 5}};
    for (const auto& c : full)
        EXPECT_EQ(MarkOf(c.n), marks_[c.mark]) << "n " << c.n;
    for (size_t i = 1; i < marks_.size(); i++)
        ASSERT_NE(marks_[i - 1], marks_[i]) << "the dropping car marks each step apart";

    // A second start reuses the ring, empty.
    const void* ring = car_->logger.ring;
    ASSERT_EQ(CarLoggerStart(id_), 0);
    EXPECT_EQ(car_->logger.ring, ring);
    ASSERT_EQ(CarLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 0);
    CarLogSample s;
    EXPECT_EQ(CarLoggerGet(id_, &s, -1), 1);

    ASSERT_EQ(CarDisable(id_), 0);
    EXPECT_EQ(CarLoggerCount(id_, &n), 1);
    EXPECT_EQ(n, 0);
}

TEST_F(CarLoggerTest, SampleHoldsThisStepsInputsAndThePreviousPoses)
{
    ASSERT_EQ(CarPlace(id_, 0.0f, 0.0f, 0.0f, 1.0f), 0);
    // Five seconds: dropped and settled on its springs.
    for (int i = 0; i < 2500; i++)
        PhyWorldStepOnce(1, 0.002f);
    ASSERT_EQ(CarLoggerStart(id_), 0);
    ASSERT_EQ(CarSetSteer(id_, 0.4f), 0);
    ASSERT_EQ(CarSetBrake(id_, 0.3f), 0);
    const Mat4 before = car_->chassisPose;
    const Mat4 wheelBefore = car_->wheels[3].frame;
    const CarWheel wheels[4] = {car_->wheels[0], car_->wheels[1], car_->wheels[2], car_->wheels[3]};
    const Mat4 hubs[2] = {car_->axleRead[0].sides[0].hub, car_->axleRead[1].sides[1].hub};
    // The start read the suspension back, which the post-steps before it
    // left alone: the hubs sit at their wheels.
    for (int k = 0; k < 2; k++) {
        const Mat4& wheel = car_->wheels[k == 0 ? 0 : 3].frame;
        for (int c : {3, 7, 11})
            EXPECT_NEAR(hubs[k].m[c], wheel.m[c], 0.05f) << "hub " << k << " element " << c;
    }
    PhyWorldStepOnce(1, 0.002f);
    CarLogSample s;
    ASSERT_EQ(CarLoggerGet(id_, &s, 0), 0);
    EXPECT_EQ(std::memcmp(s.pose, before.m, sizeof(s.pose)), 0);
    EXPECT_EQ(std::memcmp(s.wheels[3].frame, wheelBefore.m, sizeof(s.pose)), 0);
    EXPECT_FLOAT_EQ(s.latchedSteer, 0.4f);
    EXPECT_FLOAT_EQ(s.latchedBrake, car_->drive.inputs.brake);
    EXPECT_GT(s.latchedBrake, 0.0f);
    EXPECT_EQ(s.steeringKind, car_->steering.kind);
    float load = 0.0f;
    for (int w = 0; w < 4; w++) {
        load += car_->wheels[w].load;
        EXPECT_EQ(s.wheels[w].normalLoad, car_->wheels[w].load);
        EXPECT_EQ(s.wheels[w].angularSpeed, wheels[w].spin);
    }
    // At rest on four wheels the loads carry the chassis and the lighter
    // wheels and suspension.
    EXPECT_NEAR(s.totalNormalLoad, load, 1e-2f);
    EXPECT_GT(s.totalNormalLoad, car_->mass * 9.81f);
    EXPECT_LT(s.totalNormalLoad, 1.3f * car_->mass * 9.81f);
    EXPECT_GT(s.wheelbase, 2.0f);
    EXPECT_LT(s.wheelbase, 3.5f);
    EXPECT_GT(s.massCentreHeight, 0.1f);
    EXPECT_LT(s.massCentreHeight, 0.6f);
    // Both axles' side blocks, the last one past the padding.
    EXPECT_EQ(std::memcmp(s.sides[0].side.hubFrame, hubs[0].m, 64), 0);
    EXPECT_EQ(std::memcmp(s.lastSide.hubFrame, hubs[1].m, 64), 0);
    EXPECT_GT(s.lastSide.wheelHeight, -0.5f);
    EXPECT_LT(s.lastSide.wheelHeight, 0.5f);
    EXPECT_EQ(s.axles[1].suspKind, CAR_SUSP_DOUBLE_WISHBONE);
    EXPECT_EQ(s.sides[2].reserved[10], 0.0f);
    EXPECT_EQ(s.reserved[10], 0.0f);
    EXPECT_EQ(s.wheels[1].reserved1, 0.0f);
}

TEST_F(CarLoggerTest, SaveWritesTheCountAndTheSamplesOldestFirst)
{
    ASSERT_EQ(CarPlace(id_, 0.0f, 0.0f, 0.0f, 1.0f), 0);
    ASSERT_EQ(CarLoggerStart(id_), 0);
    for (int i = 0; i < 3; i++)
        Step();
    ASSERT_EQ(CarLoggerSave(id_, "short.log"), 0);
    const std::string file = Read("short.log");
    ASSERT_EQ(file.size(), 4u + 3u * sizeof(CarLogSample));
    int32_t count = 0;
    std::memcpy(&count, file.data(), 4);
    EXPECT_EQ(count, 3);
    CarLogSample oldest;
    ASSERT_EQ(CarLoggerGet(id_, &oldest, 0), 0);
    EXPECT_EQ(std::memcmp(file.data() + 4, &oldest, sizeof(oldest)), 0);

    // Wrapped: still oldest first.
    for (int i = 0; i < 3; i++)
        Step();
    ASSERT_EQ(CarLoggerSave(id_, "short.log"), 0);
    const std::string wrapped = Read("short.log");
    ASSERT_EQ(wrapped.size(), 4u + 4u * sizeof(CarLogSample));
    CarLogSample s;
    std::memcpy(&s, wrapped.data() + 4, sizeof(s));
    EXPECT_EQ(s.pose[7], marks_[2]);
    std::memcpy(&s, wrapped.data() + 4 + 3 * sizeof(s), sizeof(s));
    EXPECT_EQ(s.pose[7], marks_[5]);

    // No folder for it: 1 and no file. A full disk: the older file whole.
    EXPECT_EQ(CarLoggerSave(id_, "missing/dir/x.log"), 1);
    EXPECT_EQ(Read("missing/dir/x.log"), "<missing>");
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_WRITE ? 1 : 0; });
    EXPECT_EQ(CarLoggerSave(id_, "short.log"), 1);
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(Read("short.log"), wrapped);
}

// The full ring: 50,001 steps keep 50,000, the first of them the second step
// logged, and a file of 326,200,004 bytes (326 MB). Run by hand (label
// "manual").
TEST_F(CarLoggerTest, DISABLED_FullRing)
{
    car_->logCapacity = 0;
    ASSERT_EQ(CarPlace(id_, 0.0f, 0.0f, 0.0f, 1.0f), 0);
    ASSERT_EQ(CarLoggerStart(id_), 0);
    for (int k = 0; k <= CAR_LOG_CAPACITY; k++)
        Step();
    int n = 0;
    ASSERT_EQ(CarLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, CAR_LOG_CAPACITY);
    EXPECT_EQ(MarkOf(0), marks_[1]);
    EXPECT_EQ(MarkOf(CAR_LOG_CAPACITY - 1), marks_.back());
    EXPECT_EQ(MarkOf(CAR_LOG_CAPACITY), marks_[1]);
    ASSERT_EQ(CarLoggerSave(id_, "full.log"), 0);
    FILE* f = std::fopen("full.log", "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 326200004L);
    std::fclose(f);
}

} // namespace
