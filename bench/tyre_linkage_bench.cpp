// Tyre model and linkage solver: every 2 ms step runs the motorbike tyre model
// for both wheels, and the setup rebuild solves the linkage 101 times for its
// motion-ratio table.
#include <benchmark/benchmark.h>

#include "engine/bike/linkage.h"
#include "engine/vehicles/tyre_model.h"

namespace {

// Tyre forces and the rear linkage are timed with fixed, hand-set parameters. The two tyre
// benchmarks fill a parameter set once, then nudge the slip before each call so that no two
// neighbouring steps have the same input. The linkage benchmarks take their geometry from Linkage:
// one solves a single position per iteration for each of four rear layouts, the other fills a
// whole ratio table for one layout.
TyreMfParams BikeTyre()
{
    TyreMfParams p = {};
    p.Fz0 = 1500, p.R0 = 0.3f, p.p_Cx1 = 1.6f, p.p_Dx1 = 1.5f, p.p_Dx2 = -0.06f, p.p_Kx1 = 30;
    p.mu_scale_x = 1, p.p_Cy1 = 1, p.p_Cy2 = 0.8f, p.p_Dy1 = 1.45f, p.p_Dy2 = -0.08f, p.p_Dy3 = 0.1f;
    p.p_Ky1 = 18, p.p_Ky2 = 2, p.p_Ky3 = 1.6f, p.p_Ky6 = 1, p.mu_scale_y = 1, p.shape_scale_y = 1;
    p.q_Bz1 = 8, p.q_Cz1 = 1.2f, p.q_Dz1 = 0.06f, p.r_Bx1 = 13, p.r_Bx2 = 9, p.r_Cx1 = 1;
    p.r_By1 = 10, p.r_By2 = 6, p.r_Cy1 = 1, p.q_sy1 = 0.012f, p.rolling_scale = 1;
    return p;
}

void BM_BikeTyreForces(benchmark::State& state)
{
    const TyreMfParams p = BikeTyre();
    BikeTyreSlip in = {0.03f, 0.02f, 0.6f, 1700, {}, 40};
    BikeTyreForcesOut out;
    for (auto _ : state) {
        in.kappa += 1e-7f; // a new slip each step, as on the road
        VehBikeTyreForces(&p, &in, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BikeTyreForces);

void BM_CarTyreForces(benchmark::State& state)
{
    // Zeroed first, so every coefficient not named below stays at 0.
    CarTyreMfParams p = {};
    p.Fz0 = 4000, p.R0 = 0.31f, p.V0 = 16.7f, p.p_Cx1 = 1.65f, p.p_Dx1 = 1.2f, p.p_Kx1 = 22;
    p.mu_scale_x = 1, p.p_Cy1 = 1.3f, p.p_Dy1 = 1.1f, p.p_Ky1 = 20, p.p_Ky2 = 1.7f, p.mu_scale_y = 1;
    p.shape_scale_y = 1, p.q_Bz1 = 10, p.q_Cz1 = 1.15f, p.q_Dz1 = 0.09f, p.r_Bx1 = 12, p.r_Bx2 = 10;
    p.r_Cx1 = 1.1f, p.r_By1 = 7, p.r_By2 = 2.5f, p.r_Cy1 = 1.05f, p.q_sy1 = 0.01f, p.rolling_scale = 1;
    CarTyreSlip in = {0.03f, 0.02f, 0.02f, 4200, {}, 30, 30, 0};
    CarTyreForcesOut out;
    for (auto _ : state) {
        // The slip climbs through the run instead of staying put: a million steps add about 0.1.
        in.kappa += 1e-7f;
        VehTyreForces(&p, &in, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CarTyreForces);

// Linkage points all lie in the x = 0 plane, so only y and z are given.
Vec3 V(float y, float z)
{
    return {0.0f, y, z};
}

// Builds the geometry in layers: values common to all kinds, then the link values, then overrides
// for single kinds. BIKE_REAR_ROCKER_CHASSIS has no block of its own and uses the link values as
// they stand, so changing those changes it too.
BikeGeometry Linkage(int kind)
{
    BikeGeometry g = {};
    g.rearKind = kind;
    g.chassisRsuspMin = V(0.415f, 0.575f);
    g.chassisRsuspMax = V(0.425f, 0.575f);
    g.rsuspJoint = V(0.42f, 0.575f);
    g.rearLength = 0.05f;
    g.shockChassis = V(0.6837f, 0.3350f);
    g.shockSwingarm = V(0.3686f, 0.2794f);
    g.shockMinLength = 0.255f;
    // The classic layout leaves here with its link fields at zero and keeps the shock mount and
    // minimum length set above, which the other kinds replace.
    if (kind == BIKE_REAR_CLASSIC)
        return g;
    g.link1Point = V(0.30f, 0.50f);
    g.link1Length = 0.076f;
    g.link2Point = V(0.33f, 0.30f);
    g.link2Length = 0.143f;
    g.shockLinkPoint = V(0.03f, 0.04f);
    g.shockChassis = V(0.62f, 0.42f);
    g.refAngle = -157.0f;
    g.shockMinLength = 0.25f;
    if (kind == BIKE_REAR_ROD_CHASSIS) {
        g.link1Point = V(0.33f, 0.35f);
        g.link1Length = 0.078f;
        g.link2Point = V(0.28f, 0.52f);
        g.link2Length = 0.1204f;
        g.shockLinkPoint = V(0.03f, 0.02f);
        g.shockChassis = V(0.62f, 0.45f);
        g.refAngle = -175.0f;
        g.shockMinLength = 0.22f;
    }
    // Only the swingarm end of the shock and its minimum length change; the links and the chassis
    // mount stay as in the shared values.
    if (kind == BIKE_REAR_ROCKER_SWINGARM) {
        g.shockSwingarm = V(0.40f, 0.25f);
        g.shockMinLength = 0.22f;
    }
    return g;
}

void BM_LinkageSolve(benchmark::State& state)
{
    const BikeGeometry g = Linkage(static_cast<int>(state.range(0)));
    float angle = 0;
    float extension = 0.02f;
    for (auto _ : state) {
        // Sweeps the extension from 0.02 to just over 0.04 in steps of 0.00001, then starts again,
        // about 2,000 solves a sweep. This keeps the input moving but within a fixed range,
        // however long the run.
        extension = extension > 0.04f ? 0.02f : extension + 1e-5f;
        benchmark::DoNotOptimize(VehLinkageSolve(&g, 0.5f, extension, 0, &angle));
        benchmark::DoNotOptimize(angle);
    }
}
BENCHMARK(BM_LinkageSolve)
    ->Arg(BIKE_REAR_CLASSIC)
    ->Arg(BIKE_REAR_ROCKER_CHASSIS)
    ->Arg(BIKE_REAR_ROD_CHASSIS)
    ->Arg(BIKE_REAR_ROCKER_SWINGARM);

void BM_LinkageRatioTable(benchmark::State& state)
{
    const BikeGeometry g = Linkage(BIKE_REAR_ROCKER_SWINGARM);
    float table[LINKAGE_RATIO_STEPS];
    for (auto _ : state) {
        // The inputs are the same each time, so every iteration repeats one full table build.
        VehLinkageRatioTable(&g, 0.5f, 0.58f, 0.01f, 0, table);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_LinkageRatioTable);

} // namespace
