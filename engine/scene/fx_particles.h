// Particle simulation: fixed pools of particles (tyre smoke, dust, spray,
// sparks, exhaust) spawned by emitters along the path they moved since the
// last network tick, in a disc around their position and a cone around their
// velocity, each then flying a closed-form path under gravity and linear
// drag while its size and colour follow its life. Advanced in network ticks
// by the engine; the game copies the live particles out every frame for a
// draw system. Every random number comes from the engine's one generator.
#pragma once

#include "engine/scene/fx_sprites.h"

#include <cstdint>

constexpr int FX_PART_MAX_KEYS = 5;

struct ParticleKey {
    float time;
    float value;
};

// The game module's record for a new system (copied; layout fixed).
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

// 0 with the system's handle; 1 (out 0) for a record out of range (pool
// below 1, key counts outside 0..5, drag negative or not finite) or no
// memory. Drag 0 flies the drag-free limit: straight under gravity.
int FxPartCreate(int* outSystem, const ParticleParams* params);
int FxPartDestroy(int system);
// A paused emitter, spawning nothing until its first position.
int FxPartAddEmitter(int system, int* outEmitter);
int FxPartRemoveEmitter(int system, int emitter);
// position null pauses the emitter; the next real position restarts it
// without a jump. axis is the disc's normal, radius its size.
int FxPartSetEmitterPos(int system, int emitter, const float* position, const float* axis, float radius);
// Particles per second and the strength 0..1 (limited to at most 1).
int FxPartSetEmitterRate(int system, int emitter, float rate, float factor);
// Base velocity (3 floats) and the spread of the cone in degrees.
int FxPartSetEmitterVel(int system, int emitter, const float* velocity, float spreadDegrees);
// Copies at most capacity live particles in pool order; *outCount copied.
int FxPartGetParticles(int system, int* outCount, SpriteParticle* particles, int capacity);
int FxPartChecksum(const ParticleParams* params, int* outChecksum);
int FxPartChecksumSystem(int system, int* outChecksum);
// Advances every system by ms / 1000 seconds, in handle order.
void FxPartUpdateAll(int ms);
// Frees every system (tests and shutdown).
void FxPartDestroyAll();
