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
        *point = KinV(e[0][0]);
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
    KinSetOrigin(&m, KinV(sd->spindlePos));
    return m;
}

// Kingpin frame through two ball joints: y along the steering axis, z across
// it and the chassis x axis.
static Mat4 CarKingpin(const Vec3& lower, const Vec3& upper, const Mat4& chassis)
{
    const Vec3 y = KinUnit(KinSub(upper, lower), KinAxis(chassis, 1));
    const Vec3 z = KinCrossUnit(KinAxis(chassis, 0), y);
    const Vec3 o = {(lower.x + upper.x) * 0.5f, (lower.y + upper.y) * 0.5f, (lower.z + upper.z) * 0.5f};
    return KinFrame(KinCross(y, z), y, z, o);
}

// The tie rod aimed from its body link at its spindle link, lengthened by
// the toe, its origin moved with the rack. Returns the rack-shifted body
// point (world); *end is the spindle end in tie-rod coordinates.
static Vec3 CarTieRod(const CarSuspSide* sd, const CarSideLinkage* s, float rack, const Mat4& chassis, Mat4* tie,
                      Vec3* end)
{
    const Vec3 body = KinV(sd->tieBodyLink), outer = KinV(sd->tieSpindleLink);
    const Mat4 aim = KinAim(body, outer);
    const Vec3 local = KinToLocal(aim, outer);
    *end = {0.0f, 0.0f, local.z + s->toe};
    const Vec3 inner = KinApply(chassis, {body.x + rack, body.y, body.z});
    *tie = Mul(chassis, aim);
    KinSetOrigin(tie, inner);
    return inner;
}

// Hinge origin and axis (world) of an arm whose design frame is arm0.
static void CarHingeOf(const Mat4& chassis, const Mat4& arm0, Vec3* origin, Vec3* axis)
{
    *origin = KinApply(chassis, KinOrigin(arm0));
    *axis = KinRotate(chassis, KinAxis(arm0, 2));
}

// What a solved side of either arm kind shows: the shock's ends, the lower
// arm's body links and ball, the tie rod's ends; the steering not yet
// turned.
static void CarSidePoints(const CarSuspSide* sd, const Mat4& chassis, Vec3 lowerBall, Vec3 tieInner, CarSideLinkage* s)
{
    s->steerAngle = 0.0f;
    s->points[CAR_PT_SHOCK_TOP] = s->shockTop;
    s->points[CAR_PT_SHOCK_END] = s->shockEnd;
    s->points[CAR_PT_LOWER_BODY0] = KinApply(chassis, KinV(sd->lowerBodyLink0));
    s->points[CAR_PT_LOWER_BODY1] = KinApply(chassis, KinV(sd->lowerBodyLink1));
    s->points[CAR_PT_LOWER_BALL] = lowerBall;
    s->points[CAR_PT_TIE_INNER] = tieInner;
    s->points[CAR_PT_TIE_OUTER] = s->tieOuter;
}

static void CarWishboneSide(const CarAxleData* d, int side, int steered, const Mat4& chassis, CarAxleLinkage* b)
{
    const CarSuspSide* sd = &d->sides[side];
    CarSideLinkage* s = &b->sides[side];
    const Vec3 shockBody = KinV(sd->shockBodyLink), shockArm = KinV(sd->shockLowerArmLink);
    s->shock = Mul(chassis, KinAim(shockBody, shockArm));
    s->shockTop = KinApply(chassis, shockBody);

    const Mat4 lower0 = KinDesignArm(KinV(sd->lowerBodyLink0), KinV(sd->lowerBodyLink1), shockArm);
    const Vec3 lowerBallArm = KinToLocal(lower0, KinV(sd->lowerSpindleLink));
    const Vec3 shockArmLocal = KinToLocal(lower0, shockArm);
    Vec3 lowerHinge, lowerAxis;
    CarHingeOf(chassis, lower0, &lowerHinge, &lowerAxis);
    s->lowerArm = Mul(chassis, lower0);

    Vec3 upper, upperRef;
    CarTableChoice(sd->upperSpindleLink, steered, sd->camberSetup, s->camber, s->caster, &upper, &upperRef);
    s->upperBall = upper;
    const Mat4 upper0 = KinDesignArm(KinV(sd->upperBodyLink0), KinV(sd->upperBodyLink1), upper);
    const Vec3 upperBallArm = KinToLocal(upper0, upper);
    Vec3 upperHinge, upperAxis;
    CarHingeOf(chassis, upper0, &upperHinge, &upperAxis);
    s->upperArm = Mul(chassis, upper0);

    const Mat4 spindle0 = CarDesignSpindle(sd);
    const Vec3 refS = KinToLocal(spindle0, upperRef);
    const Vec3 lowerS = KinToLocal(spindle0, KinV(sd->lowerSpindleLink));
    const Vec3 tieS = KinToLocal(spindle0, KinV(sd->tieSpindleLink));
    const Vec3 hubS = KinToLocal(spindle0, KinV(sd->hubLink));
    const Mat4 designInv = InverseRigid(KinThreePoint(lowerS, refS, tieS));
    s->spindle = Mul(chassis, spindle0);

    Vec3 tieEnd;
    const Vec3 tieInner = CarTieRod(sd, s, b->rackPosition, chassis, &s->tieRod, &tieEnd);

    const float len = s->travel + sd->shockMinLength + s->rideHeight;
    Vec3 target = {0.0f, 0.0f, 0.0f};
    for (int pass = 0; pass < CAR_WISHBONE_PASSES; pass++) {
        s->shock = KinAim(s->shockTop, KinApply(s->lowerArm, shockArmLocal));
        target = KinApply(s->shock, {0.0f, 0.0f, len});
        s->lowerArm = KinHinge(lowerHinge, lowerAxis, target);
        const Mat4 g = KinThreePoint(KinApply(s->lowerArm, lowerBallArm), KinApply(s->upperArm, upperBallArm),
                                     KinApply(s->tieRod, tieEnd));
        s->spindle = Mul(g, designInv);
        Mat4Orthonormalize(&s->spindle);
        s->upperArm = KinHinge(upperHinge, upperAxis, KinApply(s->spindle, refS));
        s->tieRod = KinAim(tieInner, KinApply(s->spindle, tieS));
    }
    s->shockAxis = KinAxis(s->shock, 2);
    s->shockEnd = target;
    Mat4 w;
    Mat4Identity(&w);
    if (!sd->camberSetup)
        Mat4RotateZ(&w, (side == 0 ? 1.0f : -1.0f) * s->camber);
    KinSetOrigin(&w, hubS);
    s->wheel = Mul(s->spindle, w);
    const Vec3 lowerBall = KinApply(s->lowerArm, lowerBallArm);
    const Vec3 upperBall = KinApply(s->upperArm, upperBallArm);
    s->kingpin = CarKingpin(lowerBall, upperBall, chassis);
    s->tieOuter = KinApply(s->tieRod, tieEnd);
    CarSidePoints(sd, chassis, lowerBall, tieInner, s);
    s->points[CAR_PT_UPPER_BODY0] = KinApply(chassis, KinV(sd->upperBodyLink0));
    s->points[CAR_PT_UPPER_BODY1] = KinApply(chassis, KinV(sd->upperBodyLink1));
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
    s->shockTop = KinApply(chassis, top);

    const Mat4 lower0 = KinDesignArm(KinV(sd->lowerBodyLink0), KinV(sd->lowerBodyLink1), KinV(sd->lowerSpindleLink));
    const Vec3 lowerBallArm = KinToLocal(lower0, KinV(sd->lowerSpindleLink));
    Vec3 lowerHinge, lowerAxis;
    CarHingeOf(chassis, lower0, &lowerHinge, &lowerAxis);
    s->lowerArm = Mul(chassis, lower0);

    const Mat4 spindle0 = CarDesignSpindle(sd);
    const Vec3 mount = KinV(sd->shockSpindleLink);
    const Vec3 mountS = KinToLocal(spindle0, mount);
    Vec3 dir = KinUnit(KinSub(topRef, mount), {0.0f, 1.0f, 0.0f}), dirS;
    Mat4RotateVecInv(&dirS, &spindle0, &dir);
    const Vec3 lowerS = KinToLocal(spindle0, KinV(sd->lowerSpindleLink));
    const Vec3 tieS = KinToLocal(spindle0, KinV(sd->tieSpindleLink));
    const Vec3 hubS = KinToLocal(spindle0, KinV(sd->hubLink));
    const float len = s->travel + sd->shockMinLength + s->rideHeight;
    const Vec3 q = {mountS.x + dirS.x * len, mountS.y + dirS.y * len, mountS.z + dirS.z * len};
    const Mat4 designInv = InverseRigid(KinThreePoint(q, lowerS, tieS));
    s->spindle = Mul(chassis, spindle0);

    Vec3 tieEnd;
    const Vec3 tieInner = CarTieRod(sd, s, b->rackPosition, chassis, &s->tieRod, &tieEnd);
    for (int pass = 0; pass < CAR_STRUT_PASSES; pass++) {
        const Mat4 g = KinThreePoint(s->shockTop, KinApply(s->lowerArm, lowerBallArm), KinApply(s->tieRod, tieEnd));
        s->spindle = Mul(g, designInv);
        Mat4Orthonormalize(&s->spindle);
        s->lowerArm = KinHinge(lowerHinge, lowerAxis, KinApply(s->spindle, lowerS));
        s->tieRod = KinAim(tieInner, KinApply(s->spindle, tieS));
    }
    s->shockAxis = KinRotate(s->spindle, dirS);
    Mat4 strut = KinAim({0.0f, 0.0f, 0.0f}, dirS);
    KinSetOrigin(&strut, q);
    s->upperArm = Mul(s->spindle, strut);
    s->wheel = Mul(s->spindle, KinTranslation(hubS));
    const Vec3 lowerBall = KinApply(s->lowerArm, lowerBallArm);
    s->kingpin = CarKingpin(lowerBall, s->shockTop, chassis);
    s->tieOuter = KinApply(s->tieRod, tieEnd);
    s->shockEnd = KinApply(s->spindle, mountS);
    CarSidePoints(sd, chassis, lowerBall, tieInner, s);
}

void CarSolveStrut(const CarAxleData* data, int steered, const Mat4& chassis, CarAxleLinkage* block)
{
    CarStrutSide(data, 0, steered, chassis, block);
    CarStrutSide(data, 1, steered, chassis, block);
}
