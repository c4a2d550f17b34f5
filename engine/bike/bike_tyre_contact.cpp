// The tyre contact: slip with relaxation, camber and the tread zone in use,
// the Magic-Formula forces scaled by grip, temperature, pressure and wear,
// soft-ground drag, bulldozing and knobs, and what the tyre leaves on the
// track and takes from it.
#include "engine/bike/bike_step_math.h"
#include "engine/bike/bike_wheel.h"
#include "engine/bike/local_bike.h"
#include "engine/vehicles/tyre_model.h"
#include "engine/physics/phys_layers.h"
#include "engine/physics/phys_world.h"

#include <cmath>

namespace {

constexpr float kRadToDeg = static_cast<float>(MTH_RAD_TO_DEG);

float Sgn(float x)
{
    // Zero gives 0, and so does a NaN since both comparisons fail, so a force multiplied by this
    // sign vanishes at standstill.
    return x < 0.0f ? -1.0f : (x > 0.0f ? 1.0f : 0.0f);
}

void ClearSlip(BikeWheelContact* c)
{
    // With the relaxation states back at zero, slip builds up afresh at the next contact instead
    // of resuming from the value before the hop.
    c->relax_long = c->relax_lat = 0.0f;
    c->kappa = c->alpha_deg = 0.0f;
    c->Fx = c->Fy = c->Mx = c->My = c->Mz = 0.0f;
    // The grip coefficients are the tread's on its last ground, kept through
    // a hop: the lean controller's target rides on the rear's, and a rear
    // wheel that skipped for a step would snap the target to upright.
    c->long_moment = 0.0f;
    // The unloaded radius stands in while nothing presses on the tyre.
    c->slip_to_peak = 0.0f;
    c->force_vector = Vec3{0, 0, 0};
    c->slip_velocity = Vec3{0, 0, 0};
    c->loaded_radius = c->outer_radius;
}

// Gives a usable pointer in each case: an index outside the list falls back to compound 0, and a
// tyre without compounds gets slot 0 of the array, whatever it holds.
const TyreCompound* Compound(const TyreData* t, int zone)
{
    int k = t->zoneCompound[zone];
    if (t->compoundCount <= 0)
        return &t->compounds[0];
    if (k < 0 || k >= t->compoundCount)
        k = 0;
    return &t->compounds[k];
}

// Bulldozing of the sunk tyre and the push of its knobs in soft ground.
void SoftGroundForces(LocalBike* bike, int i, float dt, const TyreSurfaceParams* sp, float gammaRad, float sx)
{
    BikeWheel* w = &bike->wheels[i];
    BikeWheelContact* c = &bike->contact[i];
    const TyreData* t = w->tyre;
    const float R = c->outer_radius, rt = static_cast<float>(t->torusRadius);
    // soft_deflection is negative when the ground has given way, so h is the sunk depth as a
    // positive number, limited to the torus radius.
    float h = -c->soft_deflection;
    h = h < rt ? h : rt;
    // Written as negated comparisons so that a NaN depth or radius leaves here too.
    if (!(h > 0.0f) || !(R > 0.0f))
        return;
    // Half the angle of the wheel's arc below the surface, from cos(th) = (R - h) / R. With R =
    // 0.3 and h = 0.03, th is 0.451, and the circular segment below the surface has an area of
    // about 0.0053.
    const float th = std::acos(Clampf((R - h) / R, -1.0f, 1.0f));
    const float theta = 2.0f * th;
    const float area = (theta - std::sin(theta)) * R * R / 2.0f;
    const Vec3 hv = (c->halfway - c->prev_halfway) * (1.0f / dt);
    const float vf = Dot(hv, Col(c->soft_frame, 0));
    // Below a speed of 0.1 the sign is replaced by a ramp, so 0.05 gives 0.5. A hard switch would
    // make the force jump between full values around standstill.
    const float ch = std::fabs(vf) < 0.1f ? vf / 0.1f : Sgn(vf);
    const float cg = std::cos(gammaRad);
    // B has the sign opposite to vf, so the force resists the motion whichever way the frame's
    // first axis points along the track.
    const float B = -cg * cg * area * sp->bulldozing_factor * ch;
    const Vec3 F = Col(c->soft_frame, 0) * B;
    dBodyAddForceAtPos(w->body, F.x, F.y, F.z, c->halfway.x, c->halfway.y, c->halfway.z);
    // Adds to the value BikeTyreContact has just stored, so it must run after that assignment. The
    // lateral force of this step has been worked out already and does not change.
    if (c->radial_force > 0.0f)
        c->mu_y += std::fabs(B) / c->radial_force;

    const float maxV = static_cast<float>(t->knobsMaxVelocity);
    // The push grows with the square of the slip speed; this limit bounds it.
    const float s = Clampf(sx, -maxV, maxV);
    const float step = MTH_PI_F / 20.0f;
    // The sunk arc is cut into slices of 9 degrees, the last one partial. For th = 0.451 there are
    // three, and the third counts for (0.451 - 0.314) / 0.157 = 0.87 of a full push.
    const int n = static_cast<int>(std::ceil(th / step));
    const float push = Sgn(s) * static_cast<float>(t->knobsFactor) * -100.0f * c->soft_deflection * 2.0f * rt * s * s;
    for (int k = 0; k < n && k < 20; k++) {
        const float beta = static_cast<float>(k) * step;
        float f = push;
        if (k == n - 1)
            f *= (th - beta) / step;
        const Vec3 at = {0.0f, -R * std::cos(beta), R * std::sin(beta)};
        const Vec3 dir = {0.0f, std::sin(beta), std::cos(beta)};
        dBodyAddRelForceAtRelPos(w->body, dir.x * f, dir.y * f, dir.z * f, at.x, at.y, at.z);
    }
}

// Heat, drying, rubber, marbles, ruts and pick-ups.
void TreadAndTrack(LocalBike* bike, int i, float dt, float S, float alphaRad, const TyreCompound* comp)
{
    BikeWheel* w = &bike->wheels[i];
    BikeWheelContact* c = &bike->contact[i];
    PhysWorld* world = bike->world;
    const bool paved = BikeSurfacePaved(c->surface_class) != 0;
    double H = 0.0;
    // Sliding and rolling make heat on paved ground alone; elsewhere H can change just through the
    // water term below.
    if (paved) {
        H = dt * S *
            (std::fabs(c->Fx) * comp->heatingFactorLong * std::fabs(Clampf(c->kappa, -1.0f, 1.0f)) +
             std::fabs(c->Fy) * comp->heatingFactorLat * std::fabs(alphaRad) +
             std::fabs(c->My) * comp->heatingFactorRoll);
    }
    PhyTrackWetRemove(world, c->track_section, c->track_distance, c->track_lateral, S * 0.005 * dt);
    // Null when the current index is outside the fitted sets. The marks on the track are still
    // made in that case, while temperature, wear and pick-ups have nowhere to go and are skipped.
    TyreSet* set =
        w->tyreSetCurrent >= 0 && w->tyreSetCurrent < w->tyreSetCount ? &w->tyreSets[w->tyreSetCurrent] : nullptr;
    if (set) {
        double T = 0.0;
        for (int z = 0; z < 3; z++)
            T += c->zone_weight[z] * set->zone_temperature[z];
        const double track = world ? world->weather.trackTemperature : 20.0;
        // Water pulls the tread towards the track temperature: with a tread at 80 on a track at 20
        // the term is negative and can turn H into a net loss.
        H += c->wetness * w->thermal[3] * S * (track - T) * dt;
        // Water may take more heat than sliding makes; cooling gives no
        // rubber back, so only a net heat wears.
        const double wearing = H > 0.0 ? H * comp->wearRate : 0.0;
        // The zone weights add up to 1, so this shares out the heat and wear without gaining or
        // losing any, apart from the limits of 0 and 1 on wear.
        for (int z = 0; z < 3; z++) {
            set->zone_temperature[z] += H * c->zone_weight[z];
            const double wear = set->zone_wear[z] + wearing * c->zone_weight[z];
            set->zone_wear[z] = wear < 0.0 ? 0.0 : (wear > 1.0 ? 1.0 : wear);
        }
    }
    if (paved) {
        // Cubed below, so the groove takes far less rubber on a damp track: at wetness 0.5 the
        // factor is 0.125.
        const double dry = 1.0 - c->wetness;
        PhyTrackGrooveDeposit(world, c->track_section, c->track_distance, c->track_lateral,
                              dry * dry * dry * comp->wearRate * 500.0 * H);
        PhyTrackMarblesDepositSpan(world, c->track_section, c->track_distance, c->track_lateral,
                                   comp->wearRate * 2.5 * H, 3.0f);
        PhyTrackMarblesRemove(world, c->track_section, c->track_distance, c->track_lateral, S * 0.1 * dt);
    }
    // Ruts are added where the deepest probe found its ground in the grid. Speeds under 0.1 count
    // as zero, so a standing tyre digs none.
    if (c->surface_source) {
        float sw = Length(V3(dBodyGetLinearVel(w->body)));
        sw = sw < 0.1f ? 0.0f : sw;
        PhyTrackDeformAdd(world, c->contact_point.x, c->contact_point.z,
                          (std::fabs(c->Fx) + std::fabs(c->Fy)) * sw * 4e-5 * dt);
    }
    if (!set)
        return;
    // Pick-ups change with distance rolled, not with time, so a standing tyre neither collects nor
    // sheds.
    const float roll = std::fabs(c->rolling_speed) * dt;
    const int cls = c->surface_class;
    float* p = set->pickups;
    // Gain and shedding balance at a marbles value of about 0.09 (0.002 / 0.022); above it the
    // tread collects, below it cleans itself.
    p[0] += roll * (0.022f * c->marbles - 0.002f);
    // Collecting is five times as fast as shedding: 200 units of rolling on grass fill the value
    // from 0 to 1, and 1000 off it empty it again.
    p[1] += cls == SURF_CLASS_GRASS ? 0.005f * roll : -0.001f * roll;
    p[2] += cls == SURF_CLASS_SAND ? 0.005f * roll : -0.001f * roll;
    const bool soil = cls == SURF_CLASS_SOIL || cls == SURF_CLASS_SOFT_SOIL || cls == SURF_CLASS_COMPACT_SOIL;
    p[3] += soil ? 0.0005f * roll : -0.0001f * roll;
    for (int k = 0; k < 4; k++)
        p[k] = Clampf(p[k], 0.0f, 1.0f);
}

} // namespace

// Runs from BikeWheelStep once the contact fields of this step are set. Returns 0 when tyre forces
// were applied and 1 when slip was cleared instead. The first step of a touch falls in the second
// case, so friction starts on the second step in a row.
int BikeTyreContact(LocalBike* bike, int i, float dt)
{
    BikeWheel* w = &bike->wheels[i];
    BikeWheelContact* c = &bike->contact[i];
    TyreData* t = w->tyre;
    if (!c->in_contact || !c->was_in_contact || !t || !(dt > 0.0f)) {
        ClearSlip(c);
        return 1;
    }
    const Mat4& G = c->tyre_frame;
    const Vec3 n = c->contact_normal, a = Col(G, 2);
    // Builds a ground-aligned frame: l sideways and f forwards, both in the contact plane. If the
    // normal lies along the wheel's forward axis the cross product vanishes, and the tyre's own
    // axis is used.
    const Vec3 l = Unit(Cross(n, a), Col(G, 0));
    const Vec3 f = Unit(Cross(l, n), a);
    const Mat4 m = Frame(l, n, f, c->contact_point);
    // Velocity from the movement of the tread's lowest point over the step. That point does not
    // turn with the wheel, so u is travel over the ground without the spin; rolling_speed brings
    // the spin in separately.
    const Vec3 u = (c->tread_bottom - c->prev_tread_bottom) * (1.0f / dt);
    const float vy = Dot(u, l), vx = Dot(u, f);
    c->vx = vx;
    c->slip_velocity = u;

    const float rt = static_cast<float>(t->torusRadius), R = c->outer_radius;
    const Vec3 cg = PointToFrame(G, c->contact_point);
    // Angle round the tread's cross-section at which the tyre touches: an offset of 0.03 on a
    // torus radius of 0.06 gives 30 degrees. The ratio is clamped because asin of a value beyond 1
    // would be NaN.
    const float tc = std::asin(rt > 0.0f ? Clampf(cg.x / rt, -1.0f, 1.0f) : 0.0f);
    c->torus_camber_deg = tc * kRadToDeg;
    c->loaded_radius = std::sqrt(cg.y * cg.y + cg.z * cg.z);
    // The wheel's radius at that place on the cross-section, smaller than at the crown. With R =
    // 0.3, a torus radius of 0.06 and 30 degrees it is 0.292.
    const float Rc = R - (1.0f - std::cos(tc)) * rt;
    // Lies a third of the way from the free radius to the loaded one: 0.292 and 0.280 give 0.288.
    c->rolling_radius = Rc - (Rc - c->loaded_radius) / 3.0f;
    c->rolling_speed = c->rolling_radius * static_cast<float>(c->wheel_omega);
    const Vec3 up = Col(G, 1);
    const float gamma = std::atan2(Dot(up, l), Dot(up, n));
    c->gamma_deg = gamma * kRadToDeg;

    BikeTyreSlip slip = {};
    slip.Fz = c->radial_force;
    // The grip scales set below leave the load terms as they are.
    BikeTyreLoadTerms load;
    // The load terms are worked out once here and used again for the forces. This first evaluation
    // has just the load filled in, and serves to get the slopes for the low-speed terms below.
    VehBikeTyreLoadTermsOf(&t->mf, slip.Fz, &load);
    BikeTyreCoeffsOut k = {};
    VehBikeTyreCoeffsAt(&t->mf, &load, &slip, &k);

    const float avx = std::fabs(vx);
    // Low-speed damping that fades out smoothly: 1000 at standstill, 500 at a speed of 1.25 and 0
    // from 2.5 on, so there is no step in force when it ends.
    const float low = avx <= 2.5f ? (1.0f + std::cos(MTH_PI_F * avx / 2.5f)) * 500.0f : 0.0f;
    const float sx = c->rolling_speed - vx;
    // Slip is kept as a deflection that builds up over a length of 0.15, so nothing is divided by
    // vx and standstill causes no trouble. It settles at -sx * 0.15 / |vx|: at vx = 10 with the
    // tread 1 faster it reaches -0.015, a kappa of 0.1. The clamp bounds this part of kappa to
    // about 3.33 either way.
    c->relax_long = Clampf(c->relax_long + (-sx - c->relax_long * avx / 0.15f) * dt, -0.5f, 0.5f);
    float kappa = -c->relax_long / 0.15f;
    // Dividing by the slope makes the extra slip, multiplied by that slope again, worth low * sx
    // whatever the tyre's stiffness. A zero slope skips it.
    if (low > 0.0f && k.long_slope != 0.0f)
        kappa += low / k.long_slope * sx;
    c->relax_lat = Clampf(c->relax_lat + (-vy - c->relax_lat * avx / 0.15f) * dt, -1.0f, 1.0f);
    float tanAlpha = c->relax_lat / 0.15f;
    if (low > 0.0f && k.lat_slope != 0.0f)
        tanAlpha -= low / k.lat_slope * vy;
    const float alpha = std::atan(tanAlpha);
    c->kappa = kappa;
    c->alpha_deg = alpha * kRadToDeg;

    // Tread zones by camber: first and third towards the shoulders.
    const float W = static_cast<float>(t->width), g = c->gamma_deg;
    c->zone_weight[0] = c->zone_weight[1] = c->zone_weight[2] = 0.0f;
    // The middle zone hands over to one shoulder in proportion to camber, and the weights add up
    // to 1. For W = 45 the hand-over ends at 30 degrees, so 15 degrees gives half to each; beyond
    // 30 the shoulder has it alone.
    if (g >= 0.0f) {
        c->zone_weight[2] = W > 0.0f && g <= W / 1.5f ? g / (W / 1.5f) : 1.0f;
        c->zone_weight[1] = 1.0f - c->zone_weight[2];
    } else {
        c->zone_weight[0] = W > 0.0f && g >= -W / 1.5f ? g / (-W / 1.5f) : 1.0f;
        c->zone_weight[1] = 1.0f - c->zone_weight[0];
    }
    // The switch at W / 3 is where the shoulder's weight reaches one half, so the compound is that
    // of the zone carrying more.
    const TyreCompound* comp = Compound(t, g < -W / 3.0f ? 0 : (g > W / 3.0f ? 2 : 1));
    const int cls = c->surface_class >= 0 && c->surface_class < TYRE_SURFACE_CLASSES ? c->surface_class : 0;
    const TyreSurfaceParams* sp = &comp->surfaces[cls];
    const bool paved = BikeSurfacePaved(c->surface_class) != 0;
    // Water drag on paved ground, opposing travel and growing with the square of speed; vx * avx
    // keeps the sign.
    const float Fw = paved ? -0.05f * c->wetness * rt * vx * avx : 0.0f;

    float gripX, gripY, ks, kl, res;
    PhySurfaceWetGrip(c->wetness, paved ? 0 : 1, vx, t->maxDrainage, sp, &gripX, &gripY, &ks, &kl, &res);
    float fT = 1.0f, fW = 1.0f;
    const TyreSet* set =
        w->tyreSetCurrent >= 0 && w->tyreSetCurrent < w->tyreSetCount ? &w->tyreSets[w->tyreSetCurrent] : nullptr;
    if (set) {
        double T = 0.0, wear = 0.0;
        for (int z = 0; z < 3; z++) {
            T += c->zone_weight[z] * set->zone_temperature[z];
            wear += c->zone_weight[z] * set->zone_wear[z];
        }
        const double opt = comp->optTemperature;
        // Grip falls off as a bell curve round the optimum, with separate widths on the cold and
        // hot sides. For an optimum of 80 and a cold factor of 0.5 the width is 40, so a tread at
        // 40 has about 0.61 of its grip. A zero width leaves the factor at 1.
        const double sigma = (T < opt ? comp->belowTempFactor : comp->aboveTempFactor) * opt;
        if (sigma != 0.0)
            fT = static_cast<float>(std::pow(2.71828, -(T - opt) * (T - opt) / (2.0 * sigma * sigma)));
        PhyTyreKeyEval(comp, static_cast<float>(wear), &fW);
    }
    const double dp = c->pressure - t->optimalPressure;
    // Being off the optimal pressure costs the same in either direction: 20 kPa too much or too
    // little leaves 0.98.
    const float fP = static_cast<float>(std::pow(2.71828, -dp * dp / 20000.0));
    float paving = 1.0f;
    if (paved && set) {
        const float* p = set->pickups;
        const float most = p[0] > p[1] ? (p[0] > p[2] ? p[0] : p[2]) : (p[1] > p[2] ? p[1] : p[2]);
        // The worst of the first three pick-ups costs up to 30 percent. A full groove adds 3
        // percent in the dry, nothing at wetness 0.5, and takes 3 percent in full wet.
        paving = (1.0f - 0.3f * most) * (1.0f + 0.03f * c->groove - 0.06f * c->groove * c->wetness);
    }
    // The scales go into the tyre's own coefficient block, where the force call reads them, so
    // they must be written before it.
    t->mf.mu_scale_x = gripX * fT * fP * fW * paving;
    t->mf.mu_scale_y = gripY * fT * fP * fW * paving;
    t->mf.stiffness_scale_x = ks;
    t->mf.shape_scale_y = kl;
    t->mf.rolling_scale = res;

    slip.kappa = kappa;
    slip.alpha = alpha;
    slip.gamma = gamma;
    slip.rolling_speed = c->rolling_speed;
    BikeTyreForcesOut out = {};
    VehBikeTyreForcesAt(&t->mf, &load, &slip, &out);
    c->Fx = out.Fx, c->Fy = out.Fy, c->Mx = out.Mx, c->My = out.My, c->Mz = out.Mz;
    c->mu_x = out.mu_x, c->mu_y = out.mu_y;

    const bool softVariant = c->soft_contact && bike->modelVariant;
    // soft_deflection is negative, which makes this a drag against vx. It grows with the speed to
    // the power 1.5.
    const float Fc =
        softVariant ? Sgn(vx) * std::pow(avx, 1.5f) * (sp->compacting_factor * 200.0f) * c->soft_deflection * 2.0f * rt
                    : 0.0f;
    const Vec3 F = l * c->Fy + f * (c->Fx + Fc + Fw);
    const Vec3& cp = c->contact_point;
    dBodyAddForceAtPos(w->body, F.x, F.y, F.z, cp.x, cp.y, cp.z);
    c->force_vector = F;
    c->long_moment = -c->Fx * c->loaded_radius;
    // Comes after mu_y has been stored, since it adds to it.
    if (softVariant)
        SoftGroundForces(bike, i, dt, sp, gamma, sx);
    // Given in the body's frame: the torque acts about the spin axis, which keeps its direction as
    // the wheel turns.
    dBodyAddRelTorque(w->body, c->My, 0.0f, 0.0f);
    const Vec3 Tz = n * c->Mz;
    dBodyAddTorque(w->body, Tz.x, Tz.y, Tz.z);

    const float lp = bike->setupValues.aidSlips[i][2], ap = bike->setupValues.aidSlips[i][3];
    // Slip as a share of the peak slips, both directions combined: 0.6 lengthwise and 0.8 sideways
    // give 1.0. A peak of 0 takes that direction out of the sum instead of dividing by it.
    const float sk = lp != 0.0f ? std::fabs(kappa) / lp : 0.0f;
    const float sa = ap != 0.0f ? std::fabs(c->alpha_deg) / ap : 0.0f;
    c->slip_to_peak = std::sqrt(sk * sk + sa * sa);

    // Uses the forces and slip stored above for its heat and ruts, so it must follow them.
    TreadAndTrack(bike, i, dt, Length(u), alpha, comp);

    c->display_frame = m;
    Mat4 turn;
    Mat4Identity(&turn);
    Mat4RotateY(&turn, -c->alpha_deg);
    Mat4Mul(&c->display_slip_frame, &m, &turn);
    return 0;
}
