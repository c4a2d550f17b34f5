// The tread of a kart or car tyre: temperatures, pressure, grip, slips with
// relaxation, heat and wear, and the track marks.
#include "engine/vehicles/veh_tread.h"

#include "engine/core/vec_ops.h"
#include "engine/physics/phys_layers.h"
#include "interface/world_records.h"

#include <algorithm>
#include <cmath>

// Works out how a tyre grips, slips, heats and wears, and what it leaves on the track. The three
// temperature and wear zones of VehTyreRecord are the shared state: cooling and heating change
// them, and the grip reads them weighted by the load shares. VehTyreApplyGrip puts the resulting
// grip into the tyre's force parameters, while VehRelaxSlips supplies slips that lag behind the
// wheel's motion. The heat from VehTreadHeat is in the form that both VehTreadHeatApply and
// VehTrackMarks take, so one value can drive wear and track marks alike.
int VehTreadCool(VehTyreRecord* record, double* core, float airTemperature, float speed, const VehTreadCooling* cooling,
                 float dt)
{
    for (double& t : record->temperature) {
        t += (airTemperature - t) * cooling->air * dt;
        t += (airTemperature - t) * speed * cooling->speed * dt;
    }
    for (double& t : record->temperature) {
        // What a zone loses the core gains: at 90 against a core of 70 and a factor of 0.1, 2
        // degrees move, giving 88 and 72. The next zone then meets the warmer core.
        const double q = (t - *core) * cooling->core * dt;
        *core += q;
        t -= q;
    }
    return 0;
}

// The rule is the gas law of the air in the tyre, which holds while that air
// stays a gas at any pressure: above air's critical temperature (-140.6 C).
// The world takes air down to -273 C, where a tenth of a kelvin would double
// the pressure; both temperatures are counted at no less than the bound, so a
// tyre set in colder air keeps its set pressure until it warms past it.
static constexpr double kTyreGasLowest = -140.0;

// The 100 is added before scaling and taken off after, so a core at the reference temperature
// gives back coldPressure. Set to 100 at 20 C, a tyre with its core at 80 C reads about 140.9.
float VehHotPressure(float coldPressure, double core, double referenceTemperature)
{
    const double ref = std::max(referenceTemperature, kTyreGasLowest) + 273.15;
    // Written as a negated comparison so that a NaN reference, which std::max lets through, also
    // ends here.
    if (!(std::fabs(ref) > 1e-9))
        return coldPressure;
    return static_cast<float>((coldPressure + 100.0) * (std::max(core, kTyreGasLowest) + 273.15) / ref - 100.0);
}

int VehTrackClass(int cls)
{
    return SurfaceClassPaved(cls);
}

// e^x, or the car's 2.71828^x.
static double VehExp(double x, int constantBase)
{
    return constantBase ? std::pow(2.71828, x) : std::exp(x);
}

// The grip is a product of independent factors: surface and water, rubber, temperature, pressure,
// wear and dirt. A zero in one of them therefore leaves no grip.
int VehTyreGrip(const TyreParams* tyre, const VehTyreRecord* record, const VehGripInput* in,
                const VehGripOptions* options, float* grip, float* resistance)
{
    static const TyreSurfaceParams kNoSurface = {};
    const TyreCompound& c = tyre->compound;
    const int track = VehTrackClass(in->cls);
    const TyreSurfaceParams* surface =
        in->cls >= 0 && in->cls < TYRE_SURFACE_CLASSES ? &c.surfaces[in->cls] : &kNoSurface;
    float gx, gy, kx, ky, fr;
    PhySurfaceWetGrip(in->water, track ? 0 : 1, in->vLong, tyre->maxDrainage, surface, &gx, &gy, &kx, &ky, &fr);
    double g = gx;
    // Full rubber adds 3 percent in the dry but costs 3 percent at water 1; the two effects cancel
    // at water 0.5.
    if (track)
        g *= 1.0 + 0.03 * in->rubber - 0.06 * in->rubber * in->water;

    double T = 0.0, W = 0.0;
    // The shares are not normalised here, so they must add up to 1 for T and W to be means.
    for (int j = 0; j < 3; j++) {
        T += in->shares[j] * record->temperature[j];
        W += in->shares[j] * record->wear[j];
    }
    const double opt = c.optTemperature;
    // The bell has a different width on each side of the optimum. With an optimum of 80 and a
    // factor of 0.25 sigma is 20, so a tread at 60 keeps exp(-0.5), about 61 percent.
    const double sigma = (T < opt ? c.belowTempFactor : c.aboveTempFactor) * opt;
    if (sigma != 0.0)
        g *= VehExp(-(T - opt) * (T - opt) / (2.0 * sigma * sigma), options->constantBase);
    else if (T != opt)
        g = 0.0; // the bell narrowed to its optimum

    // A pressure 100 off the optimum, either way, also leaves about 61 percent.
    const double dp = in->pressure - tyre->optimalPressure;
    g *= VehExp(-dp * dp / 20000.0, options->constantBase);
    // Half the optimal pressure doubles the rolling resistance. Below a tenth the factor stays at
    // 10, which also keeps a zero pressure out of the division.
    if (!options->plainResistance && tyre->optimalPressure != 0.0f) {
        if (in->pressure < 0.1f * tyre->optimalPressure)
            fr *= 10.0f;
        else
            fr *= tyre->optimalPressure / in->pressure;
    }

    float key = 1.0f;
    PhyTyreKeyEval(&c, static_cast<float>(W), &key);
    g *= key;
    if (track)
        g *= 1.0 - 0.3 * in->dirt;
    *grip = std::isfinite(g) ? static_cast<float>(g) : 0.0f;
    *resistance = std::isfinite(fr) ? fr : 0.0f;
    return 0;
}

// Relaxation length of one direction from the last step's force and slip.
VehGripInput VehGripInputOf(int cls, float water, float rubber, float vLong, const float shares[3], float pressure,
                            float dirt)
{
    VehGripInput gi;
    gi.cls = cls;
    gi.water = water;
    gi.rubber = rubber;
    gi.vLong = vLong;
    std::copy(shares, shares + 3, gi.shares);
    gi.pressure = pressure;
    gi.dirt = dirt;
    return gi;
}

// The product of vLong and its magnitude grows with the square of the speed but keeps the sign, so
// the force opposes the motion: water 1, width 0.2 and speed 20 give -4, and speed -20 gives 4.
float VehWaterDrag(int cls, float water, float treadWidth, float vLong)
{
    return VehTrackClass(cls) ? -0.05f * water * treadWidth * vLong * std::fabs(vLong) : 0.0f;
}

int VehTyreApplyGrip(TyreParams* tyre, const VehTyreRecord* record, const VehGripInput* in,
                     const VehGripOptions* options, float* peakX, float* peakY)
{
    static const VehTyreRecord kFresh = {};
    float g, fr;
    VehTyreGrip(tyre, record ? record : &kFresh, in, options, &g, &fr);
    // The scales are overwritten and not multiplied, so repeated calls do not build up. One grip
    // value serves both directions.
    tyre->mf.mu_scale_x = tyre->mf.mu_scale_y = g;
    tyre->mf.shape_scale_y = 1.0f;
    tyre->mf.rolling_scale = fr;
    *peakX = g * tyre->mf.p_Dx1;
    *peakY = g * tyre->mf.p_Dy1;
    return 0;
}

void VehContactMotionOf(const Mat4& wheel, Vec3 normal, Vec3 point, Vec3 centre, Vec3 previousCentre, float dt,
                        VehContactMotion* out)
{
    // Taking lat from the normal first and lon from lat puts both in the ground plane, at right
    // angles, however the wheel leans.
    out->lat = Unit(Cross(normal, Col(wheel, 2)), Col(wheel, 0));
    out->lon = Unit(Cross(out->lat, normal), Col(wheel, 2));
    out->frame = Frame(out->lat, normal, out->lon, point);
    // The velocity is the mean over the step from two positions, so dt must not be zero.
    out->worldVelocity = (centre - previousCentre) * (1.0f / dt);
    out->velocity = ToFrame(out->frame, out->worldVelocity);
    const Vec3 up = ToFrame(out->frame, Col(wheel, 1));
    out->camber = static_cast<float>(std::atan2(up.x, up.y));
}

float VehTreadLoadTemperature(const VehTyreRecord* record, const float shares[3])
{
    if (!record)
        return 0.0f;
    return static_cast<float>(shares[0] * record->temperature[0] + shares[1] * record->temperature[1] +
                              shares[2] * record->temperature[2]);
}

// A kappa of 0.15 or a slip angle of 10 degrees alone gives level 1; both together give about
// 1.41.
float VehSlideLevel(float speed, float kappa, float slipAngleDegrees)
{
    const float ad = std::fabs(slipAngleDegrees), ak = std::fabs(kappa) / 0.15f;
    return speed > 8.0f ? std::sqrt(ak * ak + (ad / 10.0f) * (ad / 10.0f)) : 0.0f;
}

// The length follows the ratio of force to slip, measured against the stiffness K. The 0.01 terms
// make it exactly scale when both are zero; as a sliding tyre's force stops growing with slip, it
// shrinks towards minLength.
static float VehRelaxLength(float scale, float minLength, float force, float slip, float K)
{
    const float l = (std::fabs(force) + 0.01f * K) / (std::fabs(slip) + 0.01f) * scale / K;
    return std::isfinite(l) ? std::max(minLength, l) : minLength;
}

// Reads the forces and slips in state but updates only the deflections, so the caller must store
// the new forces and slips there before the next step.
int VehRelaxSlips(const VehRelaxation* relax, VehSlipState* state, float vLat, float vLong, float rollingSpeed,
                  float Kx, float Ky, float dt, float* kappa, float* latSlip)
{
    *kappa = 0.0f;
    *latSlip = 0.0f;
    const float av = std::fabs(vLong);
    const bool low = av <= relax->lowSpeed && relax->lowSpeed > 0.0f;
    // Falls smoothly from 2 at standstill through 1 at half of lowSpeed to 0 at lowSpeed, so the
    // damping ends without a jump.
    const float damp = low ? static_cast<float>(std::cos(MTH_PI * av / relax->lowSpeed)) + 1.0f : 0.0f;
    if (Kx > 0.0f) {
        const float L = VehRelaxLength(relax->longScale, relax->minLength, state->fx, state->kappa, Kx);
        double u = state->longDeflection;
        // Rolling on relaxes the deflection, which settles at the plain slip ratio: vLong 20,
        // rollingSpeed 21 and L 0.5 give u = -0.025 and a kappa of 0.05.
        u += ((vLong - rollingSpeed) - u * av / L) * dt;
        // Near standstill the relaxing term vanishes, and without the clamp a steady speed
        // difference would wind the deflection up without limit.
        u = std::clamp(u, static_cast<double>(-relax->longClamp), static_cast<double>(relax->longClamp));
        state->longDeflection = u;
        *kappa = static_cast<float>(-u / L);
        if (low)
            *kappa += damp * relax->longGain / Kx * (rollingSpeed - vLong);
    } else {
        // Without stiffness the stored deflection is dropped, so it does not return as a force
        // when the stiffness does.
        state->longDeflection = 0.0;
    }
    if (Ky > 0.0f) {
        const float L = VehRelaxLength(relax->latScale, relax->minLength, state->fy, state->latSlip, Ky);
        double w = state->latDeflection;
        // The sideways counterpart settles at a latSlip of -vLat / av.
        w += (-vLat - w * av / L) * dt;
        w = std::clamp(w, static_cast<double>(-relax->latClamp), static_cast<double>(relax->latClamp));
        state->latDeflection = w;
        *latSlip = static_cast<float>(w / L);
        if (low)
            *latSlip -= damp * relax->latGain / Ky * vLat;
    } else {
        state->latDeflection = 0.0;
    }
    return 0;
}

float VehTreadHeat(const TyreCompound* compound, float alpha, float kappa, float fx, float fy, float my, float speed,
                   float water, double waterCooling, float trackTemperature, float treadTemperature, float dt)
{
    const double v = std::fabs(speed);
    // Every term carries speed and dt, so a standing wheel gains nothing. The water term turns
    // negative when the track is colder than the tread, and can make the whole sum negative.
    const double q = std::fabs(alpha) / MTH_HALF_PI * std::fabs(fy) * compound->heatingFactorLat * v * dt +
                     std::fabs(fx) * compound->heatingFactorLong * v * std::fabs(kappa) * dt +
                     std::fabs(my) * compound->heatingFactorRoll * v * dt +
                     water * waterCooling * v * (trackTemperature - treadTemperature) * dt;
    return std::isfinite(q) ? static_cast<float>(q) : 0.0f;
}

int VehTreadHeatApply(VehTyreRecord* record, const float shares[3], float heat, double wearRate)
{
    // A wet track may cool the tread more than sliding heats it; cooling
    // takes no rubber back, so only heat wears.
    const double wearing = heat > 0.0f ? heat * wearRate : 0.0;
    // Heat of 2 with shares 0.5, 0.3 and 0.2 warms the zones by 1, 0.6 and 0.4; wear is split the
    // same way.
    for (int j = 0; j < 3; j++) {
        record->temperature[j] += heat * shares[j];
        record->wear[j] += wearing * shares[j];
    }
    return 0;
}

int VehTrackMarks(PhysWorld* world, const VehTrackSpot* spot, float water, float speed, float heat, double wearRate,
                  float fx, float fy, float rollingSpeed, float rutFactor, float dt)
{
    if (!world)
        return 0;
    const double v = std::fabs(speed);
    const double dry = 1.0 - water;
    const int s = spot->section;
    PhyTrackWetRemove(world, s, spot->distance, spot->lateral, 0.005 * v * dt);
    // The cubed dryness cuts the deposit to an eighth at water 0.5. VehTreadHeat has already
    // multiplied heat by dt, so the two deposits leave dt out while the removals include it.
    PhyTrackGrooveDeposit(world, s, spot->distance, spot->lateral, dry * dry * dry * wearRate * 250.0 * heat);
    PhyTrackMarblesDepositSpan(world, s, spot->distance, spot->lateral, wearRate * 1.25 * heat, 3.0f);
    PhyTrackMarblesRemove(world, s, spot->distance, spot->lateral, v * 0.1 * dt);
    if (spot->deformable)
        PhyTrackDeformAdd(world, spot->point.x, spot->point.z,
                          (std::fabs(fx) + std::fabs(fy)) * std::fabs(rollingSpeed) * rutFactor * dt);
    return 0;
}
