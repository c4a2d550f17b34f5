// The kart's data logger: its samples and the engine calls over its ring.
#include "engine/vehicles/kart/kart_logger.h"

#include "engine/core/rotation.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/veh_log_fill.h"

#include <cmath>
#include <cstring>

namespace {

void FillWheel(const KartWheel& w, KartLogWheel* out)
{
    VehLogPut(out->hubFrame, w.hubFrame);
    out->normalLoad = w.load;
    out->longSlip = w.slips.kappa;
    out->slipAngle = w.slipAngle;
    out->camber = w.camber;
    out->angularSpeed = w.spinSpeed;
    // The heading and its rate are narrowed to float for the record.
    out->heading = static_cast<float>(w.turn);
    out->headingRate = static_cast<float>(w.turnRate);
    out->aligningMoment = w.mz;
    VehProbesLog(out->probes, w.probes, KART_PROBES);
    out->penetration = w.penetration;
    VehLogPut(out->contactPoint, w.contactPoint);
    VehLogPut(out->contactNormal, w.contactNormal);
    VehLogPut(out->centreContactPoint, w.centre);
}

} // namespace

void KartLoggerFill(const LocalKart* kart, KartLogSample* out)
{
    // The total load below is summed with +=, so it depends on this zero fill.
    std::memset(out, 0, sizeof(*out));
    out->speed = kart->speed;
    out->engineSpeed = kart->engineState.n;
    out->gear = kart->gearboxState.gear;
    VehLogPut(out->aeroPoint, kart->aeroPoint);
    VehLogPut(out->aeroForce, kart->aeroForce);
    VehLogPut(out->aeroLift, kart->aeroLift);
    out->steer = kart->inputs.steer;
    out->throttle = kart->engineState.effectiveThrottle;
    out->brake = kart->inputs.brake;
    out->clutchEngagement = kart->engineState.clutchEngagement;
    out->steering = kart->steering;
    out->wingHeights[0] = kart->wingHeights[0];
    out->wingHeights[1] = kart->wingHeights[1];
    const KartWheelOutputs& o = kart->wheelOut;
    for (int w = 0; w < KART_WHEELS; w++) {
        // The force vectors come from wheelOut, while FillWheel reads the wheel's own state, so a
        // sample joins two sources for each wheel.
        VehLogPut(out->forcePoint[w], o.point[w]);
        VehLogPut(out->contactNormal[w], o.normal[w]);
        VehLogPut(out->normalForce[w], o.normalForce[w]);
        VehLogPut(out->longForce[w], o.longForce[w]);
        VehLogPut(out->latForce[w], o.latForce[w]);
        FillWheel(kart->wheels[w], &out->wheels[w]);
    }
    // This is the knuckle before its steer angle is applied; the turned one is the separate steer
    // matrix.
    for (int s = 0; s < 2; s++)
        VehLogPut(out->knuckles[s].frame, kart->knuckles[s].knuckle);
    const Mat4& pose = kart->bodyPoses[1];
    VehLogPut(out->centralPose, pose);
    Vec3 centre;
    // KartMassUpdate keeps massCentre in the central body's frame, so it needs that body's pose to
    // become a world point.
    Mat4TransformPoint(&centre, &pose, &kart->massCentre);
    VehLogPut(out->massCentre, centre);
    // Height is measured from the kart's ground plane and not from world zero, so it stays
    // meaningful on a slope or a raised track.
    out->massCentreHeight = MthPlaneDistance(&centre, &kart->groundPlane);
    out->wheelbase = VehLogWheelbase(kart->wheels);
    VehLogPut(out->acceleration, kart->localAcceleration);
    for (const KartWheel& w : kart->wheels)
        out->totalNormalLoad += w.load;
    VehLogPut(out->driverPose, kart->driverPose);
    // These are the rawPoses, whereas centralPose above comes from bodyPoses.
    for (int b = 0; b < 3; b++)
        VehLogPut(out->bodyMatrices[b], kart->rawPoses[b]);
    for (int h = 0; h < 2; h++) {
        out->hingeAngle[h] = kart->hingeAngle[h];
        out->hingeRate[h] = kart->hingeRate[h];
    }
}

int KartLoggerStep(LocalKart* kart)
{
    // The fill function is a template argument, so the shared step can sample this kart type
    // without knowing its fields.
    return VehLoggerStep<LocalKart, KartLogSample, KartLoggerFill>(kart);
}

int KartLoggerStart(int id)
{
    // The lookup gives null for an unknown id and the result is passed straight on, so the answer
    // for a missing kart is left to VehLoggerStart.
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
