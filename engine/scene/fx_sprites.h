// Particle draw systems: batches of particles drawn once per view as
// textured, vertex-coloured, alpha-blended quads, facing the camera,
// stretched along their motion or lying across a given direction. The game
// fills them from the particle simulation each frame; flare sets and rain
// surfaces fill their own. A texture may hold up to 2^8 variants side by
// side, picked per particle.
#pragma once

#include "engine/render/gl_buffers.h"
#include "interface/fx_records.h"

#include <cstdint>

// One particle as a draw system takes it (and the simulation hands it
// out): SpriteParticle of interface/fx_records.h.
static_assert(sizeof(SpriteParticle) == 36, "sprite particle record");

// Flags of a draw system.
constexpr int FX_SPRITE_TEXTURED = 1;
constexpr int FX_SPRITE_STRETCHED = 4;
constexpr int FX_SPRITE_ORIENTED = 8;
constexpr int FX_SPRITE_UNLIT = 0x10;

struct SpriteSystem {
    int flags;
    int capacity;
    int count;
    SpriteParticle* particles;
    float motionScale;
    MeshBuffer buffer; // 4 vertices a particle: positions, UVs, colours
    int width, height;
    uint8_t* pixels; // RGBA rows top first, kept for a new context
    GLuint texture;
    int slotCount;
    int slotShift;
    float slotWidth;
    int pixelChecksum;
};

struct SceneView;

// 0 with the handle; 1 for a capacity below 1 (or too large) or no memory.
int FxSpriteCreate(int* outHandle, int capacity);
// Copies count particles (cut to the capacity; below 0 counts as 0).
int FxSpriteSetParticles(int handle, const SpriteParticle* particles, int count);
// 1 when the image cannot be opened, allocated or decoded; the system keeps
// what it had then.
int FxSpriteSetTexture(int handle, const char* path, int slotCount);
int FxSpriteSetFacing(int handle, float motionScale);
int FxSpriteSetOriented(int handle);
int FxSpriteSetUnlit(int handle);
int FxSpriteDelete(int handle);
int FxSpriteFileChecksum(const char* path, int slotCount, int stretched, float motionScale, int* outChecksum);
int FxSpriteTextureChecksum(int handle, int* outChecksum);
// The system of a handle; null for none.
SpriteSystem* FxSpriteFind(int handle);
// Writes the four corners (12 floats) and texture coordinates (8 floats) of
// particle k as the view sees it; what the draw puts in the vertex buffer.
void FxSpriteCorners(const SpriteSystem* system, const SpriteParticle* particle, const float* cameraMatrix,
                     float* corners, float* uvs);
// Draws every system with particles into the view (its camera's modelview).
void FxSpriteDraw(const SceneView* view);
// GL context change: buffers and textures go, and are made again from the
// kept pixels.
void FxSpriteReleaseAll();
void FxSpriteRecreateAll();
// Frees every system (tests and shutdown).
void FxSpriteDeleteAll();
