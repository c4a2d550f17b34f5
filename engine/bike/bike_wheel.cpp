// The wheel step: the tyre as a torus around the wheel centre, probed at
// fifteen points around the last contact, with a series-spring model of the
// carcass and the soft ground under it.
#include "engine/bike/bike_wheel.h"

#include "engine/bike/bike_step_math.h"
#include "engine/bike/local_bike.h"
#include "engine/core/debug_assert.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kDegToRad = static_cast<float>(MTH_DEG_TO_RAD);
constexpr float kRadToDeg = static_cast<float>(MTH_RAD_TO_DEG);
constexpr float kPitchOffsets[5] = {-20.0f, -10.0f, 0.0f, 10.0f, 20.0f};
constexpr float kLeanOffsets[3] = {-30.0f, 0.0f, 30.0f};

// Tyre frame G at the wheel centre: spin axis, up, forward.
Mat4 TyreFrame(dBodyID body)
{
    // ODE stores the rotation by rows of four, so elements 0, 4 and 8 form the first column: the
    // wheel's spin axis in the world.
    const dReal* R = dBodyGetRotation(body);
    const Vec3 x = Unit(Vec3{static_cast<float>(R[0]), static_cast<float>(R[4]), static_cast<float>(R[8])},
                        Vec3{1.0f, 0.0f, 0.0f});
    Vec3 f, up;
    // Forward and up are derived from the spin axis and the world's vertical, so the frame does
    // not turn with the wheel. With the wheel lying flat the axis is vertical and the product
    // vanishes; a fixed direction is then made square to the axis.
    if (TryUnit(&f, Cross(x, Vec3{0.0f, 1.0f, 0.0f}))) {
        up = Cross(f, x);
    } else {
        f = Vec3{0.0f, 0.0f, 1.0f};
        up = Unit(Cross(f, x), Vec3{-1.0f, 0.0f, 0.0f});
        f = Cross(x, up);
    }
    return Frame(x, up, f, V3(dBodyGetPosition(body)));
}

// The mass of the bike's bodies as BikeSetMasses last set them.
float BodiesMass(const LocalBike* bike)
{
    const dBodyID bodies[6] = {bike->chassis.body,        bike->steering.body,  bike->frontSuspension.body,
                               bike->rearSuspension.body, bike->wheels[0].body, bike->wheels[1].body};
    float total = 0.0f;
    for (dBodyID b : bodies) {
        // Bodies that do not exist are left out of the sum.
        if (!b)
            continue;
        dMass m;
        dBodyGetMass(b, &m);
        total += static_cast<float>(m.mass);
    }
    return total;
}

float SoftDamping(float share, float k, float rate)
{
    // A negative rate means the ground is being pressed deeper. On the way back up there is no
    // damping, so the ground cannot hold the wheel down.
    if (rate >= 0.0f)
        return 0.0f;
    // The load carried by the spring divided by 9.81 stands for the mass, times the stiffness.
    // With a share of -0.01 and k = 10000 that is about 102000; at a rate of -0.1 the result is
    // about 128.
    const float q = -share * k / 9.81f * k;
    return -4.0f * std::sqrt(q > 0.0f ? q : 0.0f) * rate;
}

// When any is false no probe found ground and the other members are zero, so check it before using
// them.
struct Probe {
    Vec3 point, normal;
    int32_t cls, source;
    float minGap;
    bool any;
};

// Steps 3 to 5: query the ground under the fifteen probes and average.
Probe RunProbes(LocalBike* bike, int i, const Mat4& G, float rc, float rt)
{
    BikeWheel* w = &bike->wheels[i];
    BikeWheelContact* c = &bike->contact[i];
    Probe out = {};
    float weights = 0.0f;
    Vec3 n = {0, 0, 0}, p = {0, 0, 0};
    int best = -1;
    // The three lean angles' terms, worked out once for the five pitches.
    float ring[3], across[3];
    for (int b = 0; b < 3; b++) {
        // Places three points on the tread's cross-section: ring is their distance from the spin
        // axis, across their offset along it. With rc = 0.24, rt = 0.06 and a lean of 30 degrees,
        // these are 0.292 and 0.03.
        const float ph = (c->contact_lean_deg + kLeanOffsets[b]) * kDegToRad;
        ring[b] = rc + rt * std::cos(ph);
        across[b] = rt * std::sin(ph);
    }
    // The fifteen probes ask the ground together: they share one look-up of
    // the triangles near the wheel.
    Vec3 points[15];
    SurfaceContact* grounds[15];
    int found[15];
    // PointFromFrame's terms, the spin axis's share once for each lean.
    const Vec3 o = Origin(G), axis = Col(G, 0), up = Col(G, 1), ahead = Col(G, 2);
    const Vec3 aside[3] = {axis * across[0], axis * across[1], axis * across[2]};
    for (int a = 0; a < 5; a++) {
        const float th = (c->contact_pitch_deg + kPitchOffsets[a]) * kDegToRad;
        const float cth = std::cos(th), sth = std::sin(th);
        for (int b = 0; b < 3; b++) {
            ContactSample* s = &w->samples[3 * a + b];
            s->point = o + (aside[b] + up * (-ring[b] * cth) + ahead * (ring[b] * sth));
            points[3 * a + b] = s->point;
            // The query writes straight into the wheel's samples, so the loop after it finds the
            // ground data there.
            grounds[3 * a + b] = &s->ground;
        }
    }
    PhyGroundContactMany(bike->world, points, 15, grounds, found);
    float bestGap = 0.0f;
    for (int j = 0; j < 15; j++) {
        ContactSample* s = &w->samples[j];
        const float height = s->ground.height;
        // A height that is not finite counts as a miss; let through, it would spoil the averaged
        // point and normal.
        s->hit = found[j] && std::isfinite(height);
        if (!s->hit) {
            s->gap = 0.0f;
            continue;
        }
        // Measured straight up, not along the normal; negative when the probe is below the ground.
        const float gap = points[j].y - height;
        s->gap = gap;
        const Vec3 gn = {s->ground.normal[0], s->ground.normal[1], s->ground.normal[2]};
        n = n + gn * s->weight;
        p = p + Vec3{s->ground.x, height, s->ground.z} * s->weight;
        weights += s->weight;
        // Class and source cannot be averaged, so they are taken from the probe that lies deepest.
        // On equal gaps the earlier probe stays.
        if (best < 0 || gap < bestGap)
            best = j, bestGap = gap;
    }
    if (best < 0)
        return out;
    out.any = true;
    out.normal = Unit(n, Vec3{0.0f, 1.0f, 0.0f});
    // If the hit samples have no weight there is no average, and the deepest probe's own position
    // is used.
    out.point = weights > 0.0f ? p * (1.0f / weights) : w->samples[best].point;
    out.cls = w->samples[best].ground.cls;
    out.source = w->samples[best].ground.fromGrid;
    out.minGap = w->samples[best].gap;
    return out;
}

// Step 8: the tread's cross-section pressed into soft ground. The fitted
// point and normal in O's x-y plane; false when no tread point penetrates.
bool FitSoftProfile(LocalBike* bike, int i, const Mat4& O, Vec3 P, Vec3 N, float k, float d, float kt, Vec3* fitPoint,
                    Vec3* fitNormal)
{
    BikeWheelContact* c = &bike->contact[i];
    const TyreData* t = bike->wheels[i].tyre;
    const float rt = static_cast<float>(t->torusRadius);
    // Below, the ground is a line with y depending on x, which a nearly sideways normal cannot
    // give.
    if (std::fabs(N.y) < 1e-6f)
        return false;
    const float slope = -N.x / N.y;
    float xs[BIKE_SINKAGE_POINTS], ys[BIKE_SINKAGE_POINTS], gs[BIKE_SINKAGE_POINTS];
    float sumPen = 0.0f;
    int n = 0;
    for (int j = 0; j < BIKE_SINKAGE_POINTS; j++) {
        // Spreads the points over the tread's arc: j = 10 is the middle and j = 0 the edge at
        // minus the tread's half-angle.
        const float a = (static_cast<float>(j - 10) / 10.0f) * static_cast<float>(t->width) * kDegToRad;
        float x = rt * std::sin(a), y = -rt * std::cos(a);
        // Height of the tread point above the ground line; negative means it has sunk in.
        const float g = y - (P.y + slope * (x - P.x));
        if (g < 0.0f) {
            float X, s, b;
            BikeSoftSplit(g, k, d, kt, &X, &s, &b);
            // Example: a tread point at -0.060 with g = -0.020, of which the ground takes -0.015.
            // The remaining -0.005 is the tyre's, and the point rises to -0.055.
            y -= g - s - b; // the tyre's share lifts the tread point
        }
        xs[j] = x, ys[j] = y, gs[j] = g;
        c->sinkage_profile[j] = PointFromFrame(O, Vec3{x, y, 0.0f});
        if (g <= 0.0f) {
            sumPen += -g;
            n++;
        }
    }
    if (n == 0)
        return false;
    float sx = 0.0f, sy = 0.0f;
    for (int j = 0; j < BIKE_SINKAGE_POINTS; j++) {
        if (gs[j] > 0.0f)
            continue;
        const float wj = sumPen > 0.0f ? -gs[j] / sumPen : 1.0f / static_cast<float>(n);
        sx += wj * xs[j];
        sy += ys[j];
    }
    // One point gives no line to fit, so the probes' normal is kept.
    if (n == 1) {
        *fitPoint = Vec3{sx, sy, P.z};
        *fitNormal = N;
        return true;
    }
    const float xm = sx / static_cast<float>(n), ym = sy / static_cast<float>(n);
    float num = 0.0f, den = 0.0f;
    for (int j = 0; j < BIKE_SINKAGE_POINTS; j++) {
        if (gs[j] > 0.0f)
            continue;
        num += (ys[j] - ym) * (xs[j] - xm);
        den += (xs[j] - xm) * (xs[j] - xm);
    }
    const float m = den > 0.0f ? num / den : 0.0f;
    *fitPoint = Vec3{xm, ym, P.z};
    *fitNormal = Unit(Vec3{-m, 1.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    return true;
}

void ClearLoad(BikeWheelContact* c)
{
    // The zeroed deflections are what the next contact's rates are measured from. Contact point,
    // normal and frame are left as they last were.
    c->in_contact = 0;
    c->radial_force = 0.0f;
    c->tyre_deflection = c->soft_deflection = c->base_deflection = 0.0f;
    c->tyre_rate = c->soft_rate = c->base_rate = 0.0f;
    c->soft_contact = 0;
    c->soft_stiffness = 0.0f;
}

void Temperatures(LocalBike* bike, int i, float dt)
{
    BikeWheel* w = &bike->wheels[i];
    BikeWheelContact* c = &bike->contact[i];
    // Without a fitted set the pressure is not updated either.
    if (w->tyreSetCurrent < 0 || w->tyreSetCurrent >= w->tyreSetCount)
        return;
    TyreSet* set = &w->tyreSets[w->tyreSetCurrent];
    const double air = bike->world ? bike->world->weather.airTemperature : 20.0;
    const double v = bike->derived.speed;
    double carcass = bike->run.carcassTemperature[i];
    for (double& T : set->zone_temperature) {
        // Cooling towards the air in two parts, one at rest and one that grows with the bike's
        // speed.
        T += (air - T) * w->thermal[0] * dt;
        T += (air - T) * v * w->thermal[1] * dt;
    }
    for (double& T : set->zone_temperature) {
        // What a zone gives up the carcass gains. The carcass changes from zone to zone within the
        // loop, so the later zones meet the value the earlier ones left.
        const double e = (T - carcass) * w->thermal[2] * dt;
        carcass += e;
        T -= e;
    }
    bike->run.carcassTemperature[i] = static_cast<float>(carcass);
    // Pressure follows the absolute temperature at constant volume; 100 is added to get from gauge
    // to absolute pressure and taken off again. Cold pressure 200 set at 20 degrees, with the
    // carcass at 60, gives 300 * 333.15 / 293.15 - 100, about 241. A reference at or below
    // absolute zero keeps the cold pressure.
    const double ref = bike->run.wheelReferenceTemperature[i] + 273.15;
    c->pressure = ref > 0.0 ? static_cast<float>((c->cold_pressure + 100.0) * (carcass + 273.15) / ref - 100.0)
                            : c->cold_pressure;
}

} // namespace

// Gives the stiffness k of the soft layer and the depth d at which it is fully pressed. In each
// pair k * d comes to 600, so the kinds of ground differ in how far they give, not in the load
// that bottoms them. Other classes return 0 with both values zero, and must not go on to
// BikeSoftSplit, which divides by k.
int BikeSoftGround(int cls, float* k, float* d)
{
    *k = 0.0f;
    *d = 0.0f;
    switch (cls) {
    case SURF_CLASS_GRASS:
    case SURF_CLASS_SOIL:
        *k = 12000.0f, *d = 0.05f;
        return 1;
    case SURF_CLASS_SAND:
        *k = 7000.0f, *d = 0.0857143f;
        return 1;
    case SURF_CLASS_ARTIFICIAL_TURF:
    case SURF_CLASS_COMPACT_SOIL:
        *k = 18000.0f, *d = 0.0333333f;
        return 1;
    case SURF_CLASS_SOFT_SOIL:
    case SURF_CLASS_GRAVEL:
        *k = 10000.0f, *d = 0.06f;
        return 1;
    default:
        return 0;
    }
}

int BikeSurfacePaved(int cls)
{
    return SurfaceClassPaved(cls);
}

// Splits the overlap V (negative) over three springs in series: tyre kt, soft layer k and the
// firmer base W, which carry the same load. With k = 10000, kt = 150000 and V = -0.01, W is 300000
// and the layer takes -0.00909, the base -0.0003 and the tyre the remaining -0.0006; each then
// carries about 91.
void BikeSoftSplit(float V, float k, float d, float kt, float* X, float* s, float* b)
{
    const float W = 3000.0f * std::sqrt(k);
    *X = V / ((1.0f / (1.0f / W + 1.0f / k)) / kt + 1.0f);
    *s = *X / (k / W + 1.0f);
    if (*s >= -d) {
        *b = *X - *s;
        return;
    }
    *s = -d;
    // The layer is fully pressed, so s stays at -d and further overlap goes to tyre and base. a is
    // the base's deflection at the moment this happens, which joins both branches without a jump.
    // In the example above, with d = 0.06, that is at V = -0.066.
    const float a = -d * k / W;
    *b = (V + d - a - (k / kt) * (-d)) / (W / kt + 1.0f) + a;
}

// One step of one wheel: probe the ground, find the overlap, apply the load, then hand over to
// BikeTyreContact for friction and to Temperatures for heat. It reads deflections, pressure and
// tread positions left by the previous step, so it should run once per wheel and step.
int BikeWheelStep(LocalBike* bike, int i, float dt)
{
    MRV_ASSERT(i == BIKE_WHEEL_FRONT || i == BIKE_WHEEL_REAR);
    BikeWheel* w = &bike->wheels[i];
    BikeWheelContact* c = &bike->contact[i];
    const TyreData* t = w->tyre;
    if (!w->body || !t || !bike->world)
        return 0;

    const Mat4 G = TyreFrame(w->body);
    const Vec3 axis = Col(G, 0), centre = Origin(G);
    c->tyre_frame = G;
    c->wheel_omega = Dot(V3(dBodyGetAngularVel(w->body)), axis);
    // The tyre grows with spin: 10 revolutions per second at 0.0005 each add 0.005, whichever way
    // it turns.
    const float R = static_cast<float>(t->radius + t->radiusRps * std::fabs(c->wheel_omega) / (2.0 * MTH_PI));
    // The pressure is the one Temperatures left at the end of the last step, so a warm tyre is
    // stiffer.
    const float kt = static_cast<float>(t->springFactor * c->pressure + t->springBase);
    const float rt = static_cast<float>(t->torusRadius);
    const float rc = R - rt;
    c->outer_radius = R;
    c->radial_stiffness = kt;
    c->low_point = PointFromFrame(G, Vec3{0.0f, static_cast<float>(t->torusRadius - t->radius), 0.0f});

    const Probe probe = RunProbes(bike, i, G, rc, rt);
    if (probe.any) {
        int section;
        float dist, lat, groove, marbles, wet;
        // When the query fails, the track position, groove, marbles and wetness of the last
        // success stay in use.
        if (PhyTrackQuerySurface(bike->world, probe.point.x, probe.point.z, probe.point.y, &section, &dist, &lat,
                                 &groove, &marbles, &wet) == 0) {
            c->track_section = section;
            c->track_distance = dist, c->track_lateral = lat;
            c->groove = groove, c->marbles = marbles, c->wetness = wet;
        }
        // Positive while the gap is closing. It needs a hit in the last step as well, so it has to
        // be read before probe_hit is renewed below.
        c->gap_rate = c->probe_hit && dt > 0.0f ? (c->min_gap - probe.minGap) / dt : 0.0f;
        c->min_gap = probe.minGap;
        c->surface_class = probe.cls;
        c->surface_source = probe.source;
        c->ground_point = probe.point;
        c->ground_normal = probe.normal;
    }
    c->probe_hit = probe.any ? 1 : 0;

    // Contact frame O on the torus centre circle facing the ground.
    const Vec3 nG = ToFrame(G, probe.any ? probe.normal : Col(G, 1));
    // The angle about the spin axis at which the wheel faces the ground. hubDir is then the ground
    // normal laid into the wheel's plane. Without a hit the wheel's own up is used and psi is 0.
    const float psi = std::atan2(-nG.z, nG.y);
    const Vec3 hubDir = FromFrame(G, Vec3{0.0f, std::cos(psi), -std::sin(psi)});
    const Vec3 q = centre - hubDir * rc;
    const Mat4 O = Frame(axis, hubDir, Cross(axis, hubDir), q);
    c->towards_hub = hubDir;
    // Saved before the new values are written: BikeTyreContact takes its velocities from these
    // pairs.
    c->prev_tread_bottom = c->tread_bottom;
    c->prev_halfway = c->halfway;
    c->tread_bottom = centre - hubDir * static_cast<float>(t->radius);

    float k = 0.0f, depth = 0.0f;
    const bool soft = probe.any && BikeSoftGround(probe.cls, &k, &depth);
    bool touching = probe.any;
    Vec3 nc = probe.normal;
    float V = 0.0f;
    if (touching) {
        // Distance from the torus centre circle to the ground plane, less the tread's radius. A
        // distance of 0.05 with rt = 0.06 gives -0.01, an overlap.
        V = Dot(q - probe.point, probe.normal) - rt;
        if (soft) {
            const Vec3 PO = PointToFrame(O, probe.point), NO = ToFrame(O, probe.normal);
            Vec3 fp, fn;
            // On soft ground a tread point must have sunk in as well, and the fitted profile then
            // supplies the contact normal.
            touching = FitSoftProfile(bike, i, O, PO, NO, k, depth, kt, &fp, &fn);
            if (touching)
                nc = Unit(FromFrame(O, fn), probe.normal);
        }
        touching = touching && V < 0.0f;
    }

    // Must come before in_contact changes; BikeTyreContact needs the state of both steps.
    c->was_in_contact = c->in_contact;
    if (touching) {
        Vec3 cp = q - probe.normal * (V + rt);
        float X = 0.0f, s = 0.0f, b = 0.0f, Fs = 0.0f, Fb = 0.0f;
        if (soft) {
            BikeSoftSplit(V, k, depth, kt, &X, &s, &b);
            const float W = 3000.0f * std::sqrt(k);
            // Rates compare with the deflections of the last step, so they are formed before those
            // fields are overwritten further down.
            c->soft_rate = (s - c->soft_deflection) / dt;
            c->base_rate = (b - c->base_deflection) / dt;
            Fs = SoftDamping(s, k, c->soft_rate) - s * k;
            Fb = SoftDamping(b, W, c->base_rate) - b * W;
            c->display_point = cp + nc * (X * 0.5f);
            // X is negative, so the contact point moves down into the ground, while the display
            // point stays halfway.
            cp = cp + nc * X;
        } else {
            c->soft_rate = c->base_rate = 0.0f;
            c->display_point = cp;
        }
        const float delta = V - s - b;
        c->tyre_rate = (delta - c->tyre_deflection) / dt;
        // The damper acts while the tyre is being compressed and not on its way back, so it cannot
        // pull the wheel towards the ground.
        float Fr = -delta * kt + (c->tyre_rate < 0.0f ? -c->tyre_rate * static_cast<float>(t->damper) : 0.0f);
        if (soft && Fs + Fb >= 0.0f) {
            // Limits the soft ground's part to five times the weight of the bodies and rider: for
            // a mass of 200 that is 9810. This holds back the spike a sudden landing would give.
            const float cap = 5.0f * 9.81f * (BodiesMass(bike) + static_cast<float>(bike->rider.bodyMass));
            Fr += Fs + Fb < cap ? Fs + Fb : cap;
        }
        c->radial_force = Fr;
        c->tyre_deflection = delta, c->soft_deflection = s, c->base_deflection = b;
        c->soft_stiffness = soft ? k : 0.0f;
        c->soft_contact = soft ? 1 : 0;
        c->in_contact = 1;
        c->prev_contact_point = c->contact_point;
        c->contact_point = cp;
        c->contact_normal = nc;
        c->halfway = c->display_point;
        const Vec3 F = nc * Fr;
        dBodyAddForceAtPos(w->body, F.x, F.y, F.z, cp.x, cp.y, cp.z);
        if (soft) {
            // The direction of rolling in the contact plane, along which SoftGroundForces measures
            // speed and pushes back.
            const Vec3 roll = Unit(Cross(nc, axis), Col(G, 2));
            c->soft_frame = Frame(roll, nc, Cross(roll, nc), cp);
        }
    } else {
        ClearLoad(c);
        c->halfway = c->tread_bottom;
    }

    // The probes of the next step centre on where the ground lies now.
    if (probe.any) {
        c->contact_pitch_deg = psi * kRadToDeg;
        const Vec3 y2 = {0.0f, std::cos(psi), -std::sin(psi)};
        const Vec3 n2 = {nG.x, Dot(nG, y2), Dot(nG, Cross(Vec3{1.0f, 0.0f, 0.0f}, y2))};
        // Lean of the ground normal out of the wheel's plane, with the sign that moves the probes
        // to the side touching the ground.
        c->contact_lean_deg = std::atan2(-n2.x, n2.y) * kRadToDeg;
    }

    // Runs in the air too, where it clears the slip. Temperatures follows, so the heat just made
    // is already in the zones when they cool and set the pressure for the next step.
    BikeTyreContact(bike, i, dt);
    Temperatures(bike, i, dt);
    return 0;
}
