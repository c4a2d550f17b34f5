// Performance queries over a local bike's data and setup.
#include "engine/bike/bike_queries.h"

#include "engine/core/maths_inline.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_vehicles.h"

#include <cmath>

namespace {

// Answers questions about a bike's cornering, braking, pedal demand, suspension and steering
// damper from its present data, without changing it. Each query clears the outputs it was given,
// looks the bike up by id and returns 1 when there is none, so a failed call still leaves zeros.
// The speed and pedal queries share the total mass, grip and load helpers, while the two damper
// queries share one force law. Results pass through Finite, which turns a non-finite double into
// zero before narrowing.
constexpr double kRho = 1.225f; // air density as the bike holds it
constexpr double kG = 9.81;

float DiscMass(const BikeWheel& w)
{
    if (w.discCount <= 0)
        return 0.0f;
    // An index outside the list is pulled to its nearest end: with 3 discs, 5 reads disc 2 and -1
    // reads disc 0.
    const int d = w.discCurrent < 0 ? 0 : (w.discCurrent >= w.discCount ? w.discCount - 1 : w.discCurrent);
    return static_cast<float>(w.discs[d].mass);
}

// Bike and rider: chassis, steering, fork, swingarm, each wheel with its
// disc, rider.
double TotalMass(const LocalBike* bike)
{
    const TyreData* ft = bike->wheels[0].tyre;
    const TyreData* rt = bike->wheels[1].tyre;
    return bike->chassis.mass + bike->steering.mass + bike->frontSuspension.mass + bike->rearSuspension.mass +
           (ft ? ft->mass : 0.0) + DiscMass(bike->wheels[0]) + (rt ? rt->mass : 0.0) + DiscMass(bike->wheels[1]) +
           bike->rider.bodyMass;
}

// Narrowed after the check: a double beyond float's range comes out infinite.
float Finite(double v)
{
    return static_cast<float>(MthFiniteOrZero(v));
}

// Drag (negative), wheel load and rolling resistance at speed v.
struct Loads {
    double drag, load, rolling;
};

Loads LoadsAt(const LocalBike* bike, double M, double v)
{
    const BikeAero& a = bike->aero;
    Loads l;
    // Drag and rolling resistance are negative so that callers can add them to a driving force.
    // Rolling is 0.3% of the load: 3000 N gives -9 N.
    l.drag = a.areaZ * a.cx * kRho * -0.5 * v * v;
    l.load = a.cl * kRho * a.areaZ * 0.5 * v * v + M * kG;
    l.rolling = l.load * -0.01 * 0.3;
    return l;
}

double BrakingGrip(const LocalBike* bike)
{
    // Nine tenths of the mean of both tyres' mu_x as the contact records hold it now: 1.2 on both
    // gives 1.08.
    return 0.9 * (bike->contact[0].mu_x + bike->contact[1].mu_x) / 2.0;
}

float DamperForce(const BikeDamperLaw& law, double u)
{
    const bool three = law.threeStage != 0;
    const float* k = u < 0.0 ? law.bump : law.rebound;
    const double t0 = u < 0.0 ? law.bumpThreshold[0] : law.reboundThreshold[0];
    const double t1 = u < 0.0 ? law.bumpThreshold[1] : law.reboundThreshold[1];
    // Thresholds are negative in bump: past a threshold means beyond it in
    // the direction of u.
    auto past = [u](double t) { return u < 0.0 ? u < t : u > t; };
    if (!past(t0))
        return Finite(-k[0] * u);
    // Each stage adds its own slope from where the last one ended, so the force has no jump at a
    // threshold. Rebound slopes 1000, 500, 200 with thresholds 0.1 and 0.3 give -100 - 100 - 40 =
    // -240 at u = 0.5; with two stages, -100 - 200 = -300.
    double f = -k[0] * t0;
    if (three && past(t1))
        f += -k[1] * (t1 - t0) - k[2] * (u - t1);
    else
        f += -k[1] * (u - t0);
    return Finite(f);
}

} // namespace

int BikeQueryCornerSpeed(int id, float* out, float r, float a)
{
    if (out)
        *out = 0.0f;
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !out)
        return 1;
    const double M = TotalMass(bike);
    const double mu = 0.9 * (bike->contact[0].mu_y + bike->contact[1].mu_y) / 2.0;
    // The bank angle a, in degrees, is added to the friction angle. With cl 0, mu_y 1 on both
    // tyres, no bank and radius 40 m, the speed is sqrt(0.9 * 9.81 * 40), about 18.8 m/s.
    const double t = std::tan(std::atan(mu) + a * MTH_DEG_TO_RAD);
    const double den = M / std::fabs(r) - (bike->aero.cl * kRho * bike->aero.areaZ * -0.5) * t;
    const double sq = den != 0.0 ? t * M * kG / den : -1.0;
    *out = sq > 0.0 ? Finite(std::sqrt(sq)) : 0.0f;
    return 0;
}

int BikeQueryPedalDemand(int id, float* out, float v, float c)
{
    if (out)
        *out = 0.0f;
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !out)
        return 1;
    const double M = TotalMass(bike);
    // Written as a negated test so that a NaN mass is caught as well; the answer is then the zero
    // already stored.
    if (!(M > 0.0))
        return 0;
    const Loads l = LoadsAt(bike, M, v);
    // Acceleration when coasting, the dividing line between brake and throttle. A demand c equal
    // to it gives 0.
    const double m = (l.drag + l.rolling) / M;
    double result;
    if (c < m) {
        const double h = (-BrakingGrip(bike) * l.load + l.drag + l.rolling) / M;
        // Share of full braking, negative: coasting at -0.5 and full braking at -9.5 turn a demand
        // of -5 into -0.5. Demands beyond full braking hold at -1.
        result = c < h ? -1.0 : (h != m ? -(c - m) / (h - m) : 0.0);
    } else {
        // Full drive is taken as the wheel load, halved for every 30 of speed: all of it at 0,
        // half at 30, a quarter at 60.
        const double h = (l.load / std::pow(2.0, std::fabs(v) / 30.0) + l.drag + l.rolling) / M;
        result = c > h ? 1.0 : (h != m ? (c - m) / (h - m) : 0.0);
    }
    *out = Finite(result);
    return 0;
}

int BikeQueryBrakingSpeed(int id, float* out, float v, float d)
{
    if (out)
        *out = 0.0f;
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !out)
        return 1;
    const double M = TotalMass(bike);
    if (!(M > 0.0))
        return 0;
    const Loads l = LoadsAt(bike, M, v);
    const double a2 = 2.0 * (-BrakingGrip(bike) * l.load + l.drag + l.rolling) / M;
    // Speed after distance d under full braking, from v squared plus 2ad; a2 already holds the 2.
    // With a2 -18, v 30 and d 32: 900 - 576 = 324, so 18.
    const double sq = a2 * d + static_cast<double>(v) * v;
    // Past the stopping point the bike has stopped.
    *out = sq > 0.0 ? Finite(std::sqrt(sq)) : 0.0f;
    return 0;
}

int BikeQueryForkForce(int id, float x, float* total, float* coil)
{
    if (total)
        *total = 0.0f;
    if (coil)
        *coil = 0.0f;
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    const BikeFrontSuspension& f = bike->frontSuspension;
    const BikeFrontSuspensionSetup& s = bike->setupValues.front;
    // x counts extension, so x equal to frontLength means no compression.
    const double compression = bike->geometry.frontLength - x;
    double spring = s.springRate * compression;
    double air = 0.0;
    const double V = s.airVolume;
    if (V > 0.00001) {
        // The air left never falls below a twentieth of the volume, which keeps the division
        // finite on a deep stroke; an overextended fork counts as uncompressed.
        const double left = V - std::fmax(f.area * compression, 0.0);
        air = std::pow(V / std::fmax(V / 20.0, left) - 1.0, 1.4) * f.area * f.airPressure * 1000.0;
    }
    // The figures so far are for one leg; a fork without a mono shock has two.
    if (!f.monoShock)
        spring *= 2.0, air *= 2.0;
    if (total)
        *total = Finite(air + spring);
    if (coil)
        *coil = Finite(spring);
    return 0;
}

int BikeQueryFrontDamper(int id, float velocity, float* force)
{
    if (force)
        *force = 0.0f;
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    float F = DamperForce(bike->setupValues.front.damper, velocity);
    if (!bike->frontSuspension.monoShock)
        F *= 2.0f;
    if (force)
        *force = F;
    return 0;
}

int BikeQueryRearDamper(int id, float velocity, float* force)
{
    if (force)
        *force = 0.0f;
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    float F = DamperForce(bike->setupValues.rear.damper, velocity);
    // The reverse of the front's rule: one unit is assumed unless the bike is marked as twin
    // shock.
    if (bike->rearSuspension.twinShock)
        F *= 2.0f;
    if (force)
        *force = F;
    return 0;
}

int BikeQuerySteerCurve(int id, float angle, float* out)
{
    if (out)
        *out = 0.0f;
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    const BikeSteering& st = bike->steering;
    // No damper fitted is a valid answer of zero, not an error; a null out returns 0 here too.
    if (st.damperCount <= 0 || !out)
        return 0;
    const int i =
        st.damperCurrent < 0 ? 0 : (st.damperCurrent >= st.damperCount ? st.damperCount - 1 : st.damperCurrent);
    // The sign is kept apart because a negative base with a fractional power gives NaN.
    // Coefficient 10, power 2 and an angle of 0.5 rad give -2.5, against the turn; a zero angle
    // gives zero whatever the power.
    const double sign = angle < 0.0f ? -1.0 : (angle > 0.0f ? 1.0 : 0.0);
    *out = Finite(-sign * st.dampers[i].coefficient * std::pow(std::fabs(angle * MTH_DEG_TO_RAD), st.dampers[i].power));
    return 0;
}
