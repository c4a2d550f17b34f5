// The headless pilot: rides a local bike, or drives a local kart, round a
// track line the way a player would, through the vehicle's input operations
// only, once per 30 ms client tick. It previews the line's curvature for the
// lean or steer it needs, plans its speed from the curvature with a grip
// margin and braking limit, and leaves the gears to automatic shifting with
// shift help. ride_headless, the ride tests and the load tool's bot riders
// link it.
#pragma once

#include "engine/core/maths.h"

#include <cstdint>
#include <vector>

// What the pilot reads of its bike each tick: pose, speed, gear and engine
// speed, laid out as the telemetry record gives them.
struct PilotView {
    float chassisPose[16]; // row-major, translation in 3, 7 and 11
    float velocity[3];
    float speed;       // m/s
    int32_t gear;      // 0 neutral
    float engineSpeed; // rev/s
    float clock;       // s of simulated time
};

// The one reader of the bike's state: 0, or 1 for an unknown bike.
int PilotRead(int bikeId, PilotView* view);
// The one reader of a kart's state, the same fields: 0, or 1 for an unknown
// kart.
int PilotReadKart(int kartId, PilotView* view);

// Limits the plan rides to.
struct PilotLimits {
    float leanDeg = 40.0f;     // the lean the speed plan allows in a corner
    float maxLeanDeg = 50.0f;  // the most it ever asks for
    float brakeG = 0.9f;       // planned deceleration (g); a warm front slick grips 1.4
    float gripMu = 1.5f;       // rear grip coefficient assumed for the lean input
    float previewTime = 0.6f;  // s of curvature preview ahead of the bike
    float leanRateDeg = 80.0f; // deg/s the lean asked for may change by
    float lateralG = 0.0f;     // four wheels: the cornering grip the plan allows (g)
};

// The limits of a four-wheeled vehicle: cornering well below its tyres' grip
// (the demo kart's solid rear axle scrubs until the inside rear wheel
// unloads, and a slow bend taken faster than 0.4 g pushes it wide), braking
// as its brakes give, and a short preview (the front wheels turn the
// vehicle at once).
PilotLimits PilotFourWheelLimits();

// One sample of the line every PILOT_STEP metres of its length.
struct PilotLinePoint {
    float x, z;
    float heading;   // rad, 0 along +z, positive towards +x
    float curvature; // 1/m, positive turning towards +x
    float speed;     // m/s the plan allows here
};

struct Pilot {
    int bikeId;
    int lineHandle;
    PilotLimits limits;
    std::vector<PilotLinePoint> line; // closed: the last point leads to the first
    float length;                     // m along the line
    float along;                      // where the bike projects onto the line
    int located;
    // What the last tick read and asked for.
    PilotView view;
    float lateral;     // m, positive towards +x of the line's direction
    float headingErr;  // rad
    float targetSpeed; // m/s
    float leanWant;    // deg
    float leanTrim;    // deg added to close the gap between the lean asked and had
    float leanAsked;   // deg, the rate-limited lean handed to the bike
    float lastX, lastZ, lastHeading, lastWant;
    float lean, throttle, frontBrake, rearBrake;
    float lastBrake; // the lever as the last tick left it
    // Four wheels: the vehicle's own geometry, read at the start.
    int kartId;
    int carId;
    float wheelbase; // m between the axles
    float halfTrack; // m, half the wider axle's track
    float steerGain; // rad of front-wheel heading per unit of steer input
    float steer, brake;
    // The last place along the line where the bike rode on it with its rider
    // aboard (PilotTick keeps it): where a fall puts it back.
    float backAlong;
    int backKnown;
};

// Loads the line file into the bike's world (the track's line operation),
// hands it to the bike, switches on automatic shifting, shift help and the
// automatic clutch, and plans the line's speeds. 0, or 1 with the pilot
// empty when the bike or the line cannot be had.
int PilotStart(Pilot* pilot, int world, int bikeId, const char* linePath, const PilotLimits& limits);
// Reads the bike and sets its inputs for the next client tick.
void PilotTick(Pilot* pilot);
// Puts a fallen or lost bike back on the line, as a player's reset does: at
// the last place it rode on the line with its rider aboard (where it is now
// when it never did), facing along the line, placed without a respawn. The
// lines it slid past off the track it crosses again. 0, or 1 when the bike
// or the line is missing.
int PilotPutBack(Pilot* pilot);
// As PilotStart for a kart, whose line runs half its track inward of the
// loaded one; it switches on the automatic shifting, shift help, clutch and
// idle, so the caller places the kart afterwards (its engine then idles).
int PilotStartKart(Pilot* pilot, int world, int kartId, const char* linePath, const PilotLimits& limits);
// Reads the kart and sets its steer, throttle and brake for the next tick.
void PilotTickKart(Pilot* pilot);
// The car's reader, the same fields: 0, or 1 for an unknown car.
int PilotReadCar(int carId, PilotView* view);
// As PilotStartKart for a car of two axles or more: automatic shifting,
// shift help, the automatic clutch and traction help switched on, so the
// caller places the car afterwards; the pilot keeps its foot off the clutch.
int PilotStartCar(Pilot* pilot, int world, int carId, const char* linePath, const PilotLimits& limits);
void PilotTickCar(Pilot* pilot);
// Frees the line.
void PilotStop(Pilot* pilot);

// Distance along the line from a to b, forward, in [0, length).
float PilotLineAhead(const Pilot* pilot, float a, float b);
