// What a world offers around its track: the flat ground plane of worlds
// without a track, the weather, rain occluders, two sets of static boxes, the
// loading of track lines, and the ground and surface queries of the vehicle
// models and the game module.
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/surface_query.h"
#include "interface/world_records.h"

#include <cstdint>

struct PhysWorld;

// ---- Engine operations (world index 1..3; 1 for another) ----

// Ground queries use the plane through point with normal from now on (until
// the unload): worlds without a track stand on it.
int PhyWorldSetGroundPlane(int worldIndex, const Vec3* point, const Vec3* normal);

// Condition, temperatures, air density, and the wind as a vector blowing from
// its direction, each held inside the world's bounds (SessionWeatherBound).
int PhyWorldSetWeather(int worldIndex, const SessionWeather* weather);

// The world's occluders; out holds room for 50.
int PhyWorldGetOccluders(int worldIndex, int* count, OccluderInfo* out);

// Static box set 1 or 2 of count (0..50) boxes in the loaded track, created
// switched off; a set made before is replaced. 1 also for a count outside
// 0..50 or a world without a track.
int PhyWorldCreateStaticBoxes(int worldIndex, int count, const StaticBoxRecord* boxes);
int PhyWorldCreateStaticBoxes2(int worldIndex, int count, const StaticBoxRecord* boxes);

// Switches set 1 on or off as a whole; 1 when it was never created.
int PhyWorldEnableStaticBoxes(int worldIndex, int flag);

// Switches the boxes of set 2 one by one (flags holds one per box); the set
// is on while any box is. 1 when it was never created.
int PhyWorldEnableStaticBoxes2(int worldIndex, const int* flags);

// A track line of the world's main centre line (TlnLoad).
int PhyTrackLoadLine(int worldIndex, int* handle, const char* path, int allowMissing, int noSegments);

// The ground under (x, z) near the reference height, as the game module asks
// (PhyGroundContact with flags 1).
int PhyWorldGroundQuery(int worldIndex, float x, float z, float referenceHeight, SurfaceContact* contact);

// ---- For the vehicle models ----

// The ground a wheel at (x, z) near the reference height stands on: the
// plane of a flat-ground world (class 3, nothing else), else the surface,
// whose wetness is dry under an occluder unless flags bit 0 is set. 1 when no
// ground lies there.
int PhyGroundContact(PhysWorld* world, float x, float z, float referenceHeight, int flags, SurfaceContact* contact);
// PhyGroundContact with flags 1 for n points (x, reference height y, z) at
// once, as a wheel's probes ask: found[i] is 1 with contacts[i] filled, or 0
// with it left as it was.
void PhyGroundContactMany(PhysWorld* world, const Vec3* points, int n, SurfaceContact* const* contacts, int* found);

// SrfQuery on the world's surface, the wetness dry under an occluder.
int PhyTrackQuerySurface(PhysWorld* world, float x, float z, float referenceHeight, int* section, float* distance,
                         float* lateral, float* groove, float* marbles, float* wetness);

// 0 when (x, y, z) lies below an occluder's plane within its rectangle, else
// 1. Returns 0.
int PhyOccluderFactor(const PhysWorld* world, float x, float y, float z, float* factor);

// SrfBoxQuery on the world's surface.
int PhyTrackBoxQuery(PhysWorld* world, PreparedBox* query, SrfBoxCallback callback);
