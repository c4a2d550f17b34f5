// The kart's part files as read, before anything is converted: one record per
// file kind. The direct loaders read a file into its record and convert it
// into the kart; the part databases keep the records as entries and convert
// them when a kart is built, so both read the same keys the same way.
// Engine speeds are held in rpm here and "engine/Ratio" as written.
#pragma once

#include "engine/vehicles/kart/local_kart.h"

// The definition file. Battery packs are read whatever the engine; tyre-set
// types carry only id, name and number of sets. Aid speeds in rpm.
struct KartData {
    char id[32];
    char chassisId[32];
    char engineId[32];
    char tyresId[32];
    char bodyworkType[32];
    char driverId[32];
    KartBallast ballast;
    KartBatteryPacks batteries;
    float minimumMass;
    VehTyreSets tyreSets;
    int32_t airChoking;
    KartAids aids;
};

// The bodywork file: its type and the ids of its three parts.
struct KartBodyworkData {
    char type[32];
    char id[32];
    char frontBumperId[32];
    char sidePodsId[32];
    char rearBumperId[32];
};

// The chassis file with its geometry file. Setting items are built ranges
// with their current index at the default.
struct KartChassisData {
    KartGeometry geometry;
    KartChassis chassis; // id, masses, collision set, flex, bars, switches, hubs, seat
    KartFuelTank fuelTank;
    KartRearAxle rearAxle;
    SettingRange toeIn;
    int32_t toeInCurrent;
    KartSpindle spindles[2];
    float wheelFriction[KART_WHEELS];
    KartBrakes brakes;
    float wheelBrake[KART_WHEELS]; // pressure-to-torque factors
    SettingRange spacers[2];
    int32_t spacerCurrent[2];
    SettingRange rideHeights[2];
    int32_t rideHeightCurrent[2];
    KartSteerList steerRatio;
    KartSteerList ackermann;
    KartAero aero;
    KartWing wing;
    float flexLength[KART_WHEELS];
};

// The engine file with its curves (point arrays owned by the record). In
// engine every speed is in rpm, the idle speed is "engine/IdleRPM" (0 with
// electronic idle) and ratioInverse is unused; the gearbox's automatic-shift
// speeds are in rpm too.
struct KartEngineData {
    KartEngine engine;
    float ratio; // "engine/Ratio"
    KartGearbox gearbox;
    KartDriveline driveline;
};

// The tyres file's sections in file order, each with its tyres and the tyre
// of each wheel; fileIndex is the section's position. A refused section
// refuses only a kart whose type it fills.
struct KartTyreSetData {
    char id[32];
    int32_t sectionCount;
    VehTyreSetType sections[VEH_TYRE_SET_TYPES];
    int32_t refused[VEH_TYRE_SET_TYPES]; // a section the tyres loader would refuse
};

// One body-part file with its geometry: the parts it holds, never created in
// a world.
struct KartGeomData {
    DetachableParts parts;
};
