// Kart and car tyres: one tyre parameter file per tyre, holding the
// Magic-Formula coefficients, one compound with its grip per surface class,
// temperature and wear behaviour, pressure, carcass and the wheel's size and
// mass. Both models read the same files (their "type" is "car" for both).
#pragma once

#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/tyre_model.h"

#include <cstdint>

struct TyreParams {
    char id[32]; // written by the caller; the file's "id" must equal it
    float optimalPressure;
    float springBase, springFactor, damper; // carcass
    float mass, inertia;
    float radius, width, treadWidth;
    float radiusRps; // growth of the radius per revolution per second
    float maxDrainage;
    CarTyreMfParams mf;
    TyreCompound compound; // surface class 14 is never read
    SettingRange pressure; // the tyre pressure setup item
    int32_t heater;        // 1 when the file gives a warmer temperature
    float heaterTemperature;
};

// Reads the tyre parameter file at path into tyre: 0; 1 (record untouched,
// file closed) when the file cannot be opened, its "type" is not "car", its
// "id" differs from tyre->id (ignoring case) or does not fit an id, it has no
// "Compound/Name", or the models could not simulate it (radius, width, mass,
// inertia or Fz0 not finite and positive). The coefficient block is cleared
// before it is read, so a missing coefficient is 0; the four scales are 1.
int CarLoadTyreParams(TyreParams* tyre, const char* path);
