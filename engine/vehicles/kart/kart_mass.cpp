// The kart's mass distribution: chassis bodies with what rides on them, the
// engine, ballast, fuel or batteries, the tyres, and the driver.
#include "engine/vehicles/kart/kart_step.h"
#include "engine/physics/phys_guard.h"

#include "engine/vehicles/veh_body.h"

#include <cmath>

namespace {

bool Positive(double v)
{
    return std::isfinite(v) && v > 0.0;
}

Mat4 Translated(const Mat4& pose, const Vec3& t)
{
    Mat4 tr;
    Mat4Identity(&tr);
    tr.m[3] = t.x, tr.m[7] = t.y, tr.m[11] = t.z;
    Mat4 out;
    Mat4Mul(&out, &pose, &tr);
    return out;
}

// A sum of masses about one reference. The first of the two passes that
// place the bodies on their mass centres needs only the mass and the centre:
// it adds each element as the library's sum would (a point mass at the
// element's place, the same arithmetic in the same order), which spares the
// inertia products and checks of three in four element placements every
// step.
struct MassSum {
    dMass m;
    bool centreOnly;
};

void SumReset(MassSum* sum, bool centreOnly)
{
    dMassSetZero(&sum->m);
    sum->centreOnly = centreOnly;
}

// The library's sum with an element of mass m whose centre is at t.
void AddCentre(dMass* sum, dReal m, const Vec3& t)
{
    const dReal denom = 1.0f / (sum->mass + m);
    sum->c[0] = (sum->c[0] * sum->mass + t.x * m) * denom;
    sum->c[1] = (sum->c[1] * sum->mass + t.y * m) * denom;
    sum->c[2] = (sum->c[2] * sum->mass + t.z * m) * denom;
    sum->mass += m;
}

// Adds mass m, given at point of a carrier whose pose relative to the sum's
// reference is rel, to sum.
void AddAt(MassSum* sum, dMass m, const Mat4& rel, const Vec3& point)
{
    VehMassTransform(&m, &rel, &point);
    dMassAdd(&sum->m, &m);
}

void AddCentreAt(MassSum* sum, float mass, const Mat4& rel, const Vec3& point)
{
    Vec3 t;
    Mat4TransformPoint(&t, &rel, &point);
    AddCentre(&sum->m, mass, t);
}

void AddInertia(MassSum* sum, float mass, const Vec3& inertia, const Mat4& rel, const Vec3& point)
{
    if (!Positive(mass))
        return;
    if (sum->centreOnly) {
        AddCentreAt(sum, mass, rel, point);
        return;
    }
    dMass m;
    dMassSetZero(&m);
    dMassSetParameters(&m, mass, 0, 0, 0, inertia.x, inertia.y, inertia.z, 0, 0, 0);
    AddAt(sum, m, rel, point);
}

// A box of zero mass or size is left out rather than giving 0/0.
void AddBox(MassSum* sum, float mass, float x, float y, float z, const Mat4& rel, const Vec3& point)
{
    if (!Positive(mass) || !Positive(x) || !Positive(y) || !Positive(z))
        return;
    if (sum->centreOnly) {
        AddCentreAt(sum, mass, rel, point);
        return;
    }
    dMass m;
    dMassSetZero(&m);
    dMassSetBoxTotal(&m, mass, x, y, z);
    AddAt(sum, m, rel, point);
}

void AddParts(MassSum* sum, const LocalKart* kart, int body, const Mat4& rel)
{
    for (int p = 0; p < kart->parts.count; p++) {
        const DetachablePart& part = kart->parts.parts[p];
        if (part.parentBody != body || part.isDetached)
            continue;
        AddBox(sum, part.mass, part.inertiaBox.x, part.inertiaBox.y, part.inertiaBox.z, rel, part.massPosition);
    }
}

void AddWheel(MassSum* sum, const LocalKart* kart, int wheel, const Mat4& inverseReference)
{
    const KartWheel& w = kart->wheels[wheel];
    if (!Positive(w.tyre.mass) || !Positive(w.tyre.radius) || !Positive(w.tyre.width))
        return;
    Mat4 rel;
    Mat4Mul(&rel, &inverseReference, &w.levelFrame);
    if (sum->centreOnly) {
        AddCentreAt(sum, w.tyre.mass, rel, Vec3{0.0f, 0.0f, 0.0f});
        return;
    }
    dMass m;
    dMassSetZero(&m);
    dMassSetCylinderTotal(&m, w.tyre.mass, 1, w.tyre.radius, w.tyre.width);
    AddAt(sum, m, rel, Vec3{0.0f, 0.0f, 0.0f});
}

// What rides on the central body besides its own mass: engine, ballast, and
// fuel or batteries.
void AddCentral(MassSum* sum, const LocalKart* kart, const Mat4& rel)
{
    AddBox(sum, kart->engine.mass, 0.3f, 0.3f, 0.3f, rel, kart->geometry.engineMass);
    const KartBallast& b = kart->ballast;
    if (Positive(b.mass) && Positive(b.density) && Positive(b.height) && Positive(b.ratio)) {
        const float a = std::sqrt(b.mass / (b.density * 1000.0f) / b.height / b.ratio);
        AddBox(sum, b.mass, b.ratio * a, b.height, a, rel, b.position);
    }
    if (!kart->engine.electric) {
        const float fuel = static_cast<float>(kart->engineState.fuel);
        const float area = kart->fuelTank.width * kart->fuelTank.length;
        if (Positive(fuel) && Positive(area)) {
            const float h = fuel * 0.001f / area;
            const Vec3 at = {kart->geometry.fuel.x, kart->geometry.fuel.y + h * 0.5f, kart->geometry.fuel.z};
            AddBox(sum, fuel * 0.74f, kart->fuelTank.width, h, kart->fuelTank.length, rel, at);
        }
    } else {
        const KartBatteryPacks& bp = kart->batteries;
        for (int i = 0; i < bp.count && i < KART_BATTERY_PACKS; i++)
            AddBox(sum, bp.mass[i], bp.inertiaBox[i].x, bp.inertiaBox[i].y, bp.inertiaBox[i].z, rel, bp.position[i]);
    }
}

// Everything body carries, about reference. The reference is inverted once
// and each carrier's relative pose taken once: the mass update runs every
// step.
void AddBody(MassSum* sum, const LocalKart* kart, int body, const Mat4& reference)
{
    const KartChassis& c = kart->chassis;
    const KartGeometry& g = kart->geometry;
    Mat4 inv, rel;
    Mat4InverseRigid(&inv, &reference);
    Mat4Mul(&rel, &inv, &kart->bodyPoses[body]);
    if (body == 0) {
        AddInertia(sum, c.frontMass, c.frontInertia, rel, g.frontMass);
        AddParts(sum, kart, 0, rel);
        AddWheel(sum, kart, 0, inv);
        AddWheel(sum, kart, 1, inv);
    } else if (body == 1) {
        AddInertia(sum, c.centralMass, c.centralInertia, rel, g.centralMass);
        AddParts(sum, kart, 1, rel);
        AddCentral(sum, kart, rel);
    } else {
        AddInertia(sum, c.rearMass, c.rearInertia, rel, g.rearMass);
        AddParts(sum, kart, 2, rel);
        AddWheel(sum, kart, 2, inv);
        AddWheel(sum, kart, 3, inv);
    }
}

Vec3 Centre(const dMass& m)
{
    return Vec3{static_cast<float>(m.c[0]), static_cast<float>(m.c[1]), static_cast<float>(m.c[2])};
}

} // namespace

namespace {

void ChassisMassesAt(dMass out[3], const LocalKart* kart, const Mat4 reference[3], bool centreOnly)
{
    for (int b = 0; b < 3; b++) {
        MassSum sum;
        SumReset(&sum, centreOnly);
        AddBody(&sum, kart, b, reference[b]);
        out[b] = sum.m;
    }
}

void TotalMassAt(dMass* out, const LocalKart* kart, const Mat4* reference, int withDriver, bool centreOnly)
{
    MassSum sum;
    SumReset(&sum, centreOnly);
    for (int b = 0; b < 3; b++)
        AddBody(&sum, kart, b, *reference);
    if (withDriver) {
        const KartChassis& c = kart->chassis;
        const Vec3 seat = {kart->geometry.driverMass.x,
                           kart->geometry.driverMass.y + VehRangeValue(&c.seatVertical, c.seatVerticalCurrent),
                           kart->geometry.driverMass.z + VehRangeValue(&c.seatHorizontal, c.seatHorizontalCurrent)};
        const KartDriverData& d = kart->driver;
        Mat4 inv, rel;
        Mat4InverseRigid(&inv, reference);
        Mat4Mul(&rel, &inv, &kart->bodyPoses[1]);
        AddBox(&sum, d.mass, d.inertiaBox[0], d.inertiaBox[1], d.inertiaBox[2], rel, seat);
    }
    *out = sum.m;
}

} // namespace

int KartChassisMassesAt(dMass out[3], const LocalKart* kart, const Mat4 reference[3])
{
    ChassisMassesAt(out, kart, reference, false);
    return 0;
}

int KartChassisMasses(dMass out[3], const LocalKart* kart)
{
    dMass first[3];
    ChassisMassesAt(first, kart, kart->bodyPoses, true);
    Mat4 centred[3];
    for (int b = 0; b < 3; b++)
        centred[b] = Translated(kart->bodyPoses[b], Centre(first[b]));
    ChassisMassesAt(out, kart, centred, false);
    for (int b = 0; b < 3; b++) {
        for (int i = 0; i < 3; i++)
            out[b].c[i] = first[b].c[i];
    }
    return 0;
}

int KartTotalMassAt(dMass* out, const LocalKart* kart, const Mat4* reference, int withDriver)
{
    TotalMassAt(out, kart, reference, withDriver, false);
    return 0;
}

int KartTotalMass(dMass* out, const LocalKart* kart, int withDriver)
{
    dMass first;
    TotalMassAt(&first, kart, &kart->bodyPoses[1], withDriver, true);
    const Mat4 centred = Translated(kart->bodyPoses[1], Centre(first));
    TotalMassAt(out, kart, &centred, withDriver, false);
    for (int i = 0; i < 3; i++)
        out->c[i] = first.c[i];
    return 0;
}

int KartMassUpdate(LocalKart* kart)
{
    // Only the total's mass and centre are kept: its first pass gives both.
    dMass total;
    TotalMassAt(&total, kart, &kart->bodyPoses[1], 0, true);
    kart->totalMass = static_cast<float>(total.mass);
    kart->massCentre = Centre(total);
    dMass bodies[3];
    KartChassisMasses(bodies, kart);
    for (int b = 0; b < 3; b++) {
        kart->massOffset[b] = Centre(bodies[b]);
        bodies[b].c[0] = bodies[b].c[1] = bodies[b].c[2] = 0;
        kart->bodyMass[b] = static_cast<float>(bodies[b].mass);
        if (kart->bodies[b] && bodies[b].mass > 0)
            PhyBodySetMass(kart->bodies[b], &bodies[b]);
    }
    kart->mass = kart->totalMass + kart->driver.mass;
    return 0;
}
