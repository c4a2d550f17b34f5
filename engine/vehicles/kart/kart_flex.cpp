// Corner flex, hinge torsion and the ground plane of a kart.
#include "engine/vehicles/kart/kart_flex.h"

#include "engine/core/maths.h"
#include "engine/core/vec_ops.h"

#include <cmath>

namespace {

// The current choice's stiffness of a bar; a bar without choices adds none.
float BarStiffness(const KartBarSettings& bar)
{
    // The index is checked against the array size as well as the count, so a count larger than the
    // array cannot lead to a read past its end.
    if (bar.count <= 0 || bar.current < 0 || bar.current >= bar.count || bar.current >= KART_BAR_ENTRIES)
        return 0.0f;
    return bar.entries[bar.current].stiffness;
}

// Only positions 0 and 1 have a damping value; any other position adds none.
float SwitchDamping(const KartBarSwitch& s)
{
    return s.current == 0 || s.current == 1 ? s.damping[s.current] : 0.0f;
}

// An invalid choice yields a shared all-zero entry instead of null, so callers add its stiffness
// and damping without a test. AxleType does the same.
const KartHubEntry* HubEntry(const KartHubSettings& hubs)
{
    static const KartHubEntry kNone = {};
    if (hubs.count <= 0 || hubs.current < 0 || hubs.current >= hubs.count || hubs.current >= KART_BAR_ENTRIES)
        return &kNone;
    return &hubs.entries[hubs.current];
}

const KartAxleType* AxleType(const KartRearAxle& axle)
{
    static const KartAxleType kNone = {};
    if (axle.typeCount <= 0 || axle.typeCurrent < 0 || axle.typeCurrent >= axle.typeCount ||
        axle.typeCurrent >= KART_AXLE_TYPES)
        return &kNone;
    return &axle.types[axle.typeCurrent];
}

// Torsion torque of a hinge between bodies of masses a and b.
float HingeTorque(float k, float d, float a, float b, float angle, float rate)
{
    // The two bodies act as one reduced mass: 30 and 60 give 30 * 60 / 90 = 20. Without mass this
    // is 0, which removes the damping and leaves the stiffness term.
    const double m = a + b > 0.0f ? static_cast<double>(a) * b / (a + b) : 0.0;
    // The factor d scales 2 * sqrt(m * k). The stiffness is multiplied up by the radian-to-degree
    // factor for the root and the result scaled back, which fits a stiffness per degree with angle
    // and rate in degrees. The fmax keeps a negative stiffness out of the root.
    const double c = std::sqrt(std::fmax(0.0, m * k * MTH_RAD_TO_DEG)) * d * MTH_DEG_TO_RAD * 2.0;
    const double t = -(k * angle) - c * rate;
    return std::isfinite(t) ? static_cast<float>(t) : 0.0f;
}

} // namespace

// Moments are added to flexMoment, and KartCornerFlexIntegrate uses and clears them. Call the two
// in turn: a second call here without an integration in between would count the loads twice.
int KartChassisFlexStep(LocalKart* kart)
{
    const KartChassis& ch = kart->chassis;
    for (int k = 0; k < KART_WHEELS; k++) {
        KartCornerState* cs = &kart->cornerState[k];
        const KartWheel& wh = kart->wheels[k];
        // Even corners are left, odd ones right, and the sign mirrors the lever arm. A load of 500
        // at x = 0.1 on the left and at x = -0.1 on the right gives +50 for both, so equal loads
        // bend both corners the same way.
        const float s = k % 2 == 0 ? 1.0f : -1.0f;
        if (wh.contact) {
            const Vec3 fw = FromFrame(wh.contactFrame, Vec3{wh.slips.fy, wh.load, wh.slips.fx});
            const Vec3 f = ToFrame(cs->frame, fw);
            const Vec3 p = PointToFrame(cs->frame, wh.loadPoint);
            cs->flexMoment += s * p.x * f.y;
        }
        // The tyre's weight is added even when the wheel is off the ground and the contact forces
        // above are skipped.
        const Vec3 f = ToFrame(cs->frame, Vec3{0.0f, -wh.tyre.mass * 9.81f, 0.0f});
        const Vec3 p = PointToFrame(cs->frame, Origin(wh.levelFrame));
        cs->flexMoment += s * p.x * f.y;
        // Front corners have their own stiffness and damping per side, while both rear corners
        // share the chosen axle type. The hub choice adds to either.
        if (k < 2) {
            const KartHubEntry* hub = HubEntry(ch.hubs[0]);
            cs->stiffness = (k == 0 ? ch.frontLeftStiffness : ch.frontRightStiffness) + hub->stiffness;
            cs->damping = (k == 0 ? ch.frontLeftDamping : ch.frontRightDamping) + hub->damping;
        } else {
            const KartHubEntry* hub = HubEntry(ch.hubs[1]);
            const KartAxleType* axle = AxleType(kart->rearAxle);
            cs->stiffness = axle->k + hub->stiffness;
            cs->damping = axle->damping + hub->damping;
        }
        const float L = kart->corners[k].flexLength;
        // The length enters twice: angle times L is a deflection, and the resulting force acts on
        // the arm L again. Stiffness 1000, angle 0.1 and L 0.2 give -(1000 * 0.1 * 0.2) * 0.2 =
        // -4.
        cs->flexMoment += (-(cs->damping * cs->flexRate * L) - (cs->stiffness * cs->flexAngle * L)) * L;
    }

    // The middle bar touches both hinges, so each gets half its stiffness; the dampings of
    // switches 1 and 4 are split the same way.
    const float mid = 0.5f * BarStiffness(ch.bars[1]);
    const float sidePods = 0.5f * SwitchDamping(ch.switches[1]);
    const float seat = 0.5f * SwitchDamping(ch.switches[4]);
    const float kf = ch.frontTorsionStiffness + BarStiffness(ch.bars[0]) + mid;
    const float df =
        SwitchDamping(ch.switches[0]) + ch.frontTorsionDamping + SwitchDamping(ch.switches[3]) + sidePods + seat;
    const float tf = HingeTorque(kf, df, kart->bodyMass[0], kart->bodyMass[1], kart->hingeAngle[0], kart->hingeRate[0]);
    // The rear axle stiffens the rear hinge in proportion to half the distance between its two
    // links, so a wider link spacing makes the rear twist less.
    const float kr = static_cast<float>((ch.rearAxleRightLink - ch.rearAxleLeftLink) * 0.5 * MTH_DEG_TO_RAD) *
                         AxleType(kart->rearAxle)->k +
                     ch.rearTorsionStiffness + BarStiffness(ch.bars[2]) + mid;
    const float dr = SwitchDamping(ch.switches[2]) + ch.rearTorsionDamping + sidePods + seat;
    const float tr = HingeTorque(kr, dr, kart->bodyMass[1], kart->bodyMass[2], kart->hingeAngle[1], kart->hingeRate[1]);
    if (kart->hinges[0])
        dJointAddHingeTorque(kart->hinges[0], tf);
    if (kart->hinges[1])
        dJointAddHingeTorque(kart->hinges[1], tr);
    return 0;
}

int KartCornerFlexIntegrate(LocalKart* kart, float dt)
{
    for (int k = 0; k < KART_WHEELS; k++) {
        KartCornerState* cs = &kart->cornerState[k];
        const float l = cs->hubOffset, m = kart->wheels[k].tyre.mass;
        if (l == 0.0f || m == 0.0f || !std::isfinite(l) || !std::isfinite(m)) {
            // A corner that cannot flex drops its rate and the gathered moment but keeps its
            // angle.
            cs->flexRate = 0.0f;
            cs->flexMoment = 0.0f;
            continue;
        }
        // Moment over lever is a force, over mass an acceleration, so w is the new speed at the
        // lever's end. Moment 4, l 0.2, m 5, dt 0.01 and no previous rate give w = 0.04 and a rate
        // of 0.2. The angle then advances with this new speed, not the old one.
        const float w = ((cs->flexMoment / l) / m) * dt + l * cs->flexRate;
        cs->flexRate = w / l;
        cs->flexAngle = (l * cs->flexAngle + w * dt) / l;
        cs->flexMoment = 0.0f;
    }
    return 0;
}

int KartCornerReset(LocalKart* kart, int corner)
{
    if (corner < 0 || corner >= KART_WHEELS)
        return 1;
    KartCornerState* cs = &kart->cornerState[corner];
    cs->flexAngle = cs->flexRate = cs->flexMoment = cs->stiffness = cs->damping = 0.0f;
    return 0;
}

int KartGroundPlane(LocalKart* kart)
{
    const Mat4& M = kart->bodyPoses[1];
    const Vec3* c[KART_WHEELS];
    for (int k = 0; k < KART_WHEELS; k++)
        c[k] = &kart->wheels[k].contactPoint;
    // The midpoints of opposite pairs share one centre, so the plane built from them holds all
    // four midpoints even when the contacts themselves are not coplanar.
    const Vec3 front = (*c[0] + *c[1]) * 0.5f, rear = (*c[2] + *c[3]) * 0.5f;
    const Vec3 left = (*c[0] + *c[2]) * 0.5f, right = (*c[1] + *c[3]) * 0.5f;
    const Vec3 a = Unit(front - rear, Col(M, 2));
    const Vec3 b = Unit(right - left, Col(M, 0));
    // Forward crossed with left-to-right points into the ground when the left
    // wheels sit at +x: the normal is turned to the kart's upper side, where
    // heights over the ground count positive.
    Vec3 n = Unit(Cross(a, b), Col(M, 1));
    if (Dot(n, Col(M, 1)) < 0.0f)
        n = -n;
    MthPlaneFromPointNormal(&kart->groundPlane, &rear, &n);
    const Vec3 local[2] = {kart->geometry.wing, kart->geometry.wing2};
    // The heights are measured against the plane set just above, so this loop must follow it.
    for (int i = 0; i < 2; i++) {
        kart->wingPoints[i] = PointFromFrame(M, local[i]);
        kart->wingHeights[i] = MthPlaneDistance(&kart->wingPoints[i], &kart->groundPlane);
    }
    return 0;
}
