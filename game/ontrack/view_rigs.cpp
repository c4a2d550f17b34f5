// The camera rigs: each builds a camera base (columns right, up, forward;
// translation the pivot) from the bike's state, multiplies it by a head
// matrix and hands the VR output a head reference. The fall glide slides a
// headset's view on from where it was when the rider fell.
#include <cmath>

#include "game/ontrack/view_rig.h"
#include "engine/core/maths_inline.h"
#include "game/shell/settings.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"

namespace {

// The rider's neck: the head sits this far from the seat point.
constexpr float NECK_LENGTH = 0.68f * 0.7333f;
// Deceleration of the fall glide, 2 g.
constexpr float GLIDE_DECELERATION = 19.62f;
// Value handed with every head reference.
constexpr float HEAD_REFERENCE_VALUE = 1.5f;

// Translation sits in the last column, elements 3, 7 and 11; SetTranslation writes the same three.
Vec3 Origin(const Mat4* m)
{
    return Vec3{m->m[3], m->m[7], m->m[11]};
}

Vec3 V3(const float* v)
{
    return Vec3{v[0], v[1], v[2]};
}

void SetTranslation(Mat4* m, Vec3 p)
{
    m->m[3] = p.x;
    m->m[7] = p.y;
    m->m[11] = p.z;
}

// m times a translation by (x, y, z) in m's frame.
Mat4 Translated(const Mat4* m, float x, float y, float z)
{
    Mat4 t;
    Mat4Identity(&t);
    Mat4AddTranslation(&t, x, y, z);
    Mat4 out;
    Mat4Mul(&out, m, &t);
    return out;
}

Vec3 Normalized(Vec3 v)
{
    Vec3 n = v;
    Vec3Normalize(&n, &v);
    return n;
}

Vec3 Cross(Vec3 a, Vec3 b)
{
    Vec3 c;
    Vec3Cross(&c, &a, &b);
    return c;
}

void Basis(Vec3 right, Vec3 up, Vec3 forward, Mat4* out)
{
    Mat4FromAxes(out, &right, &up, &forward);
}

void HeadReference(const Mat4* reference)
{
    EngGlSetHeadMatrix(reference->m, HEAD_REFERENCE_VALUE);
}

// Steps 1-2 of the travel basis: the forward direction blended from f0
// towards the horizontal travel direction between 5 and 10 m/s.
Vec3 TravelForward(const BikeTelemetry* state, Vec3 f0)
{
    const Vec3 up0 = V3(TelMotionSlot(state, 1));
    const Vec3 v = V3(TelMotionSlot(state, 4));
    float along = 0;
    Vec3Dot(&along, &v, &up0);
    Vec3 h;
    // Takes the part of v along up0 away, leaving the motion across it. This holds only while up0
    // has unit length.
    Vec3MulAdd(&h, &v, &up0, -along);
    float s = 0;
    Vec3Length(&s, &h);
    if (s >= 10.0f)
        return Normalized(h);
    if (s > 5.0f) {
        // At 7.5 m/s k is 0.5, an even mix. It reaches 0 at 5 and 1 at 10, so the direction does
        // not jump at either limit. Below 5 m/s the travel direction is too unsteady to follow and
        // f0 is used as it is.
        const float k = (s - 5.0f) / 5.0f;
        const Vec3 n = Normalized(h);
        return Normalized(Vec3{(1 - k) * f0.x + k * n.x, (1 - k) * f0.y + k * n.y, (1 - k) * f0.z + k * n.z});
    }
    return f0;
}

// Step 3 of the travel basis: right forced horizontal, up and forward
// rebuilt square to it.
void SquareUp(Vec3 up0, Vec3 f, Vec3* right, Vec3* up, Vec3* forward)
{
    Vec3 r = Cross(up0, f);
    // Dropping the vertical part of right is what keeps the horizon level; the pitch of f survives
    // in up and forward. f must not be parallel to up0, or the cross product has no direction.
    r.y = 0.0f;
    *right = Normalized(r);
    *up = Normalized(Cross(f, *right));
    *forward = Cross(*right, *up);
}

// Used for headset frames, where the base should not pitch the view by itself. A vertical f has
// nothing left to normalize.
void Flatten(Vec3* f)
{
    f->y = 0.0f;
    *f = Normalized(*f);
}

void FillCamera(ViewCamera* camera, const Mat4* base, const Mat4* head, float fov, int kind, const BikeTelemetry* s)
{
    // The head matrix is on the right, so its angles and offsets are in the base's axes, not the
    // world's.
    Mat4Mul(&camera->matrix, base, head);
    camera->fov = fov;
    camera->kind = kind;
    camera->velocity = V3(TelVelocity(s));
}

// Call it after FillCamera, because it copies the velocity from the camera. Frames without a
// headset leave the stored base alone; ViewFallGlide starts from the last one stored.
void StoreVrBase(const ViewFrame* frame, const Mat4* base, const ViewCamera* camera)
{
    if (!frame->vr)
        return;
    *frame->vrBase = *base;
    *frame->vrVelocity = camera->velocity;
}

} // namespace

void ViewLevelBasis(Vec3 f, int vr, Mat4* out)
{
    if (vr)
        Flatten(&f);
    // f must have unit length: right is then square to it and up comes out at unit length without
    // another normalization. A vertical f gives no right axis.
    const Vec3 right = Normalized(Cross(Vec3{0.0f, 1.0f, 0.0f}, f));
    Basis(right, Cross(f, right), f, out);
}

void ViewTravelBasis(const BikeTelemetry* state, Vec3 f0, int vr, Mat4* out)
{
    Vec3 right, up, f;
    SquareUp(V3(TelMotionSlot(state, 1)), TravelForward(state, f0), &right, &up, &f);
    if (vr)
        Flatten(&f);
    Basis(right, up, f, out);
}

void ViewRollFollow(Mat4* base, const Mat4* pose, float tilt)
{
    Vec3 u = Mat4Column(*pose, 1);
    // Seen in base's axes, the sideways and upward parts of the pose's up axis give the roll
    // between the two. A lean of 30 degrees towards right with a tilt of 0.5 rolls the base by
    // -15; a tilt of 0 keeps the horizon level and 1 follows the whole lean.
    Mat4RotateVecInv(&u, base, &u);
    const float r = static_cast<float>(std::atan2(u.x, u.y)) * MTH_RAD_TO_DEG_F;
    Mat4RotateZ(base, -r * tilt);
}

void ViewRigDynamicOnboard(const ViewFrame* frame, ViewCamera* camera)
{
    const ProfileSettings& p = gProfileSettings;
    const BikeTelemetry* s = frame->state;
    const float fa = TelRiderForeAft(s);
    // With a headset the rider looks back by turning, so the button has no effect on the eye
    // position.
    const int back = frame->lookBack && !frame->vr;

    float z = frame->seat[0];
    // Beyond a fore-aft value of 1 the seat point itself slides back, about 0.11 for each further
    // unit: 1.5 gives 0.055.
    if (fa > 1.0f)
        z -= (fa - 1.0f) * 0.15f * 0.7333f;
    if (back)
        z -= 0.3f;
    const Mat4 seatPoint = Translated(Mat4View(TelRiderViewPose(s)), TelRiderLateral(s) * 0.1f, frame->seat[1], z);
    float neck = 45.0f;
    // The angle is measured up from forward, so a smaller one puts the head lower and further
    // ahead. A fore-aft value of 1 gives 35 degrees, 0 gives 45 and -1 gives 50. Looking back
    // keeps 45 so that rider movement does not swing the neck.
    if (!back)
        neck = fa >= 0 ? 45.0f - 10.0f * fa : 45.0f - 5.0f * fa;
    const double n = neck * MTH_DEG_TO_RAD;
    const Mat4 headPose = Translated(&seatPoint, 0.0f, NECK_LENGTH * static_cast<float>(std::sin(n)),
                                     NECK_LENGTH * static_cast<float>(std::cos(n)));

    Mat4 base;
    if (p.viewMode)
        ViewTravelBasis(s, Mat4Column(headPose, 2), frame->vr, &base);
    else
        ViewLevelBasis(Mat4Column(headPose, 2), frame->vr, &base);
    // The roll comes before the translation is set, and only a share of it is passed on, so the
    // view can stay more level than the head pose it sits on.
    ViewRollFollow(&base, &headPose, p.tilt);
    SetTranslation(&base, Origin(&headPose));

    // At full pitch setting the base pitch is 25 degrees with the rider centred and 20 at a
    // fore-aft value of 1 or -1.
    const float p0 = p.pitch * (25.0f - 5.0f * std::fabs(fa));
    ViewHead head;
    ViewHeadFor(frame, p.dynamicShift, p.freeLook, 0, &head);
    Mat4 h;
    ViewOnboardHead(frame, &head, p0, &h);
    FillCamera(camera, &base, &h, p.fov, VIEW_KIND_ONBOARD, s);

    // Built from the rider's pose alone, so the seat setting, neck, look angles and tilt do not
    // move the reference.
    const Mat4 reference = Translated(Mat4View(TelRiderViewPose(s)), 0.0f, 0.2f, 1.4f);
    HeadReference(&reference);
    StoreVrBase(frame, &base, camera);
}

void ViewRigStaticOnboard(const ViewFrame* frame, ViewCamera* camera)
{
    const ProfileSettings& p = gProfileSettings;
    const BikeTelemetry* s = frame->state;
    const Mat4* tcam = Mat4View(TelTCamPose(s));
    // The seat holds fore-aft first and height second, so the two swap places here. The eye is
    // fixed to this pose and does not follow the rider's movement.
    Vec3 e = {0.0f, frame->seat[1], frame->seat[0]};
    if (frame->lookBack && !frame->vr)
        e.z -= 0.3f;
    if (p.staticOffset) {
        e.y += 0.035f;
        e.z -= 0.05f;
    }
    Vec3 eye;
    Mat4TransformPoint(&eye, tcam, &e);

    Mat4 base;
    if (p.viewMode)
        ViewTravelBasis(s, Mat4Column(*tcam, 2), frame->vr, &base);
    else
        ViewLevelBasis(Mat4Column(*tcam, 2), frame->vr, &base);
    ViewRollFollow(&base, tcam, p.tilt);
    SetTranslation(&base, eye);

    ViewHead head;
    // The shift is always on in this view, whatever the dynamicShift setting says.
    ViewHeadFor(frame, 1, p.freeLook, 0, &head);
    Mat4 h;
    ViewOnboardHead(frame, &head, 25.0f * p.pitch, &h);
    FillCamera(camera, &base, &h, p.fov, VIEW_KIND_ONBOARD, s);

    const Mat4 reference = Translated(tcam, 0.0f, -0.15f, 1.1f);
    HeadReference(&reference);
    StoreVrBase(frame, &base, camera);
}

void ViewRigExternal(const ViewFrame* frame, ViewCamera* camera)
{
    const ProfileSettings& p = gProfileSettings;
    const BikeTelemetry* s = frame->state;
    const float h = p.extHeight, d = p.extDistance;
    // The eye's place in the base frame: 1.35 up and 3.5 behind the pivot, with the profile's
    // height and distance added.
    const float ye = 1.35f + h, ze = -3.5f - d;
    const Vec3 w0 = V3(TelContactPoint(&s->wheels[0])), w1 = V3(TelContactPoint(&s->wheels[1]));
    const Vec3 mid = {(w0.x + w1.x) * 0.5f, (w0.y + w1.y) * 0.5f, (w0.z + w1.z) * 0.5f};

    Vec3 right, up, f;
    // The headset view takes a level right axis from world up and ignores both extMode and
    // lookBack.
    if (frame->vr) {
        f = V3(TelMotionSlot(s, 0));
        right = Normalized(Cross(Vec3{0.0f, 1.0f, 0.0f}, f));
        up = Cross(f, right);
    } else {
        const Vec3 f0 = V3(TelMotionSlot(s, 0));
        Vec3 travel = p.extMode ? TravelForward(s, f0) : f0;
        // Turning the travel direction round puts the eye, which stays at negative z, ahead of the
        // bike and facing it.
        if (frame->lookBack)
            travel = Vec3{-travel.x, -travel.y, -travel.z};
        SquareUp(V3(TelMotionSlot(s, 1)), travel, &right, &up, &f);
    }
    Mat4 base;
    Basis(right, up, f, &base);
    Vec3 pivot = mid;
    // Slides the pivot along right with the sine of the lean: 30 degrees moves it 0.2.
    if (p.extLeanOffset)
        Vec3MulAdd(&pivot, &pivot, &right, 0.4f * static_cast<float>(std::sin(TelViewLeanAngle(s) * MTH_DEG_TO_RAD)));
    SetTranslation(&base, pivot);

    Mat4 he;
    Mat4Identity(&he);
    if (frame->vr) {
        Mat4RotateY(&he, frame->vrAngles[0]);
        Mat4RotateX(&he, frame->vrAngles[1]);
        Mat4RotateZ(&he, -frame->vrAngles[2]);
        Mat4AddTranslation(&he, frame->vrPosition[0], frame->vrPosition[1] + ye, frame->vrPosition[2] + ze);
    } else {
        // The angle of the line from the eye to the point 1.35 above the pivot, so that the bike
        // stays in view as the height changes. A height setting of 0 gives 0; 1 with a distance of
        // 0 gives atan2(1, 3.5), about 16 degrees.
        const float p0 = static_cast<float>(std::atan2(ye - 1.35f, -ze)) * MTH_RAD_TO_DEG_F;
        ViewHead head;
        ViewHeadFor(frame, 0, p.freeLook && p.extFreeLook, 0, &head);
        // Moves the eye nearer at rest and further off with speed and acceleration. Standing still
        // adds 0.2, a steady 15 m/s adds 0, and 0.9 g of forward acceleration takes away another
        // 0.1.
        if (p.extDynamic)
            head.offset[2] += 0.2f - TelMotionSlot(s, 2)[2] / 9.0f - TelSpeed(s) / 75.0f;
        // Head angles and offsets are not applied when looking back, though ViewHeadFor has
        // already reported them through used. The eye stands 0.2 further off.
        if (frame->lookBack) {
            Mat4RotateX(&he, p0);
            Mat4AddTranslation(&he, 0.0f, ye, ze - 0.2f);
        } else {
            // The image turns with the roll here, the other way to the
            // onboard views: the eye is behind the bike, not on it.
            Mat4RotateY(&he, frame->lookYaw + head.yaw);
            Mat4RotateX(&he, p0 + head.pitch);
            Mat4RotateZ(&he, head.roll);
            Mat4AddTranslation(&he, head.offset[0], ye + head.offset[1], ze + head.offset[2]);
        }
    }
    FillCamera(camera, &base, &he, 75.0f, VIEW_KIND_EXTERNAL, s);

    // Lies 0.15 above and 1.3 ahead of the eye's resting place, and moves with the same height and
    // distance settings.
    const Mat4 reference = Translated(&base, 0.0f, 1.5f + h, -2.2f - d);
    HeadReference(&reference);
    // The stored base includes the eye's offset, unlike the camera's own base. The glide adds only
    // the headset pose, so without this it would start at the pivot near the ground.
    if (frame->vr) {
        *frame->vrBase = Translated(&base, 0.0f, ye, ze);
        *frame->vrVelocity = camera->velocity;
    }
}

void ViewRigPlatform(const ViewFrame* frame, ViewCamera* camera)
{
    const ProfileSettings& p = gProfileSettings;
    const BikeTelemetry* s = frame->state;
    const Vec3 w0 = V3(TelContactPoint(&s->wheels[0])), w1 = V3(TelContactPoint(&s->wheels[1]));
    const Vec3 mid = {(w0.x + w1.x) * 0.5f, (w0.y + w1.y) * 0.5f, (w0.z + w1.z) * 0.5f};

    Mat4 base;
    if (p.viewMode) {
        ViewTravelBasis(s, Mat4Column(*Mat4View(TelTCamPose(s)), 2), frame->vr, &base);
    } else {
        // Runs from the second wheel's contact point to the first's, so the platform pitches with
        // the ground under the bike. A headset frame drops that pitch.
        Vec3 f = Normalized(Vec3{w0.x - w1.x, w0.y - w1.y, w0.z - w1.z});
        if (frame->vr)
            Flatten(&f);
        const Vec3 right = Normalized(Cross(Vec3{0.0f, 1.0f, 0.0f}, f));
        const Vec3 up = Normalized(Cross(f, right));
        Basis(right, up, Cross(right, up), &base);
    }
    // The platform leans with a share of the bike's roll; the eye frame
    // takes back what the horizon should not show.
    Vec3 u = Mat4Column(*Mat4View(TelChassisPose(s)), 1);
    Mat4RotateVecInv(&u, &base, &u);
    // The chassis roll seen from the base, scaled to the share the platform shows.
    const float q = static_cast<float>(std::atan2(u.x, u.y)) * MTH_RAD_TO_DEG_F * p.simPlatformScale;
    Mat4RotateZ(&base, -q);
    SetTranslation(&base, mid);

    Mat4 platform;
    Mat4Identity(&platform);
    // Gives back all but the tilt share. A roll of 40 with a platform scale of 0.5 leans the
    // platform by 20; a tilt of 0.25 takes back 15, leaving the eye frame 5.
    Mat4RotateZ(&platform, q * (1.0f - p.tilt));
    const float fore = frame->lookBack && !frame->vr ? frame->seat[0] - 0.3f : frame->seat[0];
    // The eye's offset follows the leaned platform's axes, not the levelled eye frame, so the eye
    // swings sideways as the platform leans.
    Mat4AddTranslation(&platform, 0.0f, p.simPlatformHeight + frame->seat[1], fore);
    Mat4Mul(&base, &base, &platform);

    ViewHead head;
    // The last flag leaves joystick yaw and pitch unlimited; roll is still held to 180 either way.
    ViewHeadFor(frame, 1, p.freeLook, 1, &head);
    Mat4 h;
    ViewOnboardHead(frame, &head, 25.0f * p.pitch, &h);
    FillCamera(camera, &base, &h, p.fov, VIEW_KIND_PLATFORM, s);

    const Mat4 reference = Translated(&base, 0.0f, 0.2f, 1.4f);
    HeadReference(&reference);
    StoreVrBase(frame, &base, camera);
}

void ViewFallGlide(const ViewFrame* frame, ViewCamera* camera)
{
    Vec3 v = *frame->vrVelocity;
    // The glide is level: without a vertical speed the stored height is kept.
    v.y = 0.0f;
    float speed = 0;
    Vec3Length(&speed, &v);
    // Time to come to rest: 19.62 m/s takes 1 s and covers 9.81 m.
    const float stop = speed / GLIDE_DECELERATION;
    const Vec3 dir = Normalized(v);

    *frame->fallenMs += frame->elapsedMs;
    const float elapsed = static_cast<float>(*frame->fallenMs) / 1000.0f;
    // Held at the stopping time, or the braking term would outgrow the speed term and slide the
    // view backwards.
    const float t = elapsed < stop ? elapsed : stop;
    // Works on a copy and computes the whole path from the start each frame, so the glide does not
    // depend on frame length and the stored base must stay unchanged while it lasts.
    Mat4 base = *frame->vrBase;
    const float along = -0.5f * GLIDE_DECELERATION * t * t;
    Mat4AddTranslation(&base, v.x * t + along * dir.x, v.y * t + along * dir.y, v.z * t + along * dir.z);

    Mat4 head;
    Mat4Identity(&head);
    // Only the headset turns the view now; the pitch setting and the other look inputs play no
    // part.
    Mat4RotateY(&head, frame->vrAngles[0]);
    Mat4RotateX(&head, frame->vrAngles[1]);
    Mat4RotateZ(&head, -frame->vrAngles[2]);
    Mat4AddTranslation(&head, frame->vrPosition[0], frame->vrPosition[1], frame->vrPosition[2]);
    Mat4Mul(&camera->matrix, &base, &head);
    camera->fov = gProfileSettings.fov;
    // UpdateDirt switches the visor dirt off for this kind.
    camera->kind = VIEW_KIND_EXTERNAL;
    if (elapsed > stop)
        camera->velocity = Vec3{0.0f, 0.0f, 0.0f};
    else
        camera->velocity = Vec3{v.x - GLIDE_DECELERATION * t * dir.x, v.y - GLIDE_DECELERATION * t * dir.y,
                                v.z - GLIDE_DECELERATION * t * dir.z};

    const Mat4 reference = Translated(&base, 0.0f, 0.0f, 1.1f);
    HeadReference(&reference);
}
