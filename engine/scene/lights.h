// Scene lights: one table of 100 directional, point and spot lights that the
// game fills (its sun) and light files fill (point and spot lights, with
// flares on the spots). The renderer never lights per pixel from it: each
// instance takes one blended light, track meshes bake per-vertex colours.
#pragma once

#include "engine/core/maths.h"

constexpr int LGT_COUNT = 100;
constexpr int LGT_FILE_COUNT = 10;

enum { LGT_DIRECTIONAL = 0, LGT_POINT = 1, LGT_SPOT = 2 };

struct Light {
    int used;
    int type; // LGT_DIRECTIONAL, LGT_POINT or LGT_SPOT
    Vec3 position;
    float attenuation; // weight 1 / (factor x distance^2), full below 1
    // Unit length. A spot light keeps its aim negated: from the lit area back
    // to the light, so that it compares directly with the way to the light.
    Vec3 direction;
    Vec3 colour;
    float cosInner; // cos(inner angle / 2)
    float cosOuter; // cos(outer angle / 2)
    float falloff;  // exponent of the fade between the two cones
};

// One light standing for all that reach a point: unit direction towards the
// lights and their summed colour.
struct LightBlend {
    Vec3 direction;
    Vec3 colour;
};

// Takes the first free light, marks it used with type; 0 and its index
// (0..99), or 1 and -1 when all are used.
int LgtCreate(int* outIndex, int type);
// Sets a light's colour (above 1 allowed); 1 for an index outside 0..99.
int LgtSetColour(int index, float r, float g, float b);
// Sets a light's direction, normalised (a zero vector stays zero); 1 for an
// index outside 0..99.
int LgtSetDirection(int index, float x, float y, float z);
// Frees a light (zero-filled); 1 for an index outside 0..99.
int LgtDelete(int index);

// The light at index (the shadows take light 0's direction); null outside
// 0..99.
const Light* LgtGet(int index);

// Loads the point and spot lights of a light cfg into free lights, and with a
// flare cfg (or null) a flare on each spot. 0 with handle 1..10; 0 with
// handle 0 for a file of no lights; 1 with handle 0 when all 10 files are
// loaded, the cfg does not open, its count exceeds its length or memory runs
// out (nothing changed then).
int LgtLoadFile(int* outHandle, const char* path, const char* flarePath);
// Frees a light file: its flare set and every light it created. 1 for a
// handle not loaded.
int LgtFreeFile(int handle);

// The light's weight at point (null: none) for a surface facing normal (null:
// any way) and the direction towards it; 0 when it reaches, 1 with weight 0
// when it does not (or is of no known type). direction may be null.
int LgtLightAtPoint(const Light* light, const Vec3* point, const Vec3* normal, float* outWeight, Vec3* outDirection);
// Sum of every used light's weighted colour at point for a surface facing
// normal; the track's vertex colours.
void LgtVertexLighting(const Vec3* point, const Vec3* normal, Vec3* outColour);
// The lights reaching point blended into one: their weighted mean direction
// (normalised; zero when none reaches) and summed colour.
void LgtBlendLightsAtPoint(const Vec3* point, LightBlend* out);
// The directional lights alone: mean direction, summed colour.
void LgtDirectionAtPoint(LightBlend* out);
