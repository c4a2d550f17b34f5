// Magic-Formula tyre models. The motorbike coefficient function takes the
// lateral friction's load dependency in linear form and the force functions in
// exponential form: the two are kept apart on purpose, since the setup's peak
// slips and the riding aids were tuned against them as they are.
#include "engine/vehicles/tyre_model.h"

#include "engine/core/maths.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The transcendental functions run in double and narrow back to float. Many
// of a tyre's coefficients are zero, and so are the slips of a tyre at rest:
// a zero argument (of either sign) gives its exact answer without the call.
float Exp(float x)
{
    return x == 0.0f ? 1.0f : static_cast<float>(std::exp(static_cast<double>(x)));
}
float Sin(float x)
{
    return x == 0.0f ? x : static_cast<float>(std::sin(static_cast<double>(x)));
}
float Cos(float x)
{
    return x == 0.0f ? 1.0f : static_cast<float>(std::cos(static_cast<double>(x)));
}
float Atan(float x)
{
    return x == 0.0f ? x : static_cast<float>(std::atan(static_cast<double>(x)));
}
float Sqrt(float x)
{
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}

float Sq(float x)
{
    return x * x;
}
float Floor001(float x)
{
    return x < 0.01f ? 0.01f : x;
}
float Cap1(float x)
{
    return x > 1.0f ? 1.0f : x;
}

// The motorbike tyre's cornering stiffness at load Fz.
float BikeCorneringStiffness(const TyreMfParams* p, float Fz)
{
    return p->p_Ky1 * p->Fz0 * Sin(p->p_Ky2 * Atan(Fz / (p->p_Ky3 * p->Fz0)));
}

} // namespace

float VehSign(float x)
{
    if (x < 0.0f)
        return -1.0f;
    if (x == 0.0f)
        return 0.0f;
    return 1.0f;
}

// ---- motorbike ----

void VehBikeTyreLoadTermsOf(const TyreMfParams* p, float load, BikeTyreLoadTerms* out)
{
    const float Fz = load < 0.0f ? 0.0f : load;
    const float dfz = (Fz - p->Fz0) / p->Fz0;
    const float kxLoad = Fz * (p->p_Kx1 + p->p_Kx2 * dfz) * Exp(p->p_Kx3 * dfz);
    const float Kya = BikeCorneringStiffness(p, Fz);
    *out = BikeTyreLoadTerms{Fz, dfz, kxLoad, Kya};
}

int VehBikeTyreCoeffs(const TyreMfParams* p, const BikeTyreSlip* in, BikeTyreCoeffsOut* out)
{
    BikeTyreLoadTerms load;
    VehBikeTyreLoadTermsOf(p, in->Fz, &load);
    VehBikeTyreCoeffsAt(p, &load, in, out);
    return 0;
}

void VehBikeTyreCoeffsAt(const TyreMfParams* p, const BikeTyreLoadTerms* load, const BikeTyreSlip* in,
                         BikeTyreCoeffsOut* out)
{
    const float Fz = load->Fz;
    const float gamma = in->gamma;
    const float dfz = load->dfz;

    const float mu_x = Floor001(p->mu_scale_x * (p->p_Dx1 + p->p_Dx2 * dfz));
    const float Dx = mu_x * Fz;
    const float Kx = load->kxLoad;
    const float long_slope = Floor001(Kx / (p->p_Cx1 * Dx + 0.1f) * p->p_Cx1 * Dx);

    const float Cy = Floor001(p->shape_scale_y * p->p_Cy1);
    const float Kya = load->Kya;
    const float mu_y = Floor001((1.0f - p->p_Dy3 * Sq(gamma)) * (p->p_Dy1 + p->p_Dy2 * dfz) * p->mu_scale_y);
    const float Dy = mu_y * Fz;
    const float lat_slope = Floor001(Kya / (Dy * Cy + 0.1f) * Cy * Dy);

    const float Cg = Floor001(p->p_Cy2);
    out->long_slope = long_slope;
    out->long_peak_slip = 3.0f * Dx / long_slope;
    out->lat_slope = lat_slope;
    out->lat_peak_slip = 3.0f * Dy / lat_slope;
    out->camber_slope = (p->p_Ky6 * Fz) / (Cg * Dy + 0.1f) * Cg * Dy;
}

namespace {

// What the lateral force takes from the load and the slips alone, the same
// for the cambered tyre and the flat one: worked out once for the two.
struct BikeLateralShared {
    float muLoad; // the load's factor of the friction
    float Kya;    // cornering stiffness
    float Gyk;    // weighting of the lateral force by the longitudinal slip
};

// Kya is the cornering stiffness at the state's load.
BikeLateralShared LateralShared(const TyreMfParams* p, const BikeTyreLateralState* s, float Kya)
{
    BikeLateralShared out;
    out.muLoad = Exp(p->p_Dy2 * s->dfz);
    out.Kya = Kya;
    const float Byk = Floor001(p->r_By1 * Cos(Atan(p->r_By2 * (s->alpha - p->r_By3))));
    out.Gyk = Cos(p->r_Cy1 * Atan(Byk * (s->kappa + p->r_Hy1))) / Cos(p->r_Cy1 * Atan(Byk * p->r_Hy1));
    return out;
}

void LateralPure(const TyreMfParams* p, const BikeLateralShared& shared, BikeTyreLateralState* s)
{
    const float Fz = s->Fz, gamma = s->gamma;
    const float mu_y = Floor001(p->p_Dy1 * shared.muLoad * p->mu_scale_y / (1.0f + p->p_Dy3 * Sq(gamma)));
    const float Dy = mu_y * Fz;
    const float Kya = shared.Kya;
    const float Cy = Floor001(p->shape_scale_y * p->p_Cy1);
    const float By = Kya / (Dy * Cy + 0.1f);
    const float Cg = Floor001(p->p_Cy2);
    const float Bg = p->p_Ky6 * Fz / (Dy * Cg + 0.1f);
    const float alpha_y = s->alpha + p->p_Hy1;
    const float Ey = Cap1((p->p_Ey1 + p->p_Ey2 * Sq(gamma)) + VehSign(alpha_y) * (p->p_Ey3 + p->p_Ey4 * gamma));
    const float Ba = By * alpha_y;
    s->mu_y = mu_y;
    s->Cy = Cy;
    s->Kya = Kya;
    s->By = By;
    s->Fy0 = Dy * Sin(Cg * Atan(Bg * gamma) + Cy * Atan(Ba - Ey * (Ba - Atan(Ba))));
}

void Lateral(const TyreMfParams* p, const BikeLateralShared& shared, BikeTyreLateralState* s)
{
    LateralPure(p, shared, s);
    s->SVyk = 0.0f;
    s->Fy = shared.Gyk * s->Fy0 + s->SVyk;
}

} // namespace

void VehBikeTyreLateralPure(const TyreMfParams* p, BikeTyreLateralState* s)
{
    LateralPure(p, LateralShared(p, s, BikeCorneringStiffness(p, s->Fz)), s);
}

void VehBikeTyreLateral(const TyreMfParams* p, BikeTyreLateralState* s)
{
    Lateral(p, LateralShared(p, s, BikeCorneringStiffness(p, s->Fz)), s);
}

int VehBikeTyreForces(const TyreMfParams* p, const BikeTyreSlip* in, BikeTyreForcesOut* out)
{
    BikeTyreLoadTerms load;
    VehBikeTyreLoadTermsOf(p, in->Fz, &load);
    VehBikeTyreForcesAt(p, &load, in, out);
    return 0;
}

void VehBikeTyreForcesAt(const TyreMfParams* p, const BikeTyreLoadTerms* load, const BikeTyreSlip* in,
                         BikeTyreForcesOut* out)
{
    *out = BikeTyreForcesOut{};
    const float kappa = in->kappa, alpha = in->alpha, gamma = in->gamma;
    const float Fz = load->Fz;
    const float dfz = load->dfz;

    const float Kx = Floor001(load->kxLoad);
    // Rolling resistance shifts the slip: a free-rolling tyre brakes a little.
    const float kappa_x = kappa - (p->q_sy1 * Fz) / Kx;
    const float mu_x = Floor001((p->p_Dx1 + p->p_Dx2 * dfz) * p->mu_scale_x);
    const float Dx = mu_x * Fz;
    const float Bx = Kx / (p->p_Cx1 * Dx + 0.1f);
    const float Ex = Cap1(p->p_Ex1 + p->p_Ex2 * dfz + p->p_Ex3 * Sq(dfz));
    const float Bk = Bx * kappa_x;
    const float Fx0 = Dx * Sin(p->p_Cx1 * Atan(Bk - Ex * (Bk - Atan(Bk))));
    const float Bxa = Floor001(p->r_Bx1 * Cos(Atan(p->r_Bx2 * kappa)));
    const float Gxa = Cos(p->r_Cx1 * Atan(Bxa * (alpha + p->r_Hx1))) / Cos(p->r_Cx1 * Atan(Bxa * p->r_Hx1));
    const float Fx = Gxa * Fx0;

    BikeTyreLateralState lat = {};
    lat.kappa = kappa;
    lat.alpha = alpha;
    lat.gamma = gamma;
    lat.Fz = Fz;
    lat.dfz = dfz;
    const BikeLateralShared shared = LateralShared(p, &lat, load->Kya);
    Lateral(p, shared, &lat);
    // The aligning moment works on the force without camber thrust.
    BikeTyreLateralState flat = lat;
    flat.gamma = 0.0f;
    Lateral(p, shared, &flat);
    const float Fy_g0 = flat.Fy;

    const float Ct = Floor001(p->q_Cz1);
    const float Bt = Floor001(p->q_Bz1 / p->mu_scale_y);
    const float Dt = Fz * (p->R0 / p->Fz0) * p->q_Dz1;
    const float k = Kx / (lat.Kya + 0.1f);
    const float alpha_eq = VehSign(alpha) * Sqrt(Sq(alpha) + Sq(k) * Sq(kappa));
    const float t = Dt * Cos(Ct * Atan(Bt * alpha_eq)) * Cos(alpha);

    out->Fx = Fx;
    out->Fy = lat.Fy;
    out->Mx = 0.0f;
    // 16.667 m/s is the reference speed of the smooth sign of the rolling speed.
    out->My = -p->R0 * Fz * p->q_sy1 * Atan(in->rolling_speed / 16.667f) * p->rolling_scale;
    out->Mz = -t * (Fy_g0 - lat.SVyk) + p->R0 * p->s_Sz1 * Fx;
    out->mu_x = mu_x;
    out->mu_y = flat.mu_y;
}

// ---- kart and car ----

namespace {

struct CarLongTerms {
    float Cx, mu_x, Dx;
};

struct CarLatTerms {
    float Cy, mu_y, Dy, Kya;
};

CarLongTerms CarLong(const CarTyreMfParams* p, float Fz, float dfz)
{
    CarLongTerms l;
    l.Cx = Floor001(p->p_Cx1);
    l.mu_x = Floor001(p->mu_scale_x * (p->p_Dx1 + p->p_Dx2 * dfz));
    l.Dx = Floor001(l.mu_x * Fz);
    return l;
}

CarLatTerms CarLat(const CarTyreMfParams* p, float Fz, float dfz, float g)
{
    CarLatTerms l;
    l.Cy = Floor001(p->shape_scale_y * p->p_Cy1);
    l.mu_y = Floor001((1.0f - p->p_Dy3 * Sq(g)) * (p->p_Dy1 + p->p_Dy2 * dfz) * p->mu_scale_y);
    l.Dy = l.mu_y * Fz;
    l.Kya = p->p_Ky1 * p->Fz0 * Sin(2.0f * Atan(Fz / (p->Fz0 * p->p_Ky2))) * (1.0f - p->p_Ky3 * Sq(g));
    return l;
}

float CarKx(const CarTyreMfParams* p, float Fz, float dfz)
{
    return Fz * (p->p_Kx1 + p->p_Kx2 * dfz) * Exp(p->p_Kx3 * dfz);
}

// atan(x - E (x - atan(x))), the curved arctangent of the car's curves. Most
// curvature factors of a tyre are zero, and then the outer argument is x
// itself, to the bit: its arctangent is the inner one, and no second call
// is made. Any other argument is the call's own.
float CurvedAtan(float x, float E)
{
    const float inner = Atan(x);
    const float arg = x - E * (x - inner);
    uint32_t a, b;
    std::memcpy(&a, &arg, sizeof(a));
    std::memcpy(&b, &x, sizeof(b));
    return a == b ? inner : Atan(arg);
}

// cos(C * atan(B s - E (B s - atan(B s)))), the combined-slip weighting curve.
float Weight(float C, float B, float E, float s)
{
    return Cos(C * CurvedAtan(B * s, E));
}

} // namespace

void VehTyreLoadTermsOf(const CarTyreMfParams* p, const CarTyreSlip* in, CarTyreLoadTerms* out)
{
    const float Fz = in->Fz < 0.0f ? 0.0f : in->Fz;
    const float dfz = (Fz - p->Fz0) / p->Fz0;
    const float g = Sin(in->gamma);
    const CarLongTerms lo = CarLong(p, Fz, dfz);
    const CarLatTerms la = CarLat(p, Fz, dfz, g);
    *out = CarTyreLoadTerms{Fz, dfz, g, CarKx(p, Fz, dfz), lo.Cx, lo.mu_x, lo.Dx, la.Cy, la.mu_y, la.Dy, la.Kya};
}

void VehTyreCoeffsAt(const CarTyreLoadTerms* load, CarTyreCoeffsOut* out)
{
    const CarTyreLoadTerms& l = *load;
    const float long_slope = Floor001(l.Kx / (l.Dx * l.Cx + 0.1f) * l.Cx * l.Dx);
    const float lat_slope = Floor001(l.Kya / (l.Dy * l.Cy + 0.1f) * l.Cy * l.Dy);
    out->long_slope = long_slope;
    out->long_peak_slip = 3.0f * l.Dx / long_slope;
    out->lat_slope = lat_slope;
    out->lat_peak_slip = 3.0f * l.Dy / lat_slope;
}

int VehTyreCoeffs(const CarTyreMfParams* p, const CarTyreSlip* in, CarTyreCoeffsOut* out)
{
    CarTyreLoadTerms load;
    VehTyreLoadTermsOf(p, in, &load);
    VehTyreCoeffsAt(&load, out);
    return 0;
}

int VehTyreForces(const CarTyreMfParams* p, const CarTyreSlip* in, CarTyreForcesOut* out)
{
    CarTyreLoadTerms load;
    VehTyreLoadTermsOf(p, in, &load);
    VehTyreForcesAt(p, &load, in, out);
    return 0;
}

void VehTyreForcesAt(const CarTyreMfParams* p, const CarTyreLoadTerms* load, const CarTyreSlip* in,
                     CarTyreForcesOut* out)
{
    *out = CarTyreForcesOut{};
    const float kappa = in->kappa, alpha = in->alpha, vx = in->vx;
    const float Fz = load->Fz, dfz = load->dfz, g = load->g;

    // Longitudinal.
    const CarLongTerms lo = {load->Cx, load->mu_x, load->Dx};
    const float Kx = load->Kx;
    const float kappa_x = kappa + p->p_Hx1 + p->p_Hx2 * dfz;
    const float Ex = Cap1((1.0f - VehSign(kappa_x) * p->p_Ex4) * (p->p_Ex1 + p->p_Ex2 * dfz + p->p_Ex3 * Sq(dfz)));
    const float Bx = Kx / (lo.Dx * lo.Cx + 0.1f);
    const float Bk = Bx * kappa_x;
    const float Fx0 = lo.Dx * Sin(lo.Cx * CurvedAtan(Bk, Ex));
    const float avx = std::fabs(vx);
    const float SVx = Fz * (p->p_Vx1 + p->p_Vx2 * dfz) * avx / (avx + 0.1f) * p->mu_scale_x;

    const float Exa = Cap1(p->r_Ex1 + p->r_Ex2 * dfz);
    const float Bxa = Floor001(p->r_Bx1 * Cos(Atan(p->r_Bx2 * kappa)));
    const float Gxa = Floor001(Weight(p->r_Cx1, Bxa, Exa, alpha + p->r_Hx1) / Weight(p->r_Cx1, Bxa, Exa, p->r_Hx1));
    const float Fx = Gxa * (Fx0 + SVx);

    // Lateral.
    const float SHy = p->p_Hy1 + p->p_Hy2 * dfz + p->p_Hy3 * g;
    const float alpha_y = alpha + SHy;
    const float SVy = Fz * (p->p_Vy1 + p->p_Vy2 * dfz + (p->p_Vy3 + p->p_Vy4 * dfz) * g) * p->mu_scale_y;
    const CarLatTerms la = {load->Cy, load->mu_y, load->Dy, load->Kya};
    const float By = la.Kya / (la.Dy * la.Cy + 0.1f);
    const float Ey = Cap1((1.0f - VehSign(alpha_y) * (p->p_Ey3 + p->p_Ey4 * g)) * (p->p_Ey1 + p->p_Ey2 * dfz));
    const float Ba = By * alpha_y;
    const float Fy0 = la.Dy * Sin(la.Cy * CurvedAtan(Ba, Ey));

    const float SHyk = p->r_Hy1 + p->r_Hy2 * dfz;
    const float Eyk = Cap1(p->r_Ey1 + p->r_Ey2 * dfz);
    const float Byk = Floor001(p->r_By1 * Cos(Atan(p->r_By2 * (alpha - p->r_By3))));
    const float Gyk = Floor001(Weight(p->r_Cy1, Byk, Eyk, kappa + SHyk) / Weight(p->r_Cy1, Byk, Eyk, SHyk));
    const float DVyk = la.Dy * (p->r_Vy1 + p->r_Vy2 * dfz + p->r_Vy3 * g) * Cos(Atan(p->r_Vy4 * alpha));
    const float SVyk = DVyk * Sin(p->r_Vy5 * Atan(p->r_Vy6 * kappa));
    const float Fy = Gyk * (Fy0 + SVy) + SVyk;

    // Aligning moment: pneumatic trail on the lateral force, residual torque,
    // and the longitudinal force's arm.
    const float s_v = VehSign(vx);
    const float Ct = Floor001(p->q_Cz1);
    const float Bt = Floor001((p->q_Bz1 + p->q_Bz2 * dfz + p->q_Bz3 * Sq(dfz)) *
                              (1.0f + p->q_Bz5 * std::fabs(g) + p->q_Bz6 * Sq(g)));
    const float alpha_t = alpha + p->q_Hz1 + p->q_Hz2 * dfz + (p->q_Hz3 + p->q_Hz4 * dfz) * g;
    // The trail's curvature grows with the slip by a factor most tyres leave
    // at zero: then 1 plus zero times a finite arctangent is 1 whatever the
    // zeros' signs, and the arctangent is not asked for. A slip that is not
    // a number still goes through it.
    const float etSlope = (2.0f / MTH_PI_F) * (p->q_Ez4 + p->q_Ez5 * g);
    const float etSlip = Bt * Ct * alpha_t;
    const float etGrowth = etSlope == 0.0f && !std::isnan(etSlip) ? 1.0f : 1.0f + etSlope * Atan(etSlip);
    const float Et = Cap1((p->q_Ez1 + p->q_Ez2 * dfz + p->q_Ez3 * Sq(dfz)) * etGrowth);
    const float k = Kx / (la.Kya + 0.1f);
    const float alpha_r = alpha + SHy + SVy / (la.Kya + 0.1f);
    const float alpha_t_eq = VehSign(alpha_t) * Sqrt(Sq(alpha_t) + Sq(k) * Sq(kappa));
    const float alpha_r_eq = VehSign(alpha_r) * Sqrt(Sq(alpha_r) + Sq(k) * Sq(kappa));
    const float Dt =
        (p->q_Dz1 + p->q_Dz2 * dfz) * (p->R0 / p->Fz0) * Fz * s_v * (1.0f + p->q_Dz3 * std::fabs(g) + p->q_Dz4 * Sq(g));
    const float t = Dt * Weight(Ct, Bt, Et, alpha_t_eq) * Cos(alpha);
    const float Br = p->q_Bz9 + p->q_Bz10 * By * la.Cy;
    const float Dr = (p->q_Dz6 + p->q_Dz7 * dfz + (p->q_Dz8 + p->q_Dz9 * dfz) * g) * p->R0 * Fz * p->mu_scale_y * s_v;
    const float Mzr = Dr * Cos(Atan(Br * alpha_r_eq)) * Cos(alpha);
    const float s = p->R0 * (p->s_sz1 + p->s_sz2 * Fy / p->Fz0 + (p->s_sz3 + p->s_sz4 * dfz) * g);

    out->Fx = Fx;
    out->Fy = Fy;
    out->Mx = p->R0 * Fz * (p->q_sx1 - p->q_sx2 * g + p->q_sx3 * Fy / p->Fz0);
    out->My = -p->R0 * Fz * (p->q_sy1 * Atan(in->rolling_speed / p->V0) + p->q_sy2 * Fx / p->Fz0) * p->rolling_scale;
    out->Mz = Mzr - t * (Fy - SVyk) + s * Fx;
}

// ---- surface and wear ----

int PhySurfaceWetGrip(float wetness, int loose, float vx, float maxDrainage, const TyreSurfaceParams* surface,
                      float* gripX, float* gripY, float* longStiffness, float* latStiffness, float* resistance)
{
    const float dry = surface->dry_grip, wet = surface->wet_grip;
    float grip, w_r;
    if (loose) {
        grip = dry + (wet - dry) * wetness;
        w_r = wetness;
    } else {
        // A thin film stays under the tread; beyond it the water the tyre meets
        // grows with speed until the grooves cannot clear it (half as well
        // rolling backwards).
        const float w_e = wetness <= 0.1f ? wetness : 0.1f + std::fabs(vx) * (wetness - 0.1f);
        const float limit = vx < 0.0f ? 0.1f + 0.5f * maxDrainage : 0.1f + maxDrainage;
        if (w_e > limit) {
            grip = wet / (1.0f + 0.1f * (w_e - limit));
        } else {
            const float f = w_e / 0.1f;
            grip = dry + (wet - dry) * (f < 1.0f ? f : 1.0f);
        }
        const float r = wetness / 0.1f;
        w_r = r < 1.0f ? r : 1.0f;
    }
    *gripX = grip;
    *gripY = grip;
    *longStiffness = surface->long_stiffness;
    *latStiffness = surface->lat_stiffness;
    *resistance = surface->resistance_dry + (surface->resistance_wet - surface->resistance_dry) * w_r;
    return 0;
}

int PhyTyreKeyEval(const TyreCompound* compound, float x, float* y)
{
    int n = compound->keyCount;
    if (n > TYRE_MAX_KEYS)
        n = TYRE_MAX_KEYS;
    if (n <= 0) {
        *y = 1.0f;
        return 0;
    }
    const float(*keys)[2] = compound->keys;
    // A curve whose first key is not at the new tread starts from full grip.
    float x0 = 0.0f, y0 = 1.0f;
    int i = 0;
    if (keys[0][0] <= 0.01f) {
        x0 = keys[0][0];
        y0 = keys[0][1];
        i = 1;
    }
    for (; i < n; i++) {
        if (keys[i][0] > x) {
            *y = y0 + (keys[i][1] - y0) * (x - x0) / (keys[i][0] - x0);
            return 0;
        }
        x0 = keys[i][0];
        y0 = keys[i][1];
    }
    *y = keys[n - 1][1];
    return 0;
}
