// The car data read without a car in a world: ids, the files checksum and
// the standalone records the setup screens keep.
#include "engine/vehicles/car/car_standalone.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/car/car_ranges.h"
#include "engine/vehicles/car/car_setup.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/veh_cfg.h"
#include "engine/vehicles/veh_checksum.h"

#include <algorithm>

// The tyre-set file lists at most this many types of this many tyres.
static constexpr int kSumTyreTypes = 6;
// Together the two limits bound the checksum to 6 * 20 = 120 tyre parameter files.
static constexpr int kSumTyres = 20;

int CarReadDataIds(const char* dataPath, char* tyreSetId)
{
    int h = 0;
    if (!dataPath || CfgOpen(&h, dataPath) != 0)
        return 1;
    char id[CAR_ID_SIZE];
    // The id goes to a local buffer first because tyreSetId may be null, and the length check has
    // to work for such a caller too.
    const int read = VehCfgReadId(h, id, sizeof(id), "tyres/id");
    CfgClose(h);
    if (tyreSetId)
        StrCopy(tyreSetId, CAR_ID_SIZE, id);
    // Only an id that does not fit counts as a failure; a file without one still gives 0.
    return read == 2 ? 1 : 0;
}

int CarFilesChecksum(int* sum, const char* dataPath, const char* tyrePath)
{
    int h = 0;
    if (!dataPath || CfgOpen(&h, dataPath) != 0)
        return 1;
    int total = 0, group = 0;
    char folder[STR_PATH_SIZE];
    // Names inside a configuration file are resolved against that file's own folder, so the buffer
    // is refilled once the tyre-set file's turn comes.
    StrCopy(folder, sizeof(folder), StrPathFolder(dataPath));
    VehSumFile(dataPath, &total, &group);
    VehSumNamedFile(h, folder, false, &total, &group, "geom");
    VehSumNamedFile(h, folder, false, &total, &group, "engine/curves");
    int t = 0;
    // The tyre-set file is optional: with a null path or one that does not open, the sum covers
    // the car's own files and the call still succeeds.
    if (tyrePath && CfgOpen(&t, tyrePath) == 0) {
        StrCopy(folder, sizeof(folder), StrPathFolder(tyrePath));
        VehSumFile(tyrePath, &total, &group);
        for (int type = 0; type < kSumTyreTypes && VehCfgHasKey(t, "tyresettype%d/id", type); type++) {
            for (int j = 0; j < kSumTyres; j++) {
                // Tyres are counted without gaps: if tyre 2 lacks its id or params, tyre 3 is not
                // summed either. The break ends this type only, and the next type is still read.
                if (!VehCfgHasKey(t, "tyresettype%d/tyre%d/id", type, j) ||
                    !VehCfgHasKey(t, "tyresettype%d/tyre%d/params", type, j))
                    break;
                VehSumNamedFile(t, folder, false, &total, &group, "tyresettype%d/tyre%d/params", type, j);
            }
        }
        CfgClose(t);
    }
    CfgClose(h);
    if (sum)
        *sum = total;
    return 0;
}

// ---- standalone records --------------------------------------------------------

static int CarAxleCount(const LocalCar* car)
{
    // The count comes from the car's data, so it is clamped before it bounds loops over arrays of
    // CAR_MAX_AXLES entries.
    return std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

int CarStandaloneGetSetup(int handle, CarSetup* out)
{
    LocalCar* car = CarStandaloneFind(handle);
    if (!car || !out)
        return 1;
    // The defaults go to a local setup and are copied item by item, because whatever the car lacks
    // must keep its value in out.
    CarSetup d;
    CarDefaultSetup(car, &d);
    out->fuel = d.fuel;
    out->brakeBias = d.brakeBias;
    out->brakeLeverage = d.brakeLeverage;
    out->masterCylinder = d.masterCylinder;
    out->steering = d.steering;
    out->gearingSet = d.gearingSet;
    out->finalDrive = d.finalDrive;
    out->mainRamp = d.mainRamp;
    out->mainClutches = d.mainClutches;
    out->frontRamp = d.frontRamp;
    out->frontClutches = d.frontClutches;
    out->rearRamp = d.rearRamp;
    out->rearClutches = d.rearClutches;
    out->tyreSetType = d.tyreSetType;
    out->tyreSet = d.tyreSet;
    out->stagger = d.stagger;
    out->wingAngle[0] = d.wingAngle[0];
    out->wingAngle[1] = d.wingAngle[1];
    const int gears = std::clamp(static_cast<int>(car->gearbox.gearCount), 0, static_cast<int>(CAR_SETUP_GEARS));
    std::copy(d.gear, d.gear + gears, out->gear);
    for (int a = 0; a < CarAxleCount(car); a++) {
        out->toeIn[a] = d.toeIn[a];
        out->spacers[a] = d.spacers[a];
        out->rollbar[a] = d.rollbar[a];
        for (int i = 0; i < 2; i++) {
            out->caster[a][i] = d.caster[a][i];
            out->camber[a][i] = d.camber[a][i];
            out->rideHeight[a][i] = d.rideHeight[a][i];
            std::copy(d.shock[a][i], d.shock[a][i] + CAR_SETUP_SHOCK_ITEMS, out->shock[a][i]);
            // Wheels are numbered by axle and side: axle 1, side 1 is wheel 3.
            out->pressure[2 * a + i] = d.pressure[2 * a + i];
        }
    }
    return 0;
}

int CarStandaloneSetSetup(int handle, CarTelemetry* poseOut, const CarPoseState* poseIn, const CarSetup* setup)
{
    LocalCar* car = CarStandaloneFind(handle);
    if (!car || !poseIn || !setup)
        return 1;
    // The tyre choice indexes arrays: a setup naming what the car lacks is
    // refused before anything changes.
    const int types = std::clamp(static_cast<int>(car->tyres.typeCount), 0, static_cast<int>(VEH_TYRE_SET_TYPES));
    // Both counts are cut to the array sizes, so an index that passes the test below also lies
    // inside the arrays.
    const int sets = std::clamp(static_cast<int>(car->sets.count), 0, static_cast<int>(VEH_TYRE_SETS));
    if (setup->tyreSetType < 0 || setup->tyreSetType >= types || setup->tyreSet < 0 || setup->tyreSet >= sets)
        return 1;
    VehTyreSetType& type = car->tyres.types[setup->tyreSetType];
    // A tyre type without stagger choices still accepts index 0, since the limit is at least 1.
    if (setup->stagger < 0 ||
        setup->stagger >= std::max(1, std::min(static_cast<int>(type.stagger.count), static_cast<int>(VEH_STAGGERS))))
        return 1;
    CarSteeringData& st = car->steering;
    // Only a rack takes its column rotation from the steering choice; other kinds keep theirs.
    if (st.kind == CAR_STEER_RACK)
        st.columnRotation = VehRangeValue(&st.ratio, setup->steering);
    for (int a = 0; a < CarAxleCount(car); a++) {
        for (int i = 0; i < 2; i++)
            CarSideSetupValues(car, a, i, setup);
    }
    // CarTakeTypeTyres is given only the car, so the type, set and stagger have to be stored in
    // the record before it runs. Unlike the suspension sides, which read their indexes from setup,
    // these choices stay in the record afterwards.
    car->tyres.typeCurrent = setup->tyreSetType;
    car->fittedSet = setup->tyreSet;
    type.stagger.current = setup->stagger;
    CarTakeTypeTyres(car);
    for (int w = 0; w < 2; w++) {
        const CarWingData& wing = car->wings[w];
        // A wing the car does not have gets angle 0, and its index in setup is not looked at.
        car->wingState[w].angle = wing.valid ? VehRangeValue(&wing.angle, setup->wingAngle[w]) : 0.0f;
    }
    // Posing comes last because it works on the record filled in above; its result becomes the
    // result of the call.
    return CarApplyPoseState(car, poseOut, poseIn);
}

int CarStandaloneGetRanges(int handle, CarSetupRanges* out)
{
    const LocalCar* car = CarStandaloneFind(handle);
    if (!car || !out)
        return 1;
    return CarExportSetupRanges(car, nullptr, out);
}
