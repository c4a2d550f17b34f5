// Records the car and kart models share with their callers: the received
// state of a remote vehicle. A common part comes first; each vehicle's own
// fields follow it in a tail of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// The second value of a vehicle tick (GE_VEHICLE_TICK, read back through
// EC_MOD_GET_VEHICLE_TICK): VEH_TICK_CLOCK for the 100 Hz tick of a local
// vehicle's clock; VEH_TICK_BIKE_STOPPED, once and with hundredths 0, when the
// world stopped a local bike whose bodies its values had broken (not finite,
// or far past any ride): the bike waits, not running, until its owner places
// it again or takes it out.
constexpr int VEH_TICK_CLOCK = 0;
constexpr int VEH_TICK_BIKE_STOPPED = 5;

enum {
    REMOTE_KART_PARTS = 15, // detachable-part flags a state carries
};

// What one wheel of a remote vehicle last found on the ground (written by
// the get call only).
struct RemoteVehicleWheel {
    int32_t contact;
    int32_t surfaceClass; // 0 for the asphalt classes
    float contactPoint[3];
    float groundNormal[3];
    float contactVelocity[3];
    float wetness;
};
static_assert(sizeof(RemoteVehicleWheel) == 48, "twelve four-byte fields");

// The kart's tail: read by the set call (corners, wheels, steering, parts),
// its wheel blocks written by the get call.
struct RemoteKartTail {
    float cornerFlex[4];                     // radians, corners 0..3
    float wheelAngle[4];                     // degrees
    float wheelSpeed[4];                     // rad/s
    float steering;                          // -1..1
    int32_t partDetached[REMOTE_KART_PARTS]; // nonzero: the part has come off
    RemoteVehicleWheel wheels[4];
};

// The car's tail, wheel w being side w % 2 of axle w / 2: read by the set
// call (suspension, wheels, parts), its wheel blocks written by the get call.
struct RemoteCarTail {
    float travel[6];                         // suspension travel, metres
    float wheelAngle[6];                     // degrees
    float wheelSpin[6];                      // rad/s
    float unused;                            // the car does not read it
    int32_t partDetached[REMOTE_KART_PARTS]; // nonzero: the part has come off
    RemoteVehicleWheel wheels[6];
};

// The received state of a remote vehicle. active 0: the vehicle is not
// present, the rest unread. Velocities are world-frame (m/s, rad/s); the
// acceleration is in the vehicle's own frame. The tail is the kart's or the
// car's, as the call that takes the state is.
struct RemoteVehicleState {
    int32_t active;
    float pose[16];
    float velocity[3];
    float acceleration[3];
    float angularVelocity[3];
    union {
        RemoteKartTail kart;
        RemoteCarTail car;
    };
};
static_assert(offsetof(RemoteVehicleState, pose) == 4, "pose after the active flag");
static_assert(offsetof(RemoteVehicleState, velocity) == 68, "velocity after the pose");
static_assert(offsetof(RemoteVehicleState, acceleration) == 80, "acceleration");
static_assert(offsetof(RemoteVehicleState, angularVelocity) == 92, "angular velocity");
static_assert(offsetof(RemoteVehicleState, kart) == 104, "the vehicle's tail after the common part");
static_assert(offsetof(RemoteVehicleState, kart.steering) == 152, "kart steering after corners and wheels");
static_assert(offsetof(RemoteVehicleState, kart.partDetached) == 156, "kart part flags");
static_assert(offsetof(RemoteVehicleState, kart.wheels) == 216, "kart wheel blocks");
static_assert(offsetof(RemoteVehicleState, car.partDetached) == 180, "car part flags");
static_assert(offsetof(RemoteVehicleState, car.wheels) == 240, "car wheel blocks");
static_assert(sizeof(RemoteVehicleState) == 528, "common part and the larger, car's, tail");
