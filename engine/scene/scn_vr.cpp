// The VR screen overlay.
#include "engine/scene/scn_vr.h"

#include "engine/render/gl_procs.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_stack.h"
#include "engine/render/rt_target.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_frame.h"
#include "engine/scene/scn_render.h"

#include <cstring>

// Shows the screen target as a flat quad standing in the world, drawn once for each eye.
// ScnRenderVrEyes picks a view, builds its eye slots and their frustums, has ScnVrScreenCorners
// place the quad from them, and then draws it with each eye's own projection and view matrix. The
// corners are worked out once in world space and shared, so the eyes see one screen from their own
// positions. The slots live in static storage, so calls must not overlap.
static struct {
    FrameSlots eyes; // too large for the stack; rebuilt every call
} sVr;

// The view the eyes follow: the first drawable one with the monitor-frustum
// flag, else the first drawable one; -1 none.
static int ChooseView()
{
    for (int i = 0; i < SCN_VIEW_COUNT; i++)
        if (ScnViewDrawable(&gViews[i]) && gViews[i].monitorFrustum)
            return i;
    for (int i = 0; i < SCN_VIEW_COUNT; i++)
        if (ScnViewDrawable(&gViews[i]))
            return i;
    return -1;
}

void ScnVrScreenCorners(const FrameSlots* eyes, float out[4][3])
{
    float s, t, z;
    const Mat4* m;
    if (gScreenTarget.placementSet) {
        s = gScreenTarget.placementWidth / 2;
        z = 0;
        m = reinterpret_cast<const Mat4*>(gScreenTarget.placement);
    } else {
        // One unit beyond the near plane on the line of sight, half as wide
        // as the view is there.
        float nearUsed = 0, left = 0;
        for (int k = 0; k < eyes->count; k++) {
            nearUsed += eyes->slots[k].view.nearUsed;
            // nearLeft over nearUsed is the tangent of the left edge, negative when that edge lies
            // left of the line of sight.
            left += eyes->slots[k].view.nearLeft / eyes->slots[k].view.nearUsed;
        }
        // The 1 avoids a division by zero when there are no eyes.
        const float n = eyes->count > 0 ? static_cast<float>(eyes->count) : 1.0f;
        z = nearUsed / n + 1;
        // With nearUsed 1 and nearLeft -1 in both eyes, z is 2 and s is 1: the screen is 2 wide
        // where the view spans 4.
        s = -(left / n) * z / 2;
        // Needs a view with a camera, which ChooseView ensures by taking only drawable ones.
        m = reinterpret_cast<const Mat4*>(gViews[eyes->eyeView].camera->cameraMatrix);
    }
    // Three quarters of the half width gives a 4:3 screen.
    t = s * 0.75f;
    const Vec3 local[4] = {{-s, t, z}, {-s, -t, z}, {s, -t, z}, {s, t, z}};
    for (int k = 0; k < 4; k++) {
        Vec3 w;
        Mat4TransformPoint(&w, m, &local[k]);
        out[k][0] = w.x;
        out[k][1] = w.y;
        out[k][2] = w.z;
    }
}

int ScnRenderVrEyes()
{
    const int e = ChooseView();
    if (e < 0)
        return 1;
    FrameSlots* eyes = &sVr.eyes;
    ScnBuildEyeSlots(eyes, e, gVrFrameState, &gVrFrameInfo, &gMonitorConfig, ScnTargetAspect());
    // Must precede the corners, which read the near rectangle, and the drawing, which reads the
    // refreshed viewMatrix.
    for (int k = 0; k < eyes->count; k++)
        ScnBuildFrustum(&eyes->slots[k].view);
    float corners[4][3];
    ScnVrScreenCorners(eyes, corners);

    const GlExtProcs& gl = gGlProcs;
    GlSetLighting(0);
    GlSetDepthTestOff(1);
    GlSetBlend(1);
    GlSetAlphaTest(0, 0);
    GlUseProgram(0);
    gl.glColor4f(1, 1, 1, 1);
    // In the order of the corners, top-left first, with v = 1 at the top.
    static const float kUv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int k = 0; k < eyes->count; k++) {
        const SceneView* v = &eyes->slots[k].view;
        ScnSetProjection(v);
        Mat4 modelview;
        // The matrices here are row-major, while glLoadMatrixf takes columns first.
        Mat4Transpose(&modelview, reinterpret_cast<const Mat4*>(v->camera->viewMatrix));
        gl.glLoadMatrixf(modelview.m);
        GlDisableTexUnits(1);
        GlBindTexture(static_cast<int>(gScreenTarget.target.texture));
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glBegin(GL_QUADS);
        for (int c = 0; c < 4; c++) {
            gl.glTexCoord2f(kUv[c][0], kUv[c][1]);
            gl.glVertex3f(corners[c][0], corners[c][1], corners[c][2]);
        }
        gl.glEnd();
    }
    GlSetDepthTestOff(0);
    // ScnSetProjection left the last eye's viewport loaded, so the whole target is set again.
    if (const RenderTarget* t = RtCurrent())
        gl.glViewport(0, 0, t->width, t->height);
    return 0;
}
