// The wet track's reflection: every plain instance mirrored about the ground
// under its own centre and drawn into the track's reflection target, then a
// half-size copy that the wet draw passes read.
#include "engine/scene/scn_render.h"

#include "engine/core/maths_inline.h"
#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_glow.h"
#include "engine/render/rt_stack.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_track_query.h"
#include "engine/scene/scn_entry.h"
#include "engine/scene/scn_gl.h"

#include <cstring>

namespace {

// Reflection about the plane through point with unit normal n.
void ReflectMatrix(Mat4* m, const Vec3* point, const Vec3* n)
{
    float d;
    Vec3Dot(&d, n, point);
    const float v[3] = {n->x, n->y, n->z};
    Mat4Identity(m);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            m->m[4 * r + c] -= 2 * v[r] * v[c];
        m->m[4 * r + 3] = 2 * d * v[r];
    }
}

struct SavedPlacement {
    ModelInstance* instance;
    float world[16];
    Vec3 boxMin, boxMax;
    int hiddenHere; // hidden for want of ground; shown again afterwards
};

struct {
    SavedPlacement* saved;
    int savedCapacity;
} sRender;

// Room for n saved placements; kept between frames.
int ReserveSaved(int n)
{
    if (n <= sRender.savedCapacity)
        return 0;
    auto* grown = static_cast<SavedPlacement*>(MemReallocArray(sRender.saved, n, sizeof(SavedPlacement)));
    if (!grown)
        return 1;
    sRender.saved = grown;
    sRender.savedCapacity = n;
    return 0;
}

} // namespace

// Every plain instance mirrored about the ground under its own centre, drawn
// into the track's reflection targets.
void ScnWetReflection(SceneView* view, ModelInstance* trackInstance)
{
    const GlExtProcs& gl = gGlProcs;
    MapTrack* track = trackInstance->track;
    SceneView local = *view;
    local.id = 0;
    local.frustumKind = FRUSTUM_EXPLICIT;
    local.nearDistance = view->nearUsed;
    local.frustumBuilt = 0;
    if (RtPushTarget(&track->wetReflection[0]) != 0)
        return;
    RtSelectFace(-1);
    const int count = MdlInstanceCount();
    int saved = 0;
    if (ReserveSaved(count) == 0) {
        for (int i = 0; i < count; i++) {
            ModelInstance* inst = MdlInstanceAt(i, nullptr);
            if (!inst || inst->draw.kind != MTL_KIND_MESH ||
                (inst->draw.flags & (MTL_INST_HIDDEN | MTL_INST_SKY | MTL_INST_SKY_PARALLAX)))
                continue;
            if (inst->onlyInView != 0)
                continue;
            Vec3 centre, ground, normal;
            Mat4TransformPoint(&centre, Mat4View(inst->draw.world), &inst->centre);
            // Without ground under it there is no plane to mirror about: the
            // instance stays out of the reflection.
            const int noGround = MdlGroundQuery(track, nullptr, &ground, &normal, centre.x, centre.y, centre.z) == 0;
            SavedPlacement* s = &sRender.saved[saved++];
            s->instance = inst;
            std::memcpy(s->world, inst->draw.world, sizeof(s->world));
            s->boxMin = inst->boxMin;
            s->boxMax = inst->boxMax;
            if (noGround) {
                inst->draw.flags |= MTL_INST_HIDDEN;
            } else {
                Mat4 reflect, world;
                ReflectMatrix(&reflect, &ground, &normal);
                Mat4Mul(&world, &reflect, Mat4View(inst->draw.world));
                std::memcpy(inst->draw.world, world.m, sizeof(world.m));
            }
            s->hiddenHere = noGround;
            ScnClearLodMarks(inst);
        }
    }
    const float* bg = gSceneEnvironment.backgroundColor;
    GlSetClearColor(bg[0], bg[1], bg[2]);
    GlClearColorDepth();
    ScnRenderView(&local, RVF_NO_SHADOW_MASK | RVF_NO_PROJECTED_SHADOWS | RVF_SIMPLE_MATERIALS | RVF_NO_OVERLAYS, 1,
                  0.5f);
    for (int i = 0; i < saved; i++) {
        SavedPlacement* s = &sRender.saved[i];
        ModelInstance* inst = s->instance;
        if (s->hiddenHere)
            inst->draw.flags &= ~MTL_INST_HIDDEN;
        std::memcpy(inst->draw.world, s->world, sizeof(s->world));
        inst->boxMin = s->boxMin;
        inst->boxMax = s->boxMax;
        ScnClearLodMarks(inst);
    }
    RtResolveCurrent();
    RtUnbind();
    // Half-size copy, which the wet draw passes read.
    if (RtPushTarget(&track->wetReflection[1]) != 0)
        return;
    RtSelectFace(-1);
    gl.glViewport(0, 0, 256, 128);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    GlSetLighting(0);
    GlSetBlend(0);
    GlSetAlphaTest(0, 0);
    GlSetDepthTestOff(1);
    gl.glColor4f(1, 1, 1, 1);
    RtDrawTexturedQuad(static_cast<int>(track->wetReflection[0].texture));
    GlSetDepthTestOff(0);
    RtResolveCurrent();
    RtUnbind();
    track->wet.reflectionTexture = track->wetReflection[1].texture;
}
