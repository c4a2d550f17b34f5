// The telemetry values the game's presentation and views read, by the names
// of their use, each onto the field of the bike's read-back that carries it.
// One line per value and its reason; later users add theirs here rather than
// reaching into the record.
#pragma once

#include <cmath>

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
inline float TelRearSag(const BikeTelemetry* t) { return t->rearTravel; }              // rear wheel travel at rest, m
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
inline float TelViewLeanAngle(const BikeTelemetry* t) { return t->leanAngle; }         // degrees
inline const float* TelRiderViewPose(const BikeTelemetry* t) { return t->riderViewPose; } // the rider's eye point on the chassis
inline const float* TelTCamPose(const BikeTelemetry* t) { return t->tCamPose; }        // the fixed onboard camera point
// Motion history: 0 forward over 160 ms, 1 up over 240 ms, 2 bike-frame
// acceleration in g over 200 ms, 3 the same over 10 ms, 4 velocity over 100 ms.
inline const float* TelMotionSlot(const BikeTelemetry* t, int slot) { return t->motionHistory[slot]; }
inline float TelDistanceRidden(const BikeTelemetry* t) { return t->distanceRidden; }   // m since last placed
inline int TelClockMs(const BikeTelemetry* t) { return t->clockMs; }                   // the bike's clock
// ---- Pose (the rest of the bike) ----
// The shock's length is the distance between its two mounts as the rear
// suspension step (or the geometry computation) last placed them.
inline float TelShockLength(const BikeTelemetry* t)
{
    const float* a = t->linkagePoints[0];
    const float* b = t->linkagePoints[1];
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
// The clutch basket turns with the gearbox input shaft: its turns so far.
inline float TelClutchTurns(const BikeTelemetry* t) { return t->drivelineSpeeds[1]; }
// The tread's three dirt layers show grass, sand and soil; marbles are
// rubber, the tread's own colour, and soil is the one a remote rider's
// sample carries.
inline float TelTreadLayer(const BikeTelemetryWheel* w, int k) { return w->tyrePickups[1 + k]; }
inline int TelLinkageKind(const BikeTelemetry* t) { return t->rearSuspensionType; }    // BikeRearKind
inline const float* TelLinkagePose(const BikeTelemetry* t) { return t->linkagePose1; } // the rocker
inline const float* TelLinkRodPose(const BikeTelemetry* t) { return t->linkagePose2; }
// The debug shock spans the first two points (its mounts); the third is the
// rocker and rod's joint.
inline const float* TelDebugPoint(const BikeTelemetry* t, int k) { return t->linkagePoints[k]; }
// ---- Pose (rider) ----
// The head follows the lean about the contact line: it is what a remote
// rider's sample carries (the lean against the rear wheel's ground is local
// only), and it reads 0 while the rider is off.
inline float TelLeanAngle(const BikeTelemetry* t) { return t->contactLineLean; }
inline int TelRiderDetached(const BikeTelemetry* t) { return t->riderFallen; }
inline const float* TelRiderPose(const BikeTelemetry* t) { return t->riderPose; }
inline float TelStandingWeight(const BikeTelemetry* t) { return t->standRatio; }
// The stop measure runs -1..0 while a foot goes down, 0..1 while it lifts
// again and sits at -1 (or 1) with no foot to put down: the foot phase.
inline float TelFootPhase(const BikeTelemetry* t) { return t->stopRatio; }
inline float TelFootSide(const BikeTelemetry* t) { return t->footSide; }
inline int TelGestureKind(const BikeTelemetry* t) { return t->gestureKind; }            // mapped by RdrAnimStateOf
inline float TelAnimPos(const BikeTelemetry* t) { return t->gesturePhase; }             // 0..1 through the gesture
// A limb or gesture has a weight of its own only while it fades in or out
// (state 1 or 2): its fade timer's share is that weight; held, it shows whole.
inline int TelAnimHasWeight(const BikeTelemetry* t) { return t->gestureState != 0; }
inline float TelAnimWeight(const BikeTelemetry* t) { return t->gestureBlend; }
inline int TelRaiseArm(const BikeTelemetry* t) { return t->armRaise; }
inline float TelRaiseArmPos(const BikeTelemetry* t) { return t->armRaiseTime; }
inline int TelRaiseArmHasWeight(const BikeTelemetry* t) { return t->armRaiseState != 0; }
inline float TelRaiseArmWeight(const BikeTelemetry* t) { return t->armRaisePhase; }
// The hands reach over to their levers while the slot fades: the fade's
// share is the reach-over blend; the latched lever is how far they pull.
inline int TelClutchHand(const BikeTelemetry* t) { return t->clutchHand; }
inline float TelClutchHandPos(const BikeTelemetry* t) { return t->clutchHandInput; }
inline int TelClutchHandBlending(const BikeTelemetry* t) { return t->clutchHandState != 0; }
inline float TelClutchHandBlend(const BikeTelemetry* t) { return t->clutchHandPhase; }
inline int TelBrakeHand(const BikeTelemetry* t) { return t->brakeHand; }
inline float TelBrakeHandPos(const BikeTelemetry* t) { return t->brakeHandInput; }
inline int TelBrakeHandBlending(const BikeTelemetry* t) { return t->brakeHandState != 0; }
inline float TelBrakeHandBlend(const BikeTelemetry* t) { return t->brakeHandPhase; }
// The look tracks turn the head to a side (1 left, 2 right): the head-turn
// gesture. The look-ahead's own side (-1..1) is another thing.
inline int TelLookSide(const BikeTelemetry* t) { return t->headTurnSide; }
inline int TelLookHasWeight(const BikeTelemetry* t) { return t->headTurnState != 0; }
inline float TelLookWeight(const BikeTelemetry* t) { return t->headTurnValue; }
// The dangling leg is the foot dab: its side, the leg's swing (the amount
// at this lean, faded by the blend) and, while it fades, how far the boot
// lets go of its peg.
inline int TelDangleSide(const BikeTelemetry* t) { return t->dabSide; }
inline float TelDangleSlotWeight(const BikeTelemetry* t) { return t->dabAmount * t->dabBlend; }
inline int TelDangleHasWeight(const BikeTelemetry* t) { return t->dabFading; }
inline float TelDangleWeight(const BikeTelemetry* t) { return t->dabBlend; }
// A bike held with its rider off (hold mode 2: parked in a pit stall, on
// its stand) is drawn without him.
inline int TelRiderVisibility(const BikeTelemetry* t) { return t->holdMode; }
// No field carries it: the suit shows frame 0.
inline int TelSuitLayer(const BikeTelemetry*) { return 0; }
// clang-format on
