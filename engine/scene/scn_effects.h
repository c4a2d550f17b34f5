// Post effects: two screen-space overlay slots per view, drawn after the
// view. Type 1 draws a base sprite and rotated sprite quads straight onto
// the view; type 2 draws them, with trail segments, into a mask that
// refracts a copy of the view's own picture (rain drops on a visor). Also
// the effect files' and loaded effects' image checksums.
#pragma once

#include "engine/scene/scn_view.h"

#include <cstdint>

// The 2D drawing's sprites, which the effects draw with: the engine binds
// them at start-up (the scene sits below the GUI). Unset entries load,
// draw and sum nothing.
struct ScnEffectSpriteHooks {
    int (*sprLoad)(const char* path, int* handle);
    int (*sprRelease)(int handle);
    // Rectangle in target units (0..1, y down), colour A, B, G, R bytes from
    // the top.
    int (*sprDrawRaw)(int handle, float x1, float y1, float x2, float y2, uint32_t colour);
    // Four corners of 3 floats each in target units.
    int (*drwTexQuadRaw)(int handle, const float* quad, uint32_t colour);
    // Sum of the sprite's per-frame pixel checksums; 1 for an unknown one.
    int (*sprChecksum)(int handle, int* out);
};
// Copies the table; null empties it.
void ScnEffectSetSpriteHooks(const ScnEffectSpriteHooks* hooks);

// Engine calls 167..171. view is 0..9 (a used view), slot 0..1; 1 for
// others.
int ScnEffectLoad(int view, int slot, const char* path);
// quads: quadCount x 6 floats (x, y, angle, size, sprite fraction, value);
// segments: segmentCount x 12 floats (EffectSegment). 1 when the slot holds
// no effect.
int ScnEffectSetTrail(int view, int slot, float baseOpacity, int quadCount, const float* quads, int segmentCount,
                      const float* segments);
int ScnEffectDisable(int view, int slot);
// Sum of the image checksums of the effect file's base and tex sprites, and
// the same over the sprites a loaded effect holds: equal for the same files.
int ScnEffectFileChecksum(const char* path, int* outSum);
int ScnEffectChecksum(int view, int slot, int* outSum);
// Fletcher-16 of the image as RGBA at power-of-two size, as the sprite
// module keeps a frame; 1 when it cannot be read.
int ScnImageChecksum(const char* path, int* out);
// Sum of a sprite's per-frame checksums; 1 (out 0) for an unknown handle.
int ScnSpriteChecksum(int handle, int* out);

// Draws the view's enabled effects, slot 0 then slot 1.
void ScnRenderPostEffects(SceneView* view);
// The trail segments into the current target in batches of 500 quads; the
// number of batches drawn.
int ScnEffectDrawTrail(PostEffect* effect);
// The trail's vertex block and index list (and GL buffers); 1 when memory
// runs out.
int ScnEffectCreateTrail(PostEffect* effect);

// Frees both slots of a view (its deletion).
void ScnEffectFreeAll(SceneView* view);
// The GL part of a view's effects around a context change.
void ScnEffectReleaseGl(SceneView* view);
void ScnEffectRecreateGl(SceneView* view);
