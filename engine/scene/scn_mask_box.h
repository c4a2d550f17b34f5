// Where a view's shadow mask can hold anything but "lit": the screen box of
// the projected shadows' footprints on their receivers, of the terrain's
// lightmapped patches and, for a track with flat textures, the whole view.
// The mask pass clears the rest and draws only inside it.
#pragma once

#include "engine/scene/mdl_records.h"
#include "engine/scene/scn_view.h"
#include "engine/scene/shw_shadows.h"

#include <cstdint>

// Pixels of the current target, x0 <= x < x1 and y0 <= y < y1 from the
// bottom; empty when x0 >= x1 or y0 >= y1.
struct ScreenBox {
    int x0, y0, x1, y1;
    // The deepest view depth of the world boxes taken in (0 while none is,
    // infinite when the whole view is).
    float depth = 0;
};

// Grows box by the world box [lo, hi] as the view shows it on a target of
// width x height (the part in front of the near plane, a pixel of margin
// around it, clamped to the target).
void ScnScreenBoxAdd(ScreenBox* box, const SceneView* view, const Vec3* lo, const Vec3* hi, int width, int height);

// The part of the world box [lo, hi] that the rendered shadow's image can
// reach (its texture square swept along the light): 0 with the box narrowed
// to it, 1 when it reaches none of it.
int ShwFootprint(const ShadowObject* shadow, Vec3* lo, Vec3* hi);

// The mask's box for the view on a target of width x height, over the MAP
// instances shown; withShadows counts the rendered shadow objects' receivers.
ScreenBox ScnShadowMaskBox(const SceneView* view, int withShadows, int width, int height);

// While the mask pass draws the shadows over their receivers, each shadow
// is scissored to what it can shade inside the mask's box: dozens of riders'
// shadows each drew their receivers' whole patches, a full-screen fill per
// shadow for a few shaded pixels. Begin before, End after (restoring the
// mask's own scissor); ScnShadowScissor sets the shadow's scissor for the
// receivers about to be drawn (SCN_RECEIVERS_ flags: the track's pass
// need not fill the terrain's reach) and gives 1 when it can shade nothing
// there (draw nothing), 0 otherwise and always 0 outside Begin and End.
enum ScnReceivers { SCN_RECEIVERS_TRACK = 1, SCN_RECEIVERS_TERRAIN = 2 };
void ScnBeginShadowScissor(const SceneView* view, const ScreenBox& mask, int width, int height);
int ScnShadowScissor(const ShadowObject* shadow, int receivers);
void ScnEndShadowScissor();

// Moves the view's far plane in to depth when that is nearer, for culling
// only: the mask pass leaves out what lies wholly behind its deepest shade,
// which could neither shade a pixel nor hide a shaded one.
void ScnLimitFrustumDepth(SceneView* view, float depth);

// Narrows the view's side planes to the pixels of box on a target of
// width x height, so that what the mask pass culls with it is only what can
// land inside the box; edges at or past the view's own keep its planes.
void ScnNarrowFrustum(SceneView* view, const ScreenBox& box, int width, int height);

// The texture-coordinate box (u0, v0, u1, v1) around the texels of a DXT1
// picture of width x height that are not opaque white, a texel wider on
// each side; u0 >= u1 when every texel is white.
void ScnDxt1DarkBox(const uint8_t* data, int32_t width, int32_t height, float* box);
