// The player's bike as plug-ins see it: on every vehicle tick the game takes
// a telemetry snapshot of the ticking bike, places it on the lap and hands
// the 256-byte record below to the plug-in host, which thins it to each
// plug-in's rate. The record is read by external libraries: its layout,
// widths and units never change.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Little-endian, no padding. Angles in degrees, distances in metres, speeds
// in metres per second, temperatures in degrees C.
struct PluginRunTelemetry {
    int32_t rpm;                //   0 engine speed, truncated toward zero
    float engineTemperature;    //   4
    float waterTemperature;     //   8
    int32_t gear;               //  12 0 neutral
    float fuel;                 //  16 fuel left
    float speed;                //  20 length of the chassis velocity
    float position[3];          //  24 chassis x, y, z
    float velocity[3];          //  36 chassis x, y, z
    float acceleration[3];      //  48 the bike's fourth sampled vector
    float rotation[9];          //  60 rows 0..2 of the chassis pose
    float euler[3];             //  96 about Y, X, Z
    float angularVelocity[3];   // 108 about Y, X, Z, degrees per second
    float chassisAngles[2];     // 120 the bike's pitch and lean read-outs
    float frontSuspension;      // 128 compression
    float rearSuspension;       // 132
    float frontSuspensionSpeed; // 136
    float rearSuspensionSpeed;  // 140
    int32_t fallen;             // 144 1 after a crash
    float steerAngle;           // 148
    float throttle;             // 152 applied, after the riding aids
    float engineThrottle;       // 156 what the engine uses (0 without fuel)
    float frontBrake;           // 160
    float rearBrake;            // 164
    float clutch;               // 168
    float wheelSpeed[2];        // 172 front, rear: spin x loaded radius
    int32_t wheelSurface[2];    // 180 front, rear: 0 no contact, else surface + 1
    float tyreTemperature[6];   // 188 three tread zones front, then rear
    float brakePressure[2];     // 212 front, rear
    float steerTorque;          // 220 averaged since the previous tick
    int32_t pitLimiter;         // 224 1 on
    int32_t ecuPage;            // 228 0 engine mapping, 1..3 the adjustable systems
    char engineMap[4];          // 232 at most 3 characters, terminated
    int32_t ecuLevels[3];       // 236 the three adjustable systems
    int32_t ecuCutBits;         // 248 bits 0..2: a system cuts the throttle
    float riderValue;           // 252 the rider model's lean value, 0 while fallen
};

static_assert(std::endian::native == std::endian::little, "the record goes to plug-ins as it lies in memory");
static_assert(sizeof(PluginRunTelemetry) == 256, "PluginRunTelemetry is 256 bytes");
static_assert(offsetof(PluginRunTelemetry, rpm) == 0);
static_assert(offsetof(PluginRunTelemetry, engineTemperature) == 4);
static_assert(offsetof(PluginRunTelemetry, waterTemperature) == 8);
static_assert(offsetof(PluginRunTelemetry, gear) == 12);
static_assert(offsetof(PluginRunTelemetry, fuel) == 16);
static_assert(offsetof(PluginRunTelemetry, speed) == 20);
static_assert(offsetof(PluginRunTelemetry, position) == 24);
static_assert(offsetof(PluginRunTelemetry, velocity) == 36);
static_assert(offsetof(PluginRunTelemetry, acceleration) == 48);
static_assert(offsetof(PluginRunTelemetry, rotation) == 60);
static_assert(offsetof(PluginRunTelemetry, euler) == 96);
static_assert(offsetof(PluginRunTelemetry, angularVelocity) == 108);
static_assert(offsetof(PluginRunTelemetry, chassisAngles) == 120);
static_assert(offsetof(PluginRunTelemetry, frontSuspension) == 128);
static_assert(offsetof(PluginRunTelemetry, rearSuspension) == 132);
static_assert(offsetof(PluginRunTelemetry, frontSuspensionSpeed) == 136);
static_assert(offsetof(PluginRunTelemetry, rearSuspensionSpeed) == 140);
static_assert(offsetof(PluginRunTelemetry, fallen) == 144);
static_assert(offsetof(PluginRunTelemetry, steerAngle) == 148);
static_assert(offsetof(PluginRunTelemetry, throttle) == 152);
static_assert(offsetof(PluginRunTelemetry, engineThrottle) == 156);
static_assert(offsetof(PluginRunTelemetry, frontBrake) == 160);
static_assert(offsetof(PluginRunTelemetry, rearBrake) == 164);
static_assert(offsetof(PluginRunTelemetry, clutch) == 168);
static_assert(offsetof(PluginRunTelemetry, wheelSpeed) == 172);
static_assert(offsetof(PluginRunTelemetry, wheelSurface) == 180);
static_assert(offsetof(PluginRunTelemetry, tyreTemperature) == 188);
static_assert(offsetof(PluginRunTelemetry, brakePressure) == 212);
static_assert(offsetof(PluginRunTelemetry, steerTorque) == 220);
static_assert(offsetof(PluginRunTelemetry, pitLimiter) == 224);
static_assert(offsetof(PluginRunTelemetry, ecuPage) == 228);
static_assert(offsetof(PluginRunTelemetry, engineMap) == 232);
static_assert(offsetof(PluginRunTelemetry, ecuLevels) == 236);
static_assert(offsetof(PluginRunTelemetry, ecuCutBits) == 248);
static_assert(offsetof(PluginRunTelemetry, riderValue) == 252);

// The finish line's along-track position in the client's race event copy.
// The race model sits above the shell, so the program binds its query here
// at start-up; unbound, the line lies at 0.
typedef int (*GamFinishLineQuery)(float* position);
void GamBindFinishLineQuery(GamFinishLineQuery query);

// GE_VEHICLE_TICK: reads the parked tick, snapshots that bike and sends the
// record with the bike's clock in seconds and its lap fraction. 0 when sent;
// 1, sending nothing, when the vehicle is no running local bike or no track
// surface lies under it.
int GamTelemetrySnapshot();
