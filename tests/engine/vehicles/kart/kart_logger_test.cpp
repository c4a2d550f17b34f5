// The kart's data logger on the demo kart: reads by index as the ring fills
// and wraps, the count of an inactive kart, a restart, and samples holding
// the step's inputs with the poses of the previous post-step.
#include "engine/vehicles/kart/kart_logger.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class KartLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
        const auto at = [](const char* n) { return kDemoKart + n; };
        ASSERT_EQ(KartCreate(&id_, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                             at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                             at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(),
                             "demo125", 0, 0),
                  0);
        kart_ = PhyWorldFindKartLocal(id_);
        ASSERT_NE(kart_, nullptr);
        kart_->logCapacity = 4;
    }
    void TearDown() override { PhyShutdown(); }

    // Steps once; the central pose before the step is what the step's sample
    // holds, recorded as the sample's mark.
    void Step()
    {
        marks_.push_back(kart_->bodyPoses[1].m[7]);
        PhyWorldStepOnce(1, 0.002f);
    }

    float MarkOf(int n)
    {
        KartLogSample s;
        EXPECT_EQ(KartLoggerGet(id_, &s, n), 0) << n;
        return s.centralPose[7];
    }

    int id_ = 0;
    LocalKart* kart_ = nullptr;
    std::vector<float> marks_;
};

TEST_F(KartLoggerTest, NothingIsLoggedBeforeTheStartOrWhileInactive)
{
    int n = -1;
    EXPECT_EQ(KartLoggerCount(id_, &n), 1);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(KartLoggerStart(id_), 0);
    EXPECT_EQ(KartLoggerCount(id_, &n), 1) << "not yet placed: inactive";
    PhyWorldStepOnce(1, 0.002f);
    KartLogSample s;
    std::memset(&s, 0xff, sizeof(s));
    EXPECT_EQ(KartLoggerGet(id_, &s, 0), 1);
    EXPECT_EQ(KartLoggerGet(id_, &s, -1), 1);
    EXPECT_EQ(s.gear, 0) << "zero-filled on refusal";
    EXPECT_EQ(KartLoggerStart(999), 1);
    EXPECT_EQ(KartLoggerGet(999, &s, 0), 1);
}

TEST_F(KartLoggerTest, ReadsByIndexAsTheRingFillsAndWraps)
{
    ASSERT_EQ(KartPlace(id_, 0.0f, 0.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(KartLoggerStart(id_), 0);
    for (int i = 0; i < 3; i++)
        Step();
    int n = 0;
    ASSERT_EQ(KartLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 3);
    // Marks 0..2 are three different heights of the kart settling.
    ASSERT_NE(marks_[0], marks_[1]);
    ASSERT_NE(marks_[1], marks_[2]);
    const struct {
        int n, mark;
    } filling[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 2}, {-1, 2}, {-50, 2}};
    for (const auto& c : filling)
        EXPECT_EQ(MarkOf(c.n), marks_[c.mark]) << "n " << c.n;

    for (int i = 0; i < 3; i++)
        Step();
    ASSERT_EQ(KartLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 4) << "the ring holds four";
    // Six steps into a ring of four: the oldest held is the third step's.
    const struct {
        int n, mark;
    } full[] = {{0, 2}, {1, 3}, {3, 5}, {4, 2}, {100, 2}, {-1, 5}};
    for (const auto& c : full)
        EXPECT_EQ(MarkOf(c.n), marks_[c.mark]) << "n " << c.n;
    Step();
    Step(); // next back at 0: the newest sits at the ring's end
    EXPECT_EQ(MarkOf(-1), marks_[7]);
    for (size_t i = 0; i < marks_.size(); i++)
        for (size_t j = i + 1; j < marks_.size(); j++)
            ASSERT_NE(marks_[i], marks_[j]) << "the settling kart marks each step apart";

    ASSERT_EQ(KartLoggerStart(id_), 0);
    ASSERT_EQ(KartLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, 0) << "a restart empties the ring";
    KartLogSample s;
    EXPECT_EQ(KartLoggerGet(id_, &s, 0), 1);
    EXPECT_EQ(KartLoggerGet(id_, &s, -1), 1);
    Step();
    EXPECT_EQ(MarkOf(0), marks_.back());

    ASSERT_EQ(KartDisable(id_), 0);
    EXPECT_EQ(KartLoggerCount(id_, &n), 1);
    EXPECT_EQ(n, 0);
}

TEST_F(KartLoggerTest, SampleHoldsThisStepsInputsAndThePreviousPoses)
{
    ASSERT_EQ(KartPlace(id_, 0.0f, 0.0f, 0.0f, 0.0f), 0);
    for (int i = 0; i < 200; i++)
        PhyWorldStepOnce(1, 0.002f);
    ASSERT_EQ(KartLoggerStart(id_), 0);
    ASSERT_EQ(KartSetSteer(id_, 0.4f), 0);
    const Mat4 before = kart_->bodyPoses[1];
    const float hinge = kart_->hingeAngle[0];
    PhyWorldStepOnce(1, 0.002f);
    KartLogSample s;
    ASSERT_EQ(KartLoggerGet(id_, &s, 0), 0);
    EXPECT_EQ(std::memcmp(s.centralPose, before.m, sizeof(s.centralPose)), 0);
    EXPECT_EQ(s.hingeAngle[0], hinge);
    EXPECT_FLOAT_EQ(s.steer, 0.4f);
    EXPECT_FLOAT_EQ(s.steering, kart_->steering);
    float load = 0.0f;
    for (int w = 0; w < KART_WHEELS; w++) {
        load += kart_->wheels[w].load;
        EXPECT_EQ(s.wheels[w].normalLoad, kart_->wheels[w].load);
        EXPECT_EQ(s.wheels[w].angularSpeed, kart_->wheels[w].spinSpeed);
    }
    // Resting on four wheels: the loads carry the kart and its driver.
    EXPECT_NEAR(s.totalNormalLoad, load, 1e-3f);
    EXPECT_NEAR(s.totalNormalLoad, kart_->mass * 9.81f, 0.1f * kart_->mass * 9.81f);
    EXPECT_GT(s.wheelbase, 0.8f);
    EXPECT_LT(s.wheelbase, 1.3f);
    EXPECT_GT(s.massCentreHeight, 0.0f);
    EXPECT_EQ(s.reserved0, 0.0f);
    EXPECT_EQ(s.reserved1[53], 0.0f);
}

// The full ring: 50,001 steps keep 50,000, the first of them the second step
// logged (207 MB). Run by hand (label "manual").
TEST_F(KartLoggerTest, DISABLED_FullRing)
{
    kart_->logCapacity = 0;
    ASSERT_EQ(KartPlace(id_, 0.0f, 0.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(KartLoggerStart(id_), 0);
    for (int k = 0; k <= KART_LOG_CAPACITY; k++)
        Step();
    int n = 0;
    ASSERT_EQ(KartLoggerCount(id_, &n), 0);
    EXPECT_EQ(n, KART_LOG_CAPACITY);
    EXPECT_EQ(MarkOf(0), marks_[1]);
    EXPECT_EQ(MarkOf(KART_LOG_CAPACITY - 1), marks_.back());
    EXPECT_EQ(MarkOf(KART_LOG_CAPACITY), marks_[1]);
}

} // namespace
