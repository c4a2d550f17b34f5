// Corner, knuckle and wheel frames of a kart. Frames are row-major Mat4,
// A x B applying B first; the helpers below append a local translation or
// rotation on the right, in the frame built so far.
#include "engine/vehicles/kart/kart_geometry.h"

#include "engine/core/intersect.h"
#include "engine/vehicles/veh_telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// m := m x T(x, y, z).
static void KartTranslate(Mat4* m, float x, float y, float z)
{
    // Only the origin elements are rewritten, since an appended translation leaves the axes alone.
    // The new origin is the local offset carried through m, taken into p first so that m is not
    // read while half updated.
    const Vec3 local = {x, y, z};
    Vec3 p;
    Mat4TransformPoint(&p, m, &local);
    m->m[3] = p.x;
    m->m[7] = p.y;
    m->m[11] = p.z;
}

// Column c of the rotation part is local axis c expressed in the outer frame. Storage is
// row-major, so its elements sit 4 apart.
static void KartColumn(Vec3* v, const Mat4* m, int c)
{
    Vec3Set(v, m->m[c], m->m[4 + c], m->m[8 + c]);
}

static void KartOrigin(Vec3* v, const Mat4* m)
{
    Vec3Set(v, m->m[3], m->m[7], m->m[11]);
}

static float KartSpacer(const LocalKart* kart, int axle)
{
    return VehRangeValue(&kart->spacers[axle], kart->spacerCurrent[axle]);
}

static float KartRideHeight(const LocalKart* kart, int axle)
{
    return VehRangeValue(&kart->rideHeights[axle], kart->rideHeightCurrent[axle]);
}

// The current choice of a steering list, or null for an empty list.
static const KartSteerChoice* KartSteerChoiceOf(const KartSteerList* list)
{
    // The empty case must leave first: the clamp below would otherwise get an upper bound of -1,
    // below its lower bound.
    if (list->count <= 0)
        return nullptr;
    // Bounded by both the list's count and the array size. With 3 entries a current of 7 picks
    // entry 2, and a negative one picks entry 0.
    const int i = std::clamp(list->current, 0, std::min(list->count, static_cast<int>(KART_STEER_CHOICES)) - 1);
    return &list->entries[i];
}

// Front corner c's knuckle turned by its steer angle, and the wheel on it,
// from the knuckle and spindle frames KartFrontCorner placed.
static void KartFrontSteer(LocalKart* kart, int c)
{
    KartKnuckleState* kn = &kart->knuckles[c];
    // Starts again from the unsteered knuckle each time, so repeated calls replace the steer angle
    // instead of adding to it.
    kn->steer = kn->knuckle;
    Mat4RotateY(&kn->steer, kn->steerAngle + kn->steerOffset);
    // The spindle is the wheel's placement relative to the kingpin frame, so the wheel swings
    // about the kingpin axis and not about its own centre.
    Mat4Mul(&kart->cornerState[c].wheel, &kn->steer, &kn->spindle);
    // Wheel angles are kept in radians while the Mat4 rotations take degrees.
    Mat4RotateX(&kart->cornerState[c].wheel, static_cast<float>(kart->wheels[c].angle * MTH_RAD_TO_DEG));
}

// Works from the corner frame to the wheel place k, then to the kingpin frame p. With no flex and
// t.x = -0.5, flex length 0.1, spacer 0.02 and spindle length 0.08, an even corner has its frame
// at x = -0.4, k at -0.52 and p at -0.42. The spacer thus moves the wheel but leaves the kingpin
// in place.
static void KartFrontCorner(LocalKart* kart, int c, float h, float spacer, float rideHeight)
{
    KartCornerState* cs = &kart->cornerState[c];
    KartKnuckleState* kn = &kart->knuckles[c];
    const KartSpindle* sp = &kart->spindles[c];
    const bool even = (c % 2) == 0;
    Mat4 k = cs->frame;
    KartTranslate(&k, even ? -h : h, 0.0f, 0.0f);
    Mat4 p = k;
    const float e = even ? spacer + sp->length : -(spacer + sp->length);
    KartTranslate(&p, e, 0.0f, sp->casterOffset);
    // Inclination changes sign with the side because the two corners mirror each other. Caster
    // tilts both the same way.
    Mat4RotateZ(&p, even ? -sp->kingpinInclination : sp->kingpinInclination);
    Mat4RotateX(&p, -sp->caster);
    Mat4 pInv;
    Mat4InverseRigid(&pInv, &p);
    // Taken before ride height and camber reach the knuckle, so both of those then carry the wheel
    // along. With neither of them and no steer, steer x spindle gives back k exactly.
    Mat4Mul(&kn->spindle, &pInv, &k);
    kn->knuckle = p;
    // The front ride height slides along the tilted kingpin axis. The rear one is a plain drop in
    // KartCornerFrames, which therefore leaves it out for the front axle.
    KartTranslate(&kn->knuckle, 0.0f, -rideHeight, 0.0f);
    // The spindle's camber is mirrored between the sides, while camberOffset is added with the
    // same sign on both.
    Mat4RotateZ(&kn->knuckle, even ? kn->camberOffset + sp->camber : kn->camberOffset - sp->camber);
    // Uses whatever steerAngle the knuckle holds at this moment, which during KartSteeringGeometry
    // is still the one from the solve before.
    KartFrontSteer(kart, c);
}

// Goes from the corner frame in to the axle link and back out to the wheel. With tx = -0.6, xa =
// -0.5, link = -0.3 and spacer 0.02 on an even corner, x runs -0.5, -0.3, then -0.62 when the link
// angles are zero.
static void KartRearCorner(LocalKart* kart, int c, float xa, float spacer)
{
    KartCornerState* cs = &kart->cornerState[c];
    const bool even = (c % 2) == 0;
    const float link = even ? kart->chassis.rearAxleLeftLink : kart->chassis.rearAxleRightLink;
    const float tx = kart->geometry.tyrePos[c].x;
    Mat4 f = cs->frame;
    // The wheel angle is applied before the link angles, so the bend at the link turns round with
    // the axle.
    Mat4RotateX(&f, static_cast<float>(kart->wheels[c].angle * MTH_RAD_TO_DEG));
    KartTranslate(&f, link - xa, 0.0f, 0.0f);
    cs->link = f;
    Mat4RotateZ(&f, cs->linkBeta);
    Mat4RotateY(&f, cs->linkAlpha);
    KartTranslate(&f, even ? tx - link - spacer : tx - link + spacer, 0.0f, 0.0f);
    cs->wheel = f;
}

int KartCornerFrames(LocalKart* kart, int corner)
{
    // A corner out of range writes nothing and still answers 0, so the return value does not tell
    // the caller.
    if (corner < 0 || corner >= KART_WHEELS)
        return 0;
    const int axle = corner < 2 ? 0 : 1;
    const bool even = (corner % 2) == 0;
    const float spacer = KartSpacer(kart, axle);
    const float rideHeight = KartRideHeight(kart, axle);
    const Vec3& t = kart->geometry.tyrePos[corner];
    const float lf = kart->corners[corner].flexLength;
    // The corner frame stands at the flex point, flexLength inboard of the tyre position. Even
    // corners have inboard towards +x, odd ones towards -x.
    const float xa = even ? t.x + lf : t.x - lf;
    const float ya = axle == 0 ? t.y : t.y - rideHeight;
    KartCornerState* cs = &kart->cornerState[corner];
    // The front corners ride on body 0 and the rear ones on body 2, so chassis hinge movement
    // reaches the wheels through these poses.
    cs->frame = kart->bodyPoses[axle == 0 ? 0 : 2];
    KartTranslate(&cs->frame, xa, ya, t.z);
    const float theta = static_cast<float>(cs->flexAngle * MTH_RAD_TO_DEG);
    // The sign is mirrored so that equal flex angles bend the left and right corners
    // symmetrically.
    Mat4RotateZ(&cs->frame, even ? theta : -theta);
    cs->hubOffset = spacer + lf;
    if (axle == 0)
        KartFrontCorner(kart, corner, cs->hubOffset, spacer, rideHeight);
    else
        KartRearCorner(kart, corner, xa, spacer);
    return 0;
}

// Steer angle of spindle i from where its tie rod meets the knuckle arm's
// circle; keeps the knuckle point when the circles give no crossing.
static float KartTieRodAngle(KartKnuckleState* kn, const Vec3* pk, const Vec3* ps, float rodLength)
{
    Vec3 k, o;
    // The knuckle's y axis is the kingpin axis, about which the arm end pk sweeps a circle.
    KartColumn(&k, &kn->knuckle, 1);
    Vec3Normalize(&k, &k);
    KartOrigin(&o, &kn->knuckle);
    Vec3 op, m, dm;
    Vec3Sub(&op, pk, &o);
    float t;
    Vec3Dot(&t, &op, &k);
    // The foot of the perpendicular from pk to the axis is the centre of that circle, and the
    // distance rk its radius.
    Vec3MulAdd(&m, &o, &k, t);
    Vec3Sub(&dm, pk, &m);
    float rk;
    Vec3Length(&rk, &dm);
    Vec3 d = dm, e;
    // An arm end lying on the axis has no circle to turn on, so the angle is 0.
    if (Vec3Normalize(&d, &dm) != 0 || rk <= 0.0f)
        return 0.0f;
    // In the arm's plane d points along the unsteered arm and e a quarter turn ahead of it. The
    // atan2 of (e, d) coordinates is therefore the steer angle itself, 0 where the arm stands now.
    Vec3Cross(&e, &k, &d);
    Vec3 ms;
    Vec3Sub(&ms, ps, &m);
    float a;
    Vec3Dot(&a, &ms, &k);
    // a is how far the column end lies out of the arm's plane. A rod shorter than that cannot
    // touch the plane, and the root below would be of a negative number.
    if (std::fabs(a) > rodLength)
        return 0.0f;
    // The rod's sphere cuts the plane in a circle of this radius: a rod of 0.5 with a = 0.3 leaves
    // 0.4.
    const float rho = std::sqrt(rodLength * rodLength - a * a);
    Vec3 pp;
    Vec3MulAdd(&pp, &ms, &k, -a); // in the arm plane, from m
    float x, z;
    Vec3Dot(&x, &pp, &e);
    Vec3Dot(&z, &pp, &d);
    float out[4];
    const int n = MthCircleIntersect2D(x, z, rho, 0.0f, 0.0f, rk, out);
    float px, pz, delta;
    if (n == 2) {
        const float a0 = static_cast<float>(std::atan2(out[0], out[1]) * MTH_RAD_TO_DEG);
        const float a1 = static_cast<float>(std::atan2(out[2], out[3]) * MTH_RAD_TO_DEG);
        // Of the two crossings the one needing the smaller turn is kept. Between 5 and -170
        // degrees it is 5, which stops the arm from flipping over to the far side.
        const bool first = std::fabs(a0) < std::fabs(a1);
        px = first ? out[0] : out[2];
        pz = first ? out[1] : out[3];
        delta = first ? a0 : a1;
    } else if (n == 1) {
        px = out[2]; // the arm circle's point nearest the rod's
        pz = out[3];
        delta = static_cast<float>(std::atan2(px, pz) * MTH_RAD_TO_DEG);
    } else {
        return 0.0f;
    }
    // Takes the solution from plane coordinates back to the frame the knuckle is expressed in.
    Vec3MulAdd(&kn->knucklePoint, &m, &e, px);
    Vec3MulAdd(&kn->knucklePoint, &kn->knucklePoint, &d, pz);
    return delta;
}

int KartSteeringGeometry(LocalKart* kart)
{
    kart->column = kart->bodyPoses[0];
    const Vec3& sc = kart->geometry.steerColumn;
    KartTranslate(&kart->column, sc.x, sc.y, sc.z);
    Mat4RotateX(&kart->column, kart->geometry.steerColumnAngle);
    const KartSteerChoice* ratio = KartSteerChoiceOf(&kart->steerRatio);
    const KartSteerChoice* ack = KartSteerChoiceOf(&kart->ackermann);
    const float maxSteer = ratio ? ratio->third : 0.0f;
    // The third value of the ratio choice is the column angle at full steering: 90 with steering
    // at 0.5 gives 45 degrees.
    kart->columnAngle = maxSteer * kart->steering;
    kart->columnSteered = kart->column;
    Mat4RotateZ(&kart->columnSteered, -kart->columnAngle);
    const float lat = ratio ? ratio->lat : 0.0f, dist = ratio ? ratio->dist : 0.0f;
    const float latA = ack ? ack->lat : 0.0f, distA = ack ? ack->dist : 0.0f, vertA = ack ? ack->third : 0.0f;
    for (int i = 0; i < 2; i++) {
        // The knuckle has to be placed before its arm end can be found. The steer and wheel
        // matrices this also writes still carry the old steer angle, so KartFrontSteer or
        // KartWheelFrame must follow for each front wheel.
        KartCornerFrames(kart, i);
        KartKnuckleState* kn = &kart->knuckles[i];
        const Vec3 colLocal = {i == 0 ? -lat : lat, -dist, 0.0f};
        const Vec3 armLocal = {i == 0 ? latA : -latA, vertA, -distA};
        Vec3 pc, pk;
        Mat4TransformPoint(&pc, &kart->column, &colLocal);
        Mat4TransformPoint(&pk, &kn->knuckle, &armLocal);
        // The rod length is measured with column and knuckle both unsteered, then changed by toe.
        // With no toe and a centred column the solve gives 0, and any toe turns the wheel even
        // when driving straight.
        const float rod = Vec3DistanceF(&pc, &pk) + kart->spindles[i].toe;
        Mat4TransformPoint(&kn->columnPoint, &kart->columnSteered, &colLocal);
        const float delta = KartTieRodAngle(kn, &pk, &kn->columnPoint, rod);
        kn->steerAngle = delta;
        // Column degrees per wheel degree, so 45 over 15 gives 3. Below 0.01 degrees the divisor
        // is held at 0.01 to avoid dividing by nearly nothing.
        kn->steerRatio = std::fabs(delta) > 0.01f ? kart->columnAngle / delta : std::fabs(kart->columnAngle) / 0.01f;
    }
    return 0;
}

// Wheel w's hub and level frames from its corner's wheel matrix.
static void KartHubFrames(LocalKart* kart, int wheel)
{
    KartWheel* w = &kart->wheels[wheel];
    w->hubFrame = kart->cornerState[wheel].wheel;
    Vec3 x, y, z;
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    KartColumn(&x, &w->hubFrame, 0);
    // Crossing with world up makes z horizontal whatever the camber. As only the axle direction is
    // used, the wheel's spin drops out: hubFrame turns with the wheel, levelFrame does not.
    Vec3Cross(&z, &x, &up);
    Vec3Normalize(&z, &z);
    Vec3Cross(&y, &z, &x);
    Mat4FromAxes(&w->levelFrame, &x, &y, &z);
    w->levelFrame.m[3] = w->hubFrame.m[3];
    w->levelFrame.m[7] = w->hubFrame.m[7];
    w->levelFrame.m[11] = w->hubFrame.m[11];
}

int KartWheelFrame(LocalKart* kart, int wheel)
{
    if (wheel < 0 || wheel >= KART_WHEELS)
        return 0;
    KartCornerFrames(kart, wheel);
    KartHubFrames(kart, wheel);
    return 0;
}

int KartWheelFrames(LocalKart* kart)
{
    KartSteeringGeometry(kart);
    // The front corners stand where the steering geometry has just placed
    // them: only their steer angles are new.
    for (int w = 0; w < KART_WHEELS; w++) {
        if (w < 2)
            KartFrontSteer(kart, w);
        else
            KartCornerFrames(kart, w);
        KartHubFrames(kart, w);
    }
    return 0;
}

// The central pose x T(point) into a telemetry frame.
static void KartFrameAt(float* dst, const Mat4* central, const Vec3* point)
{
    Mat4 f = *central;
    KartTranslate(&f, point->x, point->y, point->z);
    VehCopyFrame(dst, f);
}

// Tyres-file index of the fitted set's type (the current type when no set is
// fitted).
static int KartFittedTypeIndex(const LocalKart* kart)
{
    // A fitted slot outside the sets falls back to the current type, and a type outside the table
    // gives index 0.
    int type = kart->tyres.typeCurrent;
    if (kart->fittedSet >= 0 && kart->fittedSet < kart->sets.count)
        type = kart->sets.slots[kart->fittedSet].typeIndex;
    if (type < 0 || type >= kart->tyres.typeCount || type >= VEH_TYRE_SET_TYPES)
        return 0;
    return kart->tyres.types[type].fileIndex;
}

int KartStaticPose(LocalKart* kart, KartTelemetry* out, const KartStaticPoseInput* in)
{
    Mat4 pose;
    std::memcpy(pose.m, in->pose, sizeof(pose.m));
    // All three bodies share one pose, so the chassis hinges are straight in a static pose.
    for (Mat4& b : kart->bodyPoses)
        b = pose;
    for (int c = 0; c < KART_WHEELS; c++) {
        kart->cornerState[c].flexAngle = in->cornerFlexAngle[c];
        kart->cornerState[c].linkAlpha = 0.0f;
        kart->cornerState[c].linkBeta = 0.0f;
    }
    for (int w = 0; w < KART_WHEELS; w++) {
        const bool front = w < 2;
        const float angle = front ? in->frontWheelAngle[w] : in->rearWheelAngle;
        // The input gives degrees and the wheel keeps radians; the telemetry below reports the
        // input's degrees unchanged.
        kart->wheels[w].angle = static_cast<float>(angle * MTH_DEG_TO_RAD);
        kart->wheels[w].spinSpeed = front ? in->frontWheelSpeed[w] : in->rearWheelSpeed;
    }
    for (int i = 0; i < 2; i++) {
        kart->knuckles[i].camberOffset = in->camberOffset[i];
        kart->knuckles[i].steerOffset = in->steerOffset[i];
    }
    kart->steering = in->steering;
    KartSteeringGeometry(kart);
    // Must follow the steering solve, since this pass is what turns the front wheels to the new
    // angles.
    for (int w = 0; w < KART_WHEELS; w++)
        KartWheelFrame(kart, w);

    const Mat4* central = &kart->bodyPoses[1];
    VehCopyFrame(out->pose, *central);
    out->steering = kart->steering;
    out->columnAngle = kart->columnAngle;
    for (int i = 0; i < 2; i++) {
        const KartKnuckleState* kn = &kart->knuckles[i];
        VehCopyFrame(out->steer[i].steerFrame, kn->steer);
        out->steer[i].steerAngle = kn->steerAngle + kn->steerOffset;
        VehCopyFrame(out->knuckles[i].knuckleFrame, kn->knuckle);
        // Slots 0 and 1 hold the column ends of the tie rods, slots 2 and 3 their knuckle ends.
        VehCopyPoint(out->steeringPoints[i], kn->columnPoint);
        VehCopyPoint(out->steeringPoints[2 + i], kn->knucklePoint);
    }
    for (int w = 0; w < KART_WHEELS; w++) {
        const KartWheel* kw = &kart->wheels[w];
        KartTelemetryWheel* tw = &out->wheels[w];
        const float r = kw->tyre.radius;
        out->cornerFlexAngle[w] = kart->cornerState[w].flexAngle;
        VehCopyFrame(tw->hubFrame, kw->hubFrame);
        const Vec3 foot = {0.0f, -r, 0.0f};
        Vec3 ground;
        // One radius down the level frame, which does not spin. In the hub frame this point would
        // go round with the wheel.
        Mat4TransformPoint(&ground, &kw->levelFrame, &foot);
        VehCopyPoint(tw->groundPoint, ground);
        tw->angularSpeed = kw->spinSpeed;
        tw->angle = w < 2 ? in->frontWheelAngle[w] : in->rearWheelAngle;
        tw->loadedRadius = r;
    }
    out->rearAxleSpeed = in->rearWheelSpeed;
    out->rearWheelAngle = in->rearWheelAngle;
    out->tyreType = KartFittedTypeIndex(kart);
    const SettingRange* radiator = &kart->engine.radiator;
    out->radiatorBlind =
        in->radiatorOverride ? in->radiatorBlind : VehRangeValue(radiator, kart->engine.radiatorCurrent);
    out->radiatorBlindMax = VehRangeValue(radiator, radiator->count);
    KartFrameAt(out->driverFrame, central, &kart->geometry.driver);
    KartFrameAt(out->eyesFrame, central, &kart->geometry.driverEyes);
    KartFrameAt(out->standFrame, central, &kart->geometry.standLink);
    // The record holds 15 parts; a kart with more reports the first 15.
    const int parts = std::clamp(kart->parts.count, 0, static_cast<int>(KART_TELEMETRY_PARTS));
    out->partCount = parts;
    for (int p = 0; p < parts; p++) {
        const DetachablePart* part = &kart->parts.parts[p];
        KartTelemetryPart* tp = &out->parts[p];
        std::memcpy(tp->name, part->name, sizeof(tp->name));
        // The copy fills the whole field, so a longer name is cut here and stays terminated.
        tp->name[sizeof(tp->name) - 1] = '\0';
        KartFrameAt(tp->pose, central, &part->massPosition);
    }
    VehCopyFrame(out->columnFrame, kart->columnSteered);
    return 0;
}
