// Records of the engine's effect services that the game module fills and
// reads: the trail segment of skid marks and wakes, the parameters of a
// particle simulation, one particle as the simulation hands it out and a
// draw system takes it, and a physics world's collision event. Defined here
// once for both modules; their layouts are fixed (sizes asserted here and
// beside the services that read them).
#pragma once

#include <cstdint>

#include "interface/world_records.h"

// One quad of a trail strip (88 bytes).
//   0 int continues the previous segment   4 previous start (3 floats)
//  16 start width, end width               24 start centre, end centre (3 floats each)
//  48 start normal, end normal             72 start colour, end colour (R, G, B, A bytes)
//  80 distance before the start, length of the segment (texture coordinate)
struct TrailPoint {
    int32_t hasPrevious;
    float previous[3];
    float startWidth, endWidth;
    float start[3], end[3];
    float startUp[3], endUp[3];
    uint32_t startColour, endColour;
    float distance;
    float length;
};
static_assert(sizeof(TrailPoint) == 88, "trail point record");

constexpr int FX_PART_MAX_KEYS = 5;

struct ParticleKey {
    float time;  // fraction of the particle's life
    float value; // 0..1
};

// A new particle simulation (204 bytes).
//   0  int   pool size             4  float max life (s)
//   8  float gravity (+Y, m/s^2)  12  float drag k (1/s)
//  16  float start size           20  float end size
//  24  int   colour key count     28  red, green, blue keys, 5 x (time, value) each
// 148  int   alpha key count     152  alpha keys, 5 x (time, value)
// 192  float red, green, blue scales
struct ParticleParams {
    int32_t poolSize;
    float maxLife;
    float gravity;
    float drag;
    float startSize;
    float endSize;
    int32_t colourKeyCount;
    ParticleKey red[FX_PART_MAX_KEYS];
    ParticleKey green[FX_PART_MAX_KEYS];
    ParticleKey blue[FX_PART_MAX_KEYS];
    int32_t alphaKeyCount;
    ParticleKey alpha[FX_PART_MAX_KEYS];
    float scale[3];
};
static_assert(sizeof(ParticleParams) == 204, "particle parameter record");

// One live particle (36 bytes).
//   0 position (3 floats, world)   12 colour (bytes R, G, B, A)
//  16 velocity (3 floats)          28 size (world units)
//  32 texture slot: the seed 0..255 picked at spawn (low byte used)
struct SpriteParticle {
    float position[3];
    uint32_t colour;
    float direction[3];
    float size;
    int32_t textureSlot;
};
static_assert(sizeof(SpriteParticle) == 36, "sprite particle record");

// One touching pair of a world's last step as EngPhyWorldGetCollisions
// hands it out: serial is the pair's key, continuing the kind (0 a
// first-contact impact, 1 a continuing contact), material1 and material2
// the contact classes, tangential the sliding velocity.
using CollisionEvent = CollisionReport;
