// Scene views and view cameras: up to 10 rectangles of the screen, each with
// its near and far distances, switches and frustum, looking through one of
// 12 cameras (field of view and camera matrix). The game fills them through
// engine calls; the frame render works on copies and never changes them.
#pragma once

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/render/gl_buffers.h"
#include "engine/render/rt_stack.h"

#include <cstdint>

constexpr int SCN_VIEW_COUNT = 10;
constexpr int SCN_CAMERA_COUNT = 12;

struct ViewCamera {
    int used;
    float fov;            // degrees; 0 until the game sets it
    float viewMatrix[16]; // inverse of the camera matrix, refreshed by every frustum build
    float cameraMatrix[16];
    float headingAxes[16]; // rows right, up, forward of the horizontal heading
};

enum FrustumKind {
    FRUSTUM_FOV = 0,
    FRUSTUM_EXPLICIT = 1,
    FRUSTUM_TANGENTS = 2,
};

// A screen-space overlay quad of a post effect: x, y normalised (y down),
// angle in radians, size, sprite index into the tex sprites, value.
struct PostEffectQuad {
    float x, y;
    float angle;
    float size;
    int sprite;
    float value;
};
static_assert(sizeof(PostEffectQuad) == 24);

// A trail segment: corners P1, P4, P2, P3 (x, y each), v at P1 and P4 and at
// P2 and P3, intensity at P1 and P4 and at P2 and P3.
struct EffectSegment {
    float p1[2], p4[2], p2[2], p3[2];
    float v14, v23;
    float intensity14, intensity23;
};
static_assert(sizeof(EffectSegment) == 48);

constexpr int SCN_EFFECT_TEXTURES = 10;

// A post-effect slot of a view: sprite quads drawn over the view (type 1) or
// a rain-drop refraction of the view's own picture (type 2).
struct PostEffect {
    int type; // 0 none, 1 sprite quads, 2 rain-drop refraction
    float threshold, factorMin, factorMax, factorExp;
    int enabled;
    int baseSprite;
    float baseOpacity;
    int texCount;
    int texSprites[SCN_EFFECT_TEXTURES];
    int trailWidth, trailHeight;
    uint8_t* trailPixels; // RGBA, owned
    unsigned int trailTexture;
    int quadCapacity, quadCount;
    PostEffectQuad* quads;
    int segmentCapacity, segmentCount;
    EffectSegment* segments;
    int bufferWidth, bufferHeight;
    RenderTarget mask;
    TargetSet sceneCopy;
    RenderTarget refraction;
    int blur;
    RenderTarget blur1, blur2;
    int dropsHeld; // the rain-drop programs are taken
    MeshBuffer trail;
};

struct SceneView {
    int used;
    int id; // index + 1
    int disabled;
    int frustumBuilt;
    float width, height, x0, x1, bottom, top; // normalised, y up from the bottom
    ViewCamera* camera;
    float vrLeft, vrTop, vrRight, vrBottom; // tangents of FRUSTUM_TANGENTS
    float nearLeft, nearTop, nearRight, nearBottom;
    float farLeft, farTop, farRight, farBottom;
    float nearDistance;
    float nearUsed;
    float farDistance;
    float worldToScreen[16];
    int monitorFrustum;
    int keepAspect;
    int mirrored;
    int frustumKind;
    Vec3 corners[8]; // near bl, br, tr, tl, far bl, br, tr, tl
    Plane planes[6]; // near, left, right, top, bottom, far; normals inward
    int noWetReflection;
    int noVegetationGroups;
    int noGeneratedVegetation;
    PostEffect effects[2];
};

extern SceneView gViews[SCN_VIEW_COUNT];
extern ViewCamera gViewCameras[SCN_CAMERA_COUNT];

// Renderer start: every view unused.
void ScnViewsInit();
// Before and after a GL context change (the renderer's fan-out).
void ScnViewsReleaseAll();
void ScnViewsRecreateAll();
// Renderer start and stop: every camera unused.
void ScnCamerasInit();

// View calls take the 0-based index of ScnViewCreate; 1 for one outside 0..9.
int ScnViewCreate(int* outIndex);
int ScnViewSetViewport(int index, float x0, float x1, float y0, float y1, float nearDistance, float farDistance);
// camera is a handle 1..12 (0 unsets it).
int ScnViewSetCamera(int index, int camera);
int ScnViewSetMonitorFrustum(int index, int flag);
int ScnViewSetMirrored(int index, int flag);
int ScnViewSetKeepAspect(int index, int flag);
int ScnViewSetDisabled(int index, int flag);
int ScnViewSetVector(int index, int noWetReflection, int noVegetationGroups, int noGeneratedVegetation);
int ScnViewDelete(int index);

// Camera calls take handles 1..12; 1 for one outside or unused.
int ScnCameraCreate(int* outHandle);
int ScnCameraDelete(int handle);
int ScnCameraSetFov(int handle, float degrees);
int ScnCameraSetMatrix(int handle, const float* matrix);

// 1 when the view can be drawn: used, not disabled, a camera that is used and
// has a field of view (or an explicit frustum), and a viewport with area.
int ScnViewDrawable(const SceneView* view);
