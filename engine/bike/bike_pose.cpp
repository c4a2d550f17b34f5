// Body poses from a chassis pose: steering head, fork, swingarm, wheels,
// rider, stand and rear linkage.
#include "engine/bike/bike_pose.h"

#include "engine/bike/linkage.h"
#include "engine/core/vec_ops.h"

#include <cstring>

namespace {

// Builds each part's pose by chaining matrices outwards from the chassis pose: the front wheel
// hangs on the slider or the steering, the rear wheel on the swingarm or the chassis.
// BikeComputeGeometry runs BikeComputePartPoses first, then reads the chassis, swingarm and wheel
// poses back out of the telemetry record to place the tyre points, rider, stand and shock points.
// The bike is only read, so its setupValues and poseValues must be current before the call. The
// record's float arrays are written through pointers cast to the matrix and vector types.
Mat4* AsMat(float* p)
{
    return reinterpret_cast<Mat4*>(p);
}

Vec3* AsVec(float* p)
{
    return reinterpret_cast<Vec3*>(p);
}

Mat4 Translation(const Vec3& p)
{
    Mat4 m;
    Mat4Identity(&m);
    Mat4AddTranslation(&m, p.x, p.y, p.z);
    return m;
}

// Rotation about x by degrees, then moved to p.
Mat4 TurnXAt(float degrees, const Vec3& p)
{
    Mat4 m;
    Mat4Identity(&m);
    Mat4RotateX(&m, degrees);
    Mat4AddTranslation(&m, p.x, p.y, p.z);
    return m;
}

// t is not clamped: 0 gives a, 1 gives b, and a fraction outside that range runs on past the ends.
Vec3 Lerp(const Vec3& a, const Vec3& b, float t)
{
    return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vec3 Neg(const Vec3& v)
{
    return Vec3{-v.x, -v.y, -v.z};
}

} // namespace

float BikeRakeAngle(const BikeGeometry* g, int step)
{
    float rake = g->rakeOffset + g->rakeMin;
    // Zero steps would divide by zero, so the minimum stands alone then. With offset 0, a range of
    // 23 to 25 and 4 steps, step 1 gives 23 + 2 / 4 * 1 = 23.5 degrees; step is not clamped.
    if (g->rakeSteps != 0)
        rake += (g->rakeMax - g->rakeMin) / static_cast<float>(g->rakeSteps) * static_cast<float>(step);
    return rake;
}

// Only the axle direction and the centre are taken from the wheel pose, so the wheel's spin about
// its axle does not turn the hub frame.
void BikeHubFrame(Mat4* out, const Mat4* wheelPose)
{
    const Vec3 u = {wheelPose->m[0], wheelPose->m[4], wheelPose->m[8]};
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    Vec3 z, y;
    Vec3Cross(&z, &u, &up);
    if (Vec3Normalize(&z, &z) == 0) {
        Vec3Cross(&y, &z, &u);
    } else {
        // The axle stands upright: any forward axis across it will do.
        z = Vec3{0.0f, 0.0f, 1.0f};
        Vec3Cross(&y, &z, &u);
        Vec3Normalize(&y, &y);
        // z is rebuilt from u and y because the fixed forward axis need not be exactly square to
        // the axle.
        Vec3Cross(&z, &u, &y);
    }
    Mat4FromAxes(out, &u, &y, &z);
    out->m[3] = wheelPose->m[3];
    out->m[7] = wheelPose->m[7];
    out->m[11] = wheelPose->m[11];
}

void BikeComputePartPoses(const LocalBike* bike, BikeTelemetry* out, const BikePoseInput* in)
{
    const BikeGeometry& g = bike->geometry;
    const BikeSetupValues& sv = bike->setupValues;
    const BikePoseValues& pv = bike->poseValues;
    Mat4 B;
    std::memcpy(B.m, in->pose, sizeof(B.m));
    const bool rigid = g.frontKind == BIKE_FRONT_RIGID;
    const bool hardtail = g.rearKind == BIKE_REAR_HARDTAIL;

    *AsMat(out->chassisPose) = B;
    out->steerRatio = in->steerRatio;

    // Steering head: raked, turned by the steering angle, at the head.
    Mat4 head;
    Mat4Identity(&head);
    Mat4RotateX(&head, -sv.rakeAngle);
    Mat4RotateY(&head, -in->steerRatio * static_cast<float>(bike->steering.lock));
    Mat4AddTranslation(&head, g.chassisSteer.x, g.chassisSteer.y, g.chassisSteer.z + sv.steerOffset);
    // Shifting by minus steerJoint puts the steering part's own joint point, not its origin, on
    // the head.
    const Mat4 steer = Mul(Mul(B, head), Translation(Neg(g.steerJoint)));
    *AsMat(out->steerPose) = steer;

    Mat4 carrier = steer;
    if (!rigid) {
        const BikeFrontSuspensionSetup& f = sv.front;
        Mat4 fork = steer, slider;
        if (g.frontKind == BIKE_FRONT_TELESCOPIC) {
            fork = Mul(steer, Translation(Vec3{0.0f, 0.0f, sv.forkOffset}));
            // Travel counts extension here: a larger frontTravel lowers the slider. Preload 0.01,
            // ride height 0.02 and travel 0.05 put frontLower 0.08 below frontUpper along the
            // fork.
            const Vec3 upper = {g.frontUpper.x, g.frontUpper.y - (f.preload + f.rideHeight + pv.frontTravel),
                                g.frontUpper.z};
            slider = Mul(Mul(fork, Translation(upper)), Translation(Neg(g.frontLower)));
        } else {
            float a = 0.0f;
            VehLinkageAngle(&g, pv.frontTravel + f.preload + f.rideHeight, &a);
            const float turn = g.frontKind == BIKE_FRONT_PUSH_ARM ? a : -a;
            slider = Mul(Mul(steer, TurnXAt(turn, g.steerFsusp)), Translation(Neg(g.fsuspJoint)));
        }
        *AsMat(out->forkPose) = fork;
        *AsMat(out->frontSuspensionPose) = slider;
        carrier = slider;
        out->frontTravel = pv.frontTravel;
        out->frontTravelRatio = g.frontLength != 0.0f ? pv.frontTravel / g.frontLength : 0.0f;
    }

    Mat4 swingarm = B;
    if (!hardtail) {
        const BikeRearSuspensionSetup& r = sv.rear;
        // theta goes in as the setup's swingarm angle, and what VehLinkageSolve leaves in it is
        // the angle the swingarm is posed at.
        float theta = r.swingarmAngle;
        VehLinkageSolve(&g, r.pivotFraction, r.preload + pv.rearTravel + r.rideHeight, r.rodLength, &theta);
        Mat4 local;
        VehLinkageSwingarmPose(&local, &g, r.pivotFraction, theta);
        swingarm = Mul(B, local);
        *AsMat(out->swingarmPose) = swingarm;
        out->rearTravel = pv.rearTravel;
        out->rearTravelRatio = g.rearLength != 0.0f ? pv.rearTravel / g.rearLength : 0.0f;
    }

    *AsMat(out->wheels[0].pose) = Mul(carrier, TurnXAt(in->frontWheelAngle, g.frontWheel));
    *AsMat(out->wheels[1].pose) =
        Mul(swingarm, TurnXAt(in->rearWheelAngle, Lerp(g.rearWheelMin, g.rearWheelMax, sv.lengthFraction)));
}

void BikeComputeGeometry(const LocalBike* bike, BikeTelemetry* out, const BikePoseInput* in)
{
    BikeComputePartPoses(bike, out, in);
    const BikeGeometry& g = bike->geometry;
    const BikeSetupValues& sv = bike->setupValues;
    const bool hardtail = g.rearKind == BIKE_REAR_HARDTAIL;
    const Mat4 B = *AsMat(out->chassisPose);
    // The part poses leave swingarmPose unwritten for a hardtail, so the chassis pose must be used
    // instead of whatever the record holds there.
    const Mat4 swingarm = hardtail ? B : *AsMat(out->swingarmPose);

    for (int i = 0; i < 2; i++) {
        BikeTelemetryWheel& w = out->wheels[i];
        const TyreData* tyre = bike->wheels[i].tyre;
        const float radius = tyre ? static_cast<float>(tyre->radius) : 0.0f;
        const float torus = tyre ? static_cast<float>(tyre->torusRadius) : 0.0f;
        Mat4 hub;
        BikeHubFrame(&hub, AsMat(w.pose));
        const Vec3 bottom = {0.0f, -radius, 0.0f};
        // Centre of the tyre's round section: radius 0.30 and torus radius 0.06 put it 0.24 below
        // the hub, 0.06 above the bottom point. Without a tyre both points fall on the wheel
        // centre.
        const Vec3 tread = {0.0f, torus - radius, 0.0f};
        Mat4TransformPoint(AsVec(w.contactPoint), &hub, &bottom);
        Mat4TransformPoint(AsVec(w.tyreVector), &hub, &tread);
        w.loadedRadius = radius;
        w.torusRadius = torus;
        w.compound = tyre ? bike->wheels[i].currentTyre : 0;
    }

    *AsMat(out->riderPose) = Mul(B, Translation(g.rider));

    if (g.standKind == BIKE_STAND_LINKED) {
        *AsMat(out->standPose) = Mul(swingarm, Translation(g.standLink1));
        *AsMat(out->standFrontPose) = Mul(B, Translation(g.standLink2));
    } else if (g.standKind == BIKE_STAND_PADDOCK) {
        Vec3 dir;
        Vec3Sub(&dir, &g.standLink1, &g.standLink2); // "stand_linkfront" - "stand_linkrear"
        Mat4 o;
        Mat4Identity(&o);
        Mat4FromDirection(&o, &dir, 0.0f);
        // Transposed while it is still a pure rotation: once the translation is in, a transpose
        // would move it out of the last column.
        Mat4Transpose(&o, &o);
        const Vec3 mid = Lerp(g.standLink1, g.standLink2, 0.5f);
        Mat4AddTranslation(&o, mid.x, mid.y, mid.z);
        *AsMat(out->standPose) = Mul(B, o);
    }

    out->rearSuspensionType = g.rearKind;
    if (g.rearKind == BIKE_REAR_CLASSIC) {
        Mat4TransformPoint(AsVec(out->linkagePoints[0]), &swingarm, &g.shockSwingarm);
        Mat4TransformPoint(AsVec(out->linkagePoints[1]), &B, &g.shockChassis);
    } else if (!hardtail) {
        VehLinkageIntersect(&g, sv.rear.rodLength, &B, &swingarm, AsMat(out->linkagePose1), AsMat(out->linkagePose2),
                            AsVec(out->linkagePoints[0]), AsVec(out->linkagePoints[1]), AsVec(out->linkagePoints[2]));
    }

    out->offTrackAccumulator = in->offTrack;
    out->wheels[0].tyrePickups[3] = in->frontSoil;
    out->wheels[1].tyrePickups[3] = in->rearSoil;
}
