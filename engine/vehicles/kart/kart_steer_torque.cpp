// The torque the front tyres put on the steering column. Each front tyre's
// lateral force and load about its kingpin, plus its aligning moment, make
// the kingpin torque; the knuckle arm turns it into a force at the tie rod's
// knuckle end, of which only the rod's own direction carries to the column,
// where it acts on the column-side end about the column's axis.
#include "engine/core/vec_ops.h"
#include "engine/vehicles/kart/kart_step.h"

namespace {

// Column torque of one front wheel; 0 without contact in this and the last
// step or with a knuckle arm of no length.
float WheelColumnTorque(const LocalKart* kart, int w)
{
    const KartWheel& wh = kart->wheels[w];
    if (!wh.contact || !wh.previousContact)
        return 0.0f;
    const KartKnuckleState& kn = kart->knuckles[w];
    const Mat4& N = kn.knuckle;
    const Mat4& K = wh.contactFrame;
    const Vec3 f = ToFrame(N, FromFrame(K, Vec3{wh.slips.fy, wh.load, 0.0f}));
    const Vec3 p = PointToFrame(N, wh.loadPoint);
    const Vec3 m = ToFrame(N, FromFrame(K, Vec3{0.0f, wh.mz, -wh.mx}));
    const float kingpin = Cross(p, f).y + m.y;

    Vec3 b = PointToFrame(N, kn.knucklePoint);
    b.y = 0.0f;
    const float l = Length(b);
    if (!(l > 1e-6f))
        return 0.0f;
    const Vec3 atRod = FromFrame(N, Cross(b * (1.0f / l), Vec3{0.0f, kingpin, 0.0f}) * (1.0f / l));
    const Vec3 rod = Unit(kn.columnPoint - kn.knucklePoint, Vec3{0.0f, 0.0f, 0.0f});
    const Vec3 axial = rod * Dot(atRod, rod);
    const Mat4& C = kart->columnSteered;
    const float t = Cross(ToFrame(C, axial), PointToFrame(C, kn.columnPoint)).z;
    return std::isfinite(t) ? t : 0.0f;
}

} // namespace

int KartSteeringTorqueStep(LocalKart* kart)
{
    const float torque = WheelColumnTorque(kart, 0) + WheelColumnTorque(kart, 1);
    for (int v = 0; v < 3; v++) {
        kart->columnTorqueSum[v] += torque;
        kart->steerRateSum[v] += kart->raw.steerRate;
        kart->columnSamples[v]++;
    }
    return 0;
}
