// The tyre models against the formulas written out once more here, compared
// bit for bit over a table of loads, slips and cambers, plus values worked out
// by hand; the surface grip and the wear curve at their corners.
#include "engine/vehicles/tyre_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// ---- the formulas, transcribed ----

float E(float x)
{
    // The math runs in double and is rounded to float once at the end. The bit comparisons further
    // down depend on where rounding happens, so a call to the float overload here could change the
    // last bit of a result.
    return (float)std::exp((double)x);
}
float S(float x)
{
    return (float)std::sin((double)x);
}
float C(float x)
{
    return (float)std::cos((double)x);
}
float A(float x)
{
    return (float)std::atan((double)x);
}
float Q(float x)
{
    return (float)std::sqrt((double)x);
}
float Lo(float x)
{
    // A NaN fails the comparison and passes through, so the floor does not hide one.
    return x < 0.01f ? 0.01f : x;
} // floor at 0.01
float Hi(float x)
{
    return x > 1.0f ? 1.0f : x;
} // cap at 1
float Sg(float x)
{
    // Both zeros give +0, and a NaN, which fails both comparisons, gives 1. The sign test near the
    // end expects the same of VehSign.
    return x < 0.0f ? -1.0f : (x == 0.0f ? 0.0f : 1.0f);
}

// What the force formula needs back from one lateral evaluation. SVyk is 0 for this model but is
// kept, so that the aligning moment can subtract it as in the car formula.
struct RefLat {
    float mu_y, Kya, Fy, SVyk;
};

// Lateral force for one slip state. RefBikeForces calls it twice, with the real camber and with
// camber 0, so gamma is a parameter of its own instead of being read from the slip input.
RefLat RefBikeLateral(const TyreMfParams& p, float kappa, float alpha, float gamma, float Fz, float dfz)
{
    // Load acts through an exponential and camber through a divisor here, while RefBikeCoeffs uses
    // a linear load term and a camber factor. The two friction values agree at nominal load
    // without camber and part elsewhere, so they cannot share one helper.
    float mu_y = Lo(p.p_Dy1 * E(p.p_Dy2 * dfz) * p.mu_scale_y / (1.0f + p.p_Dy3 * (gamma * gamma)));
    float Dy = mu_y * Fz;
    // Cornering stiffness rises with load and then falls again. With BikeParams the sine reaches 1
    // where the arctangent is a quarter of pi, at a load of 1.6 x 1500 = 2400, and Kya is then 18
    // x 1500 = 27000.
    float Kya = p.p_Ky1 * p.Fz0 * S(p.p_Ky2 * A(Fz / (p.p_Ky3 * p.Fz0)));
    float Cy = Lo(p.shape_scale_y * p.p_Cy1);
    // The 0.1 keeps the division finite when Dy is 0. At zero load Kya is 0 as well, so By becomes
    // 0 rather than NaN.
    float By = Kya / (Dy * Cy + 0.1f);
    float Cg = Lo(p.p_Cy2);
    float Bg = p.p_Ky6 * Fz / (Dy * Cg + 0.1f);
    float ay = alpha + p.p_Hy1;
    // The sign is taken from the shifted angle ay, not from alpha, so the asymmetric part drops
    // out exactly where ay is 0.
    float Ey = Hi((p.p_Ey1 + p.p_Ey2 * (gamma * gamma)) + Sg(ay) * (p.p_Ey3 + p.p_Ey4 * gamma));
    // Camber and slip angle add up inside one sine, so together they cannot push the force beyond
    // Dy.
    float Fy0 = Dy * S(Cg * A(Bg * gamma) + Cy * A(By * ay - Ey * (By * ay - A(By * ay))));
    float Byk = Lo(p.r_By1 * C(A(p.r_By2 * (alpha - p.r_By3))));
    // Dividing by the same cosine at zero slip ratio makes the weight exactly 1 when kappa is 0,
    // whatever r_Hy1 shifts it by.
    float Gyk = C(p.r_Cy1 * A(Byk * (kappa + p.r_Hy1))) / C(p.r_Cy1 * A(Byk * p.r_Hy1));
    // Adding +0 looks idle but turns a product of -0 into +0, which the bit comparison of Fy tells
    // apart.
    return {mu_y, Kya, Gyk * Fy0 + 0.0f, 0.0f};
}

// Longitudinal force first, then the lateral force with and without camber, then the moments,
// which need Kx and Fx from the first part and the stiffness and force from the second. A negative
// load counts as 0 from the start.
BikeTyreForcesOut RefBikeForces(const TyreMfParams& p, const BikeTyreSlip& in)
{
    float kappa = in.kappa, alpha = in.alpha, gamma = in.gamma, Fz = in.Fz < 0 ? 0.0f : in.Fz;
    float dfz = (Fz - p.Fz0) / p.Fz0;
    // The floor matters at zero load, since the next line divides by Kx: 0 / 0.01 gives no shift,
    // where 0 / 0 would give NaN.
    float Kx = Lo(Fz * (p.p_Kx1 + p.p_Kx2 * dfz) * E(p.p_Kx3 * dfz));
    float kx = kappa - (p.q_sy1 * Fz) / Kx;
    float mu_x = Lo((p.p_Dx1 + p.p_Dx2 * dfz) * p.mu_scale_x);
    float Dx = mu_x * Fz;
    float Bx = Kx / (p.p_Cx1 * Dx + 0.1f);
    float Ex = Hi(p.p_Ex1 + p.p_Ex2 * dfz + p.p_Ex3 * (dfz * dfz));
    float Fx0 = Dx * S(p.p_Cx1 * A(Bx * kx - Ex * (Bx * kx - A(Bx * kx))));
    float Bxa = Lo(p.r_Bx1 * C(A(p.r_Bx2 * kappa)));
    float Gxa = C(p.r_Cx1 * A(Bxa * (alpha + p.r_Hx1))) / C(p.r_Cx1 * A(Bxa * p.r_Hx1));
    float Fx = Gxa * Fx0;
    RefLat l = RefBikeLateral(p, kappa, alpha, gamma, Fz, dfz);
    // Camber is left out on purpose: the trail acts on this force, and the reported mu_y is this
    // one. Fy and the stiffness in the slip ratio below still come from the cambered evaluation.
    RefLat l0 = RefBikeLateral(p, kappa, alpha, 0.0f, Fz, dfz);
    float Ct = Lo(p.q_Cz1);
    // A lower grip scale makes the trail fade at smaller slip: with BikeParams 8 / 0.9 gives about
    // 8.89 instead of 8.
    float Bt = Lo(p.q_Bz1 / p.mu_scale_y);
    float Dt = Fz * (p.R0 / p.Fz0) * p.q_Dz1;
    float k = Kx / (l.Kya + 0.1f);
    // Slip ratio is turned into an equivalent angle by the ratio of the two stiffnesses. The sign
    // comes from alpha, so at alpha 0 the result is 0 and the trail stays full even under heavy
    // braking or drive.
    float aeq = Sg(alpha) * Q(alpha * alpha + (k * k) * (kappa * kappa));
    float t = Dt * C(Ct * A(Bt * aeq)) * C(alpha);
    BikeTyreForcesOut o = {};
    o.Fx = Fx;
    o.Fy = l.Fy;
    // The arctangent levels off, so the moment is bounded at high speed. The leading minus makes
    // it -0 at standstill under load, and the bit comparison expects that sign too.
    o.My = -p.R0 * Fz * p.q_sy1 * A(in.rolling_speed / 16.667f) * p.rolling_scale;
    o.Mz = -t * (l0.Fy - l.SVyk) + p.R0 * p.s_Sz1 * Fx;
    o.mu_x = mu_x;
    o.mu_y = l0.mu_y;
    return o;
}

// Slopes and peak slips at a given load and camber; slip and speed play no part. Each slope is the
// product B x C x D of its curve, and each peak slip is 3 x D over that slope.
BikeTyreCoeffsOut RefBikeCoeffs(const TyreMfParams& p, float gamma, float Fz)
{
    Fz = Fz < 0 ? 0.0f : Fz;
    float dfz = (Fz - p.Fz0) / p.Fz0;
    float mu_x = Lo(p.mu_scale_x * (p.p_Dx1 + p.p_Dx2 * dfz));
    float Dx = mu_x * Fz;
    float Kx = Fz * (p.p_Kx1 + p.p_Kx2 * dfz) * E(p.p_Kx3 * dfz);
    // The product nearly gives Kx back, short by the 0.1 in the divisor. With BikeParams at load
    // 1500, Dx is 2137.5 and Kx 45000, so the slope is about 44998.7 and the peak slip about
    // 0.1425. The order of the factors decides the rounding and must stay.
    float ls = Lo(Kx / (p.p_Cx1 * Dx + 0.1f) * p.p_Cx1 * Dx);
    float Cy = Lo(p.shape_scale_y * p.p_Cy1);
    float Kya = p.p_Ky1 * p.Fz0 * S(p.p_Ky2 * A(Fz / (p.p_Ky3 * p.Fz0)));
    float mu_y = Lo((1.0f - p.p_Dy3 * (gamma * gamma)) * (p.p_Dy1 + p.p_Dy2 * dfz) * p.mu_scale_y);
    float Dy = mu_y * Fz;
    float ys = Lo(Kya / (Dy * Cy + 0.1f) * Cy * Dy);
    float Cg = Lo(p.p_Cy2);
    // The camber slope has no floor, so it is 0 at zero load where the other two slopes stop at
    // 0.01.
    return {ls, 3.0f * Dx / ls, ys, 3.0f * Dy / ys, (p.p_Ky6 * Fz) / (Cg * Dy + 0.1f) * Cg * Dy};
}

// Works through Fx, then Fy, then the moments, since Mx reads Fy, My reads Fx and Mz reads both.
// Unlike the bike formula it takes the sine of the camber angle, and the direction of travel
// enters through vx.
CarTyreForcesOut RefCarForces(const CarTyreMfParams& p, const CarTyreSlip& in)
{
    float kappa = in.kappa, alpha = in.alpha, vx = in.vx, Fz = in.Fz < 0 ? 0.0f : in.Fz;
    float dfz = (Fz - p.Fz0) / p.Fz0, g = S(in.gamma);
    float Cx = Lo(p.p_Cx1);
    float mu_x = Lo(p.mu_scale_x * (p.p_Dx1 + p.p_Dx2 * dfz));
    // The floor leaves Dx at 0.01 without load, but Kx and so Bx are 0 there, which still makes
    // Fx0 exactly 0.
    float Dx = Lo(mu_x * Fz);
    float Kx = Fz * (p.p_Kx1 + p.p_Kx2 * dfz) * E(p.p_Kx3 * dfz);
    float kx = kappa + p.p_Hx1 + p.p_Hx2 * dfz;
    // The factor with the sign is applied before the cap, so a curvature above 1 on one side of
    // zero slip is cut while the other side may stay below it.
    float Ex = Hi((1.0f - Sg(kx) * p.p_Ex4) * (p.p_Ex1 + p.p_Ex2 * dfz + p.p_Ex3 * (dfz * dfz)));
    float Bx = Kx / (Dx * Cx + 0.1f);
    float Fx0 = Dx * S(Cx * A(Bx * kx - Ex * (Bx * kx - A(Bx * kx))));
    // The speed fraction fades the vertical shift out near standstill: it is 0 at vx 0, one half
    // at 0.1 and close to 1 at road speed. Without it a parked wheel would be given a push.
    float SVx = Fz * (p.p_Vx1 + p.p_Vx2 * dfz) * std::fabs(vx) / (std::fabs(vx) + 0.1f) * p.mu_scale_x;
    float Exa = Hi(p.r_Ex1 + p.r_Ex2 * dfz);
    float Bxa = Lo(p.r_Bx1 * C(A(p.r_Bx2 * kappa)));
    auto f = [&](float s) { return C(p.r_Cx1 * A(Bxa * s - Exa * (Bxa * s - A(Bxa * s)))); };
    // As in the bike formula the weight is 1 at zero slip angle. The floor is needed because r_Cx1
    // may exceed 1: with 1.1 the cosine's argument can reach 1.1 x pi / 2, where the cosine is
    // negative and would reverse Fx.
    float Gxa = Lo(f(alpha + p.r_Hx1) / f(p.r_Hx1));
    float Fx = Gxa * (Fx0 + SVx);

    float SHy = p.p_Hy1 + p.p_Hy2 * dfz + p.p_Hy3 * g;
    float ay = alpha + SHy;
    float SVy = Fz * (p.p_Vy1 + p.p_Vy2 * dfz + (p.p_Vy3 + p.p_Vy4 * dfz) * g) * p.mu_scale_y;
    float Cy = Lo(p.shape_scale_y * p.p_Cy1);
    float mu_y = Lo((1.0f - p.p_Dy3 * (g * g)) * (p.p_Dy1 + p.p_Dy2 * dfz) * p.mu_scale_y);
    float Dy = mu_y * Fz;
    // The sine of twice the arctangent peaks where its argument is 1. With CarParams that is a
    // load of 4000 x 1.7 = 6800, and the stiffness without camber is then 20 x 4000 = 80000.
    float Kya = p.p_Ky1 * p.Fz0 * S(2.0f * A(Fz / (p.Fz0 * p.p_Ky2))) * (1.0f - p.p_Ky3 * (g * g));
    float By = Kya / (Dy * Cy + 0.1f);
    float Ey = Hi((1.0f - Sg(ay) * (p.p_Ey3 + p.p_Ey4 * g)) * (p.p_Ey1 + p.p_Ey2 * dfz));
    float Fy0 = Dy * S(Cy * A(By * ay - Ey * (By * ay - A(By * ay))));
    float SHyk = p.r_Hy1 + p.r_Hy2 * dfz;
    float Eyk = Hi(p.r_Ey1 + p.r_Ey2 * dfz);
    float Byk = Lo(p.r_By1 * C(A(p.r_By2 * (alpha - p.r_By3))));
    auto h = [&](float s) { return C(p.r_Cy1 * A(Byk * s - Eyk * (Byk * s - A(Byk * s)))); };
    float Gyk = Lo(h(kappa + SHyk) / h(SHyk));
    // The cosine of an arctangent is 1 / sqrt(1 + x x), so this fades quickly with slip angle: at
    // alpha 0.05 and r_Vy4 90, x is 4.5 and about 0.22 is left.
    float DVyk = Dy * (p.r_Vy1 + p.r_Vy2 * dfz + p.r_Vy3 * g) * C(A(p.r_Vy4 * alpha));
    // Side force brought in by slip ratio, 0 at kappa 0. It is added to Fy after the weighting,
    // and Mz takes it off again so the trail does not act on it.
    float SVyk = DVyk * S(p.r_Vy5 * A(p.r_Vy6 * kappa));
    float Fy = Gyk * (Fy0 + SVy) + SVyk;

    // Scales the trail and the residual moment. Both change sign when rolling backwards and vanish
    // at vx 0, where Mz is left with the s x Fx part.
    float sv = Sg(vx);
    float Ct = Lo(p.q_Cz1);
    float Bt =
        Lo((p.q_Bz1 + p.q_Bz2 * dfz + p.q_Bz3 * (dfz * dfz)) * (1.0f + p.q_Bz5 * std::fabs(g) + p.q_Bz6 * (g * g)));
    float at = alpha + p.q_Hz1 + p.q_Hz2 * dfz + (p.q_Hz3 + p.q_Hz4 * dfz) * g;
    float Et = Hi((p.q_Ez1 + p.q_Ez2 * dfz + p.q_Ez3 * (dfz * dfz)) *
                  (1.0f + (2.0f / 3.141592654f) * (p.q_Ez4 + p.q_Ez5 * g) * A(Bt * Ct * at)));
    float k = Kx / (Kya + 0.1f);
    // The vertical shift is divided by the stiffness to make it an angle, so the residual moment
    // is centred near the angle where the lateral force crosses zero. The 0.1 again guards the
    // unloaded case.
    float ar = alpha + SHy + SVy / (Kya + 0.1f);
    float ateq = Sg(at) * Q(at * at + (k * k) * (kappa * kappa));
    float areq = Sg(ar) * Q(ar * ar + (k * k) * (kappa * kappa));
    float Dt =
        (p.q_Dz1 + p.q_Dz2 * dfz) * (p.R0 / p.Fz0) * Fz * sv * (1.0f + p.q_Dz3 * std::fabs(g) + p.q_Dz4 * (g * g));
    float t = Dt * C(Ct * A(Bt * ateq - Et * (Bt * ateq - A(Bt * ateq)))) * C(alpha);
    float Br = p.q_Bz9 + p.q_Bz10 * By * Cy;
    float Dr = (p.q_Dz6 + p.q_Dz7 * dfz + (p.q_Dz8 + p.q_Dz9 * dfz) * g) * p.R0 * Fz * p.mu_scale_y * sv;
    float Mzr = Dr * C(A(Br * areq)) * C(alpha);
    // Lever arm of Fx about the vertical axis. It grows with Fy and camber, so it has to be worked
    // out after Fy is complete.
    float s = p.R0 * (p.s_sz1 + p.s_sz2 * Fy / p.Fz0 + (p.s_sz3 + p.s_sz4 * dfz) * g);
    CarTyreForcesOut o = {};
    o.Fx = Fx;
    o.Fy = Fy;
    o.Mx = p.R0 * Fz * (p.q_sx1 - p.q_sx2 * g + p.q_sx3 * Fy / p.Fz0);
    o.My = -p.R0 * Fz * (p.q_sy1 * A(in.rolling_speed / p.V0) + p.q_sy2 * Fx / p.Fz0) * p.rolling_scale;
    o.Mz = Mzr - t * (Fy - SVyk) + s * Fx;
    return o;
}

// Same scheme as the bike slopes, without a camber slope. With CarParams at load 4000, Dx is 4656
// and the slope about 87999, which puts the longitudinal peak slip near 0.159.
CarTyreCoeffsOut RefCarCoeffs(const CarTyreMfParams& p, float gamma, float Fz)
{
    Fz = Fz < 0 ? 0.0f : Fz;
    float dfz = (Fz - p.Fz0) / p.Fz0, g = S(gamma);
    float Cx = Lo(p.p_Cx1);
    float mu_x = Lo(p.mu_scale_x * (p.p_Dx1 + p.p_Dx2 * dfz));
    float Dx = Lo(mu_x * Fz);
    float ls = Lo(Fz * (p.p_Kx1 + p.p_Kx2 * dfz) * E(p.p_Kx3 * dfz) / (Dx * Cx + 0.1f) * Cx * Dx);
    float Cy = Lo(p.shape_scale_y * p.p_Cy1);
    float mu_y = Lo((1.0f - p.p_Dy3 * (g * g)) * (p.p_Dy1 + p.p_Dy2 * dfz) * p.mu_scale_y);
    float Dy = mu_y * Fz;
    float Kya = p.p_Ky1 * p.Fz0 * S(2.0f * A(Fz / (p.Fz0 * p.p_Ky2))) * (1.0f - p.p_Ky3 * (g * g));
    float ys = Lo(Kya / (Dy * Cy + 0.1f) * Cy * Dy);
    return {ls, 3.0f * Dx / ls, ys, 3.0f * Dy / ys};
}

// ---- coefficient sets ----

// The demo front slick's coefficients, with every term the demo leaves at 0
// given a value so each one shows.
TyreMfParams BikeParams()
{
    TyreMfParams p = {};
    p.Fz0 = 1500, p.R0 = 0.3f;
    p.p_Cx1 = 1.6f, p.p_Dx1 = 1.5f, p.p_Dx2 = -0.06f;
    p.p_Ex1 = 0.2f, p.p_Ex2 = -0.1f, p.p_Ex3 = 0.05f;
    p.p_Kx1 = 30, p.p_Kx2 = -2, p.p_Kx3 = 0.1f;
    // The scales are kept away from 1 so that a scale left out or applied twice changes the
    // result. stiffness_scale_x enters no reference formula.
    p.mu_scale_x = 0.95f, p.stiffness_scale_x = 1.3f;
    p.p_Cy1 = 1.0f, p.p_Cy2 = 0.8f, p.p_Dy1 = 1.45f, p.p_Dy2 = -0.08f, p.p_Dy3 = 0.1f;
    p.p_Ey1 = -0.3f, p.p_Ey2 = 0.2f, p.p_Ey3 = 0.1f, p.p_Ey4 = -0.05f;
    p.p_Ky1 = 18, p.p_Ky2 = 2.0f, p.p_Ky3 = 1.6f, p.p_Ky6 = 1.0f, p.p_Hy1 = 0.002f;
    p.mu_scale_y = 0.9f, p.shape_scale_y = 1.05f;
    p.q_Bz1 = 8, p.q_Cz1 = 1.2f, p.q_Dz1 = 0.06f;
    p.r_Bx1 = 13, p.r_Bx2 = 9, p.r_Cx1 = 1.0f, p.r_Hx1 = 0.01f;
    p.r_By1 = 10, p.r_By2 = 6, p.r_By3 = 0.02f, p.r_Cy1 = 1.0f, p.r_Hy1 = 0.01f;
    p.s_Sz1 = 0.02f, p.q_sy1 = 0.012f, p.rolling_scale = 1.1f;
    return p;
}

CarTyreMfParams CarParams()
{
    CarTyreMfParams p = {};
    p.Fz0 = 4000, p.R0 = 0.31f, p.V0 = 16.7f;
    p.p_Cx1 = 1.65f, p.p_Dx1 = 1.2f, p.p_Dx2 = -0.08f, p.p_Ex1 = 0.1f, p.p_Ex2 = 0.3f, p.p_Ex3 = 0.05f, p.p_Ex4 = 0.2f;
    p.p_Kx1 = 22, p.p_Kx2 = 1.5f, p.p_Kx3 = -0.3f, p.p_Hx1 = 0.001f, p.p_Hx2 = -0.0005f;
    p.p_Vx1 = 0.001f, p.p_Vx2 = 0.0005f, p.mu_scale_x = 0.97f;
    p.p_Cy1 = 1.3f, p.p_Dy1 = 1.1f, p.p_Dy2 = -0.1f, p.p_Dy3 = 0.5f;
    p.p_Ey1 = -0.8f, p.p_Ey2 = -0.6f, p.p_Ey3 = 0.1f, p.p_Ey4 = -4.0f;
    p.p_Ky1 = 20, p.p_Ky2 = 1.7f, p.p_Ky3 = 0.4f;
    p.p_Hy1 = 0.002f, p.p_Hy2 = 0.001f, p.p_Hy3 = 0.03f;
    p.p_Vy1 = 0.01f, p.p_Vy2 = -0.005f, p.p_Vy3 = -0.1f, p.p_Vy4 = 0.05f;
    p.mu_scale_y = 0.93f, p.shape_scale_y = 1.02f;
    // q_Bz4 is not read by RefCarForces. Its large value makes a model that does read it stand out
    // in the comparison.
    p.q_Bz1 = 10, p.q_Bz2 = -1.5f, p.q_Bz3 = 0.5f, p.q_Bz4 = 99, p.q_Bz5 = -0.3f, p.q_Bz6 = 0.1f;
    p.q_Bz9 = 12, p.q_Bz10 = 0.02f, p.q_Cz1 = 1.15f;
    p.q_Dz1 = 0.09f, p.q_Dz2 = -0.005f, p.q_Dz3 = 0.3f, p.q_Dz4 = -0.2f;
    p.q_Dz6 = 0.002f, p.q_Dz7 = -0.001f, p.q_Dz8 = -0.1f, p.q_Dz9 = 0.03f;
    p.q_Ez1 = -1.5f, p.q_Ez2 = 0.5f, p.q_Ez3 = 0.1f, p.q_Ez4 = 0.2f, p.q_Ez5 = -0.5f;
    p.q_Hz1 = 0.001f, p.q_Hz2 = -0.002f, p.q_Hz3 = 0.1f, p.q_Hz4 = 0.05f;
    p.r_Bx1 = 12, p.r_Bx2 = 10, p.r_Cx1 = 1.1f, p.r_Ex1 = -0.3f, p.r_Ex2 = 0.2f, p.r_Hx1 = 0.005f;
    p.r_By1 = 7, p.r_By2 = 2.5f, p.r_By3 = 0.02f, p.r_Cy1 = 1.05f, p.r_Ey1 = 0.3f, p.r_Ey2 = -0.1f;
    p.r_Hy1 = 0.01f, p.r_Hy2 = 0.005f;
    p.r_Vy1 = 0.05f, p.r_Vy2 = 0.01f, p.r_Vy3 = -0.2f, p.r_Vy4 = 90, p.r_Vy5 = 1.9f, p.r_Vy6 = 10;
    p.s_sz1 = 0.01f, p.s_sz2 = 0.5f, p.s_sz3 = 0.3f, p.s_sz4 = -0.1f;
    p.q_sy1 = 0.01f, p.q_sy2 = 0.002f, p.rolling_scale = 1.05f;
    p.q_sx1 = 0.01f, p.q_sx2 = 0.5f, p.q_sx3 = 0.03f;
    // These two are not read by the reference either and serve the same end as q_Bz4.
    p.g_Czphi1 = 77, p.g_Dzphi1 = 88;
    return p;
}

// Loads from below zero to twice nominal, slips both ways, cambers to 50
// degrees: every sign branch and floor of the formulas is crossed.
struct SlipCase {
    // The order matches the brace lists below; angles are in radians.
    float kappa, alpha, gamma, Fz;
};
// The car tests multiply these loads by 2.5 to suit their larger nominal load. In the last row
// alpha cancels the bike's p_Hy1 of 0.002 exactly, which reaches the zero branch of the sign.
const std::vector<SlipCase> kSlips = {
    {0, 0, 0, 1500},
    {0, 0, 0, 0},
    {0.1f, 0.05f, 0.3f, 0},
    {0.1f, 0.05f, 0.3f, -400},
    {0.05f, 0, 0, 1500},
    {-0.2f, 0, 0, 2200},
    {0, 0.08f, 0, 1500},
    {0, -0.08f, 0, 900},
    {0, 0, 0.6f, 1500},
    {0, 0, -0.6f, 1500},
    {0.08f, 0.1f, 0.4f, 3000},
    {-0.5f, -0.3f, 0.87f, 600},
    {1.0f, 0.6f, -0.2f, 40},
    {0, 0.002f, 0, 1500},
    {-0.002f, -0.002f, 0.1f, 1500},
};

// Stricter than ==: it tells +0 from -0, and it accepts two NaNs with the same bits, which ==
// would reject.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The predicate form prints both values when they differ, which EXPECT_TRUE on SameBits would not.
#define EXPECT_BITS(a, b) EXPECT_PRED2(SameBits, a, b)

// ---- motorbike model ----

TEST(BikeTyreModel, ForcesEqualTheFormulasBitForBit)
{
    const TyreMfParams p = BikeParams();
    for (float speed : {0.0f, 12.0f, -5.0f}) {
        for (const SlipCase& c : kSlips) {
            SCOPED_TRACE(testing::Message() << c.kappa << " " << c.alpha << " " << c.gamma << " " << c.Fz);
            // The pair of sevens appears in no reference formula, so a result that depended on it
            // would differ.
            BikeTyreSlip in = {c.kappa, c.alpha, c.gamma, c.Fz, {7, 7}, speed};
            BikeTyreForcesOut out;
            // Filled with a nonzero pattern so that an output the model forgets to write cannot
            // pass as 0. This matters most for Mx and zero, which are expected to be exactly 0.
            std::memset(&out, 0x5a, sizeof out);
            EXPECT_EQ(VehBikeTyreForces(&p, &in, &out), 0);
            const BikeTyreForcesOut ref = RefBikeForces(p, in);
            EXPECT_BITS(out.Fx, ref.Fx);
            EXPECT_BITS(out.Fy, ref.Fy);
            EXPECT_BITS(out.Mx, 0.0f);
            EXPECT_BITS(out.My, ref.My);
            EXPECT_BITS(out.Mz, ref.Mz);
            EXPECT_BITS(out.zero, 0.0f);
            EXPECT_BITS(out.mu_x, ref.mu_x);
            EXPECT_BITS(out.mu_y, ref.mu_y);

            const BikeTyreCoeffsOut rc = RefBikeCoeffs(p, c.gamma, c.Fz);
            BikeTyreCoeffsOut co;
            EXPECT_EQ(VehBikeTyreCoeffs(&p, &in, &co), 0);
            EXPECT_BITS(co.long_slope, rc.long_slope);
            EXPECT_BITS(co.long_peak_slip, rc.long_peak_slip);
            EXPECT_BITS(co.lat_slope, rc.lat_slope);
            EXPECT_BITS(co.lat_peak_slip, rc.lat_peak_slip);
            EXPECT_BITS(co.camber_slope, rc.camber_slope);
        }
    }
}

// A wheel step works the load terms out before it sets the grip scales and
// asks the slopes and forces at them after: the terms read no scale.
TEST(BikeTyreModel, LoadTermsHoldAcrossTheGripScales)
{
    for (const SlipCase& c : kSlips) {
        SCOPED_TRACE(testing::Message() << c.kappa << " " << c.alpha << " " << c.gamma << " " << c.Fz);
        TyreMfParams p = BikeParams();
        BikeTyreLoadTerms load;
        // The terms are taken while the scales still hold the BikeParams values. If one of them
        // came to depend on a scale, it would be stale after the next two lines and the
        // comparisons would fail.
        VehBikeTyreLoadTermsOf(&p, c.Fz, &load);
        p.mu_scale_x = 0.8f, p.mu_scale_y = 0.7f, p.shape_scale_y = 1.1f, p.stiffness_scale_x = 0.9f;
        p.rolling_scale = 1.2f;
        const BikeTyreSlip in = {c.kappa, c.alpha, c.gamma, c.Fz, {}, 12.0f};
        BikeTyreForcesOut at, plain;
        VehBikeTyreForcesAt(&p, &load, &in, &at);
        VehBikeTyreForces(&p, &in, &plain);
        // The plain call works everything out again under the new scales, so equal bytes in the
        // whole struct show that the early load terms lost nothing.
        EXPECT_EQ(std::memcmp(&at, &plain, sizeof at), 0);
        BikeTyreCoeffsOut coAt, coPlain;
        VehBikeTyreCoeffsAt(&p, &load, &in, &coAt);
        VehBikeTyreCoeffs(&p, &in, &coPlain);
        EXPECT_EQ(std::memcmp(&coAt, &coPlain, sizeof coAt), 0);
    }
}

TEST(BikeTyreModel, ZeroAndNegativeLoadGiveNoForce)
{
    const TyreMfParams p = BikeParams();
    for (float Fz : {0.0f, -250.0f}) {
        BikeTyreSlip in = {0.1f, 0.05f, 0.3f, Fz, {}, 20};
        BikeTyreForcesOut out;
        VehBikeTyreForces(&p, &in, &out);
        // EXPECT_EQ takes -0 as equal to 0, which is needed here: My comes out as -0 when the load
        // is 0 and the wheel rolls forwards.
        EXPECT_EQ(out.Fx, 0.0f);
        EXPECT_EQ(out.Fy, 0.0f);
        EXPECT_EQ(out.Mz, 0.0f);
        EXPECT_EQ(out.My, 0.0f);
        BikeTyreCoeffsOut co;
        VehBikeTyreCoeffs(&p, &in, &co);
        // Each slope rests on its floor, and since D is 0 in this model the peak slips are 3 x 0 /
        // 0.01 = 0.
        EXPECT_EQ(co.long_slope, 0.01f);
        EXPECT_EQ(co.lat_slope, 0.01f);
        EXPECT_EQ(co.long_peak_slip, 0.0f);
        EXPECT_EQ(co.lat_peak_slip, 0.0f);
    }
}

// The demo front slick rolling straight at its nominal load: the rolling
// resistance shift brakes with about q_sy1 x Fz and My opposes rolling.
TEST(BikeTyreModel, RollingResistanceByHand)
{
    // Every shift and camber asymmetry not set here stays 0, which is what lets the checks below
    // ask for exact zeros and an exact mirror image.
    TyreMfParams p = {};
    p.Fz0 = 1500, p.R0 = 0.3f, p.p_Cx1 = 1.6f, p.p_Dx1 = 1.5f, p.p_Kx1 = 30, p.mu_scale_x = 1;
    p.p_Cy1 = 1, p.p_Cy2 = 0.8f, p.p_Dy1 = 1.45f, p.p_Dy3 = 0.1f, p.p_Ky1 = 18, p.p_Ky2 = 2, p.p_Ky3 = 1.6f;
    p.p_Ky6 = 1, p.mu_scale_y = 1, p.shape_scale_y = 1, p.q_Bz1 = 8, p.q_Cz1 = 1.2f, p.q_Dz1 = 0.06f;
    p.r_Bx1 = 13, p.r_Bx2 = 9, p.r_Cx1 = 1, p.r_By1 = 10, p.r_By2 = 6, p.r_Cy1 = 1, p.q_sy1 = 0.012f;
    p.rolling_scale = 1;
    BikeTyreSlip in = {0, 0, 0, 1500, {}, 16.667f};
    BikeTyreForcesOut out;
    VehBikeTyreForces(&p, &in, &out);
    // Kx = 45000, kappa_x = -0.0004, Bx = 45000 / 3600.1, Dx = 2250.
    const double Bx = 45000.0 / 3600.1;
    const double Fx = 2250.0 * std::sin(1.6 * std::atan(Bx * -0.0004));
    EXPECT_NEAR(out.Fx, Fx, 1e-3);
    // Near zero slip the curve is a straight line of slope Kx, so the force is 45000 x -0.0004 =
    // -18, the same as 0.012 x 1500.
    EXPECT_NEAR(out.Fx, -18.0, 0.01);
    // The rolling speed equals the constant the formula divides by, so the arctangent is that of 1
    // and the moment is about -4.24.
    EXPECT_NEAR(out.My, -0.3 * 1500 * 0.012 * std::atan(1.0), 1e-4);
    EXPECT_EQ(out.Fy, 0.0f);
    EXPECT_EQ(out.mu_x, 1.5f);
    EXPECT_EQ(out.mu_y, 1.45f);
    in.rolling_speed = -16.667f;
    VehBikeTyreForces(&p, &in, &out);
    EXPECT_GT(out.My, 0.0f);

    // Camber alone: thrust from Cg atan(Bg gamma), and no aligning moment,
    // since the trail works on the force without camber (0 here).
    in = {0, 0, 0.5f, 1500, {}, 10};
    VehBikeTyreForces(&p, &in, &out);
    const double mu_y = 1.45 / (1 + 0.1 * 0.25), Dy = mu_y * 1500;
    const double Bg = 1500 / (Dy * 0.8 + 0.1);
    // With these numbers mu_y is about 1.415, Dy about 2122 and Bg about 0.884, for a thrust near
    // 693.
    EXPECT_NEAR(out.Fy, Dy * std::sin(0.8 * std::atan(Bg * 0.5)), 0.01);
    EXPECT_GT(out.Fy, 650.0f);
    // The exact zero also needs s_Sz1 at 0. With the 0.02 of BikeParams, the rolling drag of -18
    // would add 0.3 x 0.02 x -18, about -0.11.
    EXPECT_EQ(out.Mz, 0.0f);
    EXPECT_EQ(out.mu_y, 1.45f); // at zero camber
    in.gamma = -0.5f;
    BikeTyreForcesOut mirrored;
    VehBikeTyreForces(&p, &in, &mirrored);
    EXPECT_EQ(mirrored.Fy, -out.Fy);

    // Slip angle without camber: the pneumatic trail turns the tyre back.
    in = {0, 0.03f, 0, 1500, {}, 10};
    VehBikeTyreForces(&p, &in, &out);
    EXPECT_GT(out.Fy, 0.0f);
    EXPECT_LT(out.Mz, 0.0f);
}

// Curvature above 1 in the data acts as 1 in every curvature term.
TEST(BikeTyreModel, CurvatureIsCappedAtOne)
{
    TyreMfParams a = BikeParams(), b = BikeParams();
    // Set a sits right on the cap and b above it. The load, sign and camber parts are zeroed in
    // both, since they could otherwise pull one set below 1 and make the curves differ for a good
    // reason.
    a.p_Ex1 = 1, a.p_Ex2 = 0, a.p_Ex3 = 0, a.p_Ey1 = 1, a.p_Ey2 = 0, a.p_Ey3 = 0, a.p_Ey4 = 0;
    b.p_Ex1 = 2.5f, b.p_Ex2 = 0, b.p_Ex3 = 0, b.p_Ey1 = 1.7f, b.p_Ey2 = 0, b.p_Ey3 = 0, b.p_Ey4 = 0;
    for (const SlipCase& c : kSlips) {
        BikeTyreSlip in = {c.kappa, c.alpha, c.gamma, c.Fz, {}, 10};
        BikeTyreForcesOut oa, ob;
        VehBikeTyreForces(&a, &in, &oa);
        VehBikeTyreForces(&b, &in, &ob);
        EXPECT_EQ(std::memcmp(&oa, &ob, sizeof oa), 0);
    }
}

TEST(BikeTyreModel, LateralFunctionsFillTheirState)
{
    const TyreMfParams p = BikeParams();
    BikeTyreLateralState s = {};
    // The caller supplies dfz itself, and it has to match the load: (1800 - 1500) / 1500 = 0.2.
    s.kappa = 0.05f, s.alpha = 0.04f, s.gamma = 0.3f, s.Fz = 1800, s.dfz = 0.2f;
    // A marker value: it must survive the pure function and be replaced by the combined one.
    s.SVyk = 99;
    VehBikeTyreLateralPure(&p, &s);
    const float fy0 = s.Fy0;
    EXPECT_GT(fy0, 0.0f);
    EXPECT_EQ(s.SVyk, 99.0f); // the pure function leaves the combined outputs
    VehBikeTyreLateral(&p, &s);
    EXPECT_EQ(s.SVyk, 0.0f);
    // The combined function must leave the pure force at the same value, so a caller can read both
    // after one call.
    EXPECT_EQ(s.Fy0, fy0);
    EXPECT_LT(s.Fy, fy0); // slip ratio takes lateral grip away
    EXPECT_EQ(s.Fy, RefBikeLateral(p, 0.05f, 0.04f, 0.3f, 1800, 0.2f).Fy);
}

// stiffness_scale_x is carried, not used: the longitudinal shape stays p_Cx1.
TEST(BikeTyreModel, StiffnessScaleIsNotRead)
{
    TyreMfParams a = BikeParams(), b = BikeParams();
    // Compared with 1.3 in the other set, far enough apart that any use of it would show in the
    // bytes.
    b.stiffness_scale_x = 0.2f;
    BikeTyreSlip in = {0.08f, 0.02f, 0.2f, 1500, {}, 10};
    BikeTyreForcesOut oa, ob;
    VehBikeTyreForces(&a, &in, &oa);
    VehBikeTyreForces(&b, &in, &ob);
    EXPECT_EQ(std::memcmp(&oa, &ob, sizeof oa), 0);
}

// ---- kart and car model ----

TEST(CarTyreModel, ForcesEqualTheFormulasBitForBit)
{
    const CarTyreMfParams p = CarParams();
    // The three speeds cover each branch of the sign of vx: standstill, forwards and reverse.
    for (float vx : {0.0f, 25.0f, -3.0f}) {
        for (const SlipCase& c : kSlips) {
            SCOPED_TRACE(testing::Message() << c.kappa << " " << c.alpha << " " << c.gamma << " " << c.Fz << " " << vx);
            const float Fz = c.Fz * 2.5f;
            // The rolling speed is built from the size of vx, so it stays positive in reverse and
            // the effect of vx is tested apart from it. The last field, 123, is read by no
            // reference formula.
            CarTyreSlip in = {c.kappa, c.alpha, c.gamma, Fz, {7, 7}, std::fabs(vx) * 1.01f, vx, 123};
            CarTyreForcesOut out;
            std::memset(&out, 0x5a, sizeof out);
            EXPECT_EQ(VehTyreForces(&p, &in, &out), 0);
            const CarTyreForcesOut ref = RefCarForces(p, in);
            EXPECT_BITS(out.Fx, ref.Fx);
            EXPECT_BITS(out.Fy, ref.Fy);
            EXPECT_BITS(out.Mx, ref.Mx);
            EXPECT_BITS(out.My, ref.My);
            EXPECT_BITS(out.Mz, ref.Mz);
            EXPECT_BITS(out.zero, 0.0f);

            CarTyreCoeffsOut co;
            EXPECT_EQ(VehTyreCoeffs(&p, &in, &co), 0);
            const CarTyreCoeffsOut rc = RefCarCoeffs(p, c.gamma, Fz);
            EXPECT_BITS(co.long_slope, rc.long_slope);
            EXPECT_BITS(co.long_peak_slip, rc.long_peak_slip);
            EXPECT_BITS(co.lat_slope, rc.lat_slope);
            EXPECT_BITS(co.lat_peak_slip, rc.lat_peak_slip);
        }
    }
}

TEST(CarTyreModel, ZeroLoad)
{
    const CarTyreMfParams p = CarParams();
    CarTyreSlip in = {0.1f, 0.05f, 0.02f, -10, {}, 20, 20, 0};
    CarTyreForcesOut out;
    VehTyreForces(&p, &in, &out);
    // Exact although Dx is floored at 0.01, because the stiffness inside the sine is 0 at this
    // load.
    EXPECT_EQ(out.Fx, 0.0f);
    EXPECT_EQ(out.Fy, 0.0f);
    CarTyreCoeffsOut co;
    VehTyreCoeffs(&p, &in, &co);
    EXPECT_EQ(co.long_slope, 0.01f);
    EXPECT_EQ(co.lat_slope, 0.01f);
    EXPECT_EQ(co.lat_peak_slip, 0.0f);
    // Dx is floored at 0.01 in this model: the longitudinal peak slip is
    // 3 x 0.01 / 0.01.
    EXPECT_EQ(co.long_peak_slip, 3.0f);
}

TEST(CarTyreModel, CurvatureIsCappedAtOne)
{
    CarTyreMfParams a = CarParams(), b = CarParams();
    // Each curvature term at exactly 1 against the same term far above it.
    a.p_Ex1 = 1, a.p_Ex2 = 0, a.p_Ex3 = 0, a.p_Ex4 = 0;
    // The asymmetry p_Ex4 must be 0 in both sets. At 0.2, positive slip would turn a's 1 into 0.8
    // while b's 3 became 2.4 and was capped at 1.
    b.p_Ex1 = 3, b.p_Ex2 = 0, b.p_Ex3 = 0, b.p_Ex4 = 0;
    a.p_Ey1 = 1, a.p_Ey2 = 0, a.p_Ey3 = 0, a.p_Ey4 = 0;
    b.p_Ey1 = 2, b.p_Ey2 = 0, b.p_Ey3 = 0, b.p_Ey4 = 0;
    a.r_Ex1 = 1, a.r_Ex2 = 0, b.r_Ex1 = 1.5f, b.r_Ex2 = 0;
    a.r_Ey1 = 1, a.r_Ey2 = 0, b.r_Ey1 = 4, b.r_Ey2 = 0;
    // With q_Ez4 and q_Ez5 at 0 the slip factor is 1, so a stays exactly on the cap at every slip.
    a.q_Ez1 = 1, a.q_Ez2 = 0, a.q_Ez3 = 0, a.q_Ez4 = 0, a.q_Ez5 = 0;
    b.q_Ez1 = 1.2f, b.q_Ez2 = 0, b.q_Ez3 = 0, b.q_Ez4 = 0, b.q_Ez5 = 0;
    for (const SlipCase& c : kSlips) {
        CarTyreSlip in = {c.kappa, c.alpha, c.gamma, c.Fz * 2.5f, {}, 10, 10, 0};
        CarTyreForcesOut oa, ob;
        VehTyreForces(&a, &in, &oa);
        VehTyreForces(&b, &in, &ob);
        EXPECT_EQ(std::memcmp(&oa, &ob, sizeof oa), 0);
    }
}

// ---- sign, surface, wear ----

TEST(TyreHelpers, Sign)
{
    EXPECT_EQ(VehSign(-3.0f), -1.0f);
    // Too small for a normal float but still negative: it must not be treated as zero.
    EXPECT_EQ(VehSign(-1e-40f), -1.0f);
    EXPECT_EQ(VehSign(2.0f), 1.0f);
    EXPECT_BITS(VehSign(0.0f), 0.0f);
    EXPECT_BITS(VehSign(-0.0f), 0.0f);
    // A NaN is neither below nor equal to zero, so it ends in the last branch, as in Sg.
    EXPECT_EQ(VehSign(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(VehSign(-std::numeric_limits<float>::infinity()), -1.0f);
}

TEST(TyreHelpers, SurfaceWetGrip)
{
    // As the checks below use them: dry and wet grip, the two values handed back as ls and lt,
    // then dry and wet resistance.
    const TyreSurfaceParams s = {1.0f, 0.4f, 0.9f, 0.8f, 1.0f, 1.2f, 0, 0};
    struct Case {
        float wetness;
        int loose;
        float vx, drainage;
        float grip, resistance;
    };
    // On firm ground grip blends to wet over the first 0.1 of wetness. Beyond that the rows follow
    // water = 0.1 + (wetness - 0.1) x |vx| against a limit of 0.1 + drainage, with drainage halved
    // in reverse, and each unit over the limit adds 0.1 to the divisor. At wetness 0.5 and speed
    // 10 that is 4.1 against 1.1, so 0.4 / 1.3.
    const Case cases[] = {
        {0, 0, 30, 0.3f, 1.0f, 1.0f},
        {0.05f, 0, 0, 0.3f, 0.7f, 1.1f}, // a film: halfway, whatever the speed
        {0.05f, 0, 80, 0.3f, 0.7f, 1.1f},
        {0.1f, 0, 5, 0.3f, 0.4f, 1.2f},             // full film: the wet grip
        {0.5f, 0, 10, 1.0f, 0.4f / 1.3f, 1.2f},     // water 4.1 over the limit 1.1
        {0.5f, 0, 1, 1.0f, 0.4f, 1.2f},             // 0.5 at walking pace: drained
        {0.3f, 0, -3.0f, 1.0f, 0.4f / 1.01f, 1.2f}, // 0.7 against half drainage 0.6
        {0.3f, 0, 3.0f, 1.0f, 0.4f, 1.2f},          // the same forwards clears
        {0.5f, 1, 30, 0.3f, 0.7f, 1.1f},            // loose ground: straight blend
        {0.02f, 1, 0, 0.3f, 0.988f, 1.004f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wetness << " " << c.loose << " " << c.vx);
        // Starting at -1, which no case expects, shows up an output that was never written.
        float gx = -1, gy = -1, ls = -1, lt = -1, r = -1;
        EXPECT_EQ(PhySurfaceWetGrip(c.wetness, c.loose, c.vx, c.drainage, &s, &gx, &gy, &ls, &lt, &r), 0);
        EXPECT_NEAR(gx, c.grip, 1e-6);
        EXPECT_EQ(gy, gx);
        // These two must come back as given in every row, whatever the wetness or speed.
        EXPECT_EQ(ls, 0.9f);
        EXPECT_EQ(lt, 0.8f);
        EXPECT_NEAR(r, c.resistance, 1e-6);
    }
}

TEST(TyreHelpers, WearCurve)
{
    TyreCompound c = {};
    float y = -1;
    PhyTyreKeyEval(&c, 0.5f, &y);
    EXPECT_EQ(y, 1.0f); // no keys

    // The first key at 0.5: the curve starts from (0, 1).
    c.keyCount = 2;
    c.keys[0][0] = 0.5f, c.keys[0][1] = 0.9f;
    c.keys[1][0] = 1.0f, c.keys[1][1] = 0.5f;
    // Between keys the curve is straight, so 0.75 lies midway between 0.9 and 0.5 at 0.7. Past the
    // last key its value holds, which is why 3.0 still gives 0.5.
    const struct {
        float x, y;
    } late[] = {{0, 1.0f}, {0.25f, 0.95f}, {0.5f, 0.9f}, {0.75f, 0.7f}, {1.0f, 0.5f}, {3.0f, 0.5f}};
    for (auto k : late) {
        PhyTyreKeyEval(&c, k.x, &y);
        EXPECT_NEAR(y, k.y, 1e-6) << k.x;
    }

    // A first key at the new tread is the start itself.
    c.keyCount = 3;
    c.keys[0][0] = 0.01f, c.keys[0][1] = 1.1f;
    c.keys[1][0] = 0.5f, c.keys[1][1] = 0.9f;
    c.keys[2][0] = 1.0f, c.keys[2][1] = 0.6f;
    PhyTyreKeyEval(&c, 0.01f, &y);
    EXPECT_NEAR(y, 1.1f, 1e-6);
    // 0.255 is midway between the keys at 0.01 and 0.5, so the value is the mean of 1.1 and 0.9.
    PhyTyreKeyEval(&c, 0.255f, &y);
    EXPECT_NEAR(y, 1.0f, 1e-6);
    PhyTyreKeyEval(&c, 2.0f, &y);
    EXPECT_EQ(y, 0.6f);

    // A count beyond the five keys a compound holds reads only those.
    c.keyCount = 1000;
    // The input lies past every key, so the result is that of the last key read. Getting 0 instead
    // of the 0.6 above shows that the count was cut to five and not to the three keys filled in.
    PhyTyreKeyEval(&c, 9.0f, &y);
    EXPECT_EQ(y, 0.0f); // keys 3 and 4 are zero
}

} // namespace
