// The axle linkage solver: dispatch by suspension kind, the beam axle (placed
// by its shocks and re-aiming its links) and the rigid solid axle. The arm and
// strut kinds are in car_arms.cpp, the steering linkages in car_steer_links.cpp.
#include "engine/vehicles/car/car_linkage.h"

#include "engine/vehicles/car/car_kin.h"

enum {
    CAR_BEAM_PASSES = 10,
};

Mat4 CarBeamDesignFrame(const CarAxleData* data)
{
    const Vec3 h0 = Vec3Of(data->hubLink[0]), h1 = Vec3Of(data->hubLink[1]);
    return KinPairFrame(h0, h1, {0.0f, 1.0f, 0.0f});
}

static float CarSideSign(int side)
{
    return side == 0 ? 1.0f : -1.0f;
}

// A steered beam or solid side: the spindle and kingpin frames under the hub
// frame h, then h (cambered) and the spindle re-expressed relative to the
// kingpin, which the steering angle turns about its y axis.
static void CarSteeredSide(CarSideLinkage* s, int side, Mat4* hubRel, Mat4* spindleRel)
{
    const float sg = CarSideSign(side);
    const Mat4 h = s->hub;
    const Mat4 spindle = Mul(h, FrameAt({sg * s->spindleLength, 0.0f, 0.0f}));
    Mat4 m;
    Mat4Identity(&m);
    Mat4PreRotateX(&m, -s->caster);
    Mat4PreRotateZ(&m, -sg * s->kingpinInclination);
    SetOrigin(&m, {sg * s->spindleLength, 0.0f, s->casterOffset});
    s->kingpin = Mul(h, m);
    Mat4 cambered = h;
    Mat4RotateZ(&cambered, sg * s->camber);
    const Mat4 kInv = InverseRigid(s->kingpin);
    *hubRel = Mul(kInv, cambered);
    *spindleRel = Mul(kInv, spindle);
}

// Unsteered: kingpin and spindle are the hub; the wheel turns by camber and toe.
static void CarFixedSide(CarSideLinkage* s, int side)
{
    const float sg = CarSideSign(side);
    s->kingpin = s->hub;
    s->spindle = s->hub;
    s->wheel = s->hub;
    Mat4RotateZ(&s->wheel, sg * s->camber);
    Mat4RotateY(&s->wheel, sg * s->toe);
    s->steerAngle = 0.0f;
}

static void CarTurnSide(CarSideLinkage* s, const Mat4& hubRel, const Mat4& spindleRel, float angle)
{
    Mat4 r = s->kingpin;
    Mat4RotateY(&r, angle);
    s->spindle = Mul(r, spindleRel);
    s->wheel = Mul(r, hubRel);
}

static void CarSolveBeam(LocalCar* car, int a, const Mat4& chassis, CarAxleLinkage* b)
{
    const CarAxleData* d = &car->geometry.axles[a];
    const Mat4 a0 = CarBeamDesignFrame(d);
    const Mat4 a0Inv = InverseRigid(a0);
    const Vec3 up = Col(chassis, 1);
    float len[2];
    for (int i = 0; i < 2; i++) {
        const CarSuspSide* sd = &d->sides[i];
        CarSideLinkage* s = &b->sides[i];
        s->shock = Mul(chassis, KinAim(Vec3Of(sd->shockBodyLink), Vec3Of(sd->shockAxleLink)));
        s->shockTop = PointFromFrame(chassis, Vec3Of(sd->shockBodyLink));
        s->shockAxlePoint = PointFromFrame(a0Inv, Vec3Of(sd->shockAxleLink));
        len[i] = sd->shockMinLength + s->travel + (s->compress ? 0.0f : s->rideHeight);
    }
    int count = d->linkageCount;
    count = count < 0 ? 0 : (count > CAR_MAX_LINKAGES ? CAR_MAX_LINKAGES : count);
    for (int j = 0; j < count; j++) {
        CarLinkage* l = &b->linkages[j];
        const Vec3 body = Vec3Of(d->linkageBodyLink[j]), end = Vec3Of(d->linkageAxleLink[j]);
        const Mat4 aim = KinAim(body, end);
        l->frame = Mul(chassis, aim);
        l->bodyEnd = PointFromFrame(chassis, body);
        l->axleEndLink = PointToFrame(aim, end);
        l->axleEndAxle = PointFromFrame(a0Inv, end);
    }
    const Mat4 pairInv =
        InverseRigid(KinPairFrame(b->sides[0].shockAxlePoint, b->sides[1].shockAxlePoint, {0.0f, 1.0f, 0.0f}));
    Mat4 axle = Mul(chassis, a0);
    for (int pass = 0; pass < CAR_BEAM_PASSES; pass++) {
        for (int i = 0; i < 2; i++) {
            CarSideLinkage* s = &b->sides[i];
            s->shock = KinAim(s->shockTop, PointFromFrame(axle, s->shockAxlePoint));
        }
        // One link (a trailing arm or a mono link) holds the axle at its
        // design pose; otherwise the shock targets place it and the links follow.
        if (count != 1) {
            const Vec3 t0 = PointFromFrame(b->sides[0].shock, {0.0f, 0.0f, len[0]});
            const Vec3 t1 = PointFromFrame(b->sides[1].shock, {0.0f, 0.0f, len[1]});
            axle = Mul(KinPairFrame(t0, t1, up), pairInv);
            for (int j = 0; j < count; j++) {
                CarLinkage* l = &b->linkages[j];
                l->frame = KinAim(l->bodyEnd, PointFromFrame(axle, l->axleEndAxle));
            }
        }
        Mat4Orthonormalize(&axle);
    }
    b->beam = axle;
    const Mat4 motion = Mul(axle, a0Inv); // carries car-coordinate points with the beam
    Mat4 hubRel[2], spindleRel[2];
    const int steered = d->steerLink != CAR_LINK_NONE;
    for (int i = 0; i < 2; i++) {
        CarSideLinkage* s = &b->sides[i];
        s->shockAxis = Col(s->shock, 2);
        s->shockEnd = PointFromFrame(s->shock, {0.0f, 0.0f, len[i]});
        s->hub = Mul(motion, FrameAt(Vec3Of(d->hubLink[i])));
        Mat4 rot = a0; // the hub keeps the axle's axes
        SetOrigin(&rot, {0.0f, 0.0f, 0.0f});
        s->hub = Mul(s->hub, rot);
        s->steerAngle = 0.0f;
        if (steered)
            CarSteeredSide(s, i, &hubRel[i], &spindleRel[i]);
    }
    if (d->steerLink == CAR_LINK_DRAG)
        CarSteerDragLink(car, a, &chassis, b);
    else if (d->steerLink == CAR_LINK_STEER || d->steerLink == CAR_LINK_REAR_STEER)
        CarSteerLinks(car, a, d->steerLink - CAR_LINK_STEER, b);
    for (int i = 0; i < 2; i++) {
        CarSideLinkage* s = &b->sides[i];
        if (steered)
            CarTurnSide(s, hubRel[i], spindleRel[i], s->steerAngle + CarSideSign(i) * s->toe);
        else
            CarFixedSide(s, i);
        s->points[CAR_PT_SHOCK_TOP] = s->shockTop;
        s->points[CAR_PT_SHOCK_END] = s->shockEnd;
    }
    for (int j = 0; j < count; j++) {
        CarLinkage* l = &b->linkages[j];
        l->drawBody = l->bodyEnd;
        l->drawEnd = PointFromFrame(l->frame, l->axleEndLink);
    }
}

static void CarSolveSolid(LocalCar* car, int a, const Mat4& chassis, CarAxleLinkage* b)
{
    const CarAxleData* d = &car->geometry.axles[a];
    const int steered = d->steerLink != CAR_LINK_NONE;
    Mat4 hubRel[2], spindleRel[2];
    for (int i = 0; i < 2; i++) {
        CarSideLinkage* s = &b->sides[i];
        s->hub = Mul(chassis, FrameAt(Vec3Of(d->hubLink[i])));
        s->steerAngle = 0.0f;
        if (steered)
            CarSteeredSide(s, i, &hubRel[i], &spindleRel[i]);
    }
    if (!steered) {
        CarFixedSide(&b->sides[0], 0);
        CarFixedSide(&b->sides[1], 1);
        return;
    }
    CarSteerSolidRack(car, a, &chassis, b);
    // The toe already acts through the tie-rod length.
    for (int i = 0; i < 2; i++)
        CarTurnSide(&b->sides[i], hubRel[i], spindleRel[i], b->sides[i].steerAngle);
}

int CarSolveAxleLinkage(LocalCar* car, int a, const Mat4* chassis, CarAxleLinkage* block)
{
    if (a < 0 || a >= CAR_MAX_AXLES)
        return 0;
    const CarAxleData* d = &car->geometry.axles[a];
    const int steered = d->steerLink != CAR_LINK_NONE;
    switch (d->kind) {
    case CAR_SUSP_BEAM:
        CarSolveBeam(car, a, *chassis, block);
        break;
    case CAR_SUSP_DOUBLE_WISHBONE:
        CarSolveWishbone(d, steered, *chassis, block);
        break;
    case CAR_SUSP_MACPHERSON:
        CarSolveStrut(d, steered, *chassis, block);
        break;
    case CAR_SUSP_SOLID:
        CarSolveSolid(car, a, *chassis, block);
        break;
    default:
        break;
    }
    return 0;
}
