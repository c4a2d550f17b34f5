// Matrix products and rotation conversions: the vehicle models run these in
// every 2 ms physics step and the scene for every drawn object.
#include <benchmark/benchmark.h>

#include "engine/core/maths.h"
#include "engine/core/rotation.h"

// Times single matrix and quaternion operations, one per iteration, mostly on the fixed rotation
// and translation that Pose builds. Each result goes through DoNotOptimize, so the compiler cannot
// drop the work. Some loops feed the result back in or change the input on each pass.
static Mat4 Pose()
{
    Mat4 m;
    Mat4FromEuler(&m, 12, -40, 75);
    Mat4AddTranslation(&m, 3, 1, -8);
    return m;
}

static void BM_Mat4Mul(benchmark::State& state)
{
    const Mat4 a = Pose(), b = Pose();
    Mat4 c;
    for (auto _ : state) {
        Mat4Mul(&c, &a, &b);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Mat4Mul);

static void BM_Mat4InverseRigid(benchmark::State& state)
{
    Mat4 m = Pose();
    for (auto _ : state) {
        // In place: each pass inverts the previous result, so m alternates between the pose and
        // its inverse, within rounding.
        Mat4InverseRigid(&m, &m);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Mat4InverseRigid);

static void BM_Mat4TransformPoint(benchmark::State& state)
{
    const Mat4 m = Pose();
    Vec3 p = {1, 2, 3};
    for (auto _ : state) {
        // The output is the next input, so each transform depends on the one before.
        Mat4TransformPoint(&p, &m, &p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_Mat4TransformPoint);

static void BM_Mat4FromEuler(benchmark::State& state)
{
    Mat4 m;
    float yaw = 0;
    for (auto _ : state) {
        Mat4FromEuler(&m, 12, yaw, 75);
        benchmark::DoNotOptimize(m);
        yaw += 0.5f;
    }
}
BENCHMARK(BM_Mat4FromEuler);

static void BM_Mat4ToEuler(benchmark::State& state)
{
    const Mat4 m = Pose();
    Vec3 e;
    for (auto _ : state) {
        Mat4ToEuler(&e, &m);
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_Mat4ToEuler);

static void BM_QuatFromMat4(benchmark::State& state)
{
    const Mat4 m = Pose();
    Quat q;
    for (auto _ : state) {
        QuatFromMat4(&q, &m);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_QuatFromMat4);

static void BM_QuatToMat4(benchmark::State& state)
{
    Mat4 m = Pose();
    Quat q;
    // Converted once before the clock; the loop then overwrites m from the unchanged q.
    QuatFromMat4(&q, &m);
    for (auto _ : state) {
        QuatToMat4(&m, &q);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_QuatToMat4);

static void BM_QuatSlerp(benchmark::State& state)
{
    Mat4 m = Pose();
    Quat a = {0, 0, 0, 1}, b, out;
    QuatFromMat4(&b, &m);
    float t = 0;
    for (auto _ : state) {
        QuatSlerp(&out, &a, &b, t);
        benchmark::DoNotOptimize(out);
        // The test comes before the increment, so t climbs from 0 to just above 1 and then starts
        // again at 0.
        t = t > 1 ? 0 : t + 0.01f;
    }
}
BENCHMARK(BM_QuatSlerp);

static void BM_Mat4FromDirection(benchmark::State& state)
{
    Mat4 m;
    Vec3 d = {0.3f, -0.2f, 1};
    for (auto _ : state) {
        Mat4FromDirection(&m, &d, 10);
        benchmark::DoNotOptimize(m);
        // Turns the direction a little on each pass; it is not unit length, starting at about
        // 1.06.
        d.x += 0.001f;
    }
}
BENCHMARK(BM_Mat4FromDirection);
