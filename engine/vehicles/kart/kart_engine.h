// The kart's engine file (engine, clutch, starter, cooling, gearbox and
// sprockets) and the curves file it names (full-throttle torque and engine
// brake). Engine speeds are written in rpm and held in revolutions per
// second.
#pragma once

#include "engine/vehicles/kart/kart_entries.h"

// Reads the engine file and its curves file into kart; the curve points are
// allocated here and belong to the record (freed by KartReleaseData). 0; 1, every
// file closed, when the engine file cannot be opened, its id does not fit,
// the curves file cannot be opened, carries another id (ignoring case) or a
// curve it holds is refused, or the engine could not be simulated: more than
// 6 limiters or 9 gears, a gear or sprocket default naming no choice, a gear
// ratio or sprocket with a term not above 0, "engine/Ratio" not above 0, a
// combustion engine without a positive "engine/RefCarburation", a clutch
// with an "engine/inertia" not above 0, gears with a
// "Driveline/FirstAxisInertia" not above 0, or a heat rate the step uses
// below 0 (VehCfgCheckHeatRate).
int KartLoadEngine(LocalKart* kart, const char* path);

// The reading behind KartLoadEngine: the open engine file h (folder: its
// folder with the separator) and its curves file into a zero-filled entry,
// speeds as written, at most limiterCap limiter speeds kept. 0; 1 as
// KartLoadEngine refuses, the curves file closed. The entry's curve points
// are its own (KartFreeEngineCurves), also after a refusal.
int KartReadEngineInfo(KartEngineData* entry, int h, const char* folder, int limiterCap);

// Converts an engine record into the kart's engine, gearbox and driveline:
// speeds to revolutions per second, the idle speed, the ratio's reciprocal,
// the curve points copied (the kart owns the copies).
void KartApplyEngine(LocalKart* kart, const KartEngineData* entry);

// Frees the curve point arrays of engine and empties its curves.
void KartFreeEngineCurves(KartEngine* engine);
