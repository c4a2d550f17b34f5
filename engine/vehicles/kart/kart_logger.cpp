// The kart's data logger: its samples and the engine calls over its ring.
#include "engine/vehicles/kart/kart_logger.h"

#include "engine/core/rotation.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/veh_log_fill.h"

#include <cmath>
#include <cstring>

namespace {

void Put(float* out, const Vec3& v)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

void Put(float* out, const Mat4& m)
{
    std::memcpy(out, m.m, sizeof(m.m));
}

Vec3 Mid(const Vec3& a, const Vec3& b)
{
    return Vec3{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
}

void FillWheel(const KartWheel& w, KartLogWheel* out)
{
    Put(out->hubFrame, w.hubFrame);
    out->normalLoad = w.load;
    out->longSlip = w.slips.kappa;
    out->slipAngle = w.slipAngle;
    out->camber = w.camber;
    out->angularSpeed = w.spinSpeed;
    out->heading = static_cast<float>(w.turn);
    out->headingRate = static_cast<float>(w.turnRate);
    out->aligningMoment = w.mz;
    VehProbesLog(out->probes, w.probes, KART_PROBES);
    out->penetration = w.penetration;
    Put(out->contactPoint, w.contactPoint);
    Put(out->contactNormal, w.contactNormal);
    Put(out->centreContactPoint, w.centre);
}

} // namespace

void KartLoggerFill(const LocalKart* kart, KartLogSample* out)
{
    std::memset(out, 0, sizeof(*out));
    out->speed = kart->speed;
    out->engineSpeed = kart->engineState.n;
    out->gear = kart->gearboxState.gear;
    Put(out->aeroPoint, kart->aeroPoint);
    Put(out->aeroForce, kart->aeroForce);
    Put(out->aeroLift, kart->aeroLift);
    out->steer = kart->inputs.steer;
    out->throttle = kart->engineState.effectiveThrottle;
    out->brake = kart->inputs.brake;
    out->clutchEngagement = kart->engineState.clutchEngagement;
    out->steering = kart->steering;
    out->wingHeights[0] = kart->wingHeights[0];
    out->wingHeights[1] = kart->wingHeights[1];
    const KartWheelOutputs& o = kart->wheelOut;
    for (int w = 0; w < KART_WHEELS; w++) {
        Put(out->forcePoint[w], o.point[w]);
        Put(out->contactNormal[w], o.normal[w]);
        Put(out->normalForce[w], o.normalForce[w]);
        Put(out->longForce[w], o.longForce[w]);
        Put(out->latForce[w], o.latForce[w]);
        FillWheel(kart->wheels[w], &out->wheels[w]);
    }
    for (int s = 0; s < 2; s++)
        Put(out->knuckles[s].frame, kart->knuckles[s].knuckle);
    const Mat4& pose = kart->bodyPoses[1];
    Put(out->centralPose, pose);
    Vec3 centre;
    Mat4TransformPoint(&centre, &pose, &kart->massCentre);
    Put(out->massCentre, centre);
    out->massCentreHeight = MthPlaneDistance(&centre, &kart->groundPlane);
    const Vec3 front = Mid(kart->wheels[0].centre, kart->wheels[1].centre);
    const Vec3 rear = Mid(kart->wheels[2].centre, kart->wheels[3].centre);
    Vec3Distance(&out->wheelbase, &front, &rear);
    Put(out->acceleration, kart->localAcceleration);
    for (const KartWheel& w : kart->wheels)
        out->totalNormalLoad += w.load;
    Put(out->driverPose, kart->driverPose);
    for (int b = 0; b < 3; b++)
        Put(out->bodyMatrices[b], kart->rawPoses[b]);
    for (int h = 0; h < 2; h++) {
        out->hingeAngle[h] = kart->hingeAngle[h];
        out->hingeRate[h] = kart->hingeRate[h];
    }
}

int KartLoggerStep(LocalKart* kart)
{
    return VehLoggerStep<LocalKart, KartLogSample, KartLoggerFill>(kart);
}

int KartLoggerStart(int id)
{
    return VehLoggerStart<LocalKart, KartLogSample>(PhyWorldFindKartLocal(id), KART_LOG_CAPACITY);
}

int KartLoggerGet(int id, KartLogSample* out, int n)
{
    return VehLoggerGet(PhyWorldFindKartLocal(id), out, n);
}

int KartLoggerCount(int id, int* out)
{
    return VehLoggerCount(PhyWorldFindKartLocal(id), out);
}
