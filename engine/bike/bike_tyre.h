// Bike tyres: a tyre list names, per wheel, the tyre kinds a bike can use and
// the tyre file of each; a tyre file holds one kind's Magic-Formula
// coefficients, compounds with their grip per surface class, dimensions,
// pressure range and carcass values.
#pragma once

#include "engine/bike/setting_range.h"
#include "engine/core/maths.h"

#include <cstdint>

enum {
    TYRE_MAX_KINDS = 10,    // tyre kinds per wheel
    TYRE_MAX_COMPOUNDS = 6, // compounds per tyre file
    TYRE_MAX_KEYS = 5,      // points of a compound's wear curve
    TYRE_SURFACE_CLASSES = 15,
    TYRE_READ_SURFACES = 14, // classes the files name; the last entry stays 0
    TYRE_ZONES = 3,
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
    float long_stiffness, lat_stiffness; // 1 when the file has none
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

// One tyre kind of a wheel.
struct TyreData {
    char id[32];    // the list's id, replaced by the bike data file's
    char name[100]; // display name, from the bike data file
    double mass;    // tyre and rim
    Vec3 inertia;   // principal moments, spin axis x
    double radius;
    double torusRadius; // radius of the tread's cross-section
    double width;       // half-angle of the tread arc, degrees
    double radiusRps;   // growth of the radius per revolution per second
    TyreMfParams mf;
    int32_t compoundCount;
    TyreCompound compounds[TYRE_MAX_COMPOUNDS];
    int32_t zoneCompound[TYRE_ZONES]; // compound of each tread zone across the tyre
    float optimalPressure;            // kPa
    SettingRange pressure;
    double springBase, springFactor, damper; // carcass
    float maxDrainage;
    double slipSinkage, knobsFactor, knobsMaxVelocity;
    int32_t heater; // 1 when the file gives a warmer temperature
    float heaterTemperature;
    int32_t numSets; // sets of this kind, from the bike data file
};

// The surface word of class 0..13, as the tyre files name it.
const char* BikeSurfaceWord(int surfaceClass);

// Reads the tyre file at path into tyre, whose id must already hold the
// list's id: 0; 1 when the file cannot be opened, its "type" is not "bike",
// or its "id" differs from tyre->id (ignoring case) or is longer than an id.
// Only what the file holds is written (the caller starts from zeros).
int BikeLoadTyre(TyreData* tyre, const char* path);

// Reads the tyre kinds of one wheel from the open tyre list: kind k gets
// "wheel%d/tyre%d/id" and the tyre file "params" beside the list, until an id
// is missing or a tyre file cannot be read. The count of kinds read goes to
// *outCount. 0; 1 when an id is longer than an id field holds.
int BikeReadTyreList(int listHandle, const char* listFolder, int wheel, TyreData tyres[TYRE_MAX_KINDS], int* outCount);
