// The state the bike's step keeps from one 2 ms step to the next: the wheel
// contact of each tyre, the latched inputs and the riding aids of the
// pre-step, the mass-centre block, and what the post-step reads back from
// the solved bodies. All of it lives in the bike record; nothing is
// allocated while stepping.
#pragma once

#include "engine/core/maths.h"

#include <cstdint>

enum {
    BIKE_RING = 25, // entries of the post-step's kinematic rings
    BIKE_SINKAGE_POINTS = 21,
};

// One tyre's contact with the ground, rebuilt every step by the wheel step.
struct BikeWheelContact {
    double wheel_omega; // rad/s
    float outer_radius, radial_stiffness;
    float pressure, cold_pressure; // kPa gauge
    float contact_pitch_deg, contact_lean_deg;
    int32_t probe_hit, in_contact, was_in_contact;
    int32_t surface_class, surface_source;
    float min_gap, gap_rate;
    int32_t track_section;
    float track_distance, track_lateral, groove, marbles, wetness;
    Vec3 ground_point, ground_normal; // probe averages
    Vec3 contact_point, prev_contact_point, contact_normal, display_point;
    float radial_force;
    float tyre_deflection, soft_deflection, base_deflection, soft_stiffness;
    int32_t soft_contact;
    float relax_long, relax_lat;
    float kappa, alpha_deg, gamma_deg, torus_camber_deg;
    float rolling_radius, loaded_radius, rolling_speed, vx;
    float zone_weight[3];
    float Fx, Fy, Mx, My, Mz, mu_x, mu_y;
    float slip_to_peak;
    float long_moment; // -Fx x loaded radius, for the brakes and telemetry
    float axle_torque; // this pre-step's torque about the axle
    Vec3 sinkage_profile[BIKE_SINKAGE_POINTS];
    Mat4 tyre_frame;  // G: spin axis, up, forward at the wheel centre
    Vec3 towards_hub; // unit, from the torus centre circle to the wheel centre
    Vec3 low_point;   // G (0, r_c - R0, 0)
    Vec3 tread_bottom, prev_tread_bottom, halfway, prev_halfway;
    Mat4 soft_frame;
    Mat4 display_frame, display_slip_frame;
    Vec3 force_vector; // world force of the tyre at the patch, for display
    Vec3 slip_velocity;
    // The split of the last step's soft-ground penetration and its rates.
    float tyre_rate, soft_rate, base_rate;
};

enum {
    BIKE_STEER_LEAN_RING = 5,
    BIKE_STEER_ERROR_RING = 20,
    BIKE_STEER_YAW_RING = 40,
    BIKE_STEER_LOAD_RING = 5,
};

// A ring of per-step samples.
template <int N> struct BikeRing {
    double value[N];
    int32_t count, next;
};

// The mean over the samples a ring holds (0 while empty), summed when read:
// most steps never ask for it.
template <int N> double BikeRingMean(const BikeRing<N>& r)
{
    if (r.count <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < r.count && i < N; i++)
        sum += r.value[i];
    return sum / r.count;
}

// The steering step's measures, controller and assist state.
struct BikeSteerState {
    int32_t measured; // the rates have a previous sample
    Mat4 ground;      // the rear wheel's ground frame
    double lean;      // deg, chassis lean in the ground frame
    double massLeanRate;
    BikeRing<BIKE_STEER_LEAN_RING> massLeanRates;
    double roadBank; // rad
    double heading;  // deg
    double yawRate;  // deg/s
    BikeRing<BIKE_STEER_YAW_RING> yawRates;
    double leanTarget, leanError, leanErrorRate;
    int32_t errorValid; // leanError holds a previous sample
    BikeRing<BIKE_STEER_ERROR_RING> leanErrorRates;
    double leanIntegral;    // deg s, never reset by the step
    double expectedYawRate; // deg/s
    double leanLimit;       // deg, the grip's largest lean on the input's side
    double leanSide;        // signed grip limit of the input's side
    // Terms for the telemetry.
    float termP, termD, termI, termYaw, termDamping;
    float pdError, pdErrorRate; // the steering-angle PD
    int32_t pdValid;            // pdError holds a previous sample
    float targetAngle;          // deg
    double damperTorque, totalTorque;
    int32_t pinned;       // steer mode 3 holds the motor's stops on the target
    float axleLine[2][2]; // per wheel: line parameter, horizontal axle length
    // Stability assist.
    float prevExcess;
    float frontLoads[BIKE_STEER_LOAD_RING];
    int32_t frontLoadCount, frontLoadNext;
    float frontGripUsage, gripFactor, rollTorque;
};

// Pre-step, post-step and mass-centre state.
struct BikeStepState {
    uint8_t placeSeen; // the placement the state was reset for
    int32_t started;
    // Inputs latched once per pre-step.
    double lean, throttle, frontBrake, rearBrake, clutch, riderLateral, riderForeAft;
    int32_t dab;
    int32_t shiftDirection, shiftFromPreload, shiftNew;
    // Riding aids.
    float wheelingLimit;
    double frontCeiling, rearCeiling;
    int32_t standstill, pushState, holdValid;
    Vec3 holdPoint;
    // Mass-centre block.
    int32_t massCentreValid;
    float bikeMass; // bodies' masses as BikeSetMasses last set them, rider left out
    Vec3 massCentre, massCentreGround, massCentreGroundNoRider;
    Mat4 groundFrame;
    float wheelbase, frontShare, frontShareNoRider, rake, trail;
    // Post-step read-back.
    Mat4 chassisPose;
    Vec3 velocity, angularVelocity, angularVelocityLocal;
    Vec3 origin, originVelocity;
    double wheelSpin[2];
    float axleTotal[2];
    Mat4 wheelPose[2], steerPose, forkPose, swingarmPose;
    float steerAngle, steerRate;
    float headFlex[2], headFlexRate[2]; // steering head axes 1 and 2, deg, deg/s
    float armFlex[2], armFlexRate[2];   // swingarm axes 1 and 2
    float swingarmAngle;
    double headReaction, wheelTorqueResidue;
    float anchorGap[4]; // steering head, swingarm, front and rear hinge
    double maxAnchorGap;
    float feedback[3][3]; // channel sums: gravity moment, steering torque, steering rate
    int32_t feedbackCount[3];
    // Kinematic histories.
    int32_t ringCounter;
    Vec3 gForce, prevVelocity;
    double pitch, pitchRate, pitchRateRing[BIKE_RING], pitchRateMean, pitchAccRing[BIKE_RING], pitchAccMean;
    double drift, driftRateRing[BIKE_RING], driftRateMean;
    Vec3 riderPos, riderVel, accRing[BIKE_RING], accMean;
    Vec3 travelDirection, groundNormal, slideOrigin;
    float slideTorque;
    // What the steering step keeps for the others.
    Mat4 contactLine;      // side, up, along the wheels' contact line
    Vec3 keptUp;           // up of the last contact line that was not steep
    double leanVertical;   // deg, chassis lean about the contact line
    double massCentreLean; // deg, about the contact line
    double steerTorque;    // the controller's torque
    float gravityMoment;
    int32_t riderDetached;
    BikeSteerState steer;
    // The chassis pose for the mass state's centre while a pre-step runs
    // (stepChassisValid 1): the chassis only gathers forces until the world
    // steps, so the pre-step's parts share one read of it.
    Mat4 stepChassis;
    Vec3 stepChassisCentre;
    int32_t stepChassisValid;
};
