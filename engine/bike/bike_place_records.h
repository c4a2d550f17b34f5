// What a local bike derives from its setup at every rebuild, and the running
// state that placement and respawn reset: kept in the bike record.
#pragma once

#include "engine/bike/suspension_records.h"
#include "engine/core/maths.h"

#include <cstdint>

enum {
    BIKE_PLACE_GEARS = 10,
};

// Values the rebuild takes from the setup's positions.
struct BikeSetupValues {
    float rakeAngle;   // degrees, with the geometry's rake offset
    float steerOffset; // m
    float forkOffset;  // m
    float steerDamperC, steerDamperK;
    BikeFrontSuspensionSetup front;
    float frontMaxTravel, frontStaticTravel; // m
    float frontArmRange;                     // degrees the push or trail arm turns over the whole travel
    BikeRearSuspensionSetup rear;
    float rearMaxTravel, rearStaticTravel;
    float bumpStop;
    float lengthFraction; // swingarm length steps
    Vec3 rearWheel;       // axle point on the swingarm frame
    double gearRatio[BIKE_PLACE_GEARS];
    double finalDrive;
    float brakeFactor[2];
    float aidSlips[2][4]; // braking, driving and peak slip, peak slip angle (degrees)
    float launchSpeed;    // rev/s
    float steerKp, steerKd;
};

// The poses the bodies are built at: travels and angles of the last rebuild.
struct BikePoseValues {
    float steerRatio;
    float frontTravel, rearTravel; // m
    float frontWheelAngle, rearWheelAngle;
};

// Mass centres (bike frame) the bodies currently sit at.
struct BikeMassState {
    int32_t set;
    float fuel;         // fuel whose mass the chassis holds
    Vec3 chassisCentre; // chassis, fuel included
};

// What placement and respawn reset and the steps run on.
struct BikeRunState {
    int32_t holdMode;  // 0 free, 1 held, 2 held with the rider off
    Vec3 holdAnchor;   // chassis origin in the world when held
    float initialRoll; // degrees, of the placed chassis
    float initialYaw;
    float distanceRidden;   // m
    double engineSpeed;     // rev/s
    double appliedThrottle; // 0..1
    int32_t stalled;
    float engineTemperature;
    float coolantTemperature;
    float thermostat; // opening 0..1
    double fuel;      // litres, or battery charge
    float clutchRamps, clutchPlate;
    double primaryRatio;
    float gearWear[BIKE_PLACE_GEARS + 1];
    float wheelReferenceTemperature[2];
    float carcassTemperature[2];
    float pressure[2]; // kPa gauge
    float discTemperature[2];
};
