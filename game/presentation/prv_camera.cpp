/*
 * Turns mouse drags and held keys into changes of a PrvCamera's numbers, and those numbers into a
 * camera matrix. PrvHandleInput reads the devices and hands the movement to the orbit or the free
 * branch by mode; PrvComputeTransform then reads the camera without changing it. The kind of drag
 * under way sits in gPrvDrag, which carries it from one frame to the next for whichever preview is
 * open, so PrvReset and a mode switch both clear it.
 */
#include "game/presentation/prv_camera.h"

#include <algorithm>
#include <cmath>

#include "game/shell/game_main.h"
#include "interface/engine_call.h"
#include "interface/key_codes.h"

int gPrvDrag;

namespace {

constexpr float kFreeSpeed = 0.8f; // metres per second of the free camera

// m = m * T(v): moves the origin along m's own axes.
void PostTranslate(Mat4* m, const Vec3& v)
{
    Vec3 r;
    Mat4RotateVec(&r, m, &v);
    Mat4AddTranslation(m, r.x, r.y, r.z);
}

// R(yaw about Y) x R(pitch about X), placed at pos.
Mat4 YawPitch(float yaw, float pitch, const Vec3& pos)
{
    Mat4 m;
    Mat4Identity(&m);
    Mat4RotateY(&m, yaw);
    Mat4RotateX(&m, pitch);
    m.m[3] = pos.x;
    m.m[7] = pos.y;
    m.m[11] = pos.z;
    return m;
}

// 1 while the dialog's background control is under the pointer.
int BackgroundHovered(int dialog)
{
    int item = 0, hovered = 0;
    if (EngGuiFindItem(dialog, "ID_BACKGROUND", &item) != 0 || item == 0)
        return 0;
    EngGuiItemIsHovered(item, &hovered);
    return hovered != 0;
}

// While the pointer is over the control the kind is chosen anew each frame, so pressing the second
// button in mid-drag turns a rotate or shift into a zoom. A press begun off the control becomes
// -1, which fails the >= 0 test, so moving onto the control later does not start a drag.
void OrbitInput(PrvCamera* c, int hovered, int left, int right, float dx, float dy)
{
    if (!left && !right) {
        gPrvDrag = PRV_DRAG_NONE;
    } else if (hovered && gPrvDrag >= 0) {
        gPrvDrag = left && right ? PRV_DRAG_ZOOM : (left ? PRV_DRAG_ROTATE : PRV_DRAG_SHIFT);
    } else if (!hovered && gPrvDrag <= 0) {
        gPrvDrag = PRV_DRAG_BLOCKED;
    }
    // A drag that left the control keeps its kind.
    switch (gPrvDrag) {
    case PRV_DRAG_ROTATE:
        // fmod keeps the sign, so the yaw wraps both ways: 350 plus 20 gives 10, and -350 less 20
        // gives -10.
        c->angleX = std::fmod(c->angleX + dx, 360.0f);
        c->angleY = std::clamp(c->angleY + dy, 5.0f, 40.0f);
        break;
    case PRV_DRAG_ZOOM:
        c->distance = std::clamp(c->distance + dy / 100.0f, 2.0f, 5.0f);
        break;
    case PRV_DRAG_SHIFT:
        c->shiftX = std::clamp(c->shiftX + dx / 100.0f, -0.5f, 0.5f);
        c->shiftY = std::clamp(c->shiftY - dy / 100.0f, -0.5f, 0.5f);
        break;
    default:
        break;
    }
}

void FreeInput(PrvCamera* c, int hovered, int left, float dx, float dy)
{
    if (!left)
        gPrvDrag = PRV_DRAG_NONE;
    else if (!hovered && gPrvDrag < 1)
        gPrvDrag = PRV_DRAG_BLOCKED;
    else if (hovered && gPrvDrag >= 0)
        gPrvDrag = PRV_DRAG_ROTATE;
    if (gPrvDrag > 0) {
        // Five pixels turn the free camera by one degree, against one pixel in the orbit camera.
        c->freeRotX = std::fmod(c->freeRotX + dx / 5.0f, 360.0f);
        c->freeRotY = std::clamp(c->freeRotY + dy / 5.0f, -90.0f, 90.0f);
    }

    static const struct {
        int key;
        Vec3 dir;
    } kMoves[] = {
        {KEY_W, {0, 0, 1}}, {KEY_A, {-1, 0, 0}}, {KEY_S, {0, 0, -1}},
        {KEY_D, {1, 0, 0}}, {KEY_Q, {0, 1, 0}},  {KEY_Z, {0, -1, 0}},
    };
    // The table's directions are in the camera's own axes and are turned by yaw and pitch here, so
    // W also climbs or sinks when the view is tilted. The keys need neither a drag nor the pointer
    // over the control.
    const Mat4 r = YawPitch(c->freeRotX, c->freeRotY, Vec3{0, 0, 0});
    const float step = kFreeSpeed * static_cast<float>(gGameClocks.frameMs) / 1000.0f;
    for (const auto& m : kMoves) {
        if (EngInpIsKeyDown(m.key) != 1)
            continue;
        Vec3 d;
        Mat4RotateVec(&d, &r, &m.dir);
        c->freePos.x += d.x * step;
        c->freePos.y += d.y * step;
        c->freePos.z += d.z * step;
    }
    c->freePos.x = std::clamp(c->freePos.x, -4.0f, 4.0f);
    c->freePos.y = std::clamp(c->freePos.y, 0.1f, 2.0f);
    c->freePos.z = std::clamp(c->freePos.z, -4.0f, 4.0f);
}

} // namespace

int PrvReset()
{
    gPrvDrag = PRV_DRAG_NONE;
    return 0;
}

int PrvToggleMode(PrvCamera* camera)
{
    camera->mode = camera->mode == 0 ? 1 : 0;
    gPrvDrag = PRV_DRAG_NONE;
    return 0;
}

int PrvHandleInput(PrvCamera* camera, int dialog)
{
    // Toggling comes first, so this frame's movement already goes to the new mode.
    if (EngInpWasKeyPressed(KEY_C) == 1)
        PrvToggleMode(camera);
    const int hovered = BackgroundHovered(dialog);
    float look[2] = {};
    int buttons[3] = {};
    EngInpGetMouseLook(&look[0], &look[1], buttons);
    // The movement is in window pixels, as the pointer moved over the
    // window; the angles take one degree per pixel, the zoom and shift a
    // hundredth of a metre.
    float dx = 0, dy = 0;
    EngInpGetMouseDelta(&dx, &dy);
    // A non-finite delta would leave NaN in the angles, and neither fmod nor clamp turns a NaN
    // back into a number.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        dx = dy = 0;
    const int left = buttons[0] != 0, right = buttons[1] != 0;
    if (camera->mode == 0)
        OrbitInput(camera, hovered, left, right, dx, dy);
    else if (camera->mode == 1)
        FreeInput(camera, hovered, left, dx, dy);
    return 0;
}

int PrvComputeTransform(const PrvCamera* camera, const BikeTelemetry* tel, int layout, const Mat4* base, Mat4* out)
{
    if (camera->mode == 0) {
        Vec3 centre = {0, 0, 0};
        // Half of each of the two wheels' positions adds up to their midpoint: z 0 and 1.4 give
        // 0.7.
        for (const BikeTelemetryWheel& w : tel->wheels) {
            centre.x += w.pose[3] / 2;
            centre.y += w.pose[7] / 2;
            centre.z += w.pose[11] / 2;
        }
        centre.y += 0.5f;
        if (layout == 0 || layout == 1)
            centre.x += 0.35f;
        Mat4 m = YawPitch(camera->angleX, camera->angleY, centre);
        // Applied after the rotation, so the camera backs off along its own z axis and, with no
        // shift, keeps the centre straight ahead.
        PostTranslate(&m, Vec3{camera->shiftX, camera->shiftY, -camera->distance});
        if (layout == 1)
            PostTranslate(&m, Vec3{-1, 0, 0});
        *out = m;
    } else if (camera->mode == 1) {
        const Mat4 m = YawPitch(camera->freeRotX, camera->freeRotY, camera->freePos);
        Mat4Mul(out, base, &m);
    }
    return 0;
}
