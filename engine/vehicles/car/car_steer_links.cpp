// Steering linkages of beam and solid axles: each spindle turns about its
// kingpin axis until its steering arm meets a rod of known length (a drag link
// from the pitman arm, a steer-link piston, a tie rod from the rack), one
// circle-circle intersection per spindle.
#include "engine/core/intersect.h"
#include "engine/core/rotation.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_linkage.h"

#include <cmath>

// The angle (degrees, from the design position) at which the arm point aw of
// the spindle turning about kingpin k lies at length len from the rod's far
// end ew. Returns 1 with *arm written when solved; 0 (angle 0, arm untouched)
// when the rod cannot reach the arm's plane or one circle lies in the other.
static int CarSpindleAngle(const Mat4& k, const Vec3& aw, const Vec3& ew, float len, float* angle, Vec3* arm)
{
    *angle = 0.0f;
    const Vec3 h = Col(k, 1), o = Origin(k);
    float r, t;
    MthPointLineDistance(&aw, &o, &h, &r, &t);
    Vec3 base;
    Vec3MulAdd(&base, &o, &h, t);
    const Vec3 m = KinUnit(aw - base, KinCrossUnit(h, {0.0f, 0.0f, 1.0f}));
    const Vec3 n = Cross(h, m);
    Plane plane;
    MthPlaneFromPointNormal(&plane, &base, &h);
    Vec3 ep;
    const float v = static_cast<float>(MthPlaneProject(&plane, &ew, &ep));
    if (!(std::fabs(v) <= len))
        return 0;
    const float rho = std::sqrt(len * len - v * v);
    const Vec3 rel = ep - base;
    float out[4];
    const int hit = MthCircleIntersect2D(Dot(rel, n), Dot(rel, m), rho, 0.0f, 0.0f, r, out);
    float px, pz;
    if (hit == 1) {
        px = out[2];
        pz = out[3];
    } else if (hit == 2) {
        const float a0 = std::atan2(out[0], out[1]), a1 = std::atan2(out[2], out[3]);
        const int first = std::fabs(a0) < std::fabs(a1);
        px = first ? out[0] : out[2];
        pz = first ? out[1] : out[3];
    } else {
        return 0;
    }
    *angle = static_cast<float>(std::atan2(px, pz) * MTH_RAD_TO_DEG);
    *arm = PointFromFrame(KinFrame(n, h, m, base), {px, 0.0f, pz});
    return 1;
}

static float CarDistance(const Vec3& a, const Vec3& b)
{
    return Vec3DistanceF(&a, &b);
}

// Carries car-coordinate points of the beam from its design pose to its
// current one.
static Mat4 CarBeamMotion(const CarAxleData* d, const CarAxleLinkage* b)
{
    return Mul(b->beam, InverseRigid(CarBeamDesignFrame(d)));
}

void CarSteerDragLink(LocalCar* car, int a, const Mat4* chassis, CarAxleLinkage* b)
{
    const CarAxleData* d = &car->geometry.axles[a];
    CarSteeringData* st = &car->steering;
    Mat4 column;
    Mat4Identity(&column);
    Mat4RotateY(&column, 90.0f);
    SetOrigin(&column, Vec3Of(car->geometry.steerColumn));
    column = Mul(*chassis, column);
    st->pitmanFrame = column;
    Mat4RotateZ(&st->pitmanFrame, -(st->columnRotation * 0.5f * st->value * st->columnRatio));
    const int arm = st->pitmanCurrent;
    const float armLength = arm >= 0 && arm < CAR_MAX_STEER_CHOICES ? st->pitmanArms[arm].length : 0.0f;
    const Vec3 ballLocal = {0.0f, -armLength, 0.0f};
    const Vec3 ball = PointFromFrame(st->pitmanFrame, ballLocal);
    b->steerInner[0] = ball;
    const Vec3 ball0 = PointFromFrame(column, ballLocal);
    const Mat4 motion = CarBeamMotion(d, b);
    const Vec3 dragEnd = PointFromFrame(motion, Vec3Of(d->dragLink));
    CarSideLinkage* s0 = &b->sides[0];
    CarSideLinkage* s1 = &b->sides[1];
    CarSpindleAngle(s0->kingpin, dragEnd, ball, CarDistance(ball0, dragEnd), &s0->steerAngle, &b->dragArm);
    const Vec3 sp0 = PointFromFrame(motion, Vec3Of(d->spindleLink[0]));
    const Vec3 sp1 = PointFromFrame(motion, Vec3Of(d->spindleLink[1]));
    Mat4 turned = s0->kingpin;
    Mat4RotateY(&turned, s0->steerAngle);
    const Vec3 tie0 = PointFromFrame(turned, PointToFrame(s0->kingpin, sp0));
    b->steerArm[0] = tie0;
    // Side 1 follows through the tie rod; when it cannot, side 0's result stands.
    CarSpindleAngle(s1->kingpin, sp1, tie0, CarDistance(sp0, sp1), &s1->steerAngle, &b->steerArm[1]);
}

void CarSteerLinks(LocalCar* car, int a, int selector, CarAxleLinkage* b)
{
    const CarAxleData* d = &car->geometry.axles[a];
    const CarSteeringData* st = &car->steering;
    const int p = st->pistonCurrent;
    const float ratio = p >= 0 && p < CAR_MAX_STEER_CHOICES ? st->pistons[p].ratio : 0.0f;
    const float stroke = (selector == 0 ? st->value : st->rearSteerPos) * ratio;
    const Mat4 motion = CarBeamMotion(d, b);
    for (int i = 0; i < 2; i++) {
        const Vec3 inner = PointFromFrame(motion, Vec3Of(d->steerLinkPoint[i]));
        const Vec3 arm = PointFromFrame(motion, Vec3Of(d->spindleLink[i]));
        b->steerInner[i] = inner;
        const float len = CarDistance(inner, arm) + (i == 0 ? stroke : -stroke);
        CarSpindleAngle(b->sides[i].kingpin, arm, inner, len, &b->sides[i].steerAngle, &b->steerArm[i]);
    }
}

void CarSteerSolidRack(LocalCar* car, int a, const Mat4* chassis, CarAxleLinkage* b)
{
    const CarAxleData* d = &car->geometry.axles[a];
    for (int i = 0; i < 2; i++) {
        const Vec3 link = Vec3Of(d->steerLinkPoint[i]);
        const Vec3 design = PointFromFrame(*chassis, link);
        const Vec3 arm = PointFromFrame(*chassis, Vec3Of(d->spindleLink[i]));
        const float len = CarDistance(design, arm) + b->sides[i].toe;
        const Vec3 inner = PointFromFrame(*chassis, {link.x + b->rackPosition, link.y, link.z});
        b->steerInner[i] = inner;
        CarSpindleAngle(b->sides[i].kingpin, arm, inner, len, &b->sides[i].steerAngle, &b->steerArm[i]);
    }
}

static int CarAxleValid(int a)
{
    return a >= 0 && a < CAR_MAX_AXLES;
}

int CarSolveDragLinkSteering(LocalCar* car, int a, const Mat4* chassis)
{
    if (CarAxleValid(a))
        CarSteerDragLink(car, a, chassis, &car->axles[a].linkage);
    return 0;
}

int CarSolveSteerLinkSteering(LocalCar* car, int a, int selector)
{
    if (CarAxleValid(a))
        CarSteerLinks(car, a, selector, &car->axles[a].linkage);
    return 0;
}

int CarSolveSolidRackSteering(LocalCar* car, int a, const Mat4* chassis)
{
    if (CarAxleValid(a))
        CarSteerSolidRack(car, a, chassis, &car->axles[a].linkage);
    return 0;
}
