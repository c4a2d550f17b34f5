// Posing a part set from the telemetry, the bike's parts: placement of the
// chassis, wheels, tyres, steering and suspension and the tyres' shadow
// helpers, the levers, clutch and shock, the texture frames that show wheel
// speed, compound, wear and dirt, the links of pedal, shock and chain, the
// chain's scroll, the lights and the physics debug shapes.
#include <cmath>
#include <cstring>

#include "engine/core/rotation.h"
#include "game/presentation/bgfx_links.h"
#include "game/presentation/rdr_visual.h"
#include "game/shell/settings.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"

namespace {

// m x (translation by offset), into out.
void Offset(Mat4* out, const float* m, const Vec3& offset)
{
    std::memcpy(out->m, m, sizeof out->m);
    const Vec3 t = offset;
    Vec3 moved;
    Mat4TransformPoint(&moved, out, &t);
    out->m[3] = moved.x;
    out->m[7] = moved.y;
    out->m[11] = moved.z;
}

void Place(int instance, const float* pose, const Vec3& xform)
{
    Mat4 m;
    Offset(&m, pose, xform);
    EngMdlSetMatrix(instance, m.m);
}

// Turns a node by degrees about an axis code: bit 2 negates, bits 0-1 pick
// the axis; other axes set nothing.
void Turn(int instance, const BgfxTurnedNode& n, float control)
{
    float a = control * n.maxRot;
    if (n.axis & BGFX_AXIS_NEG)
        a = -a;
    const int axis = n.axis & 3;
    if (axis > 2)
        return;
    EngMdlSetNodeRotation(instance, n.node, axis == 0 ? a : 0, axis == 1 ? a : 0, axis == 2 ? a : 0);
}

const Mat4& AsMat(const float* m)
{
    return *reinterpret_cast<const Mat4*>(m);
}

// The helper that casts the tyre's contact shadow: upright, under the
// tyre's lowest point across the tread.
void PlaceShadowHelper(int helper, const BikeTelemetryWheel* w)
{
    const Mat4& pose = AsMat(TelWheelPose(w));
    const Vec3 axle = {1, 0, 0}, up = {0, 1, 0};
    Vec3 x, cross, z, y;
    Mat4RotateVec(&x, &pose, &axle);
    Vec3Cross(&cross, &x, &up);
    // An axle standing upright leaves the frame without a forward axis.
    if (Vec3Normalize(&z, &cross) != 0)
        return;
    Vec3Cross(&y, &z, &x);
    Mat4 frame;
    Mat4FromAxes(&frame, &x, &y, &z);
    frame.m[3] = pose.m[3];
    frame.m[7] = pose.m[7];
    frame.m[11] = pose.m[11];
    const float section = TelTyreSectionRadius(w);
    const Vec3 local = {0, section - TelLoadedRadius(w), 0};
    Vec3 at;
    Mat4TransformPoint(&at, &frame, &local);
    at.y -= section;
    Vec3 sideways, forward;
    Vec3Cross(&cross, &up, &z);
    if (Vec3Normalize(&sideways, &cross) != 0)
        return;
    Vec3Cross(&forward, &sideways, &up);
    Mat4 upright;
    Mat4FromAxes(&upright, &sideways, &up, &forward);
    upright.m[3] = at.x;
    upright.m[7] = at.y;
    upright.m[11] = at.z;
    EngMdlSetMatrix(helper, upright.m);
}

int LayerFrame(float layer, int b)
{
    return layer > 0.7f ? b + 4 : layer > 0.1f ? b + 1 : 0;
}

// A link of the bike to point through pose, with dir (may be null) as its
// direction and the turn it takes; the markers move in its place while
// they are shown.
void PullLink(int instance, int link, const Vec3& point, const float* pose, const Vec3* dir)
{
    Vec3 target, turned;
    Mat4TransformPoint(&target, &AsMat(pose), &point);
    if (dir != nullptr)
        Mat4RotateVec(&turned, &AsMat(pose), dir);
    const Vec3* d = dir != nullptr ? &turned : nullptr;
    if (gGlobalSettings.debugLinks == 1)
        BgfxUpdateAttachment(instance, link, &target, d);
    else
        EngMdlSetAttachment(instance, link, 1, &target, d, d, 0);
}

// The four rear kinds with a rocker and a rod between shock and swing arm.
bool HasLinkage(int kind)
{
    return kind >= BIKE_REAR_ROCKER_CHASSIS && kind <= BIKE_REAR_ROD_SWINGARM;
}

void Shock(const BgfxParts* p, const BikeTelemetry* tel)
{
    float d = (TelShockLength(tel) - p->shockRefLength) * p->shockSlideScale;
    if (p->shockSlideAxis & BGFX_AXIS_NEG)
        d = -d;
    const int axis = p->shockSlideAxis & 3;
    if (axis <= 2)
        EngMdlSetNodeOffset(p->chassis, p->shockRefNode, axis == 0 ? d : 0, axis == 1 ? d : 0, axis == 2 ? d : 0);
}

void BikeLinks(const BgfxParts* p, const BikeTelemetry* tel)
{
    // The pedal pushes the master cylinder's rod.
    Vec3 target;
    Mat4TransformPoint(&target, &AsMat(TelChassisPose(tel)), &p->masterCylinder);
    if (gGlobalSettings.debugLinks == 1)
        BgfxUpdateAttachment(p->chassis, p->pedalLink, &target, nullptr);
    else
        EngMdlSetAttachment(p->chassis, p->pedalLink, 1, &target, nullptr, nullptr, 0);

    // The shock's lower end follows the swing arm or the rocker.
    const int kind = TelLinkageKind(tel);
    const float* carrier = kind == BIKE_REAR_CLASSIC ? TelRearSuspPose(tel)
                           : HasLinkage(kind)        ? TelLinkagePose(tel)
                                                     : nullptr;
    if (carrier != nullptr) {
        Mat4TransformPoint(&target, &AsMat(carrier), &p->shockLink);
        const Vec3 along = {1, 0, 0};
        Vec3 dir;
        Mat4RotateVec(&dir, &AsMat(carrier), &along);
        if (gGlobalSettings.debugLinks == 1)
            BgfxUpdateAttachment(p->chassis, p->shockAttach, &target, nullptr);
        else
            EngMdlSetAttachment(p->chassis, p->shockAttach, 1, &target, &dir, &dir, 0);
    }

    // The chain runs from the rear sprocket to the engine's.
    const Vec3 back = {-1, 0, 0};
    PullLink(p->wheel[1], p->chainAttach, p->chainEngine, TelChassisPose(tel), p->chainNoRot ? nullptr : &back);
}

void ScrollChain(const BgfxParts* p, const BikeTelemetry* tel)
{
    const BikeTelemetryWheel* rear = &tel->wheels[1];
    float a = SyncOrientationDelta(&AsMat(TelRearSuspPose(tel)), &AsMat(TelWheelPose(rear))) * p->chainRatio;
    if (p->chainAxis & 2)
        a = -a;
    EngMdlMatSetUvOffset(p->wheel[1], p->chainMaterial, p->chainAxis & 1 ? 0 : a, p->chainAxis & 1 ? a : 0);
    EngMdlMatSetFrame(p->wheel[1], p->chainMaterial, RdrBlurStep(TelWheelSpin(rear)));
}

constexpr int kRed = static_cast<int>(0xffff0000u);
constexpr int kYellow = static_cast<int>(0xffffff00u);
constexpr int kMagenta = static_cast<int>(0xffff00ffu);

Vec3 PointOf(const float* v)
{
    return {v[0], v[1], v[2]};
}

void PlaceAt(int model, const Vec3& at)
{
    Mat4 m;
    Mat4Identity(&m);
    m.m[3] = at.x;
    m.m[7] = at.y;
    m.m[11] = at.z;
    EngMdlSetMatrix(model, m.m);
}

// The rear suspension as the physics solved it: the shock between its two
// mounts in red, and for linkages the rocker and rod in yellow reaching to
// their joint in magenta. Made the first time they show, kept till freed.
void DrawDebug(BikeGfx* owner, const BikeTelemetry* tel)
{
    int* models = owner->debugModels;
    Mat4 identity;
    Mat4Identity(&identity);
    const Vec3 a = PointOf(TelDebugPoint(tel, 0)), b = PointOf(TelDebugPoint(tel, 1)),
               joint = PointOf(TelDebugPoint(tel, 2));
    Vec3 span;
    Vec3Sub(&span, &b, &a);
    float length = 0;
    Vec3Length(&length, &span);
    if (models[0] == 0) {
        EngMdlCreateSphere(&models[0], 0.02f, 16, kRed);
        EngMdlCreateSphere(&models[1], 0.02f, 16, kRed);
        EngMdlCreateCylinder(&models[2], 0.005f, length, 16, kRed, identity.m);
    }
    PlaceAt(models[0], a);
    PlaceAt(models[1], b);
    EngMdlEditPrimitive(models[2], 0.005f, length);
    // The cylinder stands centred along its y axis: turned by 90 degrees
    // about x it lies along the span, and centred half its length on from
    // the first mount it reaches the second. Placed whole every frame, as
    // its length changes.
    Mat4 along;
    Mat4Identity(&along);
    if (Mat4FromDirection(&along, &span, 0) == 0)
        Mat4Transpose(&along, &along);
    Mat4RotateX(&along, 90);
    along.m[3] = a.x + span.x / 2;
    along.m[7] = a.y + span.y / 2;
    along.m[11] = a.z + span.z / 2;
    EngMdlSetMatrix(models[2], along.m);

    const int kind = TelLinkageKind(tel);
    if (!HasLinkage(kind))
        return;
    const float* poses[2] = {TelLinkagePose(tel), TelLinkRodPose(tel)};
    for (int k = 0; k < 2; k++) {
        int* pair = &models[3 + 2 * k];
        if (pair[0] == 0) {
            // Boxes keep the length they were made with.
            const Vec3 from = {poses[k][3], poses[k][7], poses[k][11]};
            Vec3 reach;
            Vec3Sub(&reach, &joint, &from);
            float reachLength = 0;
            Vec3Length(&reachLength, &reach);
            EngMdlCreateSphere(&pair[0], 0.02f, 16, kYellow);
            EngMdlCreateBox(&pair[1], 0.02f, 0.04f, reachLength, kYellow, identity.m);
        }
        EngMdlSetMatrix(pair[0], poses[k]);
        EngMdlSetMatrix(pair[1], poses[k]);
    }
    if (models[7] == 0)
        EngMdlCreateSphere(&models[7], 0.02f, 16, kMagenta);
    PlaceAt(models[7], joint);
}

} // namespace

int RdrBlurStep(float spin)
{
    const float s = std::fabs(spin);
    return s < 20 ? 0 : s < 65 ? 1 : 2;
}

int RdrWearStep(const float wear[3])
{
    const float m = (wear[0] + wear[1] + wear[2]) / 3;
    return m < 0.015f ? 0 : m < 0.3f ? 1 : m < 0.6f ? 2 : 3;
}

int RdrPose(BikeGfx* owner, BgfxParts* p, const BikeTelemetry* tel, int weather)
{
    Place(p->chassis, TelChassisPose(tel), p->chassisXform);
    EngMdlSetMorphWeight(p->chassis, 0, TelRearSuspMorph(tel));
    Shock(p, tel);
    Turn(p->chassis, {p->clutchNode, p->clutchAxis, 360}, TelClutchTurns(tel));

    const Vec3 wheelXform[2] = {p->frontWheelXform, p->rearWheelXform};
    for (int i = 0; i < 2; i++) {
        const BikeTelemetryWheel* w = &tel->wheels[i];
        Place(p->wheel[i], TelWheelPose(w), wheelXform[i]);
        EngMdlSetMatrix(p->tyre[i], TelWheelPose(w));
        PlaceShadowHelper(p->tyreShadowHelper[i], w);
        const int fast = std::fabs(TelWheelSpin(w)) >= 10;
        EngMdlSetNodeMatrix(p->wheel[i], p->rimNode[i], fast);
        EngMdlSetNodeMatrix(p->wheel[i], p->rimBlurNode[i], !fast);
        const int b = RdrBlurStep(TelWheelSpin(w));
        EngMdlSetFrameAll(p->wheel[i], b);
        // A replay's or a peer's sample may carry a compound this build does
        // not know: its frames are compound 0's.
        int c = TelCompound(w);
        c = c >= 0 && c < BGFX_COMPOUNDS ? c : 0;
        EngMdlMatSetFrame(p->tyre[i], p->tyreSideMaterial[i], p->sideFrame[i][c] * 3 + b);
        EngMdlMatSetFrame(p->tyre[i], p->tyreTreadMaterial[i],
                          p->treadFrame[i][c] * 12 + RdrWearStep(TelTreadWear(w)) * 3 + b);
        for (int k = 0; k < 3; k++)
            EngMdlMatLayerSetFrame(p->tyre[i], p->tyreTreadMaterial[i], k, LayerFrame(TelTreadLayer(w, k), b));
    }

    Place(p->steer, TelSteerPose(tel), p->steerXform);
    EngMdlSetMorphWeight(p->steer, 0, (1 - TelSteerValue(tel)) / 2);
    Place(p->frontSusp, TelFrontSuspPose(tel), p->frontSuspXform);
    EngMdlSetMorphWeight(p->frontSusp, 0, TelFrontSuspMorph(tel));
    Place(p->rearSusp, TelRearSuspPose(tel), p->rearSuspXform);
    EngMdlSetMorphWeight(p->rearSusp, 0, TelRearSuspMorph(tel));

    Turn(p->steer, p->throttleGrip, TelThrottleLever(tel));
    Turn(p->steer, p->brakeLever, TelFrontBrake(tel));
    Turn(p->steer, p->rearBrakeLever, TelRearBrake(tel));
    Turn(p->chassis, p->rearBrakePedal, TelRearBrake(tel));
    Turn(p->steer, p->clutchLever, TelClutchLever(tel));
    Turn(p->chassis, p->shifter, TelShiftLever(tel));
    BikeLinks(p, tel);
    ScrollChain(p, tel);

    const int braking = TelFrontBrake(tel) > 0.1f || TelRearBrake(tel) > 0.1f;
    EngMdlMatSetFrame(p->chassis, p->brakeLightMaterial, braking);
    EngMdlMatSetEmission(p->chassis, p->brakeLightMaterial, braking, braking, braking);
    const int rain = weather == 2;
    EngMdlMatSetFrame(p->chassis, p->rainLightMaterial, rain);
    EngMdlMatSetEmission(p->chassis, p->rainLightMaterial, rain, rain, rain);
    if (gGlobalSettings.debugPhysics)
        DrawDebug(owner, tel);
    return RdrPoseRider(owner, p, tel, weather, TelRiderVisibility(tel));
}
