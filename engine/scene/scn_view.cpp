// Scene views and view cameras.
#include "engine/scene/scn_view.h"

#include "engine/render/mtl_shading.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_effects.h"

#include <cstring>

// Keeps the scene's views and cameras in two fixed tables, where a slot's used field tells whether
// it is taken. Callers create a view and a camera, fill both through the setters and join them
// with ScnViewSetCamera, which stores a pointer straight into the camera table. The setters answer
// 1 and change nothing when their slot is out of range or unused. Values are stored as given, and
// ScnViewDrawable judges later whether they add up to a view that can be drawn.
SceneView gViews[SCN_VIEW_COUNT];
ViewCamera gViewCameras[SCN_CAMERA_COUNT];

static SceneView* ViewAt(int index)
{
    return index >= 0 && index < SCN_VIEW_COUNT && gViews[index].used ? &gViews[index] : nullptr;
}

// Handles are one above the slot number, so handle 1 is slot 0 and handle 0 stays free to mean no
// camera.
static ViewCamera* CameraAt(int handle)
{
    return handle >= 1 && handle <= SCN_CAMERA_COUNT && gViewCameras[handle - 1].used ? &gViewCameras[handle - 1]
                                                                                      : nullptr;
}

static void Identity(float* m)
{
    Mat4Identity(reinterpret_cast<Mat4*>(m));
}

void ScnViewsInit()
{
    // Clears the effects' pointers without freeing them, so views that still own effect data must
    // go through ScnViewDelete first.
    std::memset(gViews, 0, sizeof(gViews));
    // The hooks are read, changed and written back whole, so that the other hooks keep their
    // values.
    MtlSceneHooks hooks = MtlGetSceneHooks();
    hooks.slotTexture = ScnSlotTexture;
    MtlSetSceneHooks(&hooks);
}

// Views hold GL objects only through their post effects' targets, buffers
// and trail textures; the loaded data stays across a context change.
void ScnViewsReleaseAll()
{
    for (SceneView& v : gViews)
        if (v.used)
            ScnEffectReleaseGl(&v);
}

void ScnViewsRecreateAll()
{
    for (SceneView& v : gViews)
        if (v.used)
            ScnEffectRecreateGl(&v);
}

void ScnCamerasInit()
{
    std::memset(gViewCameras, 0, sizeof(gViewCameras));
}

int ScnViewCreate(int* outIndex)
{
    *outIndex = 0;
    for (int i = 0; i < SCN_VIEW_COUNT; i++) {
        SceneView* v = &gViews[i];
        if (v->used)
            continue;
        // Zeroing also picks FRUSTUM_FOV and leaves the camera null and the size 0, so a new view
        // is not drawable until both are set.
        std::memset(v, 0, sizeof(*v));
        v->used = 1;
        v->id = i + 1;
        v->nearDistance = 1.0f;
        v->farDistance = 1000.0f;
        *outIndex = i;
        return 0;
    }
    return 1;
}

int ScnViewSetViewport(int index, float x0, float x1, float y0, float y1, float nearDistance, float farDistance)
{
    SceneView* v = ViewAt(index);
    if (!v)
        return 1;
    v->x0 = x0;
    v->x1 = x1;
    v->width = x1 - x0;
    v->height = y1 - y0;
    // The caller's y runs down from the top and the view's runs up from the bottom: y0 = 0, y1 =
    // 0.25 gives bottom 0.75, top 1 and height 0.25.
    v->bottom = 1.0f - y1;
    v->top = 1.0f - y0;
    v->nearDistance = nearDistance;
    v->farDistance = farDistance;
    return 0;
}

int ScnViewSetCamera(int index, int camera)
{
    SceneView* v = ViewAt(index);
    if (!v || camera < 0 || camera > SCN_CAMERA_COUNT)
        return 1;
    // The camera may still be unused here; ScnViewDrawable checks that at draw time.
    v->camera = camera ? &gViewCameras[camera - 1] : nullptr;
    return 0;
}

// The flag setters differ only in the field they write.
static int SetFlag(int index, int SceneView::*field, int flag)
{
    SceneView* v = ViewAt(index);
    if (!v)
        return 1;
    v->*field = flag;
    return 0;
}

int ScnViewSetMonitorFrustum(int index, int flag)
{
    return SetFlag(index, &SceneView::monitorFrustum, flag);
}

int ScnViewSetMirrored(int index, int flag)
{
    return SetFlag(index, &SceneView::mirrored, flag);
}

int ScnViewSetKeepAspect(int index, int flag)
{
    return SetFlag(index, &SceneView::keepAspect, flag);
}

int ScnViewSetDisabled(int index, int flag)
{
    return SetFlag(index, &SceneView::disabled, flag);
}

int ScnViewSetVector(int index, int noWetReflection, int noVegetationGroups, int noGeneratedVegetation)
{
    SceneView* v = ViewAt(index);
    if (!v)
        return 1;
    v->noWetReflection = noWetReflection;
    v->noVegetationGroups = noVegetationGroups;
    v->noGeneratedVegetation = noGeneratedVegetation;
    return 0;
}

int ScnViewDelete(int index)
{
    SceneView* v = ViewAt(index);
    if (!v)
        return 1;
    // Must come before the clearing, which wipes the pointers to the pixels, quads and segments
    // that the effects hold.
    ScnEffectFreeAll(v);
    std::memset(v, 0, sizeof(*v));
    return 0;
}

int ScnCameraCreate(int* outHandle)
{
    *outHandle = 0;
    for (int i = 0; i < SCN_CAMERA_COUNT; i++) {
        ViewCamera* c = &gViewCameras[i];
        if (c->used)
            continue;
        std::memset(c, 0, sizeof(*c));
        // The view matrix is the inverse of the camera matrix, and two identities agree from the
        // start.
        Identity(c->viewMatrix);
        Identity(c->cameraMatrix);
        Identity(c->headingAxes);
        c->used = 1;
        *outHandle = i + 1;
        return 0;
    }
    return 1;
}

int ScnCameraDelete(int handle)
{
    ViewCamera* c = CameraAt(handle);
    if (!c)
        return 1;
    // Views may still point at this slot; with used at 0 they stop being drawable until the slot
    // is taken again.
    std::memset(c, 0, sizeof(*c));
    return 0;
}

int ScnCameraSetFov(int handle, float degrees)
{
    ViewCamera* c = CameraAt(handle);
    if (!c)
        return 1;
    c->fov = degrees;
    return 0;
}

int ScnCameraSetMatrix(int handle, const float* matrix)
{
    ViewCamera* c = CameraAt(handle);
    if (!c || !matrix)
        return 1;
    // viewMatrix keeps the inverse of the earlier camera matrix until the next frustum build.
    std::memcpy(c->cameraMatrix, matrix, sizeof(c->cameraMatrix));
    return 0;
}

int ScnViewDrawable(const SceneView* view)
{
    if (!view || !view->used || view->disabled)
        return 0;
    const ViewCamera* c = view->camera;
    if (!c || !c->used)
        return 0;
    // Written as a negated range test so that a NaN angle is refused too; a new camera's 0 also
    // fails here.
    if (view->frustumKind == FRUSTUM_FOV && !(c->fov > 0.0f && c->fov < 180.0f))
        return 0;
    if (view->frustumKind == FRUSTUM_EXPLICIT &&
        !(view->nearRight > view->nearLeft && view->nearTop > view->nearBottom))
        return 0;
    return view->width > 0.0f && view->height > 0.0f && view->nearDistance > 0.0f;
}
