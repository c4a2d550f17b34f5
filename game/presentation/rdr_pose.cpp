// Posing a part set from the telemetry, the bike's parts: placement of the
// chassis, wheels, tyres, steering and suspension, the levers, the texture
// frames that show wheel speed, compound and wear, and the lights.
#include <cmath>
#include <cstring>

#include "game/presentation/rdr_visual.h"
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

int RdrPose(BikeGfx*, BgfxParts* p, const BikeTelemetry* tel, int weather)
{
    Place(p->chassis, TelChassisPose(tel), p->chassisXform);
    EngMdlSetMorphWeight(p->chassis, 0, TelRearSuspMorph(tel));

    const Vec3 wheelXform[2] = {p->frontWheelXform, p->rearWheelXform};
    for (int i = 0; i < 2; i++) {
        const BikeTelemetryWheel* w = &tel->wheels[i];
        Place(p->wheel[i], TelWheelPose(w), wheelXform[i]);
        EngMdlSetMatrix(p->tyre[i], TelWheelPose(w));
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

    const int braking = TelFrontBrake(tel) > 0.1f || TelRearBrake(tel) > 0.1f;
    EngMdlMatSetFrame(p->chassis, p->brakeLightMaterial, braking);
    EngMdlMatSetEmission(p->chassis, p->brakeLightMaterial, braking, braking, braking);
    const int rain = weather == 2;
    EngMdlMatSetFrame(p->chassis, p->rainLightMaterial, rain);
    EngMdlMatSetEmission(p->chassis, p->rainLightMaterial, rain, rain, rain);
    return 0;
}
