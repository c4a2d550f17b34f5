// Rain drops on surfaces: drops on a transparent part of a vehicle (a
// motorbike's windscreen) whose shape comes from a WSS mesh in the vehicle's
// frame. While it rains, drops appear on the triangles facing the apparent
// rain (its fall less the vehicle's own motion), age and fade; up to two
// wipers described in a slash-key file sweep drops off one reference part.
// Drops live in the vehicle's frame and are handed as flat, oriented sprites
// to a draw system in whatever pose the owner asks for.
//
// WSS file, little-endian, read whole, no version:
//   0  "WSS" and a NUL byte
//   4  int part count
//   8  parts: char name[100]; int triangle count t; t triangles of 36 bytes
//      (three vertices of 3 floats). (P1 - P0) x (P2 - P0) points out of the
//      side the rain falls on: the reverse of the models' face rule.
#pragma once

#include <cstdint>

constexpr int RAIN_DROPS = 2000;
constexpr int RAIN_NAME_SIZE = 100;

struct RainTriangle {
    float p[3][3];
    float normal[3]; // -normalise((P1 - P0) x (P2 - P0))
    float area;
    float carry; // fraction of a drop owed
};

struct RainPart {
    char name[RAIN_NAME_SIZE];
    int triangleCount;
    RainTriangle* triangles;
};

struct RainDrop {
    int alive;
    float position[3]; // vehicle frame
    float normal[3];
    float age;
    int part;
};
static_assert(sizeof(RainDrop) == 36, "rain drop record");

// Reads a WSS image: 0 with the parts (free with RainFreeParts), 1 for a
// wrong magic, negative counts or counts that overrun the bytes.
int RainReadWss(const uint8_t* bytes, int size, RainPart** outParts, int* outPartCount);
void RainFreeParts(RainPart* parts, int partCount);

// 0 with the handle; 1 (nothing kept) for a WSS that is missing or bad or
// no memory. A drop texture that does not load leaves the drops untextured;
// wiperPath may be null.
int RainLoad(int* outHandle, const char* wssPath, const char* texturePath, int slotCount, const char* wiperPath);
// pose: 16 floats (row-major); velocity and wind: 3 floats. Enables.
int RainSetState(int handle, const float* pose, const float* velocity, float sweep, float intensity, const float* wind);
int RainClear(int handle);
int RainBuildSprites(int handle, const float* pose);
int RainClearSprites(int handle);
int RainDestroy(int handle);
// Advances every enabled surface by ms / 1000 seconds.
void RainUpdateAll(int ms);
void RainDestroyAll();

// For tests: the drops, wiper count and draw system of a surface (null, 0).
const RainDrop* RainGetDrops(int handle);
int RainWiperCount(int handle);
int RainSpriteSystem(int handle);
