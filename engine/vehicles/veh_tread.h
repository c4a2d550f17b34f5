// What the kart and car tyre steps share about the tread: its temperatures
// and hot pressure, the grip the surface, rubber, heat, pressure, wear and
// dirt leave it, the slips with relaxation lengths, the heat and wear the
// forces put in, and the marks it leaves in the track layers. Each model
// passes its own constants.
#pragma once

#include "engine/core/maths.h"
#include "engine/vehicles/tyre_params.h"
#include "engine/vehicles/tyre_sets.h"

#include <cstdint>

struct PhysWorld;

// Heat exchange of the tread: with the air, with the air per m/s, with the
// core, and with water on the track.
struct VehTreadCooling {
    double air, speed, core, water;
};

// The tread's temperatures fall toward the air (more at speed), then trade
// heat with the core, left to right. 0.
int VehTreadCool(VehTyreRecord* record, double* core, float airTemperature, float speed, const VehTreadCooling* cooling,
                 float dt);

// Gauge pressure (kPa) of a tyre set cold at coldPressure at the reference
// temperature, with its core at core.
float VehHotPressure(float coldPressure, double core, double referenceTemperature);

// Whether the surface class is sealed track (asphalt, concrete, kerb, paint).
int VehTrackClass(int cls);

// What the grip chain reads of the contact.
struct VehGripInput {
    int32_t cls;
    float water, rubber; // at the contact, 0..1
    float vLong;         // signed longitudinal contact speed
    float shares[3];     // tread load shares
    float pressure;      // kPa gauge
    float dirt;          // the largest of the tread's pick-ups, 0..1
};

// The car takes the grip's exponentials with the constant base 2.71828 and
// its surface's rolling resistance as it is; the kart takes e and scales the
// resistance with the pressure.
struct VehGripOptions {
    int32_t constantBase;
    int32_t plainResistance;
};

// Grip factor and rolling-resistance factor of the tyre on the contact:
// surface at its wetness, rubber on track, tread temperature, pressure,
// wear and dirt on track. A compound whose temperature spread is 0 grips
// only at its optimum (the bell's limit); a tyre without an optimal pressure
// keeps its surface's rolling resistance. 0.
int VehTyreGrip(const TyreParams* tyre, const VehTyreRecord* record, const VehGripInput* in,
                const VehGripOptions* options, float* grip, float* resistance);

// What the grip chain reads of a contact of class cls: water and rubber
// there, the longitudinal speed, the tread's load shares, its pressure and
// the largest of its dirt pick-ups.
VehGripInput VehGripInputOf(int cls, float water, float rubber, float vLong, const float shares[3], float pressure,
                            float dirt);

// The drag standing water puts on a tread of treadWidth at longitudinal
// speed vLong, against the motion; only sealed track holds the water.
float VehWaterDrag(int cls, float water, float treadWidth, float vLong);

// Sets the tyre's Magic Formula grip scales (shape 1) from VehTyreGrip on
// this contact, a missing record read as a fresh tread, and the peak
// frictions they give each way. 0.
int VehTyreApplyGrip(TyreParams* tyre, const VehTyreRecord* record, const VehGripInput* in,
                     const VehGripOptions* options, float* peakX, float* peakY);

// The tyre's contact frame and how the contact moves in it.
struct VehContactMotion {
    Vec3 lat, lon;      // unit axes in the ground's plane
    Mat4 frame;         // lat, normal, lon about the contact point
    Vec3 worldVelocity; // of the wheel centre over the step
    Vec3 velocity;      // the same in the frame
    float camber;       // radians, the wheel's up axis leaning in the frame
};

// The contact frame of a wheel frame (x the axle, y up, z forward) on ground
// of unit normal at point, the wheel's axes standing in where the cross
// products vanish, and the motion of its centre from previousCentre over dt
// (above 0).
void VehContactMotionOf(const Mat4& wheel, Vec3 normal, Vec3 point, Vec3 centre, Vec3 previousCentre, float dt,
                        VehContactMotion* out);

// The tread temperature the load meets: its three zones weighted by the
// load shares; 0 without a record.
float VehTreadLoadTemperature(const VehTyreRecord* record, const float shares[3]);

// How far the tyre is past its grip (about 1 at 0.15 slip ratio or 10
// degrees of slip angle); 0 at 8 m/s and below.
float VehSlideLevel(float speed, float kappa, float slipAngleDegrees);

// Relaxation of the slips: the lengths' scales over the stiffnesses, their
// floor, the clamps of the two deflection states, and the gains of the
// low-speed terms below lowSpeed.
struct VehRelaxation {
    float longScale, latScale;
    float minLength;
    float longClamp, latClamp;
    float longGain, latGain;
    float lowSpeed;
};

// The running slip state of one tyre: deflections, and the slips and forces
// of the last step (which set the lengths).
struct VehSlipState {
    double longDeflection, latDeflection;
    float kappa, latSlip;
    float fx, fy;
};

// Advances the deflections with the contact's lateral and longitudinal
// speeds and rolling speed, and gives the slip ratio and the lateral slip
// (tangent of the slip angle). Stiffnesses that are not positive give no
// slip. 0.
int VehRelaxSlips(const VehRelaxation* relax, VehSlipState* state, float vLat, float vLong, float rollingSpeed,
                  float Kx, float Ky, float dt, float* kappa, float* latSlip);

// Heat one step of sliding and rolling puts into the tread, less what the
// water on the track takes at the track's temperature.
float VehTreadHeat(const TyreCompound* compound, float alpha, float kappa, float fx, float fy, float my, float speed,
                   float water, double waterCooling, float trackTemperature, float treadTemperature, float dt);

// The heat and the wear it brings go to the three tread zones by their
// shares; a net cooling lowers the temperatures and leaves the wear. 0.
int VehTreadHeatApply(VehTyreRecord* record, const float shares[3], float heat, double wearRate);

// Where a tyre marks the track: grid section, distance and lateral offset,
// the world point, whether the ground takes ruts.
struct VehTrackSpot {
    int32_t section;
    float distance, lateral;
    Vec3 point;
    int32_t deformable;
};

// Water squeezed out, rubber and marbles laid and picked up, ruts in soft
// ground (rutFactor x (|fx| + |fy|) x |rolling speed| x dt). 0.
int VehTrackMarks(PhysWorld* world, const VehTrackSpot* spot, float water, float speed, float heat, double wearRate,
                  float fx, float fy, float rollingSpeed, float rutFactor, float dt);
