// Skid marks and wakes: which wheels mark, the ring's wrapping, the wakes'
// widening and fading, and the frozen state that keeps marks from the
// engine but not from the ring and the replay.
#include "tests/game/presentation/pfx_fixture.h"

namespace {

constexpr float kMin[3] = {-500, -50, -500}, kMax[3] = {500, 50, 500};

class SkidTest : public PfxTest {
protected:
    void Load(int recordOnly = 0)
    {
        ASSERT_EQ(RplDefine(4000000, kMin, kMax, "parkway", "", 1, 2, 0, 0, 0, 0, "", 0.5f), 0);
        ASSERT_EQ(PfxLoadAll(kMin, kMax, recordOnly), 0);
        skidTrail_ = TrailHandle("effects\\skid.tga");
        wakeTrail_ = TrailHandle("effects\\wake.tga");
    }
    // The handle the fake gave the trail of that texture: the trails are
    // numbered in creation order, and the texture names which is which.
    static int TrailHandle(const char* texture)
    {
        int handle = 0;
        for (int i = 0; i < FakeEngineCallCount(); i++) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == EC_FX_TRAIL_CREATE && std::string(static_cast<const char*>(c->slots[2].p)) == texture)
                handle = *static_cast<const int*>(c->slots[0].p);
        }
        return handle;
    }
    // Wheel 0 slides along x from 0 in steps of `step` metres for `ticks`
    // ticks; wheel 1 stays off the ground.
    void Slide(RiderEffects* fx, BikeTelemetry t, int ticks, float step = 0.25f)
    {
        t.wheels[1].inContact = 0;
        for (int i = 0; i < ticks; i++) {
            t.wheels[0].contactPoint[0] = step * static_cast<float>(i);
            SkidUpdateMarks(fx->skid, &t);
            SkidUpdateWake(fx->wake, &t, 0.03f);
        }
    }
    static BikeTelemetry Sliding(int cls, float wet, float slip)
    {
        BikeTelemetry t = Riding();
        t.wheels[0].surfaceMaterial = cls;
        t.wheels[0].wetness = wet;
        t.wheels[0].lateralRatio = slip;
        return t;
    }
    int skidTrail_ = 0, wakeTrail_ = 0;
};

TEST_F(SkidTest, WhichWheelsMark)
{
    Load();
    struct Case {
        const char* what;
        int cls;
        float wet;
        float slip;
        int contact;
        int marks;
        int wakes;
    } cases[] = {
        {"dry asphalt sliding", 0, 0.0f, 4.5f, 1, 1, 0},  {"kerb sliding", 6, 0.0f, 3.0f, 1, 1, 0},
        {"grass sliding", 4, 0.0f, 9.0f, 1, 0, 0},        {"class 9", 9, 0.0f, 9.0f, 1, 0, 0},
        {"negative class", -1, 0.0f, 9.0f, 1, 0, 0},      {"slip exactly 2", 0, 0.0f, 2.0f, 1, 0, 0},
        {"damp 0.05", 0, 0.05f, 9.0f, 1, 0, 0},           {"wet 0.3, sliding", 0, 0.3f, 9.0f, 1, 0, 1},
        {"wet concrete rolling", 1, 0.1f, 0.0f, 1, 0, 1}, {"wet grass", 4, 0.3f, 0.0f, 1, 0, 0},
        {"in the air", 0, 0.0f, 9.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RiderEffects fx{};
        const int marks = SkidMarkCount();
        BikeTelemetry t = Sliding(c.cls, c.wet, c.slip);
        t.wheels[0].inContact = c.contact;
        Slide(&fx, t, 4); // 0.75 m: one segment after the first 0.4 m
        int wakes = 0;
        SkidDraw(0.0f);
        SkidWakeDrawList(&wakes);
        EXPECT_EQ(SkidMarkCount() - marks, c.marks) << c.what;
        EXPECT_EQ(wakes, c.wakes) << c.what;
        SkidDraw(1.0f); // retire this case's wakes
    }
}

TEST_F(SkidTest, FirstMarkAfterFourTenthsWithAlphaBySlip)
{
    Load();
    RiderEffects fx{};
    BikeTelemetry t = Sliding(0, 0.0f, 4.5f);
    t.wheels[0].contactPoint[1] = 1.0f;
    Slide(&fx, t, 2); // 0.25 m
    EXPECT_EQ(SkidMarkCount(), 0);
    Slide(&fx, t, 5); // 0, 0.25 again, then 0.5 (a mark), 0.75, 1.0 (another)
    ASSERT_EQ(SkidMarkCount(), 2);
    const TrailSegment& first = gSkidMarks[0];
    EXPECT_EQ(first.hasPrevious, 0);
    EXPECT_FLOAT_EQ(first.start[0], 0.0f);
    EXPECT_FLOAT_EQ(first.start[1], 1.02f); // lifted along the normal
    EXPECT_FLOAT_EQ(first.end[0], 0.5f);
    EXPECT_FLOAT_EQ(first.startWidth, 0.15f);
    EXPECT_FLOAT_EQ(first.length, 0.5f);
    EXPECT_EQ(first.startColour, 127u << 24 | 0xFFFFFFu);
    // The second continues the first.
    const TrailSegment& second = gSkidMarks[1];
    EXPECT_EQ(second.hasPrevious, 1);
    EXPECT_FLOAT_EQ(second.previous[0], 0.0f);
    EXPECT_FLOAT_EQ(second.start[0], 0.5f);
    EXPECT_FLOAT_EQ(second.end[0], 1.0f);
    EXPECT_FLOAT_EQ(second.distance, 0.5f);
    // Each reached the engine's skid trail at its ring slot.
    ASSERT_EQ(added_.size(), 2u);
    EXPECT_EQ(added_[1].trail, skidTrail_);
    EXPECT_EQ(added_[1].slot, 1);
    EXPECT_FLOAT_EQ(added_[1].seg.end[0], 1.0f);

    // Full slip is opaque.
    RiderEffects hard{};
    Slide(&hard, Sliding(0, 0.0f, 12.0f), 3);
    EXPECT_EQ(gSkidMarks[2].endColour, 0xFFFFFFFFu);
}

TEST_F(SkidTest, RingWrapsKeepingTheCount)
{
    Load();
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, n[3] = {0, 1, 0};
    int index = -1;
    for (int i = 0; i < SKID_RING; i++)
        ASSERT_EQ(SkidStartMark(&index, a, b, n, n, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.15f), 0);
    EXPECT_EQ(index, SKID_RING - 1);
    EXPECT_EQ(SkidMarkCount(), SKID_RING);
    EXPECT_EQ(SkidWriteIndex(), 0);
    // Continuing the newest mark writes over the oldest.
    const float c[3] = {2, 0, 0};
    ASSERT_EQ(SkidExtendMark(&index, SKID_RING - 1, c, n, 0x80FFFFFFu), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(SkidMarkCount(), SKID_RING);
    EXPECT_EQ(gSkidMarks[0].hasPrevious, 1);
    EXPECT_FLOAT_EQ(gSkidMarks[0].start[0], 1.0f);
    EXPECT_FLOAT_EQ(gSkidMarks[0].distance, 1.0f);
    EXPECT_EQ(added_.back().slot, 0);
    // A ring index out of range continues nothing.
    EXPECT_EQ(SkidExtendMark(&index, SKID_RING, c, n, 0), 1);
    EXPECT_EQ(SkidExtendMark(&index, -1, c, n, 0), 1);
}

TEST_F(SkidTest, WakeWidensIsDrawnThreeTimesThenFreed)
{
    Load();
    TrailSegment last{};
    const float a[3] = {0, 0, 0}, b[3] = {0.5f, 0, 0}, n[3] = {0, 1, 0};
    ASSERT_EQ(SkidStartWake(&last, a, b, n, n, 0.2f, 0.0f), 0);
    const float ends[3] = {0.2f + 0.4f * 0.3f, 0.2f + 0.4f * 0.6f, 0.2f + 0.4f * 0.9f};
    for (int tick = 0; tick < 3; tick++) {
        ASSERT_EQ(SkidDraw(0.03f), 0);
        int count = 0;
        const TrailSegment* list = SkidWakeDrawList(&count);
        ASSERT_EQ(count, 1) << tick;
        EXPECT_NEAR(list[0].endWidth, ends[tick], 1e-5f) << tick;
        EXPECT_NEAR(static_cast<int>(list[0].endColour >> 24), 255.0f * (1.0f - 0.3f * (tick + 1)), 1.0f) << tick;
        ASSERT_FALSE(setPoints_.empty());
        EXPECT_EQ(setPoints_.back().trail, wakeTrail_);
        EXPECT_EQ(setPoints_.back().segs.size(), 1u);
    }
    ASSERT_EQ(SkidDraw(0.03f), 0);
    int count = -1;
    SkidWakeDrawList(&count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(setPoints_.back().segs.empty());

    // A continuing segment starts where the copy ends, older at its start.
    ASSERT_EQ(SkidStartWake(&last, a, b, n, n, 0.2f, 0.0f), 0);
    const float c[3] = {1.0f, 0, 0};
    ASSERT_EQ(SkidExtendWake(&last, c, n, 0.06f), 0);
    SkidDraw(0.03f);
    const TrailSegment* list = SkidWakeDrawList(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[1].hasPrevious, 1);
    EXPECT_FLOAT_EQ(list[1].start[0], 0.5f);
    EXPECT_FLOAT_EQ(list[1].distance, 0.5f);
    EXPECT_NEAR(list[1].startWidth, 0.2f + 0.4f * 0.9f, 1e-5f);
}

TEST_F(SkidTest, WakeFromTheWheelAndAFullPool)
{
    Load();
    RiderEffects fx{};
    BikeTelemetry t = Sliding(0, 0.3f, 0.0f);
    Slide(&fx, t, 3);
    int count = 0;
    SkidDraw(0.0f);
    const TrailSegment* list = SkidWakeDrawList(&count);
    ASSERT_EQ(count, 1);
    EXPECT_FLOAT_EQ(list[0].startWidth, 0.1f * 1.5f);
    EXPECT_FLOAT_EQ(list[0].start[1], 0.02f);

    // Every segment taken: the next is dropped, the wheel moves on.
    TrailSegment last{};
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, n[3] = {0, 1, 0};
    for (int i = 1; i < WAKE_SEGMENTS; i++)
        ASSERT_EQ(SkidStartWake(&last, a, b, n, n, 0.1f, 0.0f), 0);
    EXPECT_EQ(SkidStartWake(&last, a, b, n, n, 0.1f, 0.0f), 1);
    EXPECT_EQ(SkidExtendWake(&last, b, n, 0.0f), 1);
    t.wheels[1].inContact = 0;
    t.wheels[0].contactPoint[0] = 5.0f;
    SkidUpdateWake(fx.wake, &t, 0.03f);
    EXPECT_FLOAT_EQ(fx.wake[0].lastPoint[0], 5.0f);
    EXPECT_FLOAT_EQ(fx.wake[0].timeSincePoint, 0.0f);
}

TEST_F(SkidTest, FrozenMarksReachRingAndReplayThenTheEngineOnUnfreezing)
{
    Load();
    FakeEnginePassThrough(EC_REC_PUT_SPARSE);
    PfxFreeze();
    EXPECT_EQ(PfxIsFrozen(), 1);
    RiderEffects fx{};
    Slide(&fx, Sliding(0, 0.0f, 9.0f), 9); // 2 m: four marks
    SkidDraw(0.03f);
    EXPECT_EQ(SkidMarkCount(), 4);
    EXPECT_TRUE(added_.empty());
    EXPECT_TRUE(setPoints_.empty());
    EXPECT_EQ(FakeEngineCountOf(EC_REC_PUT_SPARSE), 4);

    ASSERT_EQ(PfxUnfreeze(), 0);
    EXPECT_EQ(PfxIsFrozen(), 0);
    ASSERT_EQ(setPoints_.size(), 2u);
    EXPECT_EQ(setPoints_[0].trail, skidTrail_);
    ASSERT_EQ(setPoints_[0].segs.size(), 4u);
    EXPECT_FLOAT_EQ(setPoints_[0].segs[3].end[0], 2.0f);
    EXPECT_EQ(setPoints_[1].trail, wakeTrail_);
    // Unfreezing again hands nothing over.
    PfxUnfreeze();
    EXPECT_EQ(setPoints_.size(), 2u);
    // A load clears the flag.
    PfxFreeze();
    PfxFreeAll();
    PfxLoadAll(kMin, kMax, 0);
    EXPECT_EQ(PfxIsFrozen(), 0);
}

} // namespace
