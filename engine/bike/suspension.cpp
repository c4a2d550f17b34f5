// Suspension steps. Both read the shock length between its mounts on the
// posed bodies, so a bike that was moved (placed, respawned) carries its
// suspension with it; the damper law is shared.
#include "engine/bike/suspension.h"
#include "engine/core/maths_inline.h"

#include <cmath>

void BikeDamperSelect(BikeDamperLaw* law, const BikeDamper* d)
{
    *law = BikeDamperLaw{};
    law->threeStage = d->threeStage;
    const int stages = d->threeStage ? 3 : 2;
    auto row = [](int count, int current) { return current >= 0 && current < count ? current : -1; };
    const int bump = row(d->bumpCount, d->bumpCurrent);
    if (bump >= 0) {
        law->bump[0] = static_cast<float>(d->bump[bump][0]);
        for (int s = 1; s < stages && !d->bumpSeparate; s++)
            law->bump[s] = static_cast<float>(d->bump[bump][s]);
    }
    const int fast = row(d->fastBumpCount, d->fastBumpCurrent);
    if (d->bumpSeparate && fast >= 0) {
        for (int s = 1; s < stages; s++)
            law->bump[s] = static_cast<float>(d->fastBump[fast][s - 1]);
    }
    const int rebound = row(d->reboundCount, d->reboundCurrent);
    if (rebound >= 0) {
        for (int s = 0; s < stages; s++)
            law->rebound[s] = static_cast<float>(d->rebound[rebound][s]);
    }
    for (int i = 0; i < 2; i++) {
        law->bumpThreshold[i] = static_cast<float>(d->bumpThreshold[i]);
        law->reboundThreshold[i] = static_cast<float>(d->reboundThreshold[i]);
    }
}

float BikeDamperForce(const BikeDamperLaw* law, float v)
{
    const bool three = law->threeStage != 0;
    float F;
    if (v >= 0.0f) {
        const float* c = law->rebound;
        const float t0 = law->reboundThreshold[0], t1 = law->reboundThreshold[1];
        F = -(v < t0 ? v : t0) * c[0];
        if (v > t0) {
            const float e = three && v >= t1 ? t1 - t0 : v - t0;
            F -= e * c[1];
            if (three && v > t1)
                F -= (v - t1) * c[2];
        }
    } else {
        const float* c = law->bump;
        const float t0 = law->bumpThreshold[0], t1 = law->bumpThreshold[1];
        F = -(v > t0 ? v : t0) * c[0];
        if (v < t0) {
            const float e = three && v <= t1 ? t1 - t0 : v - t0;
            F -= e * c[1];
            if (three && v < t1)
                F -= (v - t1) * c[2];
        }
    }
    // A slammed shock does not hit harder than the low stage at 2.5 m/s.
    const float low = -2.5f * law->rebound[0], high = 2.5f * law->bump[0];
    if (F < low)
        F = low;
    if (F > high)
        F = high;
    return F;
}

namespace {

// The force of an arm front's shock, acting on the arm at the lower mount
// along the shock line, as a torque about the arm's hinge.
void PushArm(dJointID hinge, const Vec3& upper, const Vec3& lower, float force)
{
    Vec3 dir;
    Vec3Sub(&dir, &lower, &upper);
    if (Vec3Normalize(&dir, &dir) != 0)
        return;
    dVector3 anchor, axis;
    dJointGetHingeAnchor(hinge, anchor);
    dJointGetHingeAxis(hinge, axis);
    const Vec3 arm = {lower.x - anchor[0], lower.y - anchor[1], lower.z - anchor[2]};
    const Vec3 axisV = {axis[0], axis[1], axis[2]};
    Vec3 f, moment;
    Vec3Scale(&f, &dir, force);
    Vec3Cross(&moment, &arm, &f);
    float aboutAxis;
    Vec3Dot(&aboutAxis, &moment, &axisV);
    // The hinge turns its second body (the arm) by minus the torque given.
    dJointAddHingeTorque(hinge, -aboutAxis);
}

// The fork's shock length between its mounts u and l on the posed steering
// and fork bodies: along the steering axis for a telescopic fork, past its
// shortest for an arm.
float FrontShockLength(const BikeGeometry* g, const Mat4* steerPose, const Mat4* forkPose, Vec3* u, Vec3* l)
{
    Mat4TransformPoint(u, steerPose, &g->frontUpper);
    Mat4TransformPoint(l, forkPose, &g->frontLower);
    float L;
    if (g->frontKind == BIKE_FRONT_TELESCOPIC) {
        Vec3 d;
        Vec3Sub(&d, u, l);
        const Vec3 axis = Mat4Column(*steerPose, 1);
        Vec3Dot(&L, &d, &axis);
    } else {
        L = Vec3DistanceF(u, l) - g->frontMinLength;
    }
    return L;
}

} // namespace

float BikeFrontSpringLength(const BikeGeometry* g, const BikeFrontSuspensionSetup* setup, const Mat4* steerPose,
                            const Mat4* forkPose)
{
    if (g->frontKind == BIKE_FRONT_RIGID)
        return 0.0f;
    Vec3 u, l;
    return FrontShockLength(g, steerPose, forkPose, &u, &l) - (setup->preload + setup->rideHeight);
}

int BikeFrontSuspensionApply(const BikeGeometry* g, const BikeFrontSuspension* data,
                             const BikeFrontSuspensionSetup* setup, const BikeFrontSuspensionLinks* links,
                             BikeFrontSuspensionState* state, float dt)
{
    const int kind = g->frontKind;
    if (kind == BIKE_FRONT_RIGID)
        return 0;
    Vec3 u, l;
    const float L = FrontShockLength(g, &links->steerPose, &links->forkPose, &u, &l);
    const float p = setup->preload;
    const float x = L - (p + setup->rideHeight);
    const float v = (x - state->x) / dt;
    const float extended = g->frontLength - p; // spring length at the top-out

    const float Fk = (g->frontLength - x) * setup->springRate;
    float Fair = 0.0f;
    const float V0 = setup->airVolume;
    if (V0 > 1e-5f) {
        const float area = static_cast<float>(data->area);
        float dV = (extended - x) * area;
        if (dV < 0.0f)
            dV = 0.0f;
        float V = V0 - dV;
        // A fork bottomed beyond its oil keeps a twentieth of its air.
        if (V < V0 / 20.0f)
            V = V0 / 20.0f;
        Fair = static_cast<float>(std::pow(static_cast<double>(V0 / V - 1.0f), 1.4)) * area *
               static_cast<float>(data->airPressure) * 1000.0f;
    }
    const float Fd = BikeDamperForce(&setup->damper, v);
    const float o = data->topOutLength - (extended - x);
    const float Fo = o > 0.0f ? -o * data->topOutK : 0.0f;
    float F = Fk + Fair + Fd + Fo;
    if (!data->monoShock)
        F *= 2.0f;

    if (links->forkJoint) {
        if (kind == BIKE_FRONT_TELESCOPIC)
            dJointAddSliderForce(links->forkJoint, F);
        else
            PushArm(links->forkJoint, u, l, F);
    }
    state->x = x;
    state->v = v;
    state->springForce = Fk;
    state->airForce = Fair;
    state->damperForce = Fd;
    state->force = F;
    state->travel = extended - x;
    return 0;
}

int BikeRearSuspensionApply(const BikeGeometry* g, const BikeRearSuspension* data, const BikeRearSuspensionSetup* setup,
                            const BikeRearSuspensionLinks* links, BikeRearSuspensionState* state, float dt)
{
    const int kind = g->rearKind;
    if (kind == BIKE_REAR_HARDTAIL)
        return 0;
    Vec3 mounts[2];
    if (kind == BIKE_REAR_CLASSIC) {
        Mat4TransformPoint(&mounts[0], &links->swingarmPose, &g->shockSwingarm);
        Mat4TransformPoint(&mounts[1], &links->chassisPose, &g->shockChassis);
    } else {
        Mat4 rocker, rod;
        Vec3 joint;
        if (VehLinkageIntersect(g, setup->rodLength, &links->chassisPose, &links->swingarmPose, &rocker, &rod,
                                &mounts[0], &mounts[1], &joint) != 0)
            return 0;
        state->rockerPose = rocker;
        state->rodPose = rod;
        state->linkJoint = joint;
    }
    const float p = setup->preload;
    const float S = g->rearLength;
    const float x = Vec3DistanceF(&mounts[0], &mounts[1]) - g->shockMinLength - (p + setup->rideHeight);
    const float v = (x - state->x) / dt;

    float Fd = BikeDamperForce(&setup->damper, v);
    float Fk = (S - x) * setup->springRate;
    const float bs = setup->bumpStopLength;
    if (x < bs) {
        const float c = (bs - x) * 1000.0f; // mm
        const float rate = (c - state->bumpStop) / dt;
        const float cm = c < 1000.0f * bs ? c : 1000.0f * bs;
        Fk += (cm * cm * data->bumpStopSpringRisingRate + data->bumpStopSpringBase) * c;
        // The bump rubber damps only while it is being squeezed.
        if (rate > 0.0f)
            Fd += rate * (cm * cm * data->bumpStopDampingRisingRate + data->bumpStopDampingBase);
        state->bumpStop = c;
    } else {
        state->bumpStop = 0.0f;
    }
    const float o = data->topOutLength - (S - p - x);
    const float Fo = -(o > 0.0f ? o : 0.0f) * data->topOutK;
    float F = Fd + Fk + Fo;
    if (data->twinShock)
        F *= 2.0f;

    const float r = BikeLinkageRatioAt(setup->ratio, 1.0f - state->x / S);
    if (links->swingarmMotor)
        dJointAddAMotorTorques(links->swingarmMotor, F * setup->swingarmLength / r, 0.0f, 0.0f);

    // The wheel's travel above the swingarm bottomed, from where the swingarm
    // stands now: the setup's own angle would hold it at the whole stroke.
    const double toRad = MTH_DEG_TO_RAD;
    const float travel =
        static_cast<float>(std::sin(links->swingarmAngle * toRad) - std::sin(setup->swingarmRefAngle * toRad)) *
        setup->swingarmLength;
    state->wheelTravelRate = (travel - state->wheelTravel) / dt;
    state->wheelTravel = travel;
    state->x = x;
    state->v = v;
    state->mounts[0] = mounts[0];
    state->mounts[1] = mounts[1];
    return 0;
}
