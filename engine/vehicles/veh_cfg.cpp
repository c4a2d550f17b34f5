// Shared reading helpers of the vehicle files.
#include "engine/vehicles/veh_cfg.h"

#include "engine/core/cfg_file.h"
#include "engine/vehicles/tyre_model.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The whole value of the formatted key into value (CFG_LINE_SIZE bytes): 0
// found, else 1 with value "".
static int VehCfgLookupV(int handle, char* value, const char* keyFormat, va_list args)
{
    value[0] = 0;
    char buffer[CFG_KEY_SIZE];
    const char* key = CfgFormatKey(buffer, keyFormat, args);
    if (!key || handle < 1)
        return 1;
    return CfgLookup(handle - 1, value, CFG_LINE_SIZE, key) != 0 ? 1 : 0;
}

int VehCfgReadId(int handle, char* id, int size, const char* keyFormat, ...)
{
    id[0] = 0;
    char value[CFG_LINE_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const int missing = VehCfgLookupV(handle, value, keyFormat, args);
    va_end(args);
    if (missing)
        return 1;
    if (static_cast<int>(std::strlen(value)) >= size)
        return 2;
    StrCopy(id, size, value);
    return 0;
}

int VehCfgReadRangeKeys(int handle, SettingRange* range, int32_t* current, const char* rangeKey, const char* settingKey)
{
    float v[3];
    CfgReadFloats(handle, v, 3, "%s", rangeKey);
    int setting = 0;
    CfgReadInt(handle, &setting, "%s", settingKey);
    VehRangeInit(range, v[0], v[1], v[2], setting);
    *current = setting;
    return 0;
}

int VehCfgReadRange(int handle, SettingRange* range, int32_t* current, const char* prefix)
{
    char rangeKey[CFG_KEY_SIZE];
    char settingKey[CFG_KEY_SIZE];
    std::snprintf(rangeKey, sizeof(rangeKey), "%s/Range", prefix);
    std::snprintf(settingKey, sizeof(settingKey), "%s/Setting", prefix);
    return VehCfgReadRangeKeys(handle, range, current, rangeKey, settingKey);
}

int VehJoinPath(char* path, const char* folder, const char* name)
{
    const int n = std::snprintf(path, STR_PATH_SIZE, "%s%s", folder, name);
    if (n < 0 || n >= STR_PATH_SIZE) {
        path[0] = 0;
        return 1;
    }
    return 0;
}

int VehCfgReadFile(int handle, char* path, const char* folder, const char* keyFormat, ...)
{
    path[0] = 0;
    char name[CFG_LINE_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const int missing = VehCfgLookupV(handle, name, keyFormat, args);
    va_end(args);
    return missing ? 1 : VehJoinPath(path, folder, name);
}

int VehCfgCheckHeatRate(int handle, double factor, const char* what, const char* key)
{
    if (factor >= 0.0)
        return 0;
    char why[160];
    std::snprintf(why, sizeof(why),
                  "a heat rate below 0 drives the temperatures apart until they are no numbers; the %s is refused",
                  what);
    return CfgNameRefusedKey(handle, why, "%s", key);
}

void VehNameNumberBeyond(const CfgNumberSource& source)
{
    if (source.partial) {
        CfgNameRefusal(source.path, source.key, CFG_NOT_WHOLE_WHY, "%s", source.text);
        return;
    }
    const double bound = source.bound < VEH_FILE_NUMBER_MAX ? source.bound : VEH_FILE_NUMBER_MAX;
    char why[160];
    std::snprintf(why, sizeof(why),
                  "beyond what the vehicle's model bears (at most %g either way); the file is refused", bound);
    CfgNameRefusal(source.path, source.key, why, "%s", source.text);
}

static const char* const kSurfaceWords[TYRE_READ_SURFACES] = {
    "asphalt1", "asphalt2", "asphalt3",        "concrete",  "grass",        "sand",   "kerb",
    "soil",     "paint",    "artificial turf", "soft soil", "compact soil", "gravel", "rock",
};

const char* VehSurfaceWord(int surfaceClass)
{
    return (surfaceClass >= 0 && surfaceClass < TYRE_READ_SURFACES) ? kSurfaceWords[surfaceClass] : "";
}

// Each bound is the largest value at which every demo vehicle reading the
// key (bike, kart, car), with that one value raised, still rode eight seconds
// with finite bodies; the next value tried (ten times as much, or three where
// that came near real vehicles) aborted the dynamics library or left the
// finite numbers, which freezes or ends the game. Every bound still lies above any real vehicle:
// suspension travels of centimetres, tyres under a metre wide and high,
// pressures of a few hundred kPa.
const CfgNumberBound kVehNumberBounds[] = {
    // Lengths of the suspension and steering setup (m).
    {"Preload/Range", 0.1},
    {"TopOutSpring/Length", 10.0},
    {"BumpStop/Range", 0.1},
    {"ForkOffset/Range", 10.0},
    {"SpindleLength", 100.0},
    {"CasterOffset", 100.0},
    {"RideHeight0/Range", 0.3},
    {"RideHeight1/Range", 0.3},
    {"RearAxleLeftLink", 10.0},
    {"RearAxleRightLink", 10.0},
    {"horizontal/range", 100.0},
    {"vertical/range", 100.0},
    {"BumpThreshold", 10.0},
    // Points and lengths of the geometry (m).
    {"chassis_rsusp_min", 1000.0},
    {"chassis_rsusp_max", 1000.0},
    {"front_upper", 10.0},
    {"front_lower", 3.0},
    {"rsusp_joint", 3.0},
    {"fsusp_mass", 3.0},
    {"front_length", 1000.0},
    {"shock_chassis", 100.0},
    {"shock_swingarm", 100.0},
    {"shock_minlength", 100.0},
    {"rear_length", 100.0},
    {"steer_mass", 10.0},
    {"pressure_center", 1000.0},
    {"pressure_center2", 1000.0},
    {"diffuser", 10000.0},
    {"hub_link", 100.0},
    {"tie_bodylink", 100000.0},
    {"wing_frontleft", 1000.0},
    {"wing_frontright", 1000.0},
    {"wing_rear", 1000.0},
    {"ballast/pos", 10000.0},
    {"mass_pos", 100.0},
    {"pressure_center_vert", 1000.0},
    {"rider_mass", 100000.0},
    {"rear_sprocket", 1000.0},
    {"radius", 100.0},
    {"chassisfront_mass", 1000.0},
    {"chassiscentral_mass", 100.0},
    {"chassisrear_mass", 1000.0},
    {"engine_mass", 100.0},
    {"driver_mass", 100.0},
    // The frame's flex, the driveline, the engine's heat.
    {"FrontLatDamping", 100.0},
    {"RearTorsionalDamping", 1000.0},
    {"FrontTorsionStiffness", 10000.0},
    {"RearTorsionStiffness", 10000.0},
    {"FrontTorsionDamping", 0.3},
    {"RearTorsionDamping", 0.3},
    {"BumpStop/DampingBase", 100.0},
    {"BumpStop/DampingRisingRate", 10.0},
    {"RearMass", 10000.0},
    {"Chassis/Mass", 100000.0},
    {"SpindleMass", 10000.0},
    {"LowerMass", 10000.0},
    {"UpperMass", 10000.0},
    {"SpindleInertiaBox", 10000.0},
    {"LowerInertiaBox", 10000.0},
    {"UpperInertiaBox", 1000.0},
    {"rollbar/Damping", 10000.0},
    {"BumpStop/SpringBase", 100000.0},
    {"BumpStop/SpringRisingRate", 10000.0},
    {"Driveline/Efficiency", 100.0},
    {"DrivetrainFriction", 100.0},
    {"HeatTransferFactor", 100.0},
    // Aerodynamics.
    {"AreaZ", 10000.0},
    {"Area/Z", 1000.0},
    {"Area/Y", 100000.0},
    {"AoA/Base", 100000.0},
    {"Aero/Cl", 100.0},
    {"Aero/Cx", 10000.0},
    {"RotX", 10000.0},
    {"Rot/X", 10000.0},
    {"Rot/Y", 10000.0},
    {"Rot/Z", 10000.0},
    {"AoA/Cd", 100.0},
    {"AoA/Cl", 10.0},
    {"Front_Suspension/Area", 100.0},
    // Tyres: the unloaded radius (m), the fit's coefficients, the heating,
    // the pressure (kPa).
    {"R0", 100.0},
    {"p_Kx3", 10.0},
    {"p_Dy2", 10.0},
    {"p_Vx1", 10.0},
    {"p_Vx2", 10.0},
    {"p_Vy1", 10.0},
    {"p_Vy2", 1.0},
    {"p_Vy3", 1000.0},
    {"p_Vy4", 100.0},
    {"q_sx1", 10000.0},
    {"q_sx2", 1000.0},
    {"q_sx3", 100000.0},
    {"q_sy1", 100.0},
    {"q_sy2", 1000.0},
    {"q_Dz1", 100000.0},
    {"HeatingFactorLong", 1.0},
    {"HeatingFactorRoll", 10.0},
    {"OptimalPressure", 1000.0},
    {"resistance_dry", 10000.0},
    {"width", 1000.0},
    {"TreadWidth", 1.0},
    {"tyreHeaterTemperature", 300.0},
};
const int VEH_NUMBER_BOUND_COUNT = static_cast<int>(sizeof(kVehNumberBounds) / sizeof(kVehNumberBounds[0]));
