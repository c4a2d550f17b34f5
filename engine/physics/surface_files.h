// The readers of the "TRP" and "TRH" track surface files, shared by the
// surface's open and replace calls.
#pragma once

#include "engine/physics/track_surface.h"

// Reads a whole surface file of the given kind into s, which is zero-filled;
// 1 with s released again when the file does not hold a valid surface.
int SrfReadSurface(TrackSurface* s, const char* path, SurfaceKind kind);
// Frees the copy of the last surface file read that a second load of it
// would take (kept only while the file cache is on).
void SrfDropKeptFile();
