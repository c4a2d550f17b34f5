// Loading a track's physics into a world and releasing it: the surface with
// its layers, the collision geometry of the ground (triangle mesh and height
// field), the track objects placed by the layout (solid ones as boxes, soft
// ones as drag boxes), the object mesh and the rain occluders.
#pragma once

struct PhysWorld;

// Loads the track into world 1..3: 0, or 1 for another index or when the
// surface file cannot be read (nothing is built then, and a track already
// there stays). Every other path may be null; missing layout, object-type or
// occluder files only leave those out. A world with its own wetness
// (withDelta 0) evolves it by the wetness rule; a client's takes it from the
// server. A track already loaded is released first.
int PhyWorldLoadTrack(int worldIndex, const char* surfacePath, const char* groovePath, const char* marblesPath,
                      const char* wetnessPath, const char* deformPath, const char* layoutPath, const char* typesPath,
                      const char* occluderPath, int withDelta, int noLayers);

// Releases the track, its static boxes and the collision events (the event
// mode stays) and switches the flat ground off. 0, or 1 for another index.
int PhyWorldUnloadTrack(int worldIndex);

// The object types of typesPath (may be null) and the custom types and
// placements of the layout, with the objects' data check value. 1 without a
// layout path or when the layout does not open.
int PhyTrackLoadObjects(PhysWorld* world, const char* layoutPath, const char* typesPath);

// Up to 50 rain occluders with their placements and data check value; 1
// without a path or when the file does not open (no occluders then).
int PhyTrackLoadOccluders(PhysWorld* world, const char* path);

// Everything of the track the world holds (geometry, placements, surface),
// for the unload and the layer's shutdown.
void PhyTrackRelease(PhysWorld* world);
