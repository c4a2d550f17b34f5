/*
 * Tests of blending between two states, of the rates derived from such a pair, and of carrying a
 * state on past the newer one. States are built slot by slot as Images and passed through Interp
 * or the rate functions, with expected values worked out by hand. Rate vectors are as large as a
 * state, but their entries are packed at the front in field order and only some kinds have any, so
 * a rate index is not a state slot. In Interp, t = 0 means a and t = 1 means b, dt seconds later.
 */
#include "engine/core/state_rate.h"

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "tests/engine/core/state_schema_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// A state or rate vector as 4-byte slots, each written as an int or a float.
struct Image {
    std::vector<uint32_t> w;
    // Gives zeroed slots for a size in bytes. Parentheses and braces differ here: Image(8) is two
    // zero slots, while Image{8} picks the list constructor and is one slot holding 8.0f.
    explicit Image(int bytes = 0) : w(bytes / 4) {}
    Image(std::initializer_list<float> floats)
    {
        for (float f : floats)
            Add(f);
    }
    // Returns the image itself so that slots can be chained in schema order; no check is made that
    // the order fits the schema.
    Image& Add(float f)
    {
        uint32_t u;
        memcpy(&u, &f, 4);
        w.push_back(u);
        return *this;
    }
    Image& AddInt(int i)
    {
        w.push_back(static_cast<uint32_t>(i));
        return *this;
    }
    float F(int i) const
    {
        float f;
        memcpy(&f, &w[i], 4);
        return f;
    }
    int I(int i) const { return static_cast<int>(w[i]); }
    void* data() { return w.data(); }
    const void* data() const { return w.data(); }
};

// A refused description fails the test through EXPECT, since the ASSERT macros return from the
// function and cannot be used in a constructor.
struct Schema {
    std::unique_ptr<StateSchema> s = std::make_unique<StateSchema>();
    explicit Schema(const SchemaDesc& d)
    {
        int packed = 0, unpacked = 0;
        EXPECT_EQ(d.Build(s.get(), &packed, &unpacked), 0);
    }
    int Size() const { return s->unpackedSize; }
};

// Leaving out rates or changes passes null. Both are needed for extrapolation by rates; with
// either missing, t above 1 just continues the blend.
Image Interp(const Schema& sc, const Image& a, const Image& b, float dt, float t, const Image* rates = nullptr,
             const Image* changes = nullptr)
{
    Image out(sc.Size());
    SchInterpolate(sc.s.get(), out.data(), a.data(), b.data(), dt, t, rates ? rates->data() : nullptr,
                   changes ? changes->data() : nullptr);
    return out;
}

// The result lies in 0..180, so 350 and 10 are 20 apart.
float AngleGap(float x, float y)
{
    return std::fabs(std::remainder(x - y, 360.0f));
}
} // namespace

TEST(StateRate, WrapDiffTakesTheShortWay)
{
    struct Case {
        float x, y, min, max, expect;
    };
    // The result is x - y, moved by one period when that is shorter: -0.9 - 0.9 = -1.8 becomes 0.2
    // in a range 2 wide, and 10 - 350 = -340 becomes 20.
    const Case cases[] = {
        {-0.9f, 0.9f, -1, 1, 0.2f}, {0.9f, -0.9f, -1, 1, -0.2f}, {0.5f, 0.2f, -1, 1, 0.3f},
        {10, 350, 0, 360, 20},      {350, 10, 0, 360, -20},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SchWrapDiff(c.x, c.y, c.min, c.max), c.expect, 1e-5) << c.x << " " << c.y;
}

// Every kind at t = 0 and t = 1 gives its end state; the wheel angle is
// carried forward from a by the speeds.
TEST(StateRate, EndsOfTheBlendAreTheStates)
{
    SchemaDesc d;
    d.Add(SCH_INT, 0, {-5, 5});
    d.Add(SCH_BIT, 0, {});
    d.Add(SCH_FLOAT, 0, {-10, 10, 0.1f});
    d.Add(SCH_ANGLES3, 0, {0.1f});
    d.Add(SCH_ANGLES3_VALUES, 0, {0.1f, -10, 10, 0.01f});
    d.Add(SCH_DIRECTION, 0, {1});
    d.Add(SCH_POS_VEL, 0, {0.01f, -100, 100, -100, 100, -100, 100, 0.1f, 50, 0.01f});
    d.Add(SCH_ANGLE_VALUE, 0, {0.1f, -100, 100, 1});
    Schema sc(d);
    // Slots: 0 int, 1 bit, 2 float, 3..5 angles, 6..8 angles with their values in 9..11, 12..13
    // direction, 14..16 position, 17..19 velocity, 20 wheel angle, 21 wheel speed.
    Image a, b;
    a.AddInt(-3).AddInt(0).Add(1.5f).Add(350).Add(10).Add(200).Add(10).Add(20).Add(30).Add(1).Add(2).Add(3);
    b.AddInt(4).AddInt(1).Add(-2.5f).Add(10).Add(350).Add(100).Add(300).Add(90).Add(45).Add(-1).Add(0).Add(5);
    a.Add(-170).Add(80).Add(1).Add(2).Add(3).Add(4).Add(5).Add(6).Add(30).Add(2);
    b.Add(170).Add(-80).Add(-1).Add(-2).Add(-3).Add(-4).Add(-5).Add(-6).Add(100).Add(4);
    for (float t : {0.0f, 1.0f}) {
        const Image& want = t == 0 ? a : b;
        const Image got = Interp(sc, a, b, 0.5f, t);
        EXPECT_EQ(got.I(0), want.I(0));
        EXPECT_EQ(got.I(1), want.I(1));
        for (int i = 2; i < 20; i++) {
            // These slots hold angles, where 0 and 360 are the same result.
            if (i >= 3 && i <= 8)
                EXPECT_LE(AngleGap(got.F(i), want.F(i)), 1e-4) << t << " " << i;
            else
                EXPECT_NEAR(got.F(i), want.F(i), 1e-5) << t << " " << i;
        }
        // angle a + speed integrated over t * dt: 30 deg + (2 t dt + t^2 dt / 2) rad
        const double rad = 2.0 * t * 0.5 + 0.5 * ((4 - 2) / 0.5) * (t * 0.5) * (t * 0.5);
        // At t = 1 the speed has risen from 2 to 4 over 0.5 s, which turns the wheel 1.5 rad, or
        // 85.9 degrees. The result is 115.9 and not the 100 stored in b.
        EXPECT_NEAR(got.F(20), std::fmod(30 + rad * 57.29577950560105, 360.0), 1e-3);
        EXPECT_NEAR(got.F(21), want.F(21), 1e-6);
    }
}

TEST(StateRate, BlendsTakeTheShortWayAndWrap)
{
    SchemaDesc d;
    d.Add(SCH_ANGLES3, 0, {0.1f});
    d.Add(SCH_FLOAT, SCHF_PERIODIC, {-1, 1, 0.01f});
    d.Add(SCH_INT, 0, {0, 9});
    d.Add(SCH_FLOAT, 0, {0, 10, 0.1f});
    Schema sc(d);
    const Image a = Image{350, 0, 20}.Add(0.9f).AddInt(2).Add(9);
    const Image b = Image{10, 90, 340}.Add(-0.9f).AddInt(7).Add(1);
    const Image half = Interp(sc, a, b, 0.1f, 0.5f);
    EXPECT_NEAR(half.F(0), 0, 1e-4);
    EXPECT_NEAR(half.F(1), 45, 1e-4);
    EXPECT_NEAR(half.F(2), 0, 1e-4);
    EXPECT_NEAR(half.F(3), -1, 1e-6); // through the wrap point, not through 0
    // Ints are never mixed: the nearer state supplies the value, and exactly halfway counts as b.
    EXPECT_EQ(half.I(4), 7);
    EXPECT_EQ(Interp(sc, a, b, 0.1f, 0.49f).I(4), 2);
    // Past 1 without rates the blend runs on, limited to the range.
    const Image on = Interp(sc, a, b, 0.1f, 1.5f);
    EXPECT_NEAR(on.F(5), 0, 1e-6); // 9 + 1.5 x (1 - 9) = -3, limited to 0
}

// A marker int that changed makes the next markerSpan blendable fields jump
// to the nearer state; bits, wheel angles and positions in between neither
// snap nor count.
TEST(StateRate, MarkerChangeSnapsItsSpan)
{
    SchemaDesc d;
    d.Add(SCH_INT, SCHF_MARKER, {0, 15, 0, 3});
    d.Add(SCH_FLOAT, 0, {0, 10, 0.1f});
    d.Add(SCH_BIT, 0, {});
    d.Add(SCH_ANGLES3, 0, {1});
    d.Add(SCH_INT, 0, {0, 9});
    d.Add(SCH_FLOAT, 0, {0, 10, 0.1f});
    Schema sc(d);
    // The marker int differs between the images, so its span of 3 covers the float, the three
    // angles as one field and the int. The last float is the first field to blend again.
    const Image a = Image().AddInt(0).Add(2).AddInt(0).Add(10).Add(10).Add(10).AddInt(1).Add(2);
    const Image b = Image().AddInt(3).Add(6).AddInt(1).Add(50).Add(50).Add(50).AddInt(5).Add(6);
    // At t = 0.25 the nearer state is a, so the spanned fields show a's values. The last float
    // still moves: 2 + 0.25 x (6 - 2) = 3.
    Image got = Interp(sc, a, b, 0.1f, 0.25f);
    EXPECT_EQ(got.I(0), 0);
    EXPECT_EQ(got.F(1), 2);
    EXPECT_EQ(got.F(3), 10);
    EXPECT_EQ(got.I(6), 1);
    EXPECT_NEAR(got.F(7), 3, 1e-6); // beyond the span: blended
    // Unchanged marker: everything blends.
    Image same = b;
    // Both images now hold 0, which is the marker code itself, and still everything blends. What
    // snaps the span is the change from a to b, not the value.
    same.w[0] = 0;
    got = Interp(sc, a, same, 0.1f, 0.25f);
    EXPECT_NEAR(got.F(1), 3, 1e-6);
    EXPECT_NEAR(got.F(3), 20, 1e-4);
}

TEST(StateRate, RatesFollowTheKinds)
{
    SchemaDesc d;
    d.Add(SCH_FLOAT, 0, {0, 10, 0.1f});
    d.Add(SCH_INT, 0, {0, 9});
    d.Add(SCH_FLOAT, SCHF_SNAP, {0, 10, 0.1f});
    d.Add(SCH_FLOAT, SCHF_PERIODIC, {-1, 1, 0.01f});
    d.Add(SCH_ANGLE_VALUE, 0, {0.1f, -100, 100, 1});
    d.Add(SCH_POS_VEL, 0, {0.01f, -100, 100, -100, 100, -100, 100, 0.1f, 50, 0.01f});
    d.Add(SCH_ANGLES3, 0, {0.1f});
    d.Add(SCH_ANGLES3_VALUES, 0, {0.1f, -10, 10, 0.01f});
    Schema sc(d);
    Image a = Image{1}.AddInt(1).Add(1).Add(0.9f).Add(10).Add(3);
    Image b = Image{3}.AddInt(2).Add(7).Add(-0.9f).Add(50).Add(-4);
    for (int i = 0; i < 6; i++) {
        a.Add(0);
        b.Add(9);
    }
    a.Add(350).Add(0).Add(0).Add(1).Add(2).Add(3).Add(1).Add(1).Add(1);
    b.Add(10).Add(0).Add(0).Add(4).Add(5).Add(6).Add(-7).Add(8).Add(9);
    ASSERT_EQ(static_cast<int>(a.w.size() * 4), sc.Size());
    Image rates(sc.Size());
    SchComputeRates(sc.s.get(), rates.data(), a.data(), b.data(), 0.5f);
    // Ints, snap floats and positions have no entry, which leaves nine. The plain float gives (3 -
    // 1) / 0.5 = 4, and the periodic one goes 0.2 the short way for 0.4. The wheel's -4 and the
    // final -7, 8, 9 are b's own stored values, not differences; the first angle moves 20 degrees
    // in 0.5 s.
    const float expect[] = {4, 0.4f, -4, 40, 0, 0, -7, 8, 9};
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(rates.F(i), expect[i], 1e-5) << i;
    EXPECT_EQ(rates.F(9), 0); // the rest is cleared

    Image more(sc.Size());
    // Half the step doubles the rates that are differences, so the first entry becomes 8, while
    // entries copied from b stay as they were.
    SchComputeRates(sc.s.get(), more.data(), a.data(), b.data(), 0.25f);
    Image change(sc.Size());
    // The change is the second vector minus the first, divided by the time between them: (8 - 4) /
    // 2 = 2.
    SchComputeRateChange(sc.s.get(), change.data(), rates.data(), more.data(), 2);
    EXPECT_NEAR(change.F(0), 2, 1e-5);
    EXPECT_NEAR(change.F(6), 0, 1e-5);
    SchAddRates(sc.s.get(), rates.data(), more.data());
    EXPECT_NEAR(rates.F(0), 12, 1e-5);
    EXPECT_NEAR(rates.F(2), -4 - 4, 1e-5);
    SchScaleRates(sc.s.get(), rates.data(), 0.5f);
    EXPECT_NEAR(rates.F(0), 6, 1e-5);
    EXPECT_NEAR(rates.F(8), 9, 1e-5);
    SchClearRates(sc.s.get(), rates.data());
    for (int i = 0; i < sc.Size() / 4; i++)
        EXPECT_EQ(rates.w[i], 0u);

    // The mean of three vectors is the clear, adds and scale above, bit for
    // bit; of none, all zeros.
    SchComputeRates(sc.s.get(), rates.data(), a.data(), b.data(), 0.3f);
    const void* three[] = {rates.data(), more.data(), change.data()};
    Image steps(sc.Size()), mean(sc.Size());
    SchClearRates(sc.s.get(), steps.data());
    for (const void* v : three)
        SchAddRates(sc.s.get(), steps.data(), v);
    // The scale is a multiplication by 1/3. Dividing by 3 could round differently and break the
    // comparison of bits.
    SchScaleRates(sc.s.get(), steps.data(), 1.0f / 3.0f);
    SchMeanRates(sc.s.get(), mean.data(), three, 3);
    EXPECT_EQ(mean.w, steps.w);
    // mean still holds the previous result, so the zeros have to be written even when there is
    // nothing to average.
    SchMeanRates(sc.s.get(), mean.data(), three, 0);
    EXPECT_EQ(mean.w, std::vector<uint32_t>(mean.w.size(), 0u));
}

TEST(StateRate, MeanOfLongVectorsIsTheAddsAndScaleBitForBit)
{
    // More rate entries than the mean sums in one block, and five vectors as
    // an entity's history gives, with signed zeros and uneven values.
    SchemaDesc d;
    for (int i = 0; i < 150; i++)
        d.Add(SCH_FLOAT, 0, {-1000, 1000, 0.001f});
    Schema sc(d);
    std::vector<Image> vectors;
    for (int k = 0; k < 5; k++) {
        Image v;
        // Every seventh slot is -0.0. Adding it to a cleared +0 gives +0, so a mean that started
        // from a copy of the first vector would differ in the sign bit, even with a count of 1.
        for (int i = 0; i < 150; i++)
            v.Add(i % 7 == 0 ? -0.0f : static_cast<float>((i * 37 + k * 11) % 101) / 7.0f - 3.3f);
        vectors.push_back(v);
    }
    for (int count = 1; count <= 5; count++) {
        std::vector<const void*> in;
        Image steps(sc.Size()), mean(sc.Size());
        SchClearRates(sc.s.get(), steps.data());
        for (int k = 0; k < count; k++) {
            // The list holds raw pointers into vectors, which is complete by now and must not grow
            // while they are in use.
            in.push_back(vectors[static_cast<size_t>(k)].data());
            SchAddRates(sc.s.get(), steps.data(), in.back());
        }
        SchScaleRates(sc.s.get(), steps.data(), 1.0f / static_cast<float>(count));
        SchMeanRates(sc.s.get(), mean.data(), in.data(), count);
        EXPECT_EQ(mean.w, steps.w) << count;
    }
}

TEST(StateRate, ExtrapolationUsesRatesAndChanges)
{
    SchemaDesc d;
    d.Add(SCH_FLOAT, 0, {0, 10, 0.1f});
    d.Add(SCH_FLOAT, SCHF_SNAP, {0, 10, 0.1f});
    d.Add(SCH_FLOAT, SCHF_ACCEL, {0, 100, 0.1f});
    d.Add(SCH_FLOAT, SCHF_PERIODIC, {-1, 1, 0.01f});
    d.Add(SCH_ANGLES3, SCHF_ACCEL, {0.1f});
    d.Add(SCH_ANGLE_VALUE, 0, {0.1f, -100, 100, 1});
    d.Add(SCH_POS_VEL, 0, {0.01f, -100, 100, -100, 100, -100, 100, 0.1f, 50, 0.01f});
    Schema sc(d);
    // Slots: 0 plain float, 1 snap, 2 accelerated, 3 periodic, 4..6 angles, 7 wheel angle, 8 wheel
    // speed, 9..11 position, 12..14 velocity.
    Image a = Image{1, 1, 0, 0.5f, 0, 0, 0, 0, 2};
    Image b = Image{2, 8, 10, 0.9f, 350, 0, 0, 90, 4};
    a.Add(0).Add(0).Add(0).Add(10).Add(0).Add(0);
    b.Add(5).Add(0).Add(0).Add(10).Add(0).Add(0);
    // Entries: float 4; accel float 10 (change 20); periodic 3; angles -20, 0, 0 (change 40, 0, 0); speed 3
    // (change 2).
    Image rates = Image{4, 10, 3, -20, 0, 0, 3};
    Image changes = Image{0, 20, 0, 40, 0, 0, 2};
    // The written entries are only the front of the vector; the rest is padded with zeros up to
    // the size of a state.
    rates.w.resize(sc.Size() / 4);
    changes.w.resize(sc.Size() / 4);
    const Image got = Interp(sc, a, b, 0.1f, 1.5f, &rates, &changes);
    const float T = 0.05f;
    // t = 1.5 with dt = 0.1 is T = 0.05 s past b, so the value is 2 + 4 x 0.05.
    EXPECT_NEAR(got.F(0), 2.2f, 1e-5);
    EXPECT_EQ(got.F(1), 8); // snap keeps b
    // Fields flagged for acceleration also add half the change times T squared: 10 + 0.5 + 0.025 =
    // 10.525.
    EXPECT_NEAR(got.F(2), 10 + 10 * T + 0.5 * 20 * T * T, 1e-5);
    EXPECT_NEAR(got.F(3), -0.95f, 1e-5); // 0.9 + 0.15 wrapped
    EXPECT_NEAR(got.F(4), 350 - 20 * T + 0.5 * 40 * T * T, 1e-4);
    const double theta = 90 / 57.29577950560105 + 3 * T + 0.5 * 2 * T * T;
    // The turn is added in radians: 3 x 0.05 + 0.0025 = 0.1525 rad, or 8.7 degrees past b's 90.
    EXPECT_NEAR(got.F(7), theta * 57.29577950560105, 1e-3);
    // The wheel speed itself ignores the rates and carries on the blend from 2 to 4, giving 5.
    EXPECT_NEAR(got.F(8), 2 + 1.5f * 2, 1e-5);
    // Position: pB + vB T + g T^2 / 2 with g = 0; then t = 2 moves 1 unit.
    EXPECT_NEAR(got.F(9), 5 + 10 * T, 1e-5);
    // No rate vectors are passed here: positions move by the velocity stored in the state, 5 + 10
    // x 0.1 = 6.
    EXPECT_NEAR(Interp(sc, a, b, 0.1f, 2).F(9), 6, 1e-5);
    // Before a, positions are taken back along a's velocity.
    EXPECT_NEAR(Interp(sc, a, b, 0.1f, -1).F(9), -1, 1e-5);
    // Without change vectors t > 1 only blends.
    EXPECT_NEAR(Interp(sc, a, b, 0.1f, 1.5f, &rates).F(0), 2.5f, 1e-5);
}

// The orientation turns about the body axis its angular velocity names.
TEST(StateRate, OrientationExtrapolatesAboutTheBodyAxis)
{
    SchemaDesc d;
    d.Add(SCH_ANGLES3_VALUES, 0, {0.1f, -10, 10, 0.01f});
    Schema sc(d);
    struct Case {
        float angles[3];
        float omega[3];
    };
    // With zero angles the body and world axes coincide, so the first case cannot tell them apart.
    // The tilted poses can.
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}},
        {{0, 0, 30}, {0, 1, 0}},
        {{20, 40, -30}, {0.5f, -1, 2}},
    };
    for (const Case& c : cases) {
        const float dt = 0.1f, t = 1.1f; // 0.01 s past b
        // Both images have the same angles, so a rate taken from their difference would be zero;
        // any turn must come from the angular velocity stored in b.
        Image a = Image{c.angles[0], c.angles[1], c.angles[2], 0, 0, 0};
        Image b = Image{c.angles[0], c.angles[1], c.angles[2], c.omega[0], c.omega[1], c.omega[2]};
        Image rates(sc.Size()), changes(sc.Size());
        SchComputeRates(sc.s.get(), rates.data(), a.data(), b.data(), dt);
        const Image got = Interp(sc, a, b, dt, t, &rates, &changes);

        // Expected: b's pose followed by the turn about the body axis.
        const float T = (t - 1) * dt;
        const Vec3 axis = {c.omega[0], c.omega[1], c.omega[2]};
        float rate;
        Vec3Length(&rate, &axis);
        Vec3 unit;
        Vec3Normalize(&unit, &axis);
        // Quaternions use half the turn: at 1 rad/s over 0.01 s this is 0.005.
        const float half = 0.5f * rate * T;
        // Mat4RotateX by an angle has the quaternion (-sin(a/2) axis, cos(a/2)).
        const Quat turnQ = {-unit.x * std::sin(half), -unit.y * std::sin(half), -unit.z * std::sin(half),
                            std::cos(half)};
        Mat4 turn, pose, want, have;
        Mat4Identity(&turn);
        QuatToMat4(&turn, &turnQ);
        Mat4FromEuler(&pose, c.angles[0], c.angles[1], c.angles[2]);
        // The order of pose and turn matters: swapped, the turn would be about a different axis in
        // the tilted cases.
        Mat4Mul(&want, &pose, &turn);
        // Matrices are compared because different sets of three angles can describe one
        // orientation.
        Mat4FromEuler(&have, got.F(0), got.F(1), got.F(2));
        // Elements 0..10 take in the whole 3 x 3 rotation part of the matrix.
        for (int i = 0; i < 11; i++)
            EXPECT_NEAR(have.m[i], want.m[i], 1e-4) << i;
        // Past b the angular velocity is held. Continuing the blend from a's zero at t = 1.1 would
        // give 1.1 times these values.
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(got.F(3 + k), c.omega[k], 1e-6);
    }
}

// Timestamps come from peers: a step of 0 or less gives the newer state and
// zero rates, never NaN.
TEST(StateRate, NonPositiveStepGivesLatestState)
{
    Schema sc(MixedSchemaDesc());
    Image a(sc.Size()), b(sc.Size());
    for (size_t i = 0; i < a.w.size(); i++) {
        a.w[i] = 0x3F800000u; // 1.0f: a valid int too
        b.w[i] = 0x40000000u; // 2.0f
    }
    // NaN needs its own run because dt <= 0 is false for it; a guard has to ask whether dt > 0
    // instead.
    for (float dt : {0.0f, -0.1f, NAN}) {
        Image rates(sc.Size()), changes(sc.Size());
        // Filled with NaN first, so a function that returned early without writing would be
        // caught.
        rates.w.assign(rates.w.size(), 0x7FC00000u);
        SchComputeRates(sc.s.get(), rates.data(), a.data(), b.data(), dt);
        // The two states serve as rate vectors of the right size. They differ in every slot, so a
        // zero result can only come from the step.
        SchComputeRateChange(sc.s.get(), changes.data(), a.data(), b.data(), dt);
        for (size_t i = 0; i < rates.w.size(); i++) {
            EXPECT_EQ(rates.w[i], 0u) << dt;
            EXPECT_EQ(changes.w[i], 0u) << dt;
        }
        // Before, between and beyond the states: with no usable step t is ignored, and even t = -1
        // gives b word for word. The second call covers the path that has rates and changes.
        for (float t : {-1.0f, 0.5f, 2.0f}) {
            EXPECT_EQ(Interp(sc, a, b, dt, t).w, b.w) << dt << " " << t;
            EXPECT_EQ(Interp(sc, a, b, dt, t, &rates, &changes).w, b.w) << dt << " " << t;
        }
    }
}
