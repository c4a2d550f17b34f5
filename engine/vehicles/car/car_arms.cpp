// Independent suspensions of the axle linkage solver: double wishbones
// relaxed in ten passes (shock, lower arm, spindle, upper arm, tie rod) and
// MacPherson struts in five (spindle on the strut top, lower arm, tie rod).
// Every solve starts from the design pose under the chassis.
#include "engine/core/rotation.h"
#include "engine/vehicles/car/car_kin.h"

enum {
    CAR_WISHBONE_PASSES = 10,
    CAR_STRUT_PASSES = 5,
};

static Vec3 CarLerp(const float* a, const float* b, float t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

static Vec3 CarLerpV(const Vec3& a, const Vec3& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// A point chosen from a [camber][caster] table by the camber fraction c and
// caster fraction k, and the table's reference point: the centre of the
// entries the case uses.
static void CarTableChoice(const float (*e)[2][3], int steered, int camberSteps, float c, float k, Vec3* point,
                           Vec3* ref)
{
    if (!steered && !camberSteps) {
        *point = Vec3Of(e[0][0]);
        *ref = *point;
    } else if (!steered) {
        *point = CarLerp(e[0][0], e[1][0], c);
        *ref = CarLerp(e[0][0], e[1][0], 0.5f);
    } else if (!camberSteps) {
        *point = CarLerp(e[0][0], e[0][1], k);
        *ref = CarLerp(e[0][0], e[0][1], 0.5f);
    } else {
        *point = CarLerpV(CarLerp(e[0][0], e[0][1], k), CarLerp(e[1][0], e[1][1], k), c);
        *ref = CarLerpV(CarLerp(e[0][0], e[0][1], 0.5f), CarLerp(e[1][0], e[1][1], 0.5f), 0.5f);
    }
}

// The spindle's design frame in car coordinates.
static Mat4 CarDesignSpindle(const CarSuspSide* sd)
{
    Mat4 m;
    Mat4FromEulerXYZ(&m, sd->spindleRot[0], sd->spindleRot[1], sd->spindleRot[2]);
    SetOrigin(&m, Vec3Of(sd->spindlePos));
    return m;
}

// Kingpin frame through two ball joints: y along the steering axis, z across
// it and the chassis x axis.
static Mat4 CarKingpin(const Vec3& lower, const Vec3& upper, const Mat4& chassis)
{
    const Vec3 y = KinUnit(upper - lower, Col(chassis, 1));
    const Vec3 z = KinCrossUnit(Col(chassis, 0), y);
    const Vec3 o = {(lower.x + upper.x) * 0.5f, (lower.y + upper.y) * 0.5f, (lower.z + upper.z) * 0.5f};
    return KinFrame(Cross(y, z), y, z, o);
}

// The tie rod aimed from its body link at its spindle link, lengthened by
// the toe, its origin moved with the rack. Returns the rack-shifted body
// point (world); *end is the spindle end in tie-rod coordinates.
static Vec3 CarTieRod(const CarSuspSide* sd, const CarSideLinkage* s, float rack, const Mat4& chassis, Mat4* tie,
                      Vec3* end)
{
    const Vec3 body = Vec3Of(sd->tieBodyLink), outer = Vec3Of(sd->tieSpindleLink);
    const Mat4 aim = KinAim(body, outer);
    const Vec3 local = PointToFrame(aim, outer);
    *end = {0.0f, 0.0f, local.z + s->toe};
    const Vec3 inner = PointFromFrame(chassis, {body.x + rack, body.y, body.z});
    *tie = Mul(chassis, aim);
    SetOrigin(tie, inner);
    return inner;
}

// Hinge origin and axis (world) of an arm whose design frame is arm0.
static void CarHingeOf(const Mat4& chassis, const Mat4& arm0, Vec3* origin, Vec3* axis)
{
    *origin = PointFromFrame(chassis, Origin(arm0));
    *axis = FromFrame(chassis, Col(arm0, 2));
}

// What a solved side of either arm kind shows: the shock's ends, the lower
// arm's body links and ball, the tie rod's ends; the steering not yet
// turned.
static void CarSidePoints(const CarSuspSide* sd, const Mat4& chassis, Vec3 lowerBall, Vec3 tieInner, CarSideLinkage* s)
{
    s->steerAngle = 0.0f;
    s->points[CAR_PT_SHOCK_TOP] = s->shockTop;
    s->points[CAR_PT_SHOCK_END] = s->shockEnd;
    s->points[CAR_PT_LOWER_BODY0] = PointFromFrame(chassis, Vec3Of(sd->lowerBodyLink0));
    s->points[CAR_PT_LOWER_BODY1] = PointFromFrame(chassis, Vec3Of(sd->lowerBodyLink1));
    s->points[CAR_PT_LOWER_BALL] = lowerBall;
    s->points[CAR_PT_TIE_INNER] = tieInner;
    s->points[CAR_PT_TIE_OUTER] = s->tieOuter;
}

static void CarWishboneSide(const CarAxleData* d, int side, int steered, const Mat4& chassis, CarAxleLinkage* b)
{
    const CarSuspSide* sd = &d->sides[side];
    CarSideLinkage* s = &b->sides[side];
    const Vec3 shockBody = Vec3Of(sd->shockBodyLink), shockArm = Vec3Of(sd->shockLowerArmLink);
    s->shock = Mul(chassis, KinAim(shockBody, shockArm));
    s->shockTop = PointFromFrame(chassis, shockBody);

    const Mat4 lower0 = KinDesignArm(Vec3Of(sd->lowerBodyLink0), Vec3Of(sd->lowerBodyLink1), shockArm);
    const Vec3 lowerBallArm = PointToFrame(lower0, Vec3Of(sd->lowerSpindleLink));
    const Vec3 shockArmLocal = PointToFrame(lower0, shockArm);
    Vec3 lowerHinge, lowerAxis;
    CarHingeOf(chassis, lower0, &lowerHinge, &lowerAxis);
    s->lowerArm = Mul(chassis, lower0);

    Vec3 upper, upperRef;
    CarTableChoice(sd->upperSpindleLink, steered, sd->camberSetup, s->camber, s->caster, &upper, &upperRef);
    s->upperBall = upper;
    const Mat4 upper0 = KinDesignArm(Vec3Of(sd->upperBodyLink0), Vec3Of(sd->upperBodyLink1), upper);
    const Vec3 upperBallArm = PointToFrame(upper0, upper);
    Vec3 upperHinge, upperAxis;
    CarHingeOf(chassis, upper0, &upperHinge, &upperAxis);
    s->upperArm = Mul(chassis, upper0);

    const Mat4 spindle0 = CarDesignSpindle(sd);
    const Vec3 refS = PointToFrame(spindle0, upperRef);
    const Vec3 lowerS = PointToFrame(spindle0, Vec3Of(sd->lowerSpindleLink));
    const Vec3 tieS = PointToFrame(spindle0, Vec3Of(sd->tieSpindleLink));
    const Vec3 hubS = PointToFrame(spindle0, Vec3Of(sd->hubLink));
    const Mat4 designInv = InverseRigid(KinThreePoint(lowerS, refS, tieS));
    s->spindle = Mul(chassis, spindle0);

    Vec3 tieEnd;
    const Vec3 tieInner = CarTieRod(sd, s, b->rackPosition, chassis, &s->tieRod, &tieEnd);

    const float len = s->travel + sd->shockMinLength + s->rideHeight;
    Vec3 target = {0.0f, 0.0f, 0.0f};
    for (int pass = 0; pass < CAR_WISHBONE_PASSES; pass++) {
        s->shock = KinAim(s->shockTop, PointFromFrame(s->lowerArm, shockArmLocal));
        target = PointFromFrame(s->shock, {0.0f, 0.0f, len});
        s->lowerArm = KinHinge(lowerHinge, lowerAxis, target);
        const Mat4 g = KinThreePoint(PointFromFrame(s->lowerArm, lowerBallArm),
                                     PointFromFrame(s->upperArm, upperBallArm), PointFromFrame(s->tieRod, tieEnd));
        s->spindle = Mul(g, designInv);
        Mat4Orthonormalize(&s->spindle);
        s->upperArm = KinHinge(upperHinge, upperAxis, PointFromFrame(s->spindle, refS));
        s->tieRod = KinAim(tieInner, PointFromFrame(s->spindle, tieS));
    }
    s->shockAxis = Col(s->shock, 2);
    s->shockEnd = target;
    Mat4 w;
    Mat4Identity(&w);
    if (!sd->camberSetup)
        Mat4RotateZ(&w, (side == 0 ? 1.0f : -1.0f) * s->camber);
    SetOrigin(&w, hubS);
    s->wheel = Mul(s->spindle, w);
    const Vec3 lowerBall = PointFromFrame(s->lowerArm, lowerBallArm);
    const Vec3 upperBall = PointFromFrame(s->upperArm, upperBallArm);
    s->kingpin = CarKingpin(lowerBall, upperBall, chassis);
    s->tieOuter = PointFromFrame(s->tieRod, tieEnd);
    CarSidePoints(sd, chassis, lowerBall, tieInner, s);
    s->points[CAR_PT_UPPER_BODY0] = PointFromFrame(chassis, Vec3Of(sd->upperBodyLink0));
    s->points[CAR_PT_UPPER_BODY1] = PointFromFrame(chassis, Vec3Of(sd->upperBodyLink1));
    s->points[CAR_PT_UPPER_BALL] = upperBall;
}

void CarSolveWishbone(const CarAxleData* data, int steered, const Mat4& chassis, CarAxleLinkage* block)
{
    CarWishboneSide(data, 0, steered, chassis, block);
    CarWishboneSide(data, 1, steered, chassis, block);
}

static void CarStrutSide(const CarAxleData* d, int side, int steered, const Mat4& chassis, CarAxleLinkage* b)
{
    const CarSuspSide* sd = &d->sides[side];
    CarSideLinkage* s = &b->sides[side];
    // The strut's table always holds both camber rows.
    Vec3 top, topRef;
    CarTableChoice(sd->strutBodyLink, steered, 1, s->camber, s->caster, &top, &topRef);
    s->strutTop = top;
    s->shockTop = PointFromFrame(chassis, top);

    const Mat4 lower0 =
        KinDesignArm(Vec3Of(sd->lowerBodyLink0), Vec3Of(sd->lowerBodyLink1), Vec3Of(sd->lowerSpindleLink));
    const Vec3 lowerBallArm = PointToFrame(lower0, Vec3Of(sd->lowerSpindleLink));
    Vec3 lowerHinge, lowerAxis;
    CarHingeOf(chassis, lower0, &lowerHinge, &lowerAxis);
    s->lowerArm = Mul(chassis, lower0);

    const Mat4 spindle0 = CarDesignSpindle(sd);
    const Vec3 mount = Vec3Of(sd->shockSpindleLink);
    const Vec3 mountS = PointToFrame(spindle0, mount);
    Vec3 dir = KinUnit(topRef - mount, {0.0f, 1.0f, 0.0f}), dirS;
    Mat4RotateVecInv(&dirS, &spindle0, &dir);
    const Vec3 lowerS = PointToFrame(spindle0, Vec3Of(sd->lowerSpindleLink));
    const Vec3 tieS = PointToFrame(spindle0, Vec3Of(sd->tieSpindleLink));
    const Vec3 hubS = PointToFrame(spindle0, Vec3Of(sd->hubLink));
    const float len = s->travel + sd->shockMinLength + s->rideHeight;
    const Vec3 q = {mountS.x + dirS.x * len, mountS.y + dirS.y * len, mountS.z + dirS.z * len};
    const Mat4 designInv = InverseRigid(KinThreePoint(q, lowerS, tieS));
    s->spindle = Mul(chassis, spindle0);

    Vec3 tieEnd;
    const Vec3 tieInner = CarTieRod(sd, s, b->rackPosition, chassis, &s->tieRod, &tieEnd);
    for (int pass = 0; pass < CAR_STRUT_PASSES; pass++) {
        const Mat4 g =
            KinThreePoint(s->shockTop, PointFromFrame(s->lowerArm, lowerBallArm), PointFromFrame(s->tieRod, tieEnd));
        s->spindle = Mul(g, designInv);
        Mat4Orthonormalize(&s->spindle);
        s->lowerArm = KinHinge(lowerHinge, lowerAxis, PointFromFrame(s->spindle, lowerS));
        s->tieRod = KinAim(tieInner, PointFromFrame(s->spindle, tieS));
    }
    s->shockAxis = FromFrame(s->spindle, dirS);
    Mat4 strut = KinAim({0.0f, 0.0f, 0.0f}, dirS);
    SetOrigin(&strut, q);
    s->upperArm = Mul(s->spindle, strut);
    s->wheel = Mul(s->spindle, FrameAt(hubS));
    const Vec3 lowerBall = PointFromFrame(s->lowerArm, lowerBallArm);
    s->kingpin = CarKingpin(lowerBall, s->shockTop, chassis);
    s->tieOuter = PointFromFrame(s->tieRod, tieEnd);
    s->shockEnd = PointFromFrame(s->spindle, mountS);
    CarSidePoints(sd, chassis, lowerBall, tieInner, s);
}

void CarSolveStrut(const CarAxleData* data, int steered, const Mat4& chassis, CarAxleLinkage* block)
{
    CarStrutSide(data, 0, steered, chassis, block);
    CarStrutSide(data, 1, steered, chassis, block);
}
