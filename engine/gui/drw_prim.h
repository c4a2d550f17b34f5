// The UI space and its 2D primitives. Every 2D element is placed in
// normalised coordinates (x 0..1 from the left, y 0..1 from the top) of a UI
// area of the interface's aspect, centred in the current render target
// (letter- or pillar-boxed). Corrected functions map through that area, raw
// ones straight onto the whole target. GL 1.x immediate mode; all other state
// goes through the renderer's cache. While batching is on, the primitives
// drawn with identity matrices are gathered into runs of one texture and
// mode, each sent as one primitive when the run changes or batching ends.
#pragma once

#include <cstdint>

// alpha << 24 | blue << 16 | green << 8 | red: in memory red, green, blue,
// alpha.
typedef uint32_t UiColor;

// A point quad: four points of x, y, z; z is ignored by the 2D functions.
constexpr int DRW_QUAD_FLOATS = 12;

// The aspect (width / height) of the render target drawn to now; the UI
// aspect when no target is current.
float DrwTargetAspect();
// Maps a UI point into the current target's UI area.
void DrwLetterboxPoint(float* x, float* y);
// Maps both corners of a UI rectangle.
void DrwLetterboxRect(float* x1, float* y1, float* x2, float* y2);

// The shared 2D render state: lighting, depth and alpha test off, blending
// on, texturing off except unit 0 when textured is 1.
void DrwSet2DState(int textured);
// Loads the identity into the projection and the model-view matrix.
void DrwLoadIdentity();
// Sends the colour with glColor.
void DrwSendColor(UiColor colour);

// Turns the gathering of 2D primitives on (1) or off (0) and returns the
// previous setting; whatever was gathered is drawn first. Whoever turns it on
// draws nothing else through GL until it is off again or flushed.
int DrwBatchSet(int on);
// Draws what was gathered; batching stays as it is.
void DrwFlush();
// 1 while primitives are being gathered.
int DrwBatching();

// For the sprite and font modules: one point of a gathered primitive.
struct DrwVertex {
    float x, y, z; // clip space: the matrices are the identity when drawn
    float u, v;
    UiColor colour;
};
enum DrwRunKind { DRW_RUN_QUADS, DRW_RUN_OUTLINES, DRW_RUN_LINES };
// Room for count points of the kind with that texture (textured 0: none),
// the gathered run drawn first when it differs or is full; null without a
// context. DrwBatchCommit ends the primitive: drawn at once unless batching.
DrwVertex* DrwBatchReserve(int kind, int textured, int texture, int count);
void DrwBatchCommit();
// The points as one GL primitive in the current matrices and state.
void DrwSendVertices(unsigned primitive, const DrwVertex* points, int count, int textured);

// Every primitive returns 0 (drawn); the textured quads 1 when no sprite has
// the handle or it has no frames, the polygons 1 for a null quad.
int DrwQuadRaw(float x1, float y1, float x2, float y2, UiColor colour);
int DrwRectFilled(float x1, float y1, float x2, float y2, UiColor colour);
int DrwRectOutlineRaw(float x1, float y1, float x2, float y2, UiColor colour);
int DrwRectOutline(float x1, float y1, float x2, float y2, UiColor colour);
int DrwLineRaw(float x1, float y1, float x2, float y2, UiColor colour);
int DrwLine(float x1, float y1, float x2, float y2, UiColor colour);
int DrwPolyRaw(const float* quad, UiColor colour);
int DrwPoly(const float* quad, UiColor colour);
int DrwTexQuadRaw(int sprite, const float* quad, UiColor colour);
int DrwTexQuad(int sprite, const float* quad, UiColor colour);
// Filled rectangle at depth z in whatever projection is current (the 3D
// scene's name tags).
int DrwRectRaw(float x1, float y1, float x2, float y2, float z, UiColor colour);
