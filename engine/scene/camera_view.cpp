// The view of a camera choice for a slot: the best trackside camera of a set
// for the target, or one of the bike's or helmet's on-board cameras.
#include "engine/scene/cameras.h"

#include <cfloat>
#include <cmath>

namespace {

// 2 x 180 / pi: twice an angle's arc tangent in degrees.
constexpr double kTwoAtanDegrees = 114.5915590112021;

Vec3 Translation(const Mat4* m)
{
    return {m->m[3], m->m[7], m->m[11]};
}

Vec3 ThirdAxis(const Mat4* m)
{
    return {m->m[2], m->m[6], m->m[10]};
}

int DefaultView(CameraView* out)
{
    Mat4Identity(&out->matrix);
    out->fov = 60;
    out->velocity = {0, 0, 0};
    return 1;
}

// A track camera as it stands, without following anything.
void FixedView(const TrackCamera* c, CameraView* out)
{
    Mat4Identity(&out->matrix);
    if (c->type == CAM_FIXED || c->type == CAM_RAIL) {
        Mat4RotateY(&out->matrix, c->yaw);
        Mat4RotateX(&out->matrix, c->pitch);
    } else if (c->type != CAM_ARC) {
        Mat4RotateY(&out->matrix, c->yaw);
    }
    CamSetTranslation(&out->matrix, &c->pos);
    out->fov = c->fov;
    out->velocity = {0, 0, 0};
}

// A set's first camera as it stands; the default view for a set without
// cameras.
int FirstCameraView(const TrackCameraSet* set, CameraView* out)
{
    if (set->cameraCount < 1)
        return DefaultView(out);
    FixedView(&set->cameras[0], out);
    return 0;
}

bool OutsideLimits(const TrackCamera* c, float d)
{
    if (!c->limitEnabled)
        return false;
    if (c->limitEnd > c->limitStart)
        return d < c->limitStart || d > c->limitEnd;
    return c->limitEnd < d && d < c->limitStart; // the range spans the finish line
}

// Whether some corner of the target's zone lies inside the camera's view
// cone. A corner behind the camera is never inside, whatever its ratios.
bool ZoneInView(const CameraSlot* s, const Mat4* m, float fov)
{
    Mat4 inv;
    Mat4InverseRigid(&inv, m);
    const float t = static_cast<float>(std::tan(fov / 2 * MTH_DEG_TO_RAD));
    for (int corner = 0; corner < 8; corner++) {
        const Vec3 local = {(corner & 1 ? 0.5f : -0.5f) * s->zoneSize[0], (corner & 2 ? 0.5f : -0.5f) * s->zoneSize[1],
                            (corner & 4 ? 0.5f : -0.5f) * s->zoneSize[2]};
        Vec3 world, view;
        Mat4TransformPoint(&world, &s->body, &local);
        Mat4TransformPoint(&view, &inv, &world);
        if (view.z > 0 && std::fabs(view.x) < t * view.z && std::fabs(view.y) < t * view.z)
            return true;
    }
    return false;
}

// A free camera turned from where it stands to look at point; kept as it is
// when the point is where it stands.
void LookAt(Mat4* m, const Vec3* point)
{
    const Vec3 from = Translation(m);
    Mat4 look;
    if (Mat4LookAt(&look, &from, point, 0) != 0)
        return;
    Mat4Transpose(m, &look);
    CamSetTranslation(m, &from);
}

// The best camera of a set for the slot's target, with the fallback to the
// set's first camera.
int TrackSetView(const CameraSlot* s, const TrackCameraSet* set, CameraView* out)
{
    Vec3 target;
    Mat4RotateVec(&target, &s->body, &s->zoneCentre);
    Vec3Add(&target, &target, &s->position);

    const TrackCamera* best = nullptr;
    Mat4 bestMatrix;
    float bestQ = FLT_MAX;
    for (int i = 0; i < set->cameraCount; i++) {
        const TrackCamera* c = &set->cameras[i];
        if (OutsideLimits(c, s->trackDistance))
            continue;
        Mat4 m;
        float q = 0;
        if (CamEvalTrackCamera(c, &target, &m, &q) != 0)
            continue;
        if (c->type >= CAM_FIXED && c->type <= CAM_ARC && !ZoneInView(s, &m, c->fov))
            continue;
        if (!c->limitEnabled) {
            const Vec3 axis = ThirdAxis(&m), from = Translation(&m);
            Vec3 toTarget;
            Vec3Sub(&toTarget, &target, &from);
            float facing = 0;
            Vec3Dot(&facing, &axis, &toTarget);
            if (facing < 0)
                continue; // faces more than 90 degrees away
        }
        if (!(q < bestQ))
            continue; // ties keep the earlier camera
        best = c;
        bestMatrix = m;
        bestQ = q;
    }
    if (!best) {
        FirstCameraView(set, out);
        return 1;
    }
    float fov = best->fov;
    if (best->type == CAM_FREE) {
        LookAt(&bestMatrix, &target);
        // Off the track a free camera aims where the track leads, so that it
        // pans with the bike along the road rather than across the scenery.
        Vec3 q, ahead;
        if (set->surface == 0 && CamTrackLength() > 0 &&
            CamTrackDistanceToPlane(s->trackDistance, s->lateralOffset, &q) == 0) {
            Vec3 v;
            Mat4RotateVecInv(&v, &bestMatrix, &s->velocity);
            CamTrackDistanceToPlane(s->trackDistance - 0.1f * v.z, s->lateralOffset, &ahead);
            ahead.y += target.y - q.y;
            LookAt(&bestMatrix, &ahead);
        }
        if (best->autozoomEnabled) {
            Mat4 inv;
            Mat4InverseRigid(&inv, &bestMatrix);
            Vec3 local;
            Mat4TransformPoint(&local, &inv, &s->position);
            const double z = std::fmax(local.z, 0.0001f);
            const double size = (s->zoneSize[0] + s->zoneSize[1] + s->zoneSize[2]) / 3.0f;
            const double zoom = kTwoAtanDegrees * std::atan(size / (2 * best->autozoomReference * z));
            if (!std::isnan(zoom))
                fov = static_cast<float>(zoom);
            if (fov < best->autozoomMin)
                fov = best->autozoomMin;
            if (fov > best->autozoomMax)
                fov = best->autozoomMax;
        }
    }
    out->matrix = bestMatrix;
    out->fov = fov;
    out->velocity = {0, 0, 0};
    return 0;
}

// An on-board camera in its part's frame: turned by yaw, then pitch, placed
// at position.
void OnboardLocal(const float* rotation, const Vec3* position, Mat4* m)
{
    Mat4Identity(m);
    Mat4RotateY(m, rotation[1]);
    Mat4RotateX(m, rotation[0]);
    CamSetTranslation(m, position);
}

void VehicleView(const CameraSlot* s, const VehicleCamera* c, CameraView* out)
{
    Mat4 m;
    OnboardLocal(c->rotation, &c->position, &m);
    if (c->part == 0)
        Mat4Mul(&m, &s->body, &m);
    else if (c->part == 1)
        Mat4Mul(&m, &s->second, &m);
    if (c->gyro) {
        // Level the horizon: keep the viewing direction, drop the roll.
        const Vec3 f = ThirdAxis(&m), up = {0, 1, 0}, at = Translation(&m);
        Vec3 side, u;
        Vec3Cross(&side, &up, &f);
        if (Vec3Normalize(&side, &side) == 0) {
            Vec3Cross(&u, &f, &side);
            Mat4FromAxes(&m, &side, &u, &f);
            CamSetTranslation(&m, &at);
        }
    }
    out->matrix = m;
    out->fov = c->fov;
    out->velocity = s->velocity;
}

void HelmetView(const CameraSlot* s, const HelmetCamera* c, CameraView* out)
{
    Mat4 m;
    OnboardLocal(c->rotation, &c->position, &m);
    // The helmet node's own axes turned onto the head's: X first, then Y, Z.
    Mat4 ref;
    Mat4Identity(&ref);
    Mat4PreRotateX(&ref, s->referenceRotation[0]);
    Mat4PreRotateY(&ref, s->referenceRotation[1]);
    Mat4PreRotateZ(&ref, s->referenceRotation[2]);
    Mat4 head;
    Mat4Mul(&head, &s->third, &ref);
    Mat4Mul(&out->matrix, &head, &m);
    out->fov = c->fov;
    out->velocity = s->velocity;
}

} // namespace

int CamUpdate(int selection, int slot, CameraView* out)
{
    if (slot >= CAM_SLOT_COUNT || selection < 0)
        return DefaultView(out);
    const int sets = CamTrackSetCount();
    const CameraSlot* s = slot >= 0 ? CamGetSlot(slot) : nullptr;
    if (!s || s->targetType == 0) {
        const int k = selection > 0 ? selection - 1 : selection;
        if (k >= sets)
            return DefaultView(out);
        return FirstCameraView(CamTrackSet(k), out);
    }
    int k = selection;
    if (k == 0) {
        k = 1;
        for (int i = 0; i < sets; i++) {
            if (CamTrackSet(i)->surface == s->surface) {
                k = 1 + i;
                break;
            }
        }
    }
    k--;
    if (k < sets)
        return TrackSetView(s, CamTrackSet(k), out);
    int c = k - sets;
    if (c < s->vehicleCameraCount) {
        VehicleView(s, &s->vehicleCameras[c], out);
        return 0;
    }
    c -= s->vehicleCameraCount;
    if (c >= s->helmetCameraCount)
        return DefaultView(out);
    HelmetView(s, &s->helmetCameras[c], out);
    return 0;
}
