// Particle simulation: fixed pools of particles (tyre smoke, dust, spray,
// sparks, exhaust) spawned by emitters along the path they moved since the
// last network tick, in a disc around their position and a cone around their
// velocity, each then flying a closed-form path under gravity and linear
// drag while its size and colour follow its life. Advanced in network ticks
// by the engine; the game copies the live particles out every frame for a
// draw system. Every random number comes from the engine's one generator.
#pragma once

#include "engine/scene/fx_sprites.h"
#include "interface/fx_records.h"

#include <cstdint>

// The game module's record for a new system (copied): ParticleParams of
// interface/fx_records.h.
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
