/*
 * Splits a torque at a point into body torque and force: arm (1, 0, 0) with v (0, 0, 2) adds force
 * (0, -2, 0).
 */
#include "engine/physics/ode_additions.h"

void OdeBodyAddTorqueAtPos(dBodyID body, float vx, float vy, float vz, float px, float py, float pz)
{
    const dReal* pos = dBodyGetPosition(body);
    const float rx = px - pos[0];
    const float ry = py - pos[1];
    const float rz = pz - pos[2];
    dBodyAddTorque(body, vx, vy, vz);
    dBodyAddForce(body, ry * vz - rz * vy, rz * vx - rx * vz, rx * vy - ry * vx);
}
