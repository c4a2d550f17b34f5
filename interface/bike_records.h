// Records of a bike that the game module and the engine pass between them
// through EngineCall: the setup (the chosen position of every adjustable
// item) and the setup ranges (every item's choices, for the setup screens).
// Their layouts are shared with the game side's copies: sizes asserted.
#pragma once

#include <cstdint>

// An adjustable item whose values lie on an even grid: value at position p is
// min + p x step, p in 0..count.
struct SettingRange {
    float min;          // value at position 0
    float step;         // difference between neighbouring positions
    int32_t count;      // highest valid position (count + 1 positions)
    int32_t defaultPos; // default position as the data file writes it
};
static_assert(sizeof(SettingRange) == 16, "four 32-bit fields");

enum {
    BIKE_SETUP_GEARS = 10,
    BIKE_SETUP_FIELDS = 54,
    BIKE_SETUP_NOTES = 500, // with its terminator
};

// 54 int32 indexes and the notes.
struct BikeSetup {
    int32_t rakeAngle;
    int32_t steerOffset;
    int32_t forkOffset;
    int32_t swingarmPivot;
    int32_t swingarmLength;
    int32_t fuel;
    int32_t clutchRampsAngle;
    int32_t clutchPressurePlate;
    int32_t primaryRatio;
    int32_t gearRatio[BIKE_SETUP_GEARS]; // gears 1..10; unused gears 0
    int32_t frontSprocket;
    int32_t rearSprocket;
    int32_t frontSpringLeft;
    int32_t frontSpringRight;
    int32_t frontCompression;
    int32_t frontRebound;
    int32_t frontPreload;
    int32_t frontRideHeight;
    int32_t frontOil;
    int32_t rearSpring;
    int32_t rearCompression;
    int32_t rearFastCompression;
    int32_t rearRebound;
    int32_t rearPreload;
    int32_t rearRideHeight;
    int32_t rodLength;
    int32_t frontCompound;
    int32_t rearCompound;
    int32_t frontTyreSet; // over all sets of the wheel, whatever their compound
    int32_t rearTyreSet;
    int32_t frontPressure;
    int32_t rearPressure;
    int32_t frontBrakeLeverage;
    int32_t frontMasterCylinder;
    int32_t frontDisc;
    int32_t rearBrakeLeverage;
    int32_t rearMasterCylinder;
    int32_t rearDisc;
    int32_t steerDamper;
    int32_t engineMap;
    int32_t tcs;
    int32_t engineBraking;
    int32_t antiWheeling;
    int32_t launchControlRpm;
    int32_t launchControlDisableGear; // 0..gear count
    char notes[BIKE_SETUP_NOTES];     // zero-terminated
};
static_assert(sizeof(BikeSetup) == 716, "54 ints and 500 bytes of notes");

// Two tooth counts, worth a / b.
struct RatioPair {
    int32_t a;
    int32_t b;
};

enum {
    BIKE_RANGES_NAME = 100,
    BIKE_RANGES_COMPOUNDS = 10,
    BIKE_RANGES_TYRE_SETS = 25,
    BIKE_RANGES_PRIMARIES = 5,
    BIKE_RANGES_RATIOS = 100,
    BIKE_RANGES_SPROCKETS = 100,
    BIKE_RANGES_LEVERAGES = 3,
    BIKE_RANGES_CYLINDERS = 3,
    BIKE_RANGES_DISCS = 5,
    BIKE_RANGES_MAPS = 5,
};

// Every item's choices; lists are a count and their entries.
struct BikeSetupRanges {
    float rakeMin; // degrees
    float rakeStep;
    int32_t rakePositions;
    int32_t unused; // the game side's layout keeps a word here
    SettingRange steerOffset;
    SettingRange forkOffset;
    float forkOffsetBase; // z of "front_upper" minus z of "steer_joint"
    int32_t swingarmPivotPositions;
    int32_t swingarmLengthPositions;
    int32_t electric;
    float batteryCapacity;
    SettingRange fuel;
    int32_t slipper;
    SettingRange rampsAngle;
    SettingRange pressurePlate;
    int32_t primaryRatioCount;
    RatioPair primaryRatios[BIKE_RANGES_PRIMARIES];
    int32_t gearRatioCount;
    RatioPair gearRatios[BIKE_RANGES_RATIOS];
    int32_t frontSprocketCount;
    int32_t frontSprockets[BIKE_RANGES_SPROCKETS];
    int32_t rearSprocketCount;
    int32_t rearSprockets[BIKE_RANGES_SPROCKETS];
    float frontLength;
    SettingRange frontSpring;
    int32_t frontCompressionCount;
    int32_t frontReboundCount;
    SettingRange frontPreload;
    SettingRange frontRideHeight;
    float frontRideHeightMinDist;
    SettingRange frontOilLevel;
    float rearLength;
    SettingRange rearSpring;
    int32_t rearCompressionCount;
    int32_t rearFastCompressionCount; // 0: no separate fast-compression adjuster
    int32_t rearReboundCount;
    SettingRange rearPreload;
    SettingRange rearRideHeight;
    SettingRange rodLength;
    float rodBaseLength;
    int32_t frontCompoundCount;
    char frontCompoundNames[BIKE_RANGES_COMPOUNDS][BIKE_RANGES_NAME];
    int32_t rearCompoundCount;
    char rearCompoundNames[BIKE_RANGES_COMPOUNDS][BIKE_RANGES_NAME];
    int32_t frontTyreSetCount;
    char frontTyreSetNames[BIKE_RANGES_TYRE_SETS][BIKE_RANGES_NAME];
    int32_t frontTyreSetCompounds[BIKE_RANGES_TYRE_SETS]; // each set's compound
    int32_t rearTyreSetCount;
    char rearTyreSetNames[BIKE_RANGES_TYRE_SETS][BIKE_RANGES_NAME];
    int32_t rearTyreSetCompounds[BIKE_RANGES_TYRE_SETS];
    SettingRange frontPressure; // of the setup's front compound
    SettingRange rearPressure;
    int32_t frontLeverageCount;
    char frontLeverageNames[BIKE_RANGES_LEVERAGES][BIKE_RANGES_NAME];
    int32_t frontMasterCylinderCount;
    char frontMasterCylinderNames[BIKE_RANGES_CYLINDERS][BIKE_RANGES_NAME];
    int32_t frontDiscCount;
    char frontDiscNames[BIKE_RANGES_DISCS][BIKE_RANGES_NAME];
    int32_t rearLeverageCount;
    char rearLeverageNames[BIKE_RANGES_LEVERAGES][BIKE_RANGES_NAME];
    int32_t rearMasterCylinderCount;
    char rearMasterCylinderNames[BIKE_RANGES_CYLINDERS][BIKE_RANGES_NAME];
    int32_t rearDiscCount;
    char rearDiscNames[BIKE_RANGES_DISCS][BIKE_RANGES_NAME];
    int32_t steerDamperCount;
    int32_t engineMapCount;
    char engineMapNames[BIKE_RANGES_MAPS][BIKE_RANGES_NAME];
    char engineMapShortNames[BIKE_RANGES_MAPS][3];
    float steerLock; // degrees
    int32_t gearCount;
    int32_t limiterCount;
    float limiterRevs[2]; // rev/s
    float maxRevs;
    float shiftRevs;
    float optTemperature;
    float temperatureAlarmMin;
    float temperatureAlarmMax;
    float rearWheelRadius; // of the setup's rear compound
    int32_t ecuValid;
    int32_t tcsCount;
    int32_t engineBrakingCount;
    int32_t antiWheelingCount;
    SettingRange launchRpm; // rpm; count 0: no launch control
    int32_t pitLimiter;
    int32_t riderType; // "Rider/Type"
};
static_assert(sizeof(BikeSetupRanges) == 12020, "the game side's layout");
