// Putting a local bike on the track: the rebuild of its bodies from the
// current setup (values, poses, masses, joints), the placement on the ground
// with both tyres touching, and the respawn that also resets the engine,
// fuel, tyres, brakes and electronics.
#pragma once

#include "engine/bike/local_bike.h"
#include "interface/bike_records.h"

// Clearance of each tyre bottom above the ground when placed, m.
constexpr float kBikePlaceClearance = 0.04f;

// Setup positions into the record's values: the whole rebuild when full is
// set, else the part a setup applied in the garage changes (rake and
// offsets, suspension, swingarm length and linkage).
void BikeComputeSuspension(LocalBike* bike, int full);

// The chassis with the fuel left (0.74 kg per litre) and the other bodies
// get their masses; a chassis whose fuel is unchanged is left alone. A new
// mass centre moves the chassis body with it (frame and velocities kept)
// and shifts its geometry. Allocates nothing. 0; 1 when the chassis's new
// pose was refused: the bike is stopped then as the world's guard stops one,
// named.
int BikeSetMasses(LocalBike* bike);

// Moves the bodies to the poses of tel and sets every joint's anchors, axes
// and stops from them. 0; 1 when a pose was refused: the bike is stopped
// then, named, and nothing more of it placed.
int BikeSetupJoints(LocalBike* bike, const BikeTelemetry* tel);

// Places the bike with its front contact under (x, z), heading degrees
// (0 along +z), the ground searched near height y.
void BikePlaceRecord(LocalBike* bike, float x, float z, float heading, float y);

// Resets engine, fuel, tyres, brakes and electronics, then places; hold mode
// 0 free, 1 held at the point, 2 held with the rider off.
void BikeRespawnRecord(LocalBike* bike, float x, float z, float heading, float y, int holdMode);

// The engine calls on bike id: 0; 1 for an unknown id or a non-finite
// argument (and for op 585 a k outside 0..1), changing nothing.
int BikePlace(int id, float x, float z, float heading, float y);
int BikeRespawn(int id, float x, float z, float heading, float y);
int BikeRespawnHeld(int id, float x, float z, float heading, float y, int k);
// Stores and rebuilds when setup differs in a rebuild item; 1 for an unknown
// id or a setup the bike cannot take.
int BikeApplySetup(int id, const BikeSetup* setup);
