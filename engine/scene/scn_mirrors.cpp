// Planar mirrors, live screens and cube render textures.
#include "engine/scene/scn_mirrors.h"

#include "engine/core/maths_inline.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_stack.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_render.h"
#include "engine/scene/scn_render_parts.h"

#include <cstring>

// Draws the scene again into textures for three uses: planar mirrors, live screens and six-faced
// cube textures. Each use fills a SceneView and a ViewCamera on the stack, pushes its target,
// clears it, calls ScnRenderView, resolves and unbinds; when the push fails nothing is drawn and
// nothing is unbound. Mirrors need an order: node matrices first, then ScnPlaceMirror, then the
// visibility test and the reflected view, which both read the mirror's world matrix. Matrices are
// row-major with the axes in columns, so the translation sits in elements 3, 7 and 11.
static Vec3 Origin(const Mat4* m)
{
    return {m->m[3], m->m[7], m->m[11]};
}

static Vec3 Axis(const Mat4* m, int column)
{
    return {m->m[column], m->m[4 + column], m->m[8 + column]};
}

// 1 when all n points lie outside one plane of the view.
static int OutsideOnePlane(const Vec3* points, int n, const SceneView* view)
{
    // The test errs towards visible: points outside different planes, with no single plane
    // excluding them all, give 0. A flat rectangle is dropped only when one plane has all of it on
    // the outer side, so no visible one is lost.
    for (const Plane& plane : view->planes) {
        int out = 0;
        for (int k = 0; k < n; k++)
            out += MthPlaneDistance(&points[k], &plane) < 0;
        if (out == n)
            return 1;
    }
    return 0;
}

static void RectCorners(const Mat4* m, float hw, float hh, Vec3* out)
{
    // The corners run top left, top right, bottom right, bottom left in the local plane z = 0.
    const Vec3 local[4] = {{-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}, {-hw, -hh, 0}};
    for (int k = 0; k < 4; k++)
        Mat4TransformPoint(&out[k], m, &local[k]);
}

// Half width and half height of a mirror: its extent, shaped like its
// picture.
static void MirrorHalfSize(const InstanceMirror* m, float* hw, float* hh)
{
    *hw = m->extent / 2;
    *hh = m->width > 0 ? *hw * static_cast<float>(m->height) / static_cast<float>(m->width) : 0;
}

static int Shown(const ModelInstance* inst, const SceneView* view)
{
    if (inst->draw.flags & MTL_INST_HIDDEN)
        return 0;
    // Zero means no view is excluded. Without the first check, an instance with no exclusion would
    // vanish from a view whose id is 0, such as the zeroed views built here.
    if (inst->hiddenInView != 0 && inst->hiddenInView == view->id)
        return 0;
    return inst->onlyInView == 0 || inst->onlyInView == view->id;
}

int ScnMirrorVisible(SceneView* view, ModelInstance* inst, int mirror)
{
    if (!inst || mirror < 0 || mirror >= inst->mirrorCount || mirror >= MDL_MAX_MIRRORS)
        return 0;
    // The plane test below reads view->planes, so they are brought up to date here; the caller's
    // view is written to.
    ScnBuildFrustum(view);
    const InstanceMirror* m = &inst->mirrors[mirror];
    float hw, hh;
    // An extent of 2 with a 512 x 256 picture gives hw = 1 and hh = 0.5.
    MirrorHalfSize(m, &hw, &hh);
    Vec3 corners[4];
    RectCorners(&m->world, hw, hh, corners);
    return !OutsideOnePlane(corners, 4, view);
}

int ScnBuildMirrorView(SceneView* view, ModelInstance* inst, int mirror, SceneView* outView, ViewCamera* outCamera)
{
    // A result of 1 means there is no picture to draw. All such exits come before the outputs are
    // first written, so they are then left untouched.
    if (!inst || !view->camera || mirror < 0 || mirror >= inst->mirrorCount || mirror >= MDL_MAX_MIRRORS)
        return 1;
    const InstanceMirror* m = &inst->mirrors[mirror];
    const Mat4* mw = &m->world;
    const Vec3 p = Origin(mw), normal = Axis(mw, 2), up = Axis(mw, 1);
    const Mat4* camera = Mat4View(view->camera->cameraMatrix);
    const Vec3 eye = Origin(camera), forward = Axis(camera, 2);
    Vec3 toEye;
    Vec3Sub(&toEye, &eye, &p);
    float distance, facing;
    Vec3Dot(&distance, &normal, &toEye);
    // An eye on the mirror plane or behind it sees no reflection. Written as a negated comparison,
    // the test turns away NaN too.
    if (!(distance > 0))
        return 1;
    Vec3Dot(&facing, &normal, &forward);
    if (!(facing < 0))
        return 1;
    // The eye reflected through the mirror plane looks out along the normal
    // with a mirrored x axis.
    Vec3 reflected, x;
    // With the mirror at the origin facing +z and the eye at z = 3, distance is 3 and the
    // reflected eye lands at z = 3 - 6 = -3.
    Vec3MulAdd(&reflected, &eye, &normal, -2 * distance);
    Vec3Cross(&x, &normal, &up);
    Mat4 b;
    Mat4FromAxes(&b, &x, &up, &normal);
    b.m[3] = reflected.x, b.m[7] = reflected.y, b.m[11] = reflected.z;
    Mat4 bi, toCamera;
    Mat4InverseRigid(&bi, &b);
    // Takes mirror-local points straight into the reflected eye's space.
    Mat4Mul(&toCamera, &bi, mw);
    float hw, hh;
    MirrorHalfSize(m, &hw, &hh);
    // Because x is flipped, the corner at local +hw becomes the left edge of the picture. In the
    // example above q is (-hw, hh, 3).
    const Vec3 corner = {hw, hh, 0};
    Vec3 q;
    Mat4TransformPoint(&q, &toCamera, &corner);
    // The near plane lies 0.2 beyond the mirror, which cuts away everything between the reflected
    // eye and the glass. The example gives 3.2; from 200 on, the near plane would reach the far
    // one and no view is made.
    const float nearDistance = q.z + 0.2f;
    if (!(nearDistance < 200))
        return 1;
    std::memset(outCamera, 0, sizeof(*outCamera));
    outCamera->used = 1;
    std::memcpy(outCamera->cameraMatrix, b.m, sizeof(b.m));
    std::memset(outView, 0, sizeof(*outView));
    outView->used = 1;
    // The view keeps a pointer to outCamera, so the two must live equally long.
    outView->camera = outCamera;
    outView->x1 = outView->top = outView->width = outView->height = 1;
    outView->nearDistance = nearDistance;
    outView->farDistance = 200;
    // The frustum comes from the four near edges set below, which is why the camera's fov stays 0.
    outView->frustumKind = FRUSTUM_EXPLICIT;
    const float width = 2 * hw;
    outView->nearLeft = q.x;
    outView->nearTop = q.y;
    outView->nearRight = q.x + width;
    outView->nearBottom = q.y - 2 * hh;
    // The flipped x axis makes the camera basis left-right reversed, which turns the winding of
    // triangles on screen.
    outView->mirrored = 1;
    outView->noWetReflection = gRenderOptions.words[16].i;
    outView->noVegetationGroups = gRenderOptions.words[17].i;
    outView->noGeneratedVegetation = gRenderOptions.words[18].i;
    return 0;
}

// The index is not checked here, and the node matrices must already be current.
void ScnPlaceMirror(ModelInstance* inst, int mirror)
{
    InstanceMirror* m = &inst->mirrors[mirror];
    const ModelLod* lod = inst->lodCount > 0 ? inst->lods[0] : nullptr;
    // Node numbers start at 1. Any number outside the model's nodes, 0 included, makes the
    // mirror's own matrix its world placement.
    if (lod && m->node >= 1 && m->node <= lod->nodeCount)
        Mat4Mul(&m->world, Mat4View(lod->nodes[m->node - 1].draw.world), &m->matrix);
    else
        m->world = m->matrix;
    Mat4InverseRigid(&m->worldInverse, &m->world);
}

void ScnRenderMirrors(SceneView* view)
{
    const int count = MdlInstanceCount();
    for (int i = 0; i < count; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (!inst || inst->mirrorCount <= 0 || !Shown(inst, view))
            continue;
        ScnBuildFrustum(view);
        // ScnPlaceMirror reads the nodes of level 0, so that level is chosen before the matrices
        // are worked out.
        inst->currentLod = 0;
        MdlEnsureNodeMatrices(inst);
        for (int m = 0; m < inst->mirrorCount && m < MDL_MAX_MIRRORS; m++) {
            ScnPlaceMirror(inst, m);
            SceneView mirrorView;
            ViewCamera mirrorCamera;
            // The order matters: the view is built only for a mirror in sight, and the locals are
            // filled only when both steps succeed.
            if (!ScnMirrorVisible(view, inst, m) || ScnBuildMirrorView(view, inst, m, &mirrorView, &mirrorCamera))
                continue;
            if (RtPushRenderTexture(&inst->mirrors[m].target) != 0)
                continue;
            RtSelectFace(-1);
            GlSetClearColor(0, 0, 0);
            GlClearColorDepth();
            ScnRenderView(&mirrorView, 0, 0, 0.5f);
            // Resolving has to happen while the target is still the current one.
            RtResolveCurrent();
            RtUnbind();
        }
    }
}

int ScnLiveScreenVisible(SceneView* view, ModelInstance* inst, int screen)
{
    if (!inst || !view->camera || screen < 0 || screen >= inst->screenCount || screen >= MDL_MAX_SCREENS)
        return 0;
    ScnBuildFrustum(view);
    const LiveScreen* s = &inst->screens[screen];
    const Vec3 eye = Origin(Mat4View(view->camera->cameraMatrix));
    // One rectangle in sight is enough; a null list skips the loop and gives 0.
    for (int r = 0; r < s->rectCount && s->rects; r++) {
        const DisplayRect* rect = &s->rects[r];
        const Mat4* m = Mat4View(rect->matrix);
        Vec3 corners[4];
        RectCorners(m, rect->width / 2, rect->height / 2, corners);
        if (OutsideOnePlane(corners, 4, view))
            continue;
        Mat4 inverse;
        Mat4InverseRigid(&inverse, m);
        Vec3 local;
        Mat4TransformPoint(&local, &inverse, &eye);
        // In the rectangle's own space its front is +z. For an unrotated one at z = 5, an eye at z
        // = 8 gives 3 and sees it, while one at z = 2 gives -3 and does not.
        if (local.z > 0)
            return 1;
    }
    return 0;
}

void ScnRenderLiveScreens()
{
    const int count = MdlInstanceCount();
    for (int i = 0; i < count; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (!inst || (inst->draw.flags & MTL_INST_HIDDEN))
            continue;
        for (int n = 0; n < inst->screenCount && n < MDL_MAX_SCREENS; n++) {
            LiveScreen* s = &inst->screens[n];
            if (!s->due || s->rectCount <= 0 || !s->rects)
                continue;
            // The first rectangle alone sets the picture's region and shape, however many the
            // screen has.
            const DisplayRect* rect = &s->rects[0];
            ViewCamera camera{};
            camera.used = 1;
            camera.fov = s->fov;
            std::memcpy(camera.cameraMatrix, s->camera.m, sizeof(camera.cameraMatrix));
            SceneView view{};
            view.used = 1;
            view.camera = &camera;
            // The rectangle's texture coordinates become the viewport, so the picture lands where
            // they sample it: uMin 0.25 and uMax 0.75 give a width of 0.5.
            view.x0 = rect->uMin;
            view.x1 = rect->uMax;
            view.bottom = rect->vMin;
            view.top = rect->vMax;
            view.width = view.x1 - view.x0;
            view.height = view.top - view.bottom;
            view.nearDistance = s->nearDistance;
            view.farDistance = s->farDistance;
            view.noVegetationGroups = view.noGeneratedVegetation = 1;
            // Set before the push so that the target carries the shape when it becomes current. A
            // 4 x 2 rectangle gives 2; one without height keeps the earlier aspect.
            if (rect->height > 0)
                s->target.main.aspect = rect->width / rect->height;
            if (RtPushRenderTexture(&s->target) != 0)
                continue;
            RtSelectFace(-1);
            GlSetClearColor(0, 0, 0);
            GlClearColorDepth();
            ScnRenderView(&view, RVF_NO_NAME_TAGS, 0, 0.5f);
            RtResolveCurrent();
            RtUnbind();
        }
    }
}

void ScnCubeFaceView(const RenderTexture* texture, int face, SceneView* outView, ViewCamera* outCamera)
{
    // Faces follow GL's cube map order: +x, -x, +y, -y, +z, -z. The up vectors below match GL's
    // texel layout for each face, so changing one sign would turn or flip that face against its
    // neighbours. The caller must keep face within 0 to 5.
    static const Vec3 kForward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    static const Vec3 kUp[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    const Vec3 &f = kForward[face], &u = kUp[face];
    Vec3 r;
    Vec3Cross(&r, &f, &u);
    std::memset(outCamera, 0, sizeof(*outCamera));
    outCamera->used = 1;
    // Six square views of 90 degrees meet exactly at their edges and cover every direction once.
    outCamera->fov = 90;
    Mat4* m = reinterpret_cast<Mat4*>(outCamera->cameraMatrix);
    Mat4FromAxes(m, &r, &u, &f);
    m->m[3] = texture->position[0], m->m[7] = texture->position[1], m->m[11] = texture->position[2];
    std::memset(outView, 0, sizeof(*outView));
    outView->used = 1;
    outView->camera = outCamera;
    outView->x1 = outView->top = outView->width = outView->height = 1;
    outView->nearDistance = 0.1f;
    outView->farDistance = 100;
    // Forward x up gives the opposite of the usual right axis, so the winding turns as it does for
    // a planar mirror.
    outView->mirrored = 1;
    outView->noWetReflection = 1;
    // The faces are square whatever target is current.
    ScnBuildFrustumAspect(outView, 1.0f);
}

void ScnPlaceCubeFaces(ModelInstance* mapInstance, RenderTexture* texture)
{
    if (!mapInstance || !texture || !texture->refresh)
        return;
    // Detail is selected with the same six views that ScnRenderCubeTexture draws, so the terrain
    // is judged from the texture's position and not only from the main view's.
    for (int face = 0; face < 6; face++) {
        SceneView view;
        ViewCamera camera;
        ScnCubeFaceView(texture, face, &view, &camera);
        MdlTerrainSelectLod(mapInstance->terrain, mapInstance, &view, 0.0f);
    }
}

void ScnRenderCubeTexture(RenderTexture* texture)
{
    if (!texture || !texture->refresh)
        return;
    // Leaving here keeps rendered and lastPosition as they were, so a failed push is not recorded
    // as a finished picture.
    if (RtPushRenderTexture(&texture->set) != 0)
        return;
    // One push serves all six faces; each is selected, cleared, drawn and resolved before the
    // next, and the unbind comes once after the loop.
    for (int face = 0; face < 6; face++) {
        RtSelectFace(face);
        SceneView view;
        ViewCamera camera;
        ScnCubeFaceView(texture, face, &view, &camera);
        GlSetClearColor(0, 0, 0);
        GlClearColorDepth();
        // Sky layers and track only: no shadows, no overlays, simple
        // materials.
        ScnRenderView(&view,
                      RVF_NO_SHADOW_MASK | RVF_NO_PROJECTED_SHADOWS | RVF_ENVIRONMENT_ONLY | RVF_SIMPLE_MATERIALS |
                          RVF_NO_OVERLAYS,
                      0, 0.0f);
        RtResolveCurrent();
    }
    RtUnbind();
    texture->rendered = 1;
    // Records where this picture was taken from, once all the faces are drawn.
    std::memcpy(texture->lastPosition, texture->position, sizeof(texture->lastPosition));
    texture->keep = 1;
}
