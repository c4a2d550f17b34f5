// Engine operations that read a world's loaded track surface: the main
// centre line's length, the stored bounds, the data check values that
// replays, trainers and race events compare, and the two queries between
// world points and track positions.
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/surface_query.h"

// Op 311: length of the main centre line of world 1..3. 0, or 1 with 0.0 for
// another index or a line without segments.
int PhyTrackGetCentreLength(int worldIndex, float* length);

// Op 312: the two bound corners as the surface file stores them; 1 (nothing
// written) for another index.
int PhyTrackGetBounds(int worldIndex, Vec3* first, Vec3* second);

// Op 354: the byte count and byte sum A as stored and, when sumB is given,
// byte sum B plus the track objects' and rain occluders' check values. 1
// (nothing written) for another index.
int PhyTrackGetChecksums(int worldIndex, int* count, int* sumA, int* sumB);

// Op 308: the ground at a track position of centre line section 0..3, with
// the line's forward direction (SrfTrackPoint); 1 for another index.
int PhyTrackLayerQuery(int worldIndex, int section, float distance, float lateral, SurfaceContact* contact);

// Op 309: the main line's centre distance and lateral offset of the ground
// near height y under (x, z); 1 for another index or when the point cannot
// be located (outputs then unchanged).
int PhyTrackContactQuery(int worldIndex, float x, float z, float y, float* distance, float* lateral);
