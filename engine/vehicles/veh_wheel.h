// Where a kart or car tyre meets the ground: the fan of fifteen probes about
// the bottom of the tyre and their weighted fit, the tread's load shares and
// penetration along the contact direction, soft ground giving way, and the
// radial load. Each model passes its own constants; the motorbike keeps its
// torus probes.
#pragma once

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/vehicles/veh_body.h"
#include "interface/world_records.h"

#include <cstdint>

struct PhysWorld;

// One probe of the fan: its point in the world and the ground found under it.
struct VehWheelProbe {
    Vec3 point;
    int32_t valid;
    float depth; // point height over the ground; negative inside it
    SurfaceContact ground;
};

// The weighted fit of the valid probes.
struct VehContactFit {
    Vec3 normal; // unit
    Vec3 point;
    int32_t cls;        // of the deepest probe (the first on ties)
    int32_t deformable; // the deepest probe's ground is the height grid
};

// The tread against the fitted ground.
struct VehTreadContact {
    int32_t contact;
    float angle;       // degrees about the axle: the next fan's centre
    Vec3 direction;    // hub to contact
    float shares[3];   // load of the left, middle and right tread points
    float penetration; // along the direction; negative in the ground
    Vec3 forcePoint;   // where the loaded tread point's ray meets the ground
    Vec3 centrePoint;  // where the middle tread point's ray meets it
};

// How soft ground gives way: the class stiffness times the tread width times
// widthFactor is the ground's stiffness K; its force is |sink|^exponent x K
// with the damping 0.2 sqrt(0.25 x dampingMass x K) on the sink's rate.
struct VehSoilLaw {
    float widthFactor;
    float exponent;
    float dampingMass;
};

// Probes the ground under the fan: angles centre - 20 .. +20 degrees in steps
// of 10 (row), tread offsets -1, 0, +1 half tread widths (column), probe
// 3 x row + column at (0.5 tw j, -R cos a, R sin a) of the level frame. 0.
int VehProbeFan(PhysWorld* world, const Mat4* level, float radius, float treadWidth, float centreAngle,
                VehWheelProbe probes[VEH_PROBES]);

// Weighted normal and point of the valid probes, class and deformable flag of
// the deepest. 0; 1 (fit cleared) when no probe is valid. A vanishing normal
// falls back to straight up.
int VehProbeFit(const VehWheelProbe probes[VEH_PROBES], const float weights[VEH_PROBES], VehContactFit* fit);

// The tread at the fit's normal: load shares of the three bottom points
// against the hub plane, penetration of the loaded point and the points where
// it and the middle point reach the ground. Always fills angle and direction;
// contact 0 when nothing presses into the ground. 0.
int VehTreadAgainstGround(const Mat4* level, float radius, float treadWidth, const VehContactFit* fit,
                          VehTreadContact* out);

// Ground stiffness of a surface class (N/m per m of tread); 0 for rigid
// classes, and for any class above 13.
float VehSoftGroundStiffness(int cls);

// Sink (negative, into the ground) and soil force for a tyre of stiffness
// tyreStiffness pressed penetration into class cls; both 0 on rigid ground.
// 0.
int VehSoftGround(const VehSoilLaw* law, int cls, float penetration, float tyreStiffness, float treadWidth,
                  float previousSink, float dt, float* sink, float* force);

// Radial load of the tyre: damping only while compressing, the carcass spring
// and the soil force. Returns the load.
float VehRadialLoad(float penetration, float previousPenetration, float tyreStiffness, float damper, float soilForce,
                    float dt);

// The unit vector of v, or fallback when v vanishes or is not finite.
Vec3 VehUnit(const Vec3& v, const Vec3& fallback);
