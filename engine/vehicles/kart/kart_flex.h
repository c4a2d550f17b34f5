// The kart's frame flexing: the four corners that carry the wheels bend
// under the tyre forces and the tyres' weight, the two torsion hinges between
// the front, central and rear bodies twist against the torsion, bar and hub
// stiffnesses; and the ground plane through the four wheel contacts.
#pragma once

#include "engine/vehicles/kart/local_kart.h"

// Corner moments from tyre forces, tyre weight, stiffness and damping, and
// the two hinges' torques. 0.
int KartChassisFlexStep(LocalKart* kart);

// After the world step: each corner's flex rate and angle from its moment
// (which is then cleared). A corner whose lever length or tyre mass is 0
// does not flex. 0.
int KartCornerFlexIntegrate(LocalKart* kart, float dt);

// Corner (0..3) unbent: flex angle, rate, moment and effective values 0. 0;
// 1 for another corner.
int KartCornerReset(LocalKart* kart, int corner);

// The plane through the wheels' contact points (normal up the kart), and the
// two wing points in the world with their heights over it. 0.
int KartGroundPlane(LocalKart* kart);
