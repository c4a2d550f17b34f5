// The telemetry values the game's presentation and views read, by the names
// of their use, each onto the field of the bike's read-back that carries it.
// One line per value and its reason; later users add theirs here rather than
// reaching into the record.
#pragma once

#include "interface/bike_records.h"

// clang-format off
// ---- Chassis ----
inline int TelNotHeld(const BikeTelemetry* t) { return t->free; }                     // 1 riding freely, 0 held in place
inline const float* TelChassisPose(const BikeTelemetry* t) { return t->chassisPose; }  // world pose, row-major
inline const float* TelVelocity(const BikeTelemetry* t) { return t->velocity; }        // chassis velocity, m/s, world
inline float TelSpeed(const BikeTelemetry* t) { return t->speed; }                     // length of the velocity
// ---- Engine and drivetrain ----
inline float TelEngineThrottle(const BikeTelemetry* t) { return t->engineThrottle; }   // applied throttle 0..1: the load
inline float TelEngineRps(const BikeTelemetry* t) { return t->engineSpeed; }           // engine rev/s (x 60 = rpm)
inline int TelEngineStopped(const BikeTelemetry* t) { return t->engineStopped; }       // stalled or broken
inline float TelLimiterLevel(const BikeTelemetry* t) { return t->engineLimiter; }      // rev-limiter cut 0..1
inline float TelPitLimiterLevel(const BikeTelemetry* t) { return t->pitLimiterCut; }   // pit-limiter cut 0..1
inline float TelLaunchLevel(const BikeTelemetry* t) { return t->launchControlCut; }    // launch-control cut 0..1
// The transmission is heard from the gearbox output shaft: its torque is the
// one the record carries (outputShaftTorque), so speed and load describe the
// same shaft, and it turns with the road speed in every gear. The input
// shaft's speed follows the engine, already heard; the middle value is an
// angle.
inline float TelGearboxRps(const BikeTelemetry* t) { return t->drivelineSpeeds[2]; }
inline float TelTransmissionTorque(const BikeTelemetry* t) { return t->outputShaftTorque; }
inline int TelGearEvent(const BikeTelemetry* t) { return t->gearEngageEvent; }          // 1, 2 shifts; 3 one ending out of gear
inline float TelFrontBrake(const BikeTelemetry* t) { return t->frontBrakeInput; }      // lever after the aids
inline float TelRearBrake(const BikeTelemetry* t) { return t->rearBrakeInput; }
// ---- Rider ----
inline float TelRiderForeAft(const BikeTelemetry* t) { return t->riderPitch; }         // -1 braking .. 2 crouched (seated rider)
inline float TelRiderLateral(const BikeTelemetry* t) { return t->riderLean; }          // -1..1 hang-off side
// ---- Wheels (0 front, 1 rear) ----
inline const float* TelWheelPose(const BikeTelemetryWheel* w) { return w->pose; }      // its translation is the centre
inline float TelWheelSpin(const BikeTelemetryWheel* w) { return w->spin; }             // rad/s
inline float TelLoadedRadius(const BikeTelemetryWheel* w) { return w->loadedRadius; }  // rolling radius, m
inline int TelWheelContact(const BikeTelemetryWheel* w) { return w->inContact; }
inline const float* TelContactPoint(const BikeTelemetryWheel* w) { return w->contactPoint; }
inline const float* TelContactVelocity(const BikeTelemetryWheel* w) { return w->contactVelocity; }
inline const float* TelContactNormal(const BikeTelemetryWheel* w) { return w->contactNormal; }
inline float TelTyreSectionRadius(const BikeTelemetryWheel* w) { return w->torusRadius; } // the tyre's torus section, m
inline int TelSurfaceClass(const BikeTelemetryWheel* w) { return w->surfaceMaterial; }  // track surface class
inline float TelWetness(const BikeTelemetryWheel* w) { return w->wetness; }
inline float TelLongSlip(const BikeTelemetryWheel* w) { return w->longitudinalRatio; }  // slip / peak slip
inline float TelLatSlip(const BikeTelemetryWheel* w) { return w->lateralRatio; }        // slip / peak slip
inline float TelLoad(const BikeTelemetryWheel* w) { return w->loadRatio; }              // 1 = a quarter of the weight
// ---- Garage readouts of the held preview bike ----
inline float TelFrontSag(const BikeTelemetry* t) { return t->frontTravel; }            // fork travel at rest, m
inline float TelRearSag(const BikeTelemetry* t) { return t->rearTravel; }              // shock travel at rest, m
inline float TelWheelLoadN(const BikeTelemetryWheel* w) { return w->load; }             // vertical load, N
inline float TelWheelbase(const BikeTelemetry* t) { return t->wheelbase; }             // m
inline float TelRake(const BikeTelemetry* t) { return t->casterAngle; }                // degrees
inline float TelTrail(const BikeTelemetry* t) { return t->trail; }                     // m
inline float TelSwingarmLength(const BikeTelemetry* t) { return t->swingarmLength; }   // m
inline float TelFrontLoadShare(const BikeTelemetry* t) { return t->frontLoadPercent; } // percent of the total
// clang-format on
// clang-format off
// ---- Pose (bike parts) ----
// The steer morph is driven by the steering's share of its lock, -1..1.
inline float TelSteerValue(const BikeTelemetry* t) { return t->steerRatio; }
inline const float* TelSteerPose(const BikeTelemetry* t) { return t->steerPose; }
// The suspension morphs follow the travel's share of the stroke 0..1.
inline const float* TelFrontSuspPose(const BikeTelemetry* t) { return t->frontSuspensionPose; }
inline float TelFrontSuspMorph(const BikeTelemetry* t) { return t->frontTravelRatio; }
inline const float* TelRearSuspPose(const BikeTelemetry* t) { return t->swingarmPose; }
inline float TelRearSuspMorph(const BikeTelemetry* t) { return t->rearTravelRatio; }
// The levers show the rider's hands and feet, not what the aids made of them.
inline float TelThrottleLever(const BikeTelemetry* t) { return t->throttleInput; }
inline float TelClutchLever(const BikeTelemetry* t) { return t->clutchInput; }
inline float TelShiftLever(const BikeTelemetry* t) { return t->gearLever; }
inline int TelCompound(const BikeTelemetryWheel* w) { return w->compound; }           // 0..9; others are a peer's or a replay's
inline const float* TelTreadWear(const BikeTelemetryWheel* w) { return w->tyreWear; } // three bands 0..1
// clang-format on
// clang-format off
// ---- Views and visor ----
inline int TelFallen(const BikeTelemetry* t) { return t->riderFallen; }
inline float TelLeanAngle(const BikeTelemetry* t) { return t->leanAngle; }             // degrees
inline const float* TelRiderViewPose(const BikeTelemetry* t) { return t->riderViewPose; } // the rider's eye point on the chassis
inline const float* TelTCamPose(const BikeTelemetry* t) { return t->tCamPose; }        // the fixed onboard camera point
// Motion history: 0 forward over 160 ms, 1 up over 240 ms, 2 bike-frame
// acceleration in g over 200 ms, 3 the same over 10 ms, 4 velocity over 100 ms.
inline const float* TelMotionSlot(const BikeTelemetry* t, int slot) { return t->motionHistory[slot]; }
inline float TelDistanceRidden(const BikeTelemetry* t) { return t->distanceRidden; }   // m since last placed
inline int TelClockMs(const BikeTelemetry* t) { return t->clockMs; }                   // the bike's clock
// clang-format on
