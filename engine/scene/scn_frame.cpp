// The frame render.
#include "engine/scene/scn_frame.h"

#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_glow.h"
#include "engine/render/rt_stack.h"
#include "engine/render/rt_target.h"
#include "engine/render/tex_object.h"
#include "engine/render/tex_packed.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_track_objects.h"
#include "engine/scene/scn_entry.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_effects.h"
#include "engine/scene/scn_render.h"
#include "engine/scene/scn_render_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Turns the drawable views into a list of slots, private copies of a view and its camera, then
// decides what to refresh and draws the frame from that list. ScnRenderFrame drives it: main or VR
// eye slots come first, then monitors, mirrors and live screens, and mainCount marks where the
// first group ends. Slots past that mark steer decisions such as cube texture refresh, attachment
// solving, terrain and shadow detail; monitor slots are also drawn, into their own targets. The
// order matters, because later steps read flags that earlier ones set, such as skip, refresh and
// ikFar. The slot list is static and stays readable until the next frame rebuilds it.
static struct {
    // The timeMs of the latest ScnRenderFrame call; 0 before the first one.
    int frameTime;
    FrameSlots frame;
} sFrame;

// Returns null when the list is full, so callers must test the result. The view's camera is copied
// too, and the copy's pointer is turned to it, so a caller may move or turn the slot's camera
// without touching the view in gViews. A view without a camera gets a zeroed one.
ViewSlot* ScnAddSlot(FrameSlots* frame, const SceneView* view, int kind)
{
    if (frame->count >= SCN_MAX_SLOTS)
        return nullptr;
    ViewSlot* s = &frame->slots[frame->count++];
    std::memset(s, 0, sizeof(*s));
    s->view = *view;
    if (view->camera)
        s->camera = *view->camera;
    s->view.camera = &s->camera;
    // The copied mark would describe the source view's frustum, while callers go on to change the
    // tangents, planes or viewport of the copy.
    s->view.frustumBuilt = 0;
    s->kind = kind;
    return s;
}

// The eye record's tangents as the frustum takes them.
static void SetTangents(SceneView* v, const float* eye)
{
    v->frustumKind = FRUSTUM_TANGENTS;
    // The record holds positive sizes in the order top, bottom, left, right from index 1, so left
    // and bottom change sign here. Index 0 holds the eye kind and index 5 the sideways offset.
    v->vrLeft = -eye[3];
    v->vrTop = eye[1];
    v->vrRight = eye[4];
    v->vrBottom = -eye[2];
}

// Shrinks the viewport about the centre of the target so that a 4:3 picture stays 4:3, with bars
// at the sides on a wider target and above and below on a narrower one. At a = 16/9, s is 0.75 and
// 0..1 across becomes 0.125..0.875; at a = 1, s is again 0.75 but applies to bottom and top.
static void KeepAspect(SceneView* v, float a)
{
    const float four3 = 4.0f / 3.0f;
    if (a > four3) {
        const float s = four3 / a;
        v->x0 = s * v->x0 + (1 - s) / 2;
        v->x1 = s * v->x1 + (1 - s) / 2;
    } else {
        const float s = a / four3;
        v->bottom = s * v->bottom + (1 - s) / 2;
        v->top = s * v->top + (1 - s) / 2;
    }
    v->width = v->x1 - v->x0;
    v->height = v->top - v->bottom;
}

// The VR eyes of view e by the VR mode: one slot on the first eye's
// tangents, one slot per eye moved along the camera's right axis, or the view
// unchanged; another mode none.
static void AddEyeSlots(FrameSlots* frame, int e, const VrFrameInfo* vr)
{
    if (vr->mode == VR_MODE_ONE_VIEW) {
        if (ViewSlot* s = ScnAddSlot(frame, &gViews[e], SLOT_VIEW))
            SetTangents(&s->view, vr->eyes[0]);
    } else if (vr->mode == VR_MODE_VIEW_PER_EYE) {
        const int eyes = vr->eyeCount < 0 ? 0 : vr->eyeCount > VR_MAX_EYES ? VR_MAX_EYES : vr->eyeCount;
        for (int k = 0; k < eyes; k++) {
            ViewSlot* s = ScnAddSlot(frame, &gViews[e], SLOT_VIEW);
            if (!s)
                break;
            const float* eye = vr->eyes[k];
            int kind;
            // The kind is an integer stored in the bits of a float, so it is copied out bytewise;
            // a plain conversion would give another number.
            std::memcpy(&kind, &eye[0], sizeof(kind));
            Mat4* m = reinterpret_cast<Mat4*>(s->camera.cameraMatrix);
            const Vec3 x = {1, 0, 0};
            Vec3 right;
            // The camera's own right axis in world space, scaled by the eye's offset, moves the
            // camera. Each pass starts from a fresh copy of gViews[e], so the offsets of two eyes
            // do not add up.
            Mat4RotateVec(&right, m, &x);
            Mat4AddTranslation(m, right.x * eye[5], right.y * eye[5], right.z * eye[5]);
            SceneView* v = &s->view;
            if (kind == VR_EYE_LEFT || kind == VR_EYE_RIGHT) {
                SetTangents(v, eye);
                const float shift = kind == VR_EYE_LEFT ? 0.0f : 0.5f;
                // Squeezes the view into the left or right half of the target: 0..1 becomes 0..0.5
                // for the left eye and 0.5..1 for the right.
                v->x0 = v->x0 / 2 + shift;
                v->x1 = v->x1 / 2 + shift;
                v->width = v->width / 2;
            } else {
                v->frustumKind = FRUSTUM_TANGENTS;
                v->vrLeft = v->vrTop = v->vrRight = v->vrBottom = 0;
            }
        }
    } else if (vr->mode == VR_MODE_PLAIN_VIEW) {
        ScnAddSlot(frame, &gViews[e], SLOT_VIEW);
    }
}

// View i outside VR: keep-aspect and, with extra monitors configured, the
// primary screen's frustum. 1 when it is a monitor-frustum view.
static int AddPlainSlot(FrameSlots* frame, int i, const MonitorConfig* monitors, float targetAspect)
{
    ViewSlot* s = ScnAddSlot(frame, &gViews[i], SLOT_VIEW);
    if (!s)
        return 0;
    SceneView* v = &s->view;
    if (v->keepAspect)
        KeepAspect(v, targetAspect);
    // The count already includes this slot, so the first slot gets 0 and later ones 1;
    // ScnRenderFrame then blacks out a later view's rectangle before drawing it.
    s->clearOwnViewport = frame->count > 1;
    if (!v->monitorFrustum || !monitors || monitors->count <= 0)
        return 0;
    const float n = v->nearDistance, d = monitors->screenDistance;
    v->frustumKind = FRUSTUM_EXPLICIT;
    // The screen's half size scaled from its distance to the near plane. A screen 2 wide at
    // distance 4 with the near plane at 0.5 gives 1 / 4 * 0.5, so -0.125..0.125.
    v->nearLeft = -(monitors->primaryWidth / 2) / d * n;
    v->nearTop = (monitors->primaryHeight / 2) / d * n;
    v->nearRight = (monitors->primaryWidth / 2) / d * n;
    v->nearBottom = -(monitors->primaryHeight / 2) / d * n;
    return 1;
}

// In VR the first drawable view alone is expanded into eye slots. Otherwise each drawable view
// gets one slot while there is room, and eyeView ends as the last view with a monitor frustum, or
// -1 when there is none, which also turns the extra monitors off.
void ScnBuildMainSlots(FrameSlots* frame, int vrState, const VrFrameInfo* vr, const MonitorConfig* monitors,
                       float targetAspect)
{
    frame->count = 0;
    frame->eyeView = -1;
    if (vrState != VR_FRAME_NONE) {
        int e = -1;
        for (int i = 0; i < SCN_VIEW_COUNT && e < 0; i++)
            if (ScnViewDrawable(&gViews[i]))
                e = i;
        frame->eyeView = e;
        if (e >= 0)
            AddEyeSlots(frame, e, vr);
    } else {
        for (int i = 0; i < SCN_VIEW_COUNT; i++)
            if (ScnViewDrawable(&gViews[i]) && AddPlainSlot(frame, i, monitors, targetAspect))
                frame->eyeView = i;
    }
    frame->mainCount = frame->count;
}

// Like ScnBuildMainSlots but for one view chosen by the caller, without the drawable test. An
// index outside the view table leaves the slot list empty.
void ScnBuildEyeSlots(FrameSlots* frame, int viewIndex, int vrState, const VrFrameInfo* vr,
                      const MonitorConfig* monitors, float targetAspect)
{
    frame->count = 0;
    frame->eyeView = viewIndex;
    if (viewIndex >= 0 && viewIndex < SCN_VIEW_COUNT) {
        if (vrState != VR_FRAME_NONE)
            AddEyeSlots(frame, viewIndex, vr);
        else
            AddPlainSlot(frame, viewIndex, monitors, targetAspect);
    }
    frame->mainCount = frame->count;
}

// Appends a slot per extra monitor, seen from the eye view's camera. It needs eyeView from one of
// the two builders above and must run after them, since they reset the count. monitorSlot maps a
// monitor to its slot and stays -1 for one that got none.
void ScnBuildMonitorSlots(FrameSlots* frame, const MonitorConfig* cfg)
{
    for (int m = 0; m < DSP_MAX_MONITORS; m++)
        frame->monitorSlot[m] = -1;
    if (frame->eyeView < 0 || !cfg || cfg->count <= 0)
        return;
    const SceneView* source = &gViews[frame->eyeView];
    const int count = cfg->count < DSP_MAX_MONITORS ? cfg->count : DSP_MAX_MONITORS;
    for (int m = 0; m < count; m++) {
        const MonitorConfigEntry* e = &cfg->monitors[m];
        SceneView view{};
        view.used = 1;
        // The source's id is kept so that the tests for instances hidden in, or limited to, one
        // view give the same answer on the monitor.
        view.id = source->id;
        view.camera = source->camera;
        view.x1 = view.top = view.width = view.height = 1;
        view.nearDistance = source->nearDistance;
        view.farDistance = source->farDistance;
        view.noWetReflection = source->noWetReflection;
        view.noVegetationGroups = source->noVegetationGroups;
        view.noGeneratedVegetation = source->noGeneratedVegetation;

        Mat4 rotation;
        Mat4Identity(&rotation);
        Mat4RotateY(&rotation, e->posX * cfg->angleX + e->angleX);
        Mat4RotateX(&rotation, -(e->posY * cfg->angleY) - e->angleY);

        Vec3 o;
        // With less than one degree between screens they stand in a flat row, a screen's width or
        // height apart. Otherwise they stand on an arc of radius g, the distance at which one
        // screen fills angleX. With width 2 and angleX 90, g is 1, and the screen at posX 1 lands
        // at x 1, z -1; the primary screen stays at the origin.
        if (cfg->angleX < 1.0f) {
            o = {e->posX * cfg->primaryWidth, e->posY * cfg->primaryHeight, 0};
        } else {
            const double g = (cfg->primaryWidth / 2) / std::tan(cfg->angleX / 2 * MTH_DEG_TO_RAD);
            const double yaw = cfg->angleX * e->posX * MTH_DEG_TO_RAD;
            const double pitch = -(cfg->angleY * e->posY) * MTH_DEG_TO_RAD;
            o = {static_cast<float>(g * std::sin(yaw) * std::cos(pitch)), static_cast<float>(g * std::sin(pitch)),
                 static_cast<float>(g * std::cos(yaw) * std::cos(pitch) - g)};
        }
        Mat4 m1 = rotation, m2 = rotation, inv2, both;
        m1.m[3] = o.x;
        m1.m[7] = o.y;
        m1.m[11] = o.z;
        // m1 places the screen and m2 the eye, which sits screenDistance in front of the primary
        // screen and is turned like this monitor. The inverse of m2 times m1 therefore gives the
        // screen's centre as the eye sees it, in axes parallel to the screen's edges.
        m2.m[11] = -cfg->screenDistance;
        Mat4InverseRigid(&inv2, &m2);
        Mat4Mul(&both, &inv2, &m1);
        const Vec3 shift = {e->shiftX, e->shiftY, e->shiftZ};
        Vec3 p;
        Mat4TransformPoint(&p, &both, &shift);
        // A centre at or behind the eye cannot give a usable frustum, as p.z divides below. The
        // negated test also catches a NaN.
        if (!(p.z > 0))
            continue;
        ViewSlot* s = ScnAddSlot(frame, &view, SLOT_MONITOR);
        if (!s)
            break;
        Mat4* cam = reinterpret_cast<Mat4*>(s->camera.cameraMatrix);
        // The same two turns as in the rotation above, applied to the slot's own camera, so the
        // view direction stands square to the screen and the off-centre planes below fit it.
        Mat4RotateY(cam, e->posX * cfg->angleX + e->angleX);
        Mat4RotateX(cam, -(e->posY * cfg->angleY) - e->angleY);
        SceneView* v = &s->view;
        const float n = v->nearDistance;
        v->frustumKind = FRUSTUM_EXPLICIT;
        // Projects the screen's edges onto the near plane. In a flat row with screens 2 wide,
        // distance 4, near 0.5 and no shift, the screen at posX 1 has p.x 2 and p.z 4, giving
        // 0.125..0.375: its left edge meets the primary screen's right edge at 0.125.
        v->nearLeft = (p.x - e->width / 2) * n / p.z;
        v->nearRight = (p.x + e->width / 2) * n / p.z;
        v->nearBottom = (p.y - e->height / 2) * n / p.z;
        v->nearTop = (p.y + e->height / 2) * n / p.z;
        frame->monitorSlot[m] = frame->count - 1;
    }
}

int ScnGetLastFrameTime(int* out)
{
    *out = sFrame.frameTime;
    return 0;
}

// Points into the static list, so the contents change with the next ScnRenderFrame; callers must
// not keep slot pointers across frames.
const FrameSlots* ScnLastFrameSlots()
{
    return &sFrame.frame;
}

// Number of the image a live screen should show at this time. At rate 25, times 1000 to 1039 give
// 25 and 1040 gives 26. NaN gives 0 and values past the int range are clamped first, since
// converting them would be undefined.
int ScnLiveScreenImageIndex(int timeMs, float rate)
{
    const double i = timeMs * static_cast<double>(rate) / 1000.0;
    if (!(i == i))
        return 0;
    if (i >= 2147483647.0)
        return 2147483647;
    if (i <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(i);
}

// The distance at which an object looks as large in this slot as it does at distance k in a
// full-width view with a 60 degree field. At fov 60 and width 1 the result is k; at width 0.5 it
// is 2k, as the thresholds grow when the view's tangent times width shrinks.
float ScnNearRadius(const ViewSlot* slot, float k)
{
    const double t = std::tan(slot->camera.fov / 2 * MTH_DEG_TO_RAD) * slot->view.width;
    return static_cast<float>(std::tan(30 * MTH_DEG_TO_RAD) * k / t);
}

// Distance from the slot's camera to the instance's world centre.
static float SlotDistance(const ViewSlot* slot, const ModelInstance* inst)
{
    Vec3 centre, eye;
    const Vec3 origin = {0, 0, 0};
    Mat4TransformPoint(&centre, reinterpret_cast<const Mat4*>(inst->draw.world), &inst->centre);
    Mat4TransformPoint(&eye, reinterpret_cast<const Mat4*>(slot->camera.cameraMatrix), &origin);
    return Vec3DistanceF(&eye, &centre);
}

static int Hidden(const ModelInstance* inst)
{
    return (inst->draw.flags & MTL_INST_HIDDEN) != 0;
}

// A zero in either field means no restriction, and being hidden in this view wins over being
// limited to it.
static int ShownIn(const ModelInstance* inst, const SceneView* view)
{
    if (inst->hiddenInView != 0 && inst->hiddenInView == view->id)
        return 0;
    return inst->onlyInView == 0 || inst->onlyInView == view->id;
}

// Decides which cube textures are redrawn. A texture matters when some unskipped slot sees a
// visible instance that uses it; otherwise, or when its owner is missing or hidden, neither
// refresh nor keep is set. Run it before SelectTerrainDetail and the cube drawing, which rely on
// refresh.
void ScnDecideCubeTextures(FrameSlots* frame)
{
    const int textures = RtRenderTextureCount();
    const int instances = MdlInstanceCount();
    for (int k = 0; k < textures; k++) {
        RenderTexture* rt = RtFindRenderTexture(k + 1);
        if (!rt)
            continue;
        rt->refresh = rt->keep = rt->farFromAllViews = 0;
        rt->nearness = 0;
        const ModelInstance* owner = rt->owner ? MdlFindInstance(rt->owner) : nullptr;
        if (!owner || Hidden(owner))
            continue;
        int far = 1;
        float h = 1.0f;
        for (int s = 0; s < frame->count; s++) {
            ViewSlot* slot = &frame->slots[s];
            if (slot->skip)
                continue;
            ScnBuildFrustum(&slot->view);
            int counts = 0;
            for (int i = 0; i < instances && !counts; i++) {
                const ModelInstance* inst = MdlInstanceAt(i, nullptr);
                counts = inst && inst->draw.renderTexture == k + 1 && inst->draw.envMap == 0 && !Hidden(inst) &&
                         ShownIn(inst, &slot->view) &&
                         !ScnBoxOutsideFrustum(inst->draw.world, &inst->boxMin, &inst->boxMax, &slot->view);
            }
            if (!counts)
                continue;
            // Nearness runs from 0 close by to 1 at radius r, and the smallest value over the
            // slots wins. With r = 125, a distance under 5 gives 0 and ends the search, and 65
            // gives (65 - 5) / 120 = 0.5.
            const float r = ScnNearRadius(slot, 125), d = SlotDistance(slot, owner);
            if (d < 0.04f * r) {
                far = 0;
                h = 0;
                break;
            }
            if (d < r) {
                far = 0;
                h = std::min(h, (d - 0.04f * r) / (r - 0.04f * r));
            }
        }
        rt->nearness = h;
        rt->farFromAllViews = far;
        if (far)
            continue;
        Vec3 pos;
        Mat4TransformPoint(&pos, reinterpret_cast<const Mat4*>(owner->draw.world), &owner->centre);
        rt->position[0] = pos.x;
        rt->position[1] = pos.y;
        rt->position[2] = pos.z;
        const Vec3 last = {rt->lastPosition[0], rt->lastPosition[1], rt->lastPosition[2]};
        // The owner may move further before a redraw the further away it is seen: 1 unit at
        // nearness 0, 51 at 0.5, 101 at 1. A texture not yet rendered is always refreshed.
        if (!rt->rendered || Vec3DistanceF(&pos, &last) >= h * 100 + 1)
            rt->refresh = 1;
        else
            rt->keep = 1;
    }
}

static void ForEachShown(void (*fn)(ModelInstance*, int), int arg)
{
    const int count = MdlInstanceCount();
    for (int i = 0; i < count; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (inst && !Hidden(inst))
            fn(inst, arg);
    }
}

static void UpdateTrackObjects(ModelInstance* inst, int timeMs)
{
    MdlUpdateTrackObjects(inst, timeMs);
}

static void SendEditable(ModelInstance* inst, int)
{
    ScnSendEditable(inst);
}

// Runs before the mirrors ask for node matrices, so the marks set from there on belong to this
// frame and last frame's results are not taken as current.
static void ClearMarks(ModelInstance* inst, int)
{
    for (int l = 0; l < inst->lodCount; l++)
        if (ModelLod* lod = inst->lods[l])
            lod->matricesDone = lod->skinnedDone = lod->morphedDone = 0;
}

// Called after the cube textures and before the live screens and main views, so those passes start
// with no light sample taken.
static void ClearLightSample(ModelInstance* inst, int)
{
    inst->draw.lightSample = 0;
    inst->lightSampleTaken = 0;
}

// The mirrors some slot sees get slots of their own (at most 10), which only
// decide what is refreshed; the mirrors themselves are drawn per view.
static void AddMirrorSlots(FrameSlots* frame)
{
    // The count is taken before slots are added, so mirrors are not searched for inside the new
    // mirror slots.
    const int present = frame->count, instances = MdlInstanceCount();
    int mirrors = 0;
    for (int k = 0; k < present && mirrors < SCN_MAX_MIRROR_SLOTS; k++) {
        SceneView* view = &frame->slots[k].view;
        for (int i = 0; i < instances && mirrors < SCN_MAX_MIRROR_SLOTS; i++) {
            ModelInstance* inst = MdlInstanceAt(i, nullptr);
            if (!inst || Hidden(inst) || inst->mirrorCount <= 0 || !ShownIn(inst, view))
                continue;
            ScnBuildFrustum(view);
            inst->currentLod = 0;
            // Node matrices of detail level 0 are brought up to date first, because placing the
            // mirrors comes next.
            MdlEnsureNodeMatrices(inst);
            for (int m = 0; m < inst->mirrorCount && m < MDL_MAX_MIRRORS && mirrors < SCN_MAX_MIRROR_SLOTS; m++) {
                ScnPlaceMirror(inst, m);
                if (!ScnMirrorVisible(view, inst, m) || frame->count >= SCN_MAX_SLOTS)
                    continue;
                // Built in place beyond the counted slots; the count rises only on success, so a
                // failed mirror view is overwritten by the next one.
                ViewSlot* s = &frame->slots[frame->count];
                std::memset(s, 0, sizeof(*s));
                if (ScnBuildMirrorView(view, inst, m, &s->view, &s->camera) != 0)
                    continue;
                s->view.camera = &s->camera;
                s->kind = SLOT_MIRROR;
                frame->count++;
                mirrors++;
            }
        }
    }
}

// Clears last frame's flags once, before the search, because AddLiveScreenSlots sets due and never
// clears it.
static void ClearLiveScreensDue(ModelInstance* inst, int)
{
    for (int i = 0; i < inst->screenCount && i < MDL_MAX_SCREENS; i++)
        inst->screens[i].due = 0;
}

// Live screens some slot sees get a slot each (at most 10), skipped when
// their next image is not due yet.
static void AddLiveScreenSlots(FrameSlots* frame, int timeMs)
{
    // Main, monitor and mirror slots are searched, so a screen seen just in a mirror still counts,
    // but one seen just by another live screen's camera does not.
    const int present = frame->count, instances = MdlInstanceCount();
    int screens = 0;
    for (int k = 0; k < present && screens < SCN_MAX_SCREEN_SLOTS; k++) {
        SceneView* view = &frame->slots[k].view;
        for (int i = 0; i < instances && screens < SCN_MAX_SCREEN_SLOTS; i++) {
            ModelInstance* inst = MdlInstanceAt(i, nullptr);
            if (!inst || Hidden(inst) || inst->screenCount <= 0)
                continue;
            ScnBuildFrustum(view);
            for (int n = 0; n < inst->screenCount && n < MDL_MAX_SCREENS && screens < SCN_MAX_SCREEN_SLOTS; n++) {
                LiveScreen* screen = &inst->screens[n];
                if (!ScnLiveScreenVisible(view, inst, n))
                    continue;
                const int image = ScnLiveScreenImageIndex(timeMs, screen->refreshRate);
                // due outlasts this test on purpose: when two slots see the same screen, the first
                // stores the new image number, the second finds it unchanged, and the flag still
                // keeps the second slot from being skipped.
                if (image != screen->lastImage) {
                    screen->lastImage = image;
                    screen->due = 1;
                }
                SceneView v{};
                v.used = 1;
                v.x1 = v.top = v.width = v.height = 1;
                v.nearDistance = screen->nearDistance;
                v.farDistance = screen->farDistance;
                v.noVegetationGroups = v.noGeneratedVegetation = 1;
                ViewSlot* s = ScnAddSlot(frame, &v, SLOT_LIVE_SCREEN);
                if (!s)
                    return;
                s->camera.used = 1;
                s->camera.fov = screen->fov;
                std::memcpy(s->camera.cameraMatrix, screen->camera.m, sizeof(s->camera.cameraMatrix));
                s->skip = !screen->due;
                screens++;
            }
        }
    }
}

// With live screens off, each one that showed camera pictures gets its own
// embedded image back, once.
static void RestoreLiveScreens(ModelInstance* inst, int)
{
    for (int i = 0; i < inst->screenCount && i < MDL_MAX_SCREENS; i++) {
        LiveScreen* screen = &inst->screens[i];
        if (screen->lastImage == 0)
            continue;
        // Zero means the embedded image is in place. It is set before the checks below, so a
        // screen whose image cannot be restored is not tried again each frame.
        screen->lastImage = 0;
        if (screen->slot < 1 || screen->slot > inst->slotCount)
            continue;
        const TextureEntry* e = inst->slots[screen->slot - 1].texture;
        if (!e || !e->data || !e->gl.texture)
            continue;
        uint8_t* pixels = nullptr;
        int format = 0;
        if (TexInflate(&pixels, e->data, e->dataSize, e->width, e->height, &format, 0) != 0)
            continue;
        // Bytes per pixel of the inflated image; 0 for a format that cannot be widened, in which
        // case nothing is uploaded but the pixels are still freed.
        const int bytes = format == TEX_PACKED_RGBA                                 ? 4
                          : format == TEX_PACKED_RGB                                ? 3
                          : format == TEX_PACKED_ALPHA || format == TEX_PACKED_BYTE ? 1
                                                                                    : 0;
        const size_t count = static_cast<size_t>(e->width) * static_cast<size_t>(e->height);
        if (uint8_t* rgba = bytes ? TexWidenToRgba(pixels, count, bytes) : nullptr) {
            TexUpdateRgba(e->gl.texture, e->pixelBuffer, e->width, e->height, rgba);
            MemFree(rgba);
        }
        MemFree(pixels);
    }
}

// Each visible terrain picks its patches' detail for every slot, and for
// the faces of the cube textures due for refresh.
static void SelectTerrainDetail(FrameSlots* frame, int cubes)
{
    const int instances = MdlInstanceCount();
    for (int i = 0; i < instances; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (!inst || Hidden(inst) || inst->draw.kind != MTL_KIND_TRACK || !inst->terrain)
            continue;
        // Reset once, then chosen over all slots in turn, so the patches serve the whole frame and
        // not just one view.
        MdlTerrainResetLod(inst->terrain);
        for (int s = 0; s < frame->count; s++) {
            ScnBuildFrustum(&frame->slots[s].view);
            MdlTerrainSelectLod(inst->terrain, inst, &frame->slots[s].view, 0.0f);
        }
        // Without cube textures their refresh flags were not decided this frame and may be old, so
        // they are not looked at.
        const int textures = cubes ? RtRenderTextureCount() : 0;
        for (int k = 0; k < textures; k++)
            if (RenderTexture* rt = RtFindRenderTexture(k + 1); rt && rt->refresh)
                ScnPlaceCubeFaces(inst, rt);
    }
}

// The nearest caster over all unskipped slots decides. At fov 60 and full width, under 10 units
// gives level 0, under 100 (30 for the second table) level 1, and anything else, including a
// shadow with no found caster, level 2. Shadows of the second table are updated without the sun's
// direction.
void ScnDecideShadowDetail(FrameSlots* frame)
{
    const Light* sun = LgtGet(0);
    const Vec3* light = sun && sun->used ? &sun->direction : nullptr;
    for (HandleTable* table : {gShadows, gShadowsSingle}) {
        const float middle = table == gShadows ? 100.0f : 30.0f;
        const int n = HndCount(table);
        for (int i = 0; i < n; i++) {
            auto* shadow = static_cast<ShadowObject*>(HndGetAt(table, i, nullptr));
            if (!shadow)
                continue;
            int level = 2;
            for (int s = 0; s < frame->count && level > 0; s++) {
                const ViewSlot* slot = &frame->slots[s];
                if (slot->skip)
                    continue;
                const int casters = std::min(shadow->casterCount, SHW_MAX_CASTERS);
                for (int c = 0; c < casters && level > 0; c++) {
                    const ModelInstance* inst = MdlFindInstance(shadow->casters[c].sceneInstance);
                    if (!inst)
                        continue;
                    const float d = SlotDistance(slot, inst);
                    if (d < ScnNearRadius(slot, 10))
                        level = 0;
                    else if (d < ScnNearRadius(slot, middle))
                        level = std::min(level, 1);
                }
            }
            shadow->detail = level;
            ShwUpdate(shadow, table == gShadows ? light : nullptr);
        }
    }
}

// Draws one frame. The slot list must be complete before the decisions, and the decisions made
// before the passes that use them.
int ScnRenderFrame(int timeMs)
{
    FrameSlots* frame = &sFrame.frame;
    sFrame.frameTime = timeMs;
    // Closes the overlay target that the end of the previous call left pushed; without this the
    // main views would be drawn into it.
    if (gScreenTarget.exists && gScreenTarget.stereoOverlay && gScreenTarget.pushed) {
        RtResolveCurrent();
        RtUnbind();
        gScreenTarget.pushed = 0;
    }
    ScnResetStats();
    ForEachShown(ClearMarks, 0);
    ForEachShown(UpdateTrackObjects, timeMs);

    const int vrActive = gVrFrameState != VR_FRAME_NONE;
    ScnBuildMainSlots(frame, gVrFrameState, &gVrFrameInfo, &gMonitorConfig, ScnTargetAspect());
    if (vrActive) {
        for (int m = 0; m < DSP_MAX_MONITORS; m++)
            frame->monitorSlot[m] = -1;
    } else {
        ScnBuildMonitorSlots(frame, &gMonitorConfig);
    }
    for (int s = 0; s < frame->count; s++)
        frame->slots[s].view.frustumBuilt = 0;
    // A nonzero word turns work off: 6 drawing mirrors, 7 live screens, 8 or 9 cube textures, 10
    // or 11 shadow detail.
    const RenderOptions& o = gRenderOptions;
    AddMirrorSlots(frame);
    ForEachShown(ClearLiveScreensDue, 0);
    if (!o.words[7].i)
        AddLiveScreenSlots(frame, timeMs);
    else
        ForEachShown(RestoreLiveScreens, 0);
    // Attachments are solved in full only for instances some view sees near.
    const int instances = MdlInstanceCount();
    for (int i = 0; i < instances; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (!inst || Hidden(inst) || inst->attachCount == 0)
            continue;
        inst->ikFar = 1;
        for (int s = 0; s < frame->count && inst->ikFar; s++)
            if (!frame->slots[s].skip && SlotDistance(&frame->slots[s], inst) < ScnNearRadius(&frame->slots[s], 20))
                inst->ikFar = 0;
    }
    // Comes after the loop above, so ikFar is already decided for this frame.
    MdlUpdateAllInstances();
    // A texture sent once the frame has drawn with it makes the driver
    // finish everything drawn so far before it can take the pixels; sent
    // before the first pass, nothing waits.
    ForEachShown(SendEditable, 0);
    const int noCubes = o.words[8].i || o.words[9].i;
    if (!noCubes)
        ScnDecideCubeTextures(frame);
    SelectTerrainDetail(frame, !noCubes);
    if (!noCubes) {
        const int textures = RtRenderTextureCount();
        for (int k = 0; k < textures; k++)
            ScnRenderCubeTexture(RtFindRenderTexture(k + 1));
    }
    if (!o.words[10].i && !o.words[11].i)
        ScnDecideShadowDetail(frame);
    ForEachShown(ClearLightSample, 0);
    if (!o.words[7].i)
        ScnRenderLiveScreens();

    TargetSet* glow = RtBeginGlow(0, 0, 0);
    for (int k = 0; k < frame->mainCount; k++) {
        ViewSlot* slot = &frame->slots[k];
        if (slot->skip)
            continue;
        // Mirror pictures are made for this view and must be ready before the view that shows
        // them.
        if (!o.words[6].i)
            ScnRenderMirrors(&slot->view);
        if (slot->clearOwnViewport) {
            GlSetClearColor(0, 0, 0);
            GlSetViewportFill(slot->view.x0, slot->view.bottom, slot->view.width, slot->view.height);
        }
        ScnRenderView(&slot->view, 0, 0, 0.0f);
        ScnRenderPostEffects(&slot->view);
    }
    // Applied once over all main views with their post effects, and before the monitors, which
    // therefore get no glow.
    RtApplyGlow(glow);

    if (!vrActive && frame->eyeView >= 0) {
        const int count = gMonitorConfig.count < DSP_MAX_MONITORS ? gMonitorConfig.count : DSP_MAX_MONITORS;
        for (int m = 0; m < count; m++) {
            MonitorConfigEntry* e = &gMonitorConfig.monitors[m];
            // A failed push leaves nothing to unbind, so the monitor is skipped whole; after a
            // successful one, RtUnbind below must be reached.
            if (RtPushRenderTexture(&e->targets) != 0)
                continue;
            RtSelectFace(-1);
            GlSetClearColor(0, 0, 0);
            GlClearColorDepth();
            // A monitor whose screen lies behind its eye got no slot: it
            // shows black, and the others keep their own views.
            if (frame->monitorSlot[m] >= 0) {
                SceneView* view = &frame->slots[frame->monitorSlot[m]].view;
                if (!o.words[6].i)
                    ScnRenderMirrors(view);
                ScnRenderView(view, 0, 0, 0.0f);
            }
            // The target is resolved before its pixels are read back, and read while it is still
            // bound.
            RtResolveCurrent();
            uint8_t* pixels = nullptr;
            if (DspGetExtraMonitorSize(e->extraIndex, &pixels) == 0 && pixels)
                TexReadPixelsPbo(e->packBuffer, e->targets.main.width, e->targets.main.height, pixels);
            RtUnbind();
        }
    }
    // The overlay starts fully transparent and stays pushed after the return, so what is drawn up
    // to the next call lands in it.
    if (gScreenTarget.exists && gScreenTarget.stereoOverlay) {
        RtPushTarget(&gScreenTarget.target);
        RtSelectFace(-1);
        gScreenTarget.pushed = 1;
        GlSetClearColorA(0, 0, 0, 0);
        GlClearColorOnly();
    }
    GlSetLighting(0);
    GlUseProgram(0);
    // The views left their own viewports set. The whole current target is restored after the
    // overlay push, so the size is the overlay's when there is one.
    if (const RenderTarget* t = RtCurrent())
        gGlProcs.glViewport(0, 0, t->width, t->height);
    return 0;
}
