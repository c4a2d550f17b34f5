// Where a kart's wheels sit: the frames of the four chassis corners, the two
// front knuckles with the steer angles the tie rods give them, and each
// wheel's hub and level frames, from the chassis body poses and the setup.
// Order of use: KartSteeringGeometry, then KartWheelFrame for wheels 0 to 3
// (the front corners are computed again with the new steer angles), or
// KartWheelFrames for the whole of it.
#pragma once

#include "engine/vehicles/kart/local_kart.h"
#include "interface/kart_records.h"

// Corner c (0..3): its frame, hub offset and wheel matrix (rear corners also
// the axle link frame). 0.
int KartCornerFrames(LocalKart* kart, int corner);

// The column frames, both front corners and the knuckle steer angles the tie
// rods reach. A rod that cannot reach its arm leaves the angle 0. 0.
int KartSteeringGeometry(LocalKart* kart);

// Corner frames of wheel w, then its hub frame and its level frame (the axle
// as first axis, third axis level). 0.
int KartWheelFrame(LocalKart* kart, int wheel);

// KartSteeringGeometry, then every wheel's frames as KartWheelFrame gives
// them for wheels 0 to 3, without placing the front corners a second time. 0.
int KartWheelFrames(LocalKart* kart);

// Poses the kart as in (all three bodies at its pose) and writes the
// geometric fields of out; every other field keeps what it held. 0.
int KartStaticPose(LocalKart* kart, KartTelemetry* out, const KartStaticPoseInput* in);
