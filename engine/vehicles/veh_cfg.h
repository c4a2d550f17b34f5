// Helpers the vehicle file readers (bike, kart, car) share on top of the
// slash-key reader: ids that must fit their field whole, setting ranges with
// their current position, file names joined to the folder of the file naming
// them, and the surface-class words of the tyre files.
#pragma once

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/vehicles/setting_range.h"

#include <cstdint>

// Copies the value of the formatted key into id (size bytes): 0; 1 when the
// key is missing (id ""); 2 when the value does not fit (id ""): a cut id
// could compare equal to another.
int VehCfgReadId(int handle, char* id, int size, const char* keyFormat, ...) __attribute__((format(printf, 4, 5)));

// Range from "<prefix>/Range" (min, step, max) and its default position from
// "<prefix>/Setting"; the current position starts at the default. 0.
int VehCfgReadRange(int handle, SettingRange* range, int32_t* current, const char* prefix);

// Range from two keys of their own (the fuel tank and launch control name
// theirs apart). 0.
int VehCfgReadRangeKeys(int handle, SettingRange* range, int32_t* current, const char* rangeKey,
                        const char* settingKey);

// folder followed by name into path (STR_PATH_SIZE bytes): 0; 1 with path ""
// when the result would not fit.
int VehJoinPath(char* path, const char* folder, const char* name);

// The file named by the formatted key, joined to folder: 0 when the key was
// found and the path fits, else 1 with path "".
int VehCfgReadFile(int handle, char* path, const char* folder, const char* keyFormat, ...)
    __attribute__((format(printf, 4, 5)));

// The word tyre files use for surface class 0..13; "" for any other class.
const char* VehSurfaceWord(int surfaceClass);

// The timing of a gear change in "Gearbox", the kart's and the car's alike:
// up- and downshift times, the disengaging time and the torque it bears, the
// engaging time and the speed difference it closes. A missing key leaves its
// field.
template <class Gearbox> void VehCfgReadShiftTimes(int handle, Gearbox* g)
{
    CfgReadFloat(handle, &g->upShiftTime, "Gearbox/UpShiftTime");
    CfgReadFloat(handle, &g->downShiftTime, "Gearbox/DownShiftTime");
    CfgReadFloat(handle, &g->disengageTime, "Gearbox/DisengageTime");
    CfgReadFloat(handle, &g->disengageMaxTorque, "Gearbox/DisengageMaxTorque");
    CfgReadFloat(handle, &g->engageTime, "Gearbox/EngageTime");
    CfgReadFloat(handle, &g->engageMaxSpeedDiff, "Gearbox/EngageMaxSpeedDiff");
}

// The pedals round a gear change in section ("ShiftHelp", or "Gearbox" of a
// semi-automatic box): lift, declutch and reclutch, and where the record
// holds them the blip and the double declutch. A missing key leaves its
// field.
template <class Times> void VehCfgReadPedalTimes(int handle, const char* section, Times* t)
{
    CfgReadFloat(handle, &t->liftThrottle, "%s/LiftThrottle", section);
    CfgReadFloat(handle, &t->liftTime, "%s/LiftTime", section);
    CfgReadFloat(handle, &t->declutchTime, "%s/DeClutchTime", section);
    CfgReadFloat(handle, &t->reclutchTime, "%s/ReClutchTime", section);
    if constexpr (requires { t->blipTime; }) {
        CfgReadFloat(handle, &t->blipThrottle, "%s/BlipThrottle", section);
        CfgReadFloat(handle, &t->blipTime, "%s/BlipTime", section);
        CfgReadFloat(handle, &t->doubleDeclutchDeclutchTime, "%s/DoubleDeclutchDeClutchTime", section);
        CfgReadFloat(handle, &t->doubleDeclutchReclutchTime, "%s/DoubleDeclutchReClutchTime", section);
    }
}

// A factor of an engine's heat model read from key, the rate at which it
// draws one temperature toward another (the air's, the coolant's, the
// cylinder's): 0 when it is 0 or above; else the key is named as refusing
// the vehicle (what: "bike", "kart", "car") and 1. Below 0 it drives the two
// apart, faster with every step, until they are no numbers.
int VehCfgCheckHeatRate(int handle, double factor, const char* what, const char* key);

// Engine speeds are written in revolutions per minute and held per second.
constexpr double VEH_RPM_TO_RPS = 1.0 / 60.0;

// No number of a vehicle's files reaches a million in the units they use:
// the stiffest springs are a few hundred thousand N/m, engine speeds a few
// ten thousand rpm. Far beyond, a mass, a tyre's radius, a spring rate or a
// point of the geometry drives the dynamics library's bodies to infinity
// (it aborts the game), so a vehicle whose files hold such a number is
// refused as an unreadable one is.
constexpr double VEH_FILE_NUMBER_MAX = 1.0e6;

// Keys whose numbers break the models well below VEH_FILE_NUMBER_MAX, each
// with the largest magnitude at which they still hold (veh_cfg.cpp).
extern const CfgNumberBound kVehNumberBounds[];
extern const int VEH_NUMBER_BOUND_COUNT;

// Names the number that made a bounded load refuse its files (the peak's
// source), with the bound it broke, or as one not read whole.
void VehNameNumberBeyond(const CfgNumberSource& source);

// Runs load, which reads files of a vehicle and answers 0 or 1 (1: refused),
// and answers 1 as well when any number those files gave lies beyond
// VEH_FILE_NUMBER_MAX or beyond its key's bound in kVehNumberBounds, or was
// not read whole (a 0 read from "0x1p30" would be refused as a mass of 0, or
// ride as one); that number is named in the log with its file and key. Such
// loads may nest.
template <class Load> int VehLoadBounded(Load load)
{
    const double outer = CfgNumberPeak();
    const CfgNumberSource outerSource = CfgNumberPeakSource();
    const CfgNumberBound* outerBounds = nullptr;
    int outerCount = 0;
    CfgNumberBounds(&outerBounds, &outerCount);
    CfgSetNumberPeak(0.0);
    CfgSetNumberBounds(kVehNumberBounds, VEH_NUMBER_BOUND_COUNT);
    const int status = load();
    const double peak = CfgNumberPeak();
    const bool beyond = !(peak <= VEH_FILE_NUMBER_MAX);
    // The innermost load names the number; the loads round it find it named.
    if (beyond && !CfgNumberPeakSource().named) {
        VehNameNumberBeyond(CfgNumberPeakSource());
        CfgNumberSource named = CfgNumberPeakSource();
        named.named = true;
        CfgSetNumberPeakSource(named);
    }
    CfgSetNumberBounds(outerBounds, outerCount);
    if (outer > peak) {
        CfgSetNumberPeak(outer);
        CfgSetNumberPeakSource(outerSource);
    } else {
        CfgSetNumberPeak(peak);
    }
    return status != 0 || beyond ? 1 : 0;
}
