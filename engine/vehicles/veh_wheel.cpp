// The ground under a kart or car tyre: probe fan, weighted fit, tread contact,
// soft ground and radial load.
#include "engine/vehicles/veh_wheel.h"

#include "engine/physics/world_services.h"
#include "engine/core/vec_ops.h"

#include <cmath>
#include <cstring>

// Turns the height of the ground around the bottom of a tyre into the force pressing on it. The
// probe fan feeds the fit, the fit's normal and point feed the tread contact, and that contact's
// penetration is split between soil and tyre before the radial load is taken. Nothing is kept here
// between steps: the caller holds the contact angle, penetration and sink of the last step and
// passes them back in. Penetration and sink are negative into the ground throughout, and the load
// comes out positive.
Vec3 VehUnit(const Vec3& v, const Vec3& fallback)
{
    return Unit(v, fallback);
}

int VehProbeFan(PhysWorld* world, const Mat4* level, float radius, float treadWidth, float centreAngle,
                VehWheelProbe probes[VEH_PROBES])
{
    for (int i = 0; i < VEH_PROBE_ROWS; i++) {
        // Row 2 sits at centreAngle itself. With centreAngle 5, row 0 is at -15 degrees and row 4
        // at 25; positive angles swing the point forward, toward +z.
        const double a = (centreAngle + 10.0 * (i - 2)) * MTH_DEG_TO_RAD;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        for (int j = -1; j <= 1; j++)
            probes[3 * i + (j + 1)].point =
                PointFromFrame(*level, Vec3{0.5f * treadWidth * j, -radius * c, radius * s});
    }
    // The fan asks the ground together: its probes share the look-up of the
    // triangles near the wheel. Each point's answer is its own, whatever
    // the order; the ground's batches take the points four at a time, and
    // asked in small blocks (two rows by two columns, the outer column,
    // the last row) rather than row after row, each four lie closer
    // together, in fewer cells of the ground's lattices.
    static constexpr int kAsked[VEH_PROBES] = {0, 1, 3, 4, 6, 7, 9, 10, 2, 5, 8, 11, 12, 13, 14};
    static_assert(VEH_PROBE_ROWS == 5 && VEH_PROBE_COLUMNS == 3, "the asking order covers the fan");
    Vec3 points[VEH_PROBES];
    SurfaceContact* grounds[VEH_PROBES];
    // Starts at zero so that without a world every probe ends up invalid.
    int asked[VEH_PROBES] = {};
    for (int q = 0; q < VEH_PROBES; q++) {
        points[q] = probes[kAsked[q]].point;
        grounds[q] = &probes[kAsked[q]].ground;
    }
    if (world)
        PhyGroundContactMany(world, points, VEH_PROBES, grounds, asked);
    // The ground records were written straight into their probes through the pointers, but the
    // found flags came back in asking order and must be put back in probe order before they are
    // read.
    int found[VEH_PROBES];
    for (int q = 0; q < VEH_PROBES; q++)
        found[kAsked[q]] = asked[q];
    for (int k = 0; k < VEH_PROBES; k++) {
        VehWheelProbe* p = &probes[k];
        p->valid = found[k] && std::isfinite(p->ground.height);
        p->depth = p->valid ? p->point.y - p->ground.height : 0.0f;
    }
    return 0;
}

int VehProbeFit(const VehWheelProbe probes[VEH_PROBES], const float weights[VEH_PROBES], VehContactFit* fit)
{
    std::memset(fit, 0, sizeof(*fit));
    double sum = 0.0;
    int deepest = -1;
    for (int i = 0; i < VEH_PROBES; i++) {
        if (!probes[i].valid)
            continue;
        sum += weights[i];
        if (deepest < 0 || probes[i].depth < probes[deepest].depth)
            deepest = i;
    }
    if (deepest < 0)
        return 1;
    Vec3 n{0.0f, 0.0f, 0.0f}, p{0.0f, 0.0f, 0.0f};
    // Dividing by the sum of the valid weights keeps the result a true average when probes miss:
    // weights 1, 1 and 2 with the last one invalid give 0.5 and 0.5. If the valid probes all weigh
    // 0, the deepest one's ground stands alone.
    if (sum > 0.0) {
        for (int i = 0; i < VEH_PROBES; i++) {
            if (!probes[i].valid)
                continue;
            const float w = static_cast<float>(weights[i] / sum);
            const SurfaceContact& g = probes[i].ground;
            n = n + Vec3{g.normal[0], g.normal[1], g.normal[2]} * w;
            p = p + Vec3{g.x, g.height, g.z} * w;
        }
    } else {
        const SurfaceContact& g = probes[deepest].ground;
        n = Vec3{g.normal[0], g.normal[1], g.normal[2]};
        p = Vec3{g.x, g.height, g.z};
    }
    fit->normal = Unit(n, Vec3{0.0f, 1.0f, 0.0f});
    fit->point = p;
    fit->cls = probes[deepest].ground.cls;
    fit->deformable = probes[deepest].ground.fromGrid;
    return 0;
}

int VehTreadAgainstGround(const Mat4* level, float radius, float treadWidth, const VehContactFit* fit,
                          VehTreadContact* out)
{
    std::memset(out, 0, sizeof(*out));
    const Vec3 n = fit->normal;
    const Vec3 nl = ToFrame(*level, n);
    // Gives the direction opposite the normal once its part along the axle is dropped, in the
    // fan's own angle convention, so it can centre the next fan. A wheel-frame normal of (0,
    // 0.985, -0.174) gives 10 degrees.
    const double phi = std::atan2(-static_cast<double>(nl.z), static_cast<double>(nl.y));
    const float c = static_cast<float>(std::cos(phi)), s = static_cast<float>(std::sin(phi));
    out->angle = static_cast<float>(phi * MTH_RAD_TO_DEG);
    const Vec3 d = FromFrame(*level, Vec3{0.0f, -c, s});
    out->direction = d;

    const Vec3 centre = Origin(*level);
    Plane hub, ground;
    MthPlaneFromPointNormal(&hub, &centre, &n);
    MthPlaneFromPointNormal(&ground, &fit->point, &n);
    Vec3 b[3];
    float t[3] = {0.0f, 0.0f, 0.0f};
    float sum = 0.0f;
    for (int j = 0; j < 3; j++) {
        b[j] = PointFromFrame(*level, Vec3{0.5f * treadWidth * (j - 1), -radius * c, radius * s});
        float tj;
        // A point below the hub plane reaches it by going backward along d, so its t is negative.
        // A leaning wheel makes them differ: -0.28, -0.30 and -0.32 give shares of 0.31, 0.33 and
        // 0.36.
        if (MthPlaneDistance(&b[j], &hub) < 0.0f && MthRayPlane(&hub, &b[j], &d, &tj, nullptr) == 0 && tj < 0.0f) {
            t[j] = tj;
            sum += tj;
        }
    }
    if (!(sum < 0.0f))
        return 0;
    Vec3 loaded{0.0f, 0.0f, 0.0f};
    for (int j = 0; j < 3; j++) {
        out->shares[j] = t[j] / sum;
        loaded = loaded + b[j] * out->shares[j];
    }
    float p, tc;
    Vec3 q, cp;
    if (MthRayPlane(&ground, &loaded, &d, &p, &q) != 0)
        return 0;
    // Written even when the point is above the ground, so callers must test contact before using
    // them.
    out->penetration = p;
    out->forcePoint = q;
    if (p < 0.0f && MthRayPlane(&ground, &b[1], &d, &tc, &cp) == 0) {
        out->centrePoint = cp;
        out->contact = 1;
    }
    return 0;
}

// A result of 0 makes VehSoftGround report no sink and no force.
float VehSoftGroundStiffness(int cls)
{
    switch (cls) {
    case 4:
    case 7:
    case 12:
        return 20000.0f;
    case 5:
        return 10000.0f;
    case 9:
        return 36000.0f;
    case 10:
        return 15000.0f;
    case 11:
        return 40000.0f;
    default:
        return 0.0f; // track classes, rock, and classes no table names
    }
}

int VehSoftGround(const VehSoilLaw* law, int cls, float penetration, float tyreStiffness, float treadWidth,
                  float previousSink, float dt, float* sink, float* force)
{
    *sink = 0.0f;
    *force = 0.0f;
    const float ks = VehSoftGroundStiffness(cls);
    if (!(ks > 0.0f) || !(tyreStiffness > 0.0f) || !(dt > 0.0f))
        return 0;
    const float K = ks * treadWidth * law->widthFactor;
    if (!(K > 0.0f))
        return 0;
    // Soil and tyre act as two springs in series. With K 50000, tyre stiffness 150000 and
    // penetration -0.02, the sink is -0.015 and the tyre keeps -0.005, 750 N each when the
    // exponent is 1.
    const float s = penetration / (K / tyreStiffness + 1.0f);
    const double damping = 0.2 * std::sqrt(std::fmax(0.0, 0.25 * law->dampingMass * K));
    *sink = s;
    *force = static_cast<float>(std::pow(std::fabs(static_cast<double>(s)), law->exponent) * K -
                                damping * (s - previousSink) / dt);
    return 0;
}

float VehRadialLoad(float penetration, float previousPenetration, float tyreStiffness, float damper, float soilForce,
                    float dt)
{
    // Compression makes the rate negative: going from -0.010 to -0.012 in 0.001 s is -2 m/s, which
    // a damper of 500 turns into 1000 N.
    const float rate = dt > 0.0f ? (penetration - previousPenetration) / dt : 0.0f;
    const float damping = rate < 0.0f ? -rate * damper : 0.0f;
    return damping - penetration * tyreStiffness + soilForce;
}
