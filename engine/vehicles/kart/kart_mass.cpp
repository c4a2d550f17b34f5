// The kart's mass distribution: chassis bodies with what rides on them, the
// engine, ballast, fuel or batteries, the tyres, and the driver.
#include "engine/vehicles/kart/kart_step.h"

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

// Adds mass m, given at point of a carrier whose pose relative to the sum's
// reference is rel, to sum.
void AddAt(dMass* sum, dMass m, const Mat4& rel, const Vec3& point)
{
    VehMassTransform(&m, &rel, &point);
    dMassAdd(sum, &m);
}

void AddInertia(dMass* sum, float mass, const Vec3& inertia, const Mat4& rel, const Vec3& point)
{
    if (!Positive(mass))
        return;
    dMass m;
    dMassSetZero(&m);
    dMassSetParameters(&m, mass, 0, 0, 0, inertia.x, inertia.y, inertia.z, 0, 0, 0);
    AddAt(sum, m, rel, point);
}

// A box of zero mass or size is left out rather than giving 0/0.
void AddBox(dMass* sum, float mass, float x, float y, float z, const Mat4& rel, const Vec3& point)
{
    if (!Positive(mass) || !Positive(x) || !Positive(y) || !Positive(z))
        return;
    dMass m;
    dMassSetZero(&m);
    dMassSetBoxTotal(&m, mass, x, y, z);
    AddAt(sum, m, rel, point);
}

void AddParts(dMass* sum, const LocalKart* kart, int body, const Mat4& rel)
{
    for (int p = 0; p < kart->parts.count; p++) {
        const DetachablePart& part = kart->parts.parts[p];
        if (part.parentBody != body || part.isDetached)
            continue;
        AddBox(sum, part.mass, part.inertiaBox.x, part.inertiaBox.y, part.inertiaBox.z, rel, part.massPosition);
    }
}

void AddWheel(dMass* sum, const LocalKart* kart, int wheel, const Mat4& inverseReference)
{
    const KartWheel& w = kart->wheels[wheel];
    if (!Positive(w.tyre.mass) || !Positive(w.tyre.radius) || !Positive(w.tyre.width))
        return;
    dMass m;
    dMassSetZero(&m);
    dMassSetCylinderTotal(&m, w.tyre.mass, 1, w.tyre.radius, w.tyre.width);
    Mat4 rel;
    Mat4Mul(&rel, &inverseReference, &w.levelFrame);
    AddAt(sum, m, rel, Vec3{0.0f, 0.0f, 0.0f});
}

// What rides on the central body besides its own mass: engine, ballast, and
// fuel or batteries.
void AddCentral(dMass* sum, const LocalKart* kart, const Mat4& rel)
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
void AddBody(dMass* sum, const LocalKart* kart, int body, const Mat4& reference)
{
    const KartChassisData& c = kart->chassis;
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

int KartChassisMassesAt(dMass out[3], const LocalKart* kart, const Mat4 reference[3])
{
    for (int b = 0; b < 3; b++) {
        dMassSetZero(&out[b]);
        AddBody(&out[b], kart, b, reference[b]);
    }
    return 0;
}

int KartChassisMasses(dMass out[3], const LocalKart* kart)
{
    dMass first[3];
    KartChassisMassesAt(first, kart, kart->bodyPoses);
    Mat4 centred[3];
    for (int b = 0; b < 3; b++)
        centred[b] = Translated(kart->bodyPoses[b], Centre(first[b]));
    KartChassisMassesAt(out, kart, centred);
    for (int b = 0; b < 3; b++) {
        for (int i = 0; i < 3; i++)
            out[b].c[i] = first[b].c[i];
    }
    return 0;
}

int KartTotalMassAt(dMass* out, const LocalKart* kart, const Mat4* reference, int withDriver)
{
    dMassSetZero(out);
    for (int b = 0; b < 3; b++)
        AddBody(out, kart, b, *reference);
    if (withDriver) {
        const KartChassisData& c = kart->chassis;
        const Vec3 seat = {kart->geometry.driverMass.x,
                           kart->geometry.driverMass.y + VehRangeValue(&c.seatVertical, c.seatVerticalCurrent),
                           kart->geometry.driverMass.z + VehRangeValue(&c.seatHorizontal, c.seatHorizontalCurrent)};
        const KartDriverData& d = kart->driver;
        Mat4 inv, rel;
        Mat4InverseRigid(&inv, reference);
        Mat4Mul(&rel, &inv, &kart->bodyPoses[1]);
        AddBox(out, d.mass, d.inertiaBox[0], d.inertiaBox[1], d.inertiaBox[2], rel, seat);
    }
    return 0;
}

int KartTotalMass(dMass* out, const LocalKart* kart, int withDriver)
{
    dMass first;
    KartTotalMassAt(&first, kart, &kart->bodyPoses[1], withDriver);
    const Mat4 centred = Translated(kart->bodyPoses[1], Centre(first));
    KartTotalMassAt(out, kart, &centred, withDriver);
    for (int i = 0; i < 3; i++)
        out->c[i] = first.c[i];
    return 0;
}

int KartMassUpdate(LocalKart* kart)
{
    dMass total;
    KartTotalMass(&total, kart, 0);
    kart->totalMass = static_cast<float>(total.mass);
    kart->massCentre = Centre(total);
    dMass bodies[3];
    KartChassisMasses(bodies, kart);
    for (int b = 0; b < 3; b++) {
        kart->massOffset[b] = Centre(bodies[b]);
        bodies[b].c[0] = bodies[b].c[1] = bodies[b].c[2] = 0;
        kart->bodyMass[b] = static_cast<float>(bodies[b].mass);
        if (kart->bodies[b] && bodies[b].mass > 0)
            dBodySetMass(kart->bodies[b], &bodies[b]);
    }
    kart->mass = kart->totalMass + kart->driver.mass;
    return 0;
}
