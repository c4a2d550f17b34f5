// Tyre mathematics shared by every vehicle model: the motorbike Magic-Formula
// model with camber, the kart and car model with the full combined-slip set,
// a compound's grip on a surface at a wetness, its wear curve, and the sign
// function they use, with the coefficient and compound records they read.
// Every function is pure and never fails.
//
// Arithmetic is single precision; exp, sin, cos, atan and sqrt run in double
// on float arguments and are narrowed back, so results are the same on every
// machine built with the same compiler settings. Angles are radians.
#pragma once

#include <cstdint>

enum {
    TYRE_MAX_KEYS = 5, // points of a compound's wear curve
    TYRE_SURFACE_CLASSES = 15,
    TYRE_READ_SURFACES = 14, // classes the files name; the last entry stays 0
};

// The motorbike Magic-Formula coefficient block. Files set the named
// coefficients; the scale factors start at 1 (stiffness_scale_x at 0) and the
// tyre contact rewrites them every step.
struct TyreMfParams {
    float Fz0, R0;
    float p_Cx1, p_Dx1, p_Dx2, p_Ex1, p_Ex2, p_Ex3, p_Kx1, p_Kx2, p_Kx3, p_Hx1, p_Hx2;
    float mu_scale_x, stiffness_scale_x;
    float p_Cy1, p_Cy2, p_Dy1, p_Dy2, p_Dy3, p_Ey1, p_Ey2, p_Ey3, p_Ey4;
    float p_Ky1, p_Ky2, p_Ky3, p_Ky6, p_Hy1, p_Hy2, p_Hy3, p_Vy1, p_Vy2, p_Vy3, p_Vy4;
    float mu_scale_y, shape_scale_y;
    float q_Bz1, q_Cz1, q_Dz1;
    float r_Bx1, r_Bx2, r_Cx1, r_Hx1;
    float r_By1, r_By2, r_By3, r_Cy1, r_Hy1;
    float s_Sz1, q_sy1, rolling_scale;
};
static_assert(sizeof(TyreMfParams) == 52 * 4, "52 floats");

// Grip of one compound on one surface class. The car and kart compounds share
// the layout of the first six floats.
struct TyreSurfaceParams {
    float dry_grip, wet_grip;
    float long_stiffness, lat_stiffness; // bike files: 1 when missing; car files leave them
    float resistance_dry, resistance_wet;
    float compacting_factor;
    float bulldozing_factor; // the file's value x 10000
};
static_assert(sizeof(TyreSurfaceParams) == 32, "eight floats");

struct TyreCompound {
    char name[100];
    TyreSurfaceParams surfaces[TYRE_SURFACE_CLASSES];
    double optTemperature, belowTempFactor, aboveTempFactor;
    double heatingFactorLong, heatingFactorLat, heatingFactorRoll;
    double wearRate;
    int32_t keyCount;             // 0..5
    float keys[TYRE_MAX_KEYS][2]; // wear curve: (tread wear 0..1, grip factor)
};

// The kart and car Magic-Formula block, embedded in the kart and car tyre
// parameters. The car tyre loader reads each field from the key of its own
// name; the four scale factors start at 1 and the kart and car wheel steps
// rewrite them every step. q_Bz4, g_Czphi1 and g_Dzphi1 take no part in the
// formulas.
struct CarTyreMfParams {
    float Fz0, R0, V0;
    float p_Cx1, p_Dx1, p_Dx2, p_Ex1, p_Ex2, p_Ex3, p_Ex4, p_Kx1, p_Kx2, p_Kx3, p_Hx1, p_Hx2, p_Vx1, p_Vx2;
    float mu_scale_x;
    float p_Cy1, p_Dy1, p_Dy2, p_Dy3, p_Ey1, p_Ey2, p_Ey3, p_Ey4, p_Ky1, p_Ky2, p_Ky3;
    float p_Hy1, p_Hy2, p_Hy3, p_Vy1, p_Vy2, p_Vy3, p_Vy4;
    float mu_scale_y, shape_scale_y;
    float q_Bz1, q_Bz2, q_Bz3, q_Bz4, q_Bz5, q_Bz6, q_Bz9, q_Bz10;
    float q_Cz1;
    float q_Dz1, q_Dz2, q_Dz3, q_Dz4, q_Dz6, q_Dz7, q_Dz8, q_Dz9;
    float q_Ez1, q_Ez2, q_Ez3, q_Ez4, q_Ez5;
    float q_Hz1, q_Hz2, q_Hz3, q_Hz4;
    float r_Bx1, r_Bx2, r_Cx1, r_Ex1, r_Ex2, r_Hx1;
    float r_By1, r_By2, r_By3, r_Cy1, r_Ey1, r_Ey2, r_Hy1, r_Hy2;
    float r_Vy1, r_Vy2, r_Vy3, r_Vy4, r_Vy5, r_Vy6;
    float s_sz1, s_sz2, s_sz3, s_sz4;
    float q_sy1, q_sy2;
    float rolling_scale;
    float q_sx1, q_sx2, q_sx3;
    float g_Czphi1, g_Dzphi1;
};
static_assert(sizeof(CarTyreMfParams) == 96 * 4, "96 floats");

// Input of the motorbike model.
struct BikeTyreSlip {
    float kappa; // longitudinal slip ratio
    float alpha; // slip angle
    float gamma; // camber angle
    float Fz;    // radial load, N
    float unused[2];
    float rolling_speed; // omega * Re, m/s
};
static_assert(sizeof(BikeTyreSlip) == 7 * 4, "seven words");

struct BikeTyreForcesOut {
    float Fx, Fy;
    float Mx; // always 0
    float My; // rolling resistance
    float Mz; // aligning moment
    float zero;
    float mu_x; // longitudinal friction used
    float mu_y; // lateral friction at zero camber
};
static_assert(sizeof(BikeTyreForcesOut) == 8 * 4, "eight floats");

// Working record of the two lateral functions: inputs, then outputs.
struct BikeTyreLateralState {
    float kappa, alpha, gamma, Fz, dfz;
    float mu_y, Cy, Kya, By, Fy0;
    float SVyk; // always 0 for the motorbike
    float Fy;   // combined slip
};

struct BikeTyreCoeffsOut {
    float long_slope, long_peak_slip;
    float lat_slope, lat_peak_slip; // the peak slip in radians
    float camber_slope;
};

// Input of the kart and car model.
struct CarTyreSlip {
    float kappa, alpha, gamma, Fz;
    float unused[2];
    float rolling_speed;
    float vx;        // signed longitudinal speed of the contact
    float speed_ref; // read by no formula here
};
static_assert(sizeof(CarTyreSlip) == 9 * 4, "nine words");

struct CarTyreForcesOut {
    float Fx, Fy, Mx, My, Mz;
    float zero;
};

struct CarTyreCoeffsOut {
    float long_slope, long_peak_slip;
    float lat_slope, lat_peak_slip;
};

// -1 for x < 0, 1 for x > 0 and for NaN, 0 for either zero.
float VehSign(float x);

// What the motorbike tyre's slopes and forces take from its load alone: a
// step asks both at one load, and the terms' exponential, arctangent and sine
// are worked out once for the two.
struct BikeTyreLoadTerms {
    float Fz, dfz; // the load (none below zero) and its share over the nominal
    float kxLoad;  // longitudinal slip stiffness before its floor
    float Kya;     // cornering stiffness
};

// The load terms of load Fz.
void VehBikeTyreLoadTermsOf(const TyreMfParams* p, float Fz, BikeTyreLoadTerms* out);
// Slopes and peak slips of the motorbike tyre at the input's load and camber
// (only gamma and Fz are read). Returns 0.
int VehBikeTyreCoeffs(const TyreMfParams* p, const BikeTyreSlip* in, BikeTyreCoeffsOut* out);
// VehBikeTyreCoeffs at load terms worked out before (the input's Fz unread).
void VehBikeTyreCoeffsAt(const TyreMfParams* p, const BikeTyreLoadTerms* load, const BikeTyreSlip* in,
                         BikeTyreCoeffsOut* out);
// Pure-slip lateral force with camber from the state's inputs; writes mu_y,
// Cy, Kya, By and Fy0.
void VehBikeTyreLateralPure(const TyreMfParams* p, BikeTyreLateralState* s);
// The pure-slip force weighted by the slip ratio; writes SVyk and Fy too.
void VehBikeTyreLateral(const TyreMfParams* p, BikeTyreLateralState* s);
// Forces and moments of the motorbike tyre. Returns 0.
int VehBikeTyreForces(const TyreMfParams* p, const BikeTyreSlip* in, BikeTyreForcesOut* out);
// VehBikeTyreForces at load terms worked out before (the input's Fz unread).
void VehBikeTyreForcesAt(const TyreMfParams* p, const BikeTyreLoadTerms* load, const BikeTyreSlip* in,
                         BikeTyreForcesOut* out);

// What a kart or car tyre's slopes and forces take from its load and camber
// alone: a step asks both at one load, and the terms' sines, arctangent and
// exponential are worked out once for the two.
struct CarTyreLoadTerms {
    float Fz, dfz; // the load (none below zero) and its share over the nominal
    float g;       // sine of the camber
    float Kx;      // longitudinal slip stiffness
    float Cx, mu_x, Dx;
    float Cy, mu_y, Dy, Kya;
};

// The load terms of the input's Fz and gamma.
void VehTyreLoadTermsOf(const CarTyreMfParams* p, const CarTyreSlip* in, CarTyreLoadTerms* out);
// Slopes and peak slips of a kart or car tyre. Returns 0.
int VehTyreCoeffs(const CarTyreMfParams* p, const CarTyreSlip* in, CarTyreCoeffsOut* out);
// VehTyreCoeffs at load terms worked out before.
void VehTyreCoeffsAt(const CarTyreLoadTerms* load, CarTyreCoeffsOut* out);
// Forces and moments of a kart or car tyre. Returns 0.
int VehTyreForces(const CarTyreMfParams* p, const CarTyreSlip* in, CarTyreForcesOut* out);
// VehTyreForces at the load terms of the input's Fz and gamma.
void VehTyreForcesAt(const CarTyreMfParams* p, const CarTyreLoadTerms* load, const CarTyreSlip* in,
                     CarTyreForcesOut* out);

// Grip factors, stiffness factors and rolling resistance of a compound on
// one surface class at the contact's wetness (0..1). loose is 1 for surface
// classes whose water does not drain (all but 0..3, 6 and 8); vx is the
// signed longitudinal contact speed, maxDrainage the tyre's. Returns 0.
int PhySurfaceWetGrip(float wetness, int loose, float vx, float maxDrainage, const TyreSurfaceParams* surface,
                      float* gripX, float* gripY, float* longStiffness, float* latStiffness, float* resistance);
// The grip factor of the compound's wear curve at tread wear x. Returns 0.
int PhyTyreKeyEval(const TyreCompound* compound, float x, float* y);
