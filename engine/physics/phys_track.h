// Engine operations that read a world's loaded track surface: the main
// centre line's length, the stored bounds and the data check values that
// replays, trainers and race events compare.
#pragma once

#include "engine/core/maths.h"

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
