// The kart's data blocks as the kart file loaders fill them (zero-filled at
// creation) and the kart model reads them: geometry, chassis bars and hubs,
// ballast, batteries, fuel, brakes, rear axle, aerodynamics, steering,
// spindles, engine, gearbox, driveline, driver and aids, with the sizes of
// their lists. Part of the kart record (local_kart.h).
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/curve_table.h"
#include "engine/vehicles/setting_range.h"

#include <cstdint>

enum {
    KART_WHEELS = 4,
    KART_BODY_PARTS = 3, // front bumper, side pods, rear bumper
    KART_BAR_ENTRIES = 10,
    KART_BARS = 3,         // front, mid, rear
    KART_BAR_SWITCHES = 5, // front crash bar, side-pod bars, rear crash bar, floor pan, seat mount
    KART_HUBS = 2,         // front, rear
    KART_LEVERAGES = 3,
    KART_AXLE_TYPES = 20,
    KART_STEER_CHOICES = 4,
    KART_LIMITERS = 6,
    KART_GEAR_RATIOS = 100,
    KART_MAX_GEARS = 9,
    KART_SPROCKETS = 100,
    KART_BATTERY_PACKS = 2,
    KART_NAME_SIZE = 20, // list entry names; longer names are cut
    KART_PROBES = 15,    // surface probes per wheel, 5 along by 3 across
};

// Where the geometry file puts the chassis masses and joints, the driver,
// the wheels and the wings.
struct KartGeometry {
    char id[32];
    Vec3 frontMass, centralMass, rearMass; // chassis body mass centres
    Vec3 frontJoint, rearJoint;            // chassis hinges
    Vec3 steerColumn;
    float steerColumnAngle;
    Vec3 engineMass, pressureCentre, pressureCentre2;
    Vec3 bottomFront, bottomRear;
    Vec3 fuel, driverMass, driver, driverEyes, standLink;
    Vec3 tyrePos[KART_WHEELS];
    Vec3 wing, wing2;
};

struct KartBarEntry {
    char name[KART_NAME_SIZE];
    float stiffness;
};

// A frame bar and its stiffness choices.
struct KartBarSettings {
    int32_t count;
    KartBarEntry entries[KART_BAR_ENTRIES];
    int32_t defaultIndex;
    int32_t current;
};

// A part fitted (1) or not (0), with the damping of each.
struct KartBarSwitch {
    int32_t defaultIndex;
    int32_t current;
    float damping[2];
};

struct KartHubEntry {
    char name[KART_NAME_SIZE];
    float stiffness;
    float damping;
};

struct KartHubSettings {
    int32_t count;
    KartHubEntry entries[KART_BAR_ENTRIES];
    int32_t defaultIndex;
    int32_t current;
};

struct KartChassis {
    char id[32];
    float frontMass, centralMass, rearMass;
    Vec3 frontInertia, centralInertia, rearInertia;
    CollisionSet coll; // on the central body
    float frontLeftStiffness, frontRightStiffness;
    float frontLeftDamping, frontRightDamping;
    float rearAxleLeftLink, rearAxleRightLink;
    float frontTorsionStiffness, frontTorsionDamping;
    float rearTorsionStiffness, rearTorsionDamping;
    KartBarSettings bars[KART_BARS];
    KartBarSwitch switches[KART_BAR_SWITCHES];
    KartHubSettings hubs[KART_HUBS];
    SettingRange seatHorizontal;
    int32_t seatHorizontalCurrent;
    float seatRefDistToFrame;
    SettingRange seatVertical;
    int32_t seatVerticalCurrent;
    int32_t seatStaysDefault;
    int32_t seatStaysCurrent;
};

struct KartBallast {
    float density;
    float height;
    float ratio;
    float spare[4]; // no key sets them
    float mass;     // minimum mass less the base mass, at least 0
    Vec3 position;
};

struct KartBatteryPacks {
    int32_t count;
    float capacity[KART_BATTERY_PACKS];
    float mass[KART_BATTERY_PACKS];
    Vec3 inertiaBox[KART_BATTERY_PACKS];
    Vec3 position[KART_BATTERY_PACKS];
    double totalCapacity;
};

struct KartFuelTank {
    SettingRange capacity;
    int32_t current;
    float width;
    float length;
};

struct KartBrakeLeverage {
    char name[104];
    double ratio;
};

struct KartBrakes {
    int32_t brakingSystem; // 0, 1 or 2
    SettingRange bias;
    int32_t biasCurrent;
    float driverMaxForce;
    float deadZone;
    int32_t leverageCount;
    KartBrakeLeverage leverages[KART_LEVERAGES];
    int32_t leverageDefault;
    int32_t leverageCurrent;
    float masterCylinderDiameter;
    float frontDriverMaxForce;
    float frontDeadZone;
    float frontLeverageRatio;
    float frontMasterCylinderDiameter;
};

struct KartAxleType {
    int32_t diameter;
    char stiffness[KART_NAME_SIZE]; // label
    float k;
    float damping;
};

struct KartRearAxle {
    float inertia;
    int32_t typeCount;
    KartAxleType types[KART_AXLE_TYPES];
    int32_t typeDefault;
    int32_t typeCurrent;
    float brakePressureToTorque;
};

struct KartAero {
    float drag[6]; // x+, x-, y+, y-, z+, z- of the air velocity
    float area[3];
    float rot[3];
    float cx;
    float cl;
};

struct KartWing {
    int32_t valid;
    SettingRange angle;
    int32_t angleCurrent;
    float aoaBase;
    float cd;
    float cl;
    float aoaCritical;
    float areaLat;
    float yawOffset;
    int32_t movable;
    float moveVelocity;
};

// An ackermann choice (third value vert) or a steering ratio (maxsteer).
struct KartSteerChoice {
    char name[KART_NAME_SIZE];
    float dist;
    float lat;
    float third;
};

struct KartSteerList {
    int32_t count;
    KartSteerChoice entries[KART_STEER_CHOICES];
    int32_t defaultIndex;
    int32_t current;
};

struct KartCorner {
    float flexLength;
};

struct KartSpindle {
    SettingRange camberRange;
    int32_t camberCurrent;
    float camber; // from the setup
    float toe;    // from the setup
    float length;
    float kingpinInclination;
    float casterOffset;
    SettingRange casterRange;
    int32_t casterCurrent;
    float caster; // from the setup
};

struct KartClutch {
    int32_t present;
    float maxTorque;
    float mapping;
    float deadZone;
    int32_t centrifugal;
    float centrifugalMin; // rev/s
    float centrifugalMax; // rev/s
};

// Engine speeds in revolutions per second.
struct KartEngine {
    char id[32];
    float mass;
    float inertiaBox[3];
    float inertia;
    float ratioInverse; // 1 / "engine/Ratio"
    int32_t electric;
    float idleSpeed;
    float maxSpeed;
    float stallSpeed;
    float stallTorque;
    float brokenTorque;
    int32_t idleElectronic;
    float idleMin;
    float idleMax;
    SettingRange idle;
    int32_t idleCurrent;
    int32_t limiterCount;
    float limiters[KART_LIMITERS];
    CurveTable torque; // points owned by the record
    CurveTable brake;
    float fuelRatio;
    KartClutch clutch;
    float intakeScale;
    SettingRange carburettor;
    int32_t carburettorCurrent;
    float refCarburation;
    float optTemperature;
    double staticCooling, cooling, heating, waterMass, waterCooling, heatTransfer, cylinderMass, cylinderHeatTransfer;
    int32_t thermostat;
    float thermostatMin;
    float thermostatMax;
    SettingRange radiator;
    int32_t radiatorCurrent;
    float breakingSpeed;
    int32_t starterPresent;
    float starterMaxSpeed;
    float starterTorque;
    float shiftSpeed;
    float temperatureAlarmMin;
    float temperatureAlarmMax;
};

// A gear ratio choice: a / b.
struct KartGearRatio {
    int32_t a;
    int32_t b;
};

struct KartAutoShift {
    float down; // rev/s
    float up;
};

struct KartGearbox {
    int32_t ratioCount;
    KartGearRatio ratios[KART_GEAR_RATIOS];
    int32_t gearCount;
    int32_t gearDefault[KART_MAX_GEARS + 1]; // ratio choice of each gear
    int32_t gearCurrent[KART_MAX_GEARS + 1];
    float synchroDamage;
    float upShiftTime;
    float downShiftTime;
    float disengageTime;
    float disengageMaxTorque;
    float engageTime;
    float engageMaxSpeedDiff;
    KartAutoShift autoShift[KART_MAX_GEARS + 1];
};

struct KartSprockets {
    int32_t count;
    int32_t teeth[KART_SPROCKETS];
    int32_t defaultIndex;
    int32_t current;
};

struct KartDriveline {
    KartSprockets front;
    KartSprockets rear;
    double firstAxisInertia;
    double secondAxisInertia;
    double efficiency;
};

struct KartDriverData {
    char id[32];
    float mass;
    float inertiaBox[3]; // box dimensions
};

// The pilot's aids: the definition file gives their values, every switch
// starts off.
struct KartAids {
    int32_t autoIdleOn;
    float autoIdleMin; // rev/s
    float autoIdleMax;
    float autoIdleThrottle;
    int32_t autoClutchOn;
    float autoClutchMin; // rev/s
    float autoClutchMax;
    int32_t shiftHelpOn;
    float declutchTime;
    float reclutchTime;
    float liftTime;
    float liftThrottle;
    int32_t autoShiftOn;
    int32_t brakeHelpOn;
    float brakeHelpSpeed;
    float brakeHelpRate;
    int32_t tractionHelpOn;
    int32_t spareAid;
    int32_t freshTyresOn;
};
