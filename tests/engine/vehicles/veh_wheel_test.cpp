// The wheel and tread laws the kart and car share: the tread against fitted
// ground, the probe fit, soft ground, the radial load, the grip chain, the
// relaxation slips, the tread's temperatures and its heat.
#include "engine/vehicles/veh_tread.h"
#include "engine/vehicles/veh_wheel.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A level wheel frame at centre (axle along x, forward z), turned by camber
// degrees about z.
Mat4 LevelFrame(Vec3 centre, float camber = 0.0f)
{
    Mat4 m;
    Mat4Identity(&m);
    Mat4RotateZ(&m, camber);
    m.m[3] = centre.x, m.m[7] = centre.y, m.m[11] = centre.z;
    return m;
}

VehContactFit FlatFit(Vec3 normal = {0.0f, 1.0f, 0.0f})
{
    VehContactFit f = {};
    f.normal = normal;
    f.point = Vec3{0.0f, 0.0f, 0.0f};
    f.cls = 3;
    return f;
}

TEST(VehTread, LoadSharesAndPenetrationAgainstTheGround)
{
    const float R = 0.3f, tw = 0.2f;
    VehTreadContact c;
    // Upright on level ground, 10 mm pressed in: a third on each point.
    Mat4 L = LevelFrame(Vec3{0.0f, R - 0.01f, 0.0f});
    VehContactFit fit = FlatFit();
    VehTreadAgainstGround(&L, R, tw, &fit, &c);
    ASSERT_EQ(c.contact, 1);
    for (float s : c.shares)
        EXPECT_NEAR(s, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(c.penetration, -0.01f, 1e-5f);
    EXPECT_NEAR(c.angle, 0.0f, 1e-4f);
    EXPECT_NEAR(c.centrePoint.y, 0.0f, 1e-5f);
    EXPECT_NEAR(c.forcePoint.y, 0.0f, 1e-5f);

    // Leaning 3 degrees: the lower edge carries more, the shares still sum to 1.
    L = LevelFrame(Vec3{0.0f, R - 0.01f, 0.0f}, 3.0f);
    VehTreadAgainstGround(&L, R, tw, &fit, &c);
    ASSERT_EQ(c.contact, 1);
    EXPECT_NEAR(c.shares[0] + c.shares[1] + c.shares[2], 1.0f, 1e-5f);
    EXPECT_GT(std::fabs(c.shares[0] - c.shares[2]), 0.01f);

    // Clear of the ground: no contact, the angle still follows the normal.
    L = LevelFrame(Vec3{0.0f, R + 0.01f, 0.0f});
    fit = FlatFit(VehUnit(Vec3{0.0f, 1.0f, -0.1f}, Vec3{0.0f, 1.0f, 0.0f}));
    VehTreadAgainstGround(&L, R, tw, &fit, &c);
    EXPECT_EQ(c.contact, 0);
    EXPECT_NEAR(c.angle, std::atan2(0.1, 1.0) * MTH_RAD_TO_DEG, 1e-3);
}

TEST(VehTread, ProbeFitOnATiltedPlaneAndNowhere)
{
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    const Vec3 o{0.0f, 0.0f, 0.0f};
    const Vec3 n = VehUnit(Vec3{0.1f, 1.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    ASSERT_EQ(PhyWorldSetGroundPlane(1, &o, &n), 0);
    float weights[VEH_PROBES];
    VehProbeWeights(weights);
    VehWheelProbe probes[VEH_PROBES];
    const Mat4 L = LevelFrame(Vec3{0.0f, 0.3f, 0.0f});
    VehProbeFan(PhyWorldGet(1), &L, 0.3f, 0.2f, 0.0f, probes);
    VehContactFit fit;
    ASSERT_EQ(VehProbeFit(probes, weights, &fit), 0);
    EXPECT_NEAR(fit.normal.x, n.x, 1e-5f);
    EXPECT_NEAR(fit.normal.y, n.y, 1e-5f);
    EXPECT_NEAR(fit.point.y, -0.1f * fit.point.x, 1e-5f); // on the plane
    EXPECT_EQ(fit.cls, 3);
    // The plane falls toward +x: the deepest probes are on the -x edge.
    EXPECT_LT(probes[6].depth, probes[8].depth);

    // A world with neither track nor plane has no ground anywhere.
    VehProbeFan(PhyWorldGet(2), &L, 0.3f, 0.2f, 0.0f, probes);
    EXPECT_EQ(VehProbeFit(probes, weights, &fit), 1);
    EXPECT_EQ(fit.normal.y, 0.0f);
    PhyShutdown();
}

TEST(VehTread, SoftGroundByClass)
{
    const struct {
        int cls;
        float ks;
    } classes[] = {{0, 0},      {3, 0},      {4, 20000},  {5, 10000}, {7, 20000}, {8, 0},  {9, 36000},
                   {10, 15000}, {11, 40000}, {12, 20000}, {13, 0},    {14, 0},    {99, 0}, {-1, 0}};
    for (const auto& c : classes)
        EXPECT_EQ(VehSoftGroundStiffness(c.cls), c.ks) << c.cls;

    // The kart's law: ground as stiff as the tyre takes half the penetration,
    // its force the sink squared times K; the car's the sink times K. At rest
    // (sink as before) no damping.
    const float tw = 0.1f, kt = 20000.0f * tw * 50.0f;
    const VehSoilLaw kart = {50.0f, 2.0f, 150.0f}, car = {10.0f, 1.0f, 1000.0f};
    float sink, force;
    VehSoftGround(&kart, 12, -0.02f, kt, tw, -0.01f, 0.002f, &sink, &force);
    EXPECT_FLOAT_EQ(sink, -0.01f);
    EXPECT_NEAR(force, 0.0001f * kt, 1e-3f);
    VehSoftGround(&car, 4, -0.02f, 1e9f, tw, 0.0f, 0.002f, &sink, &force);
    EXPECT_NEAR(force,
                std::fabs(sink) * 20000.0f * tw * 10.0f - 0.2 * std::sqrt(250.0 * 20000.0f * tw * 10.0f) * sink / 0.002,
                1e-2);
    // Rigid: nothing sinks.
    VehSoftGround(&kart, 2, -0.02f, kt, tw, 0.0f, 0.002f, &sink, &force);
    EXPECT_EQ(sink, 0.0f);
    EXPECT_EQ(force, 0.0f);

    // The carcass damps only while it is being compressed.
    EXPECT_FLOAT_EQ(VehRadialLoad(-0.01f, -0.009f, 50000.0f, 100.0f, 0.0f, 0.002f), 500.0f + 50.0f);
    EXPECT_FLOAT_EQ(VehRadialLoad(-0.01f, -0.011f, 50000.0f, 100.0f, 7.0f, 0.002f), 500.0f + 7.0f);
}

class VehGripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tyre_.optimalPressure = 100.0f;
        tyre_.maxDrainage = 1.0f;
        TyreCompound& c = tyre_.compound;
        for (TyreSurfaceParams& s : c.surfaces) {
            s.dry_grip = 1.2f;
            s.wet_grip = 0.6f;
            s.resistance_dry = 0.02f;
            s.resistance_wet = 0.02f;
        }
        c.optTemperature = 60.0;
        c.belowTempFactor = 0.5;
        c.aboveTempFactor = 0.5;
        for (double& t : record_.temperature)
            t = 60.0;
        in_ = VehGripInput{3, 0.0f, 0.0f, 10.0f, {1.0f / 3, 1.0f / 3, 1.0f / 3}, 100.0f, 0.0f};
    }
    float Grip(const VehGripInput& in, float* resistance = nullptr, VehGripOptions o = {0, 0})
    {
        float g, r;
        VehTyreGrip(&tyre_, &record_, &in, &o, &g, &r);
        if (resistance)
            *resistance = r;
        return g;
    }
    TyreParams tyre_ = {};
    VehTyreRecord record_ = {};
    VehGripInput in_;
};

TEST_F(VehGripTest, ChainFactors)
{
    float r;
    // At its optimum, dry, clean and new the tyre grips as the surface gives.
    EXPECT_FLOAT_EQ(Grip(in_, &r), 1.2f);
    EXPECT_FLOAT_EQ(r, 0.02f);

    VehGripInput in = in_;
    in.rubber = 1.0f;
    EXPECT_FLOAT_EQ(Grip(in), 1.2f * 1.03f);
    in.cls = 4; // rubber and dirt count on track only
    in.dirt = 0.5f;
    EXPECT_FLOAT_EQ(Grip(in), 1.2f);
    in = in_;
    in.dirt = 0.5f;
    EXPECT_FLOAT_EQ(Grip(in), 1.2f * 0.85f);

    // 30 K below the optimum with a spread of 30 K: one sigma.
    for (double& t : record_.temperature)
        t = 30.0;
    EXPECT_NEAR(Grip(in_), 1.2 * std::exp(-0.5), 1e-5);
    EXPECT_NEAR(Grip(in_, nullptr, {1, 1}), 1.2 * std::pow(2.71828, -0.5), 1e-5);
}

TEST_F(VehGripTest, PressureAndDegenerateCompounds)
{
    const struct {
        float optimal, pressure, resistance;
    } cases[] = {
        {100.0f, 200.0f, 0.01f}, // half the resistance at twice the optimum
        {100.0f, 9.0f, 0.2f},    // below a tenth: ten times
        {100.0f, -5.0f, 0.2f},
        {0.0f, 50.0f, 0.02f}, // no optimum: as the surface gives
    };
    for (const auto& c : cases) {
        tyre_.optimalPressure = c.optimal;
        VehGripInput in = in_;
        in.pressure = c.pressure;
        float r;
        const float g = Grip(in, &r);
        EXPECT_FLOAT_EQ(r, c.resistance) << c.pressure;
        EXPECT_TRUE(std::isfinite(g));
    }
    // A plain resistance ignores the pressure.
    VehGripInput in = in_;
    in.pressure = 200.0f;
    float r;
    Grip(in, &r, {0, 1});
    EXPECT_FLOAT_EQ(r, 0.02f);

    // No optimum temperature: the bell has shrunk to its point.
    tyre_.optimalPressure = 100.0f;
    tyre_.compound.optTemperature = 0.0;
    EXPECT_EQ(Grip(in_), 0.0f);
    for (double& t : record_.temperature)
        t = 0.0;
    EXPECT_FLOAT_EQ(Grip(in_), 1.2f);
}

TEST(VehSlips, RelaxationAndLowSpeedTerms)
{
    const VehRelaxation kart = {0.1f, 0.3f, 0.08f, 0.2f, 0.4f, 250.0f, 500.0f, 2.5f};
    const float Kx = 20000.0f, Ky = 15000.0f, dt = 0.002f;
    float k, s;
    // Standing still with the wheel still: no slip at all.
    VehSlipState st = {};
    VehRelaxSlips(&kart, &st, 0.0f, 0.0f, 0.0f, Kx, Ky, dt, &k, &s);
    EXPECT_EQ(k, 0.0f);
    EXPECT_EQ(s, 0.0f);
    // A wheel spinning at standstill: the low-speed term at its full gain.
    st = {};
    VehRelaxSlips(&kart, &st, 0.0f, 0.0f, 1.0f, Kx, Ky, dt, &k, &s);
    const float L = 0.01f * Kx / 0.01f * 0.1f / Kx;
    EXPECT_NEAR(k, -(-1.0f * dt) / L + 2.0f * 250.0f / Kx, 1e-5f);
    // At exactly the low-speed limit the terms vanish.
    st = {};
    VehRelaxSlips(&kart, &st, 0.5f, 2.5f, 3.0f, Kx, Ky, dt, &k, &s);
    EXPECT_NEAR(k, -st.longDeflection / L, 1e-6);
    EXPECT_NEAR(s, st.latDeflection / (0.01f * Ky / 0.01f * 0.3f / Ky), 1e-6);
    // The deflections stay inside their clamps however long it spins.
    st = {};
    for (int i = 0; i < 5000; i++)
        VehRelaxSlips(&kart, &st, 20.0f, 0.0f, 50.0f, Kx, Ky, dt, &k, &s);
    EXPECT_NEAR(st.longDeflection, -0.2, 1e-6);
    EXPECT_NEAR(st.latDeflection, -0.4, 1e-6);
    // Without stiffness there is no slip.
    VehRelaxSlips(&kart, &st, 1.0f, 5.0f, 0.0f, 0.0f, 0.0f, dt, &k, &s);
    EXPECT_EQ(k, 0.0f);
    EXPECT_EQ(s, 0.0f);
}

TEST(VehTreadHeat, CoolingPressureAndHeat)
{
    VehTyreRecord rec = {};
    for (double& t : rec.temperature)
        t = 80.0;
    double core = 80.0;
    const VehTreadCooling c = {0.002, 0.0008, 0.05, 0.0025};
    // The tread cools first and the core follows it down to the air.
    for (int i = 0; i < 5000; i++)
        VehTreadCool(&rec, &core, 20.0f, 10.0f, &c, 0.002f);
    EXPECT_LT(rec.temperature[1], core);
    EXPECT_LT(core, 80.0);
    for (int i = 0; i < 2000000; i++)
        VehTreadCool(&rec, &core, 20.0f, 10.0f, &c, 0.002f);
    EXPECT_NEAR(rec.temperature[1], 20.0, 0.1);
    EXPECT_NEAR(core, 20.0, 0.1);
    EXPECT_FLOAT_EQ(VehHotPressure(70.0f, 20.0, 20.0), 70.0f);
    EXPECT_NEAR(VehHotPressure(70.0f, 60.0, 20.0), 170.0 * 333.15 / 293.15 - 100.0, 1e-3);
    // Set near absolute zero, a kelvin's warming is no sevenfold pressure;
    // warmed past where air is sure to be a gas, the rule counts from there.
    EXPECT_FLOAT_EQ(VehHotPressure(70.0f, -272.0, -273.0), 70.0f);
    EXPECT_NEAR(VehHotPressure(70.0f, 20.0, -273.0), 170.0 * 293.15 / 133.15 - 100.0, 1e-3);

    TyreCompound comp = {};
    comp.heatingFactorLat = 1.0;
    comp.heatingFactorLong = 2.0;
    comp.heatingFactorRoll = 3.0;
    const float q = VehTreadHeat(&comp, static_cast<float>(MTH_HALF_PI), 0.5f, 10.0f, 100.0f, -1.0f, 2.0f, 0.0f, 0.0025,
                                 30.0f, 60.0f, 0.01f);
    EXPECT_NEAR(q, (100.0 + 10.0 * 2.0 * 0.5 + 3.0) * 2.0 * 0.01, 1e-4);
    const float shares[3] = {0.5f, 0.25f, 0.25f};
    VehTyreRecord heated = {};
    VehTreadHeatApply(&heated, shares, 4.0f, 0.1);
    EXPECT_DOUBLE_EQ(heated.temperature[0], 2.0);
    EXPECT_DOUBLE_EQ(heated.wear[2], 0.1);

    // A slow tyre on a cold wet track loses more heat to the water than it
    // makes: it cools, and keeps the wear it has.
    const float wet = VehTreadHeat(&comp, 0.01f, 0.0f, 0.0f, 5.0f, 0.0f, 5.0f, 1.0f, 0.0025, 10.0f, 60.0f, 0.01f);
    ASSERT_LT(wet, 0.0f);
    VehTreadHeatApply(&heated, shares, wet, 0.1);
    EXPECT_LT(heated.temperature[0], 2.0);
    EXPECT_DOUBLE_EQ(heated.wear[0], 0.2);
    EXPECT_DOUBLE_EQ(heated.wear[2], 0.1);
}

} // namespace
