// Bike tyres: a tyre list names, per wheel, the tyre kinds a bike can use and
// the tyre file of each; a tyre file holds one kind's Magic-Formula
// coefficients, compounds with their grip per surface class, dimensions,
// pressure range and carcass values.
#pragma once

#include "engine/core/maths.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/tyre_model.h"

#include <cstdint>

enum {
    TYRE_MAX_KINDS = 10,    // tyre kinds per wheel
    TYRE_MAX_COMPOUNDS = 6, // compounds per tyre file
    TYRE_ZONES = 3,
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
