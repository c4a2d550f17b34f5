// Two small world-space overlays of the view render. Flare sets: glowing
// sprites at the spot lights of a light file, shown only where their point
// faces the camera, rebuilt for each view into an unlit draw system. Name
// tags: text labels with an optional box at world positions (rider names),
// drawn camera-facing with the GUI's bitmap fonts and faded with distance.
// The fonts live a layer above the scene, so the engine hands their raw
// calls over in a table.
#pragma once

#include <cstdint>

constexpr int FX_FLARE_SETS = 100;

// A flare: position, unit facing normal, size (28 bytes).
struct FlarePoint {
    float position[3];
    float normal[3];
    float size;
};
static_assert(sizeof(FlarePoint) == 28, "flare point record");

struct SceneView;

// 0 with set number 1..100; 1 when all are used or the count is negative.
// The set keeps every point it is given.
int FxFlareCreate(int* outSet, int pointCount, const char* texturePath);
// Copies the set's point count of points.
int FxFlareSetPoints(int set, const FlarePoint* points);
int FxFlareDelete(int set);
int FxFlareSetHidden(int set, int hidden);
// The draw system of a set (0 for none); for tests of what it was given.
int FxFlareSpriteSystem(int set);
// Builds every set's sprites for the view into its draw system.
void FxFlareDraw(const SceneView* view);
void FxFlareDeleteAll();

// Raw font and rectangle calls of the GUI (colours R, G, B, A bytes), drawn
// in the current modelview and projection.
struct FxTagDrawHooks {
    int (*fntLoad)(int* handle, const char* file);
    int (*fntRelease)(int handle);
    int (*fntTextWidthRaw)(float* width, int handle, float height, float scaleX, const char* text);
    int (*fntDrawRaw)(int handle, float x, float y, float z, float height, float scaleX, float scaleY, uint32_t colour,
                      const char* text);
    int (*drwRectRaw)(float x1, float y1, float x2, float y2, float z, uint32_t colour);
};
// Copies the table; null empties it (tags then cannot load fonts).
void FxTagSetDrawHooks(const FxTagDrawHooks* hooks);

constexpr int FX_TAG_TEXT_SIZE = 100;

// 0 with the set's handle; 1 when the font does not load.
int FxTagSetCreate(int* outSet, const char* fontFile, float nearDistance, float fadeIn, float farDistance,
                   float fadeOut);
int FxTagAdd(int set, int* outTag);
// Text cut at 99 characters; colours R, G, B, A bytes (alpha 0: not drawn).
int FxTagSet(int set, int tag, const float* position, float size, const char* text, uint32_t textColour,
             uint32_t backColour);
int FxTagRemove(int set, int tag);
int FxTagSetShow(int set, int show);
int FxTagSetDelete(int set);
// The fade h of a tag at view distance e with distance unit f, in 0..1;
// -1 when it is not drawn at all.
float FxTagFade(float e, float f, float nearDistance, float fadeIn, float farDistance, float fadeOut);
void FxTagDraw(const SceneView* view);
void FxTagDeleteAll();
