// Trackside cameras: the camera sets of a track file, the simplified centre
// line they follow, and where each kind of camera stands and looks for a
// target.
#include "engine/scene/cameras.h"

#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/scene/scene_cfg.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The value of pi the track files' arc angles were made with.
constexpr int kSegmentFloats = 7;

// The loaded track, which owns both arrays and the cameras inside the sets. CamLoadTrackCameras
// replaces it as a whole and CamFreeTrackCameras zeroes it, so counts and pointers change
// together.
struct {
    int setCount;
    TrackCameraSet* sets;
    int segmentCount;
    TrackSegment* segments;
    float length; // L: the sum of the segment lengths
} sTrack;

// Also takes a half-read array: AllocZeroed cleared it, so sets not yet reached have null cameras
// here.
void FreeSets(TrackCameraSet* sets, int count)
{
    for (int i = 0; i < count; i++)
        MemFree(sets[i].cameras);
    MemFree(sets);
}

// count zero-filled records; null for none or when memory runs out (a count
// whose bytes exceed an int included).
template <class T> T* AllocZeroed(int count)
{
    // Dividing INT_MAX by the record size tests the product without computing it, so the
    // multiplication below cannot overflow.
    if (count <= 0 || count > INT_MAX / static_cast<int>(sizeof(T)))
        return nullptr;
    auto* p = static_cast<T*>(MemAlloc(count * static_cast<int>(sizeof(T))));
    if (p)
        std::memset(p, 0, static_cast<size_t>(count) * sizeof(T));
    return p;
}

// Which keys are read depends on the type. Fields of other kinds keep the zeros from AllocZeroed,
// so c must arrive cleared.
void ReadCamera(int cfg, int set, int i, TrackCamera* c)
{
    CfgReadInt(cfg, &c->type, "camset%d/camera%d/type", set, i);
    CfgReadFloats(cfg, &c->pos.x, 3, "camset%d/camera%d/pos", set, i);
    CfgReadFloat(cfg, &c->fov, "camset%d/camera%d/fov", set, i);
    if (c->type == CAM_FREE) {
        // A free camera's rot is a single number, the yaw; fixed and rail cameras store yaw and
        // pitch as a pair under the same key.
        CfgReadFloat(cfg, &c->yaw, "camset%d/camera%d/rot", set, i);
    } else if (c->type == CAM_FIXED || c->type == CAM_RAIL) {
        float rot[2];
        CfgReadFloats(cfg, rot, 2, "camset%d/camera%d/rot", set, i);
        c->yaw = rot[0];
        c->pitch = rot[1];
    }
    // pos2 is the far end of the path: a straight line from pos for a rail, a curve round center
    // for an arc.
    if (c->type == CAM_RAIL || c->type == CAM_ARC)
        CfgReadFloats(cfg, &c->pos2.x, 3, "camset%d/camera%d/pos2", set, i);
    if (c->type == CAM_ARC)
        CfgReadFloats(cfg, &c->center.x, 3, "camset%d/camera%d/center", set, i);
    CfgReadInt(cfg, &c->limitEnabled, "camset%d/camera%d/limit/enable", set, i);
    if (c->limitEnabled) {
        CfgReadFloat(cfg, &c->limitStart, "camset%d/camera%d/limit/start", set, i);
        CfgReadFloat(cfg, &c->limitEnd, "camset%d/camera%d/limit/end", set, i);
    }
    CfgReadInt(cfg, &c->autozoomEnabled, "camset%d/camera%d/autozoom/enable", set, i);
    if (c->autozoomEnabled) {
        CfgReadFloat(cfg, &c->autozoomReference, "camset%d/camera%d/autozoom/reference", set, i);
        CfgReadFloat(cfg, &c->autozoomMin, "camset%d/camera%d/autozoom/min", set, i);
        CfgReadFloat(cfg, &c->autozoomMax, "camset%d/camera%d/autozoom/max", set, i);
    }
}

// Reads every set of an open track camera file; 1 with nothing kept when a
// count exceeds the file's length or memory runs out.
int ReadSets(int cfg, int fileLength, TrackCameraSet** outSets, int* outCount)
{
    int count = 0;
    CfgReadInt(cfg, &count, "numcamset");
    count = std::max(count, 0);
    // Each set needs more than one byte of text, so a count above the file's length cannot be
    // real. Refusing it here avoids a huge allocation for a damaged file.
    if (count > fileLength)
        return 1;
    TrackCameraSet* sets = AllocZeroed<TrackCameraSet>(count);
    // AllocZeroed returns null for a count of 0 too, and a file without sets is not a failure.
    if (count > 0 && !sets)
        return 1;
    for (int s = 0; s < count; s++) {
        TrackCameraSet& set = sets[s];
        char name[CFG_LINE_SIZE];
        CfgReadString(cfg, name, sizeof(name), "camset%d/name", s);
        StrCopy(set.name, sizeof(set.name), name);
        CfgReadInt(cfg, &set.surface, "camset%d/surface", s);
        int cameras = 0;
        CfgReadInt(cfg, &cameras, "camset%d/numcameras", s);
        cameras = std::max(cameras, 0);
        // An impossible camera count becomes null here and so leaves through the same exit as
        // exhausted memory.
        set.cameras = cameras > fileLength ? nullptr : AllocZeroed<TrackCamera>(cameras);
        if (cameras > 0 && !set.cameras) {
            FreeSets(sets, count);
            return 1;
        }
        set.cameraCount = cameras;
        for (int i = 0; i < cameras; i++)
            ReadCamera(cfg, s, i, &set.cameras[i]);
    }
    *outSets = sets;
    *outCount = count;
    return 0;
}

// Lays the caller's segments: start distances, frames and arc angles; the
// line's length.
void BuildSegments(TrackSegment* segs, int count, const float* list, float* outLength)
{
    float sum = 0;
    for (int i = 0; i < count; i++) {
        // Seven floats per segment, in the order read below; segment 2 starts at list[14].
        const float* v = list + i * kSegmentFloats;
        TrackSegment& s = segs[i];
        // Only 1 marks a curve; a type no int can hold is a straight.
        s.type = std::fabs(v[0]) < 1e9f ? static_cast<int>(v[0]) : 0;
        s.length = v[1];
        s.radius = v[2];
        s.heading = v[3];
        s.startX = v[4];
        s.startZ = v[5];
        s.endHeight = v[6];
        // The distance of all segments before this one: lengths 100 and 50 start at 0 and 100 and
        // give a line of 150.
        s.startDistance = sum;
        Mth2DIdentity(&s.frame);
        Mth2DRotate(&s.frame, s.heading);
        Mth2DSetTranslation(&s.frame, s.startX, s.startZ);
        // Degrees turned: the length as a share of the full circle. Length 157.08 on radius 100 is
        // 157.08 / 628.32 * 360, about 90. The radius's sign gives the bend's side, so it is
        // dropped here.
        if (s.type == 1)
            s.arc = static_cast<float>(s.length / (std::fabs(s.radius) * 2 * MTH_PI) * 360);
        sum += s.length;
    }
    *outLength = sum;
}

// Negative limits count back from the finish line.
void ShiftLimits(TrackCameraSet* sets, int count, float length)
{
    for (int s = 0; s < count; s++) {
        for (int i = 0; i < sets[s].cameraCount; i++) {
            TrackCamera& c = sets[s].cameras[i];
            if (!c.limitEnabled)
                continue;
            // On a line of 1000, a start of -50 becomes 950. Without segments the length is 0 and
            // the limit stays negative.
            if (c.limitStart < 0)
                c.limitStart += length;
            if (c.limitEnd < 0)
                c.limitEnd += length;
        }
    }
}

// Where an arc camera stands for a target at point; 1 when its centre, its
// position and its end do not span a plane.
int EvalArc(const TrackCamera* c, const Vec3* point, Mat4* m, float* q)
{
    Vec3 radial, toEnd, n, third;
    Vec3Sub(&radial, &c->pos, &c->center);
    float r = 0;
    // The radius must be taken now, because radial is scaled to unit length just below.
    Vec3Length(&r, &radial);
    Vec3Sub(&toEnd, &c->pos2, &c->center);
    if (Vec3Normalize(&radial, &radial) != 0 || Vec3Normalize(&toEnd, &toEnd) != 0)
        return 1;
    // The cross product vanishes when start and end lie on one line through the centre; no plane
    // is defined then.
    Vec3Cross(&n, &toEnd, &radial);
    if (Vec3Normalize(&n, &n) != 0)
        return 1;
    // Crossing back gives the in-plane axis on the end's side, so angles grow from the camera's
    // position towards pos2 and e is positive.
    Vec3Cross(&third, &radial, &n);
    Mat4 b;
    Mat4FromAxes(&b, &radial, &n, &third);
    CamSetTranslation(&b, &c->center);
    Mat4 inv;
    Mat4InverseRigid(&inv, &b);

    // Angles in the arc's plane, 0 at the camera's position, e at its end.
    auto angle = [&inv](const Vec3* world) {
        Vec3 local;
        Mat4TransformPoint(&local, &inv, world);
        // Local x gives 0 degrees and local z gives 90. Results run from -90 to 270, so the jump
        // lies opposite the third axis.
        double a = 90.0 - std::atan2(local.x, local.z) * MTH_RAD_TO_DEG;
        if (a < -180)
            a += 360;
        return a;
    };
    const double e = angle(&c->pos2);
    double g = angle(point);
    // Holds the camera on its arc: a target at -45 degrees puts it at pos, one at 225 at pos2.
    if (g < 0)
        g = 0;
    else if (g > e)
        g = e;
    const double rad = g * MTH_DEG_TO_RAD;
    // Inverse of the angle above: cosine on x, sine on z, height 0 in the arc's plane.
    const Vec3 onArc = {static_cast<float>(r * std::cos(rad)), 0.0f, static_cast<float>(r * std::sin(rad))};
    Vec3 x, f, s, u;
    Mat4TransformPoint(&x, &b, &onArc);
    Vec3 d;
    Vec3Sub(&d, point, &x);
    Vec3LengthSq(q, &d);
    // Looking out from the centre through the camera.
    Mat4RotateVec(&f, &b, &onArc);
    const Vec3 up = {0, 1, 0};
    if (Vec3Normalize(&f, &f) != 0)
        return 1;
    // Fails when the camera faces straight up or down, where world up gives no sideways direction.
    Vec3Cross(&s, &up, &f);
    if (Vec3Normalize(&s, &s) != 0)
        return 1;
    Vec3Cross(&u, &f, &s);
    Mat4FromAxes(m, &s, &u, &f);
    Mat4RotateX(m, c->pitch);
    CamSetTranslation(m, &x);
    return 0;
}

} // namespace

// Everything new is read and built in locals first; a failed load returns 1 and leaves the
// previous track in use.
int CamLoadTrackCameras(const char* path, int segmentCount, const float* segments)
{
    int cfg = 0;
    if (CfgOpen(&cfg, path) != 0)
        return 1;
    TrackCameraSet* sets = nullptr;
    int setCount = 0;
    const int failed = ReadSets(cfg, ScnFileLength(path), &sets, &setCount);
    // Closed before the result is tested, so both outcomes release the file.
    CfgClose(cfg);
    if (failed)
        return 1;
    // Without a segment list the camera sets still load, with a line of length 0.
    if (segmentCount < 0 || !segments)
        segmentCount = 0;
    TrackSegment* segs = AllocZeroed<TrackSegment>(segmentCount);
    if (segmentCount > 0 && !segs) {
        FreeSets(sets, setCount);
        return 1;
    }
    float length = 0;
    BuildSegments(segs, segmentCount, segments, &length);
    // Needs the length from BuildSegments, and must run once per load, since it changes the limits
    // in place.
    ShiftLimits(sets, setCount, length);
    CamFreeTrackCameras();
    sTrack.sets = sets;
    sTrack.setCount = setCount;
    sTrack.segments = segs;
    sTrack.segmentCount = segmentCount;
    sTrack.length = length;
    return 0;
}

int CamFreeTrackCameras()
{
    FreeSets(sTrack.sets, sTrack.setCount);
    MemFree(sTrack.segments);
    // Leaves null pointers and zero counts, so a repeated call or a load after it finds an empty
    // track.
    std::memset(&sTrack, 0, sizeof(sTrack));
    return 0;
}

int CamTrackSetCount()
{
    return sTrack.setCount;
}

// The pointer stays valid only until the next load or free; null for an index out of range.
const TrackCameraSet* CamTrackSet(int index)
{
    return index >= 0 && index < sTrack.setCount ? &sTrack.sets[index] : nullptr;
}

float CamTrackLength()
{
    return sTrack.length;
}

// Turns a distance d along the line and a sideways offset o into a world point; 1 with a zero
// point when there are no segments.
int CamTrackDistanceToPlane(float d, float o, Vec3* out)
{
    *out = {0, 0, 0};
    const int n = sTrack.segmentCount;
    if (n == 0)
        return 1;
    const float length = sTrack.length;
    if (length > 0) {
        // The line is a closed lap: on a length of 1000, -50 becomes 950 and 2300 becomes 300.
        if (d < 0)
            d += length;
        if (d >= length)
            d = std::fmod(d, length);
    }
    int i = 0;
    // A distance exactly on a joint belongs to the earlier segment. The negated test also steps
    // past a NaN, which then falls back to segment 0.
    while (i < n && !(d <= sTrack.segments[i].startDistance + sTrack.segments[i].length))
        i++;
    if (i == n)
        i = 0;
    const TrackSegment& s = sTrack.segments[i];
    const double t = d - s.startDistance;
    float local[2] = {o, static_cast<float>(t)};
    if (s.type == 1 && s.radius != 0) {
        // The turning centre is at local (r, 0) and the point circles it at r - o. With r 100, o 0
        // and t 157.08 the angle is 1.5708 and the point is about (100, 100); r -100 gives (-100,
        // 100).
        const double r = s.radius;
        const double a = t / r;
        local[0] = static_cast<float>(r - (r - o) * std::cos(a));
        local[1] = static_cast<float>((r - o) * std::sin(a));
    }
    float world[2];
    Mth2DTransformPoint(world, &s.frame, local);
    // Segments store only their end height, so the start height is the previous one's end; the
    // first takes the last's. From 10 to 20, a quarter of the way gives 12.5.
    const float h0 = sTrack.segments[i == 0 ? n - 1 : i - 1].endHeight;
    const float h1 = s.endHeight;
    const float y = s.length != 0 ? static_cast<float>(h0 + t / s.length * (h1 - h0)) : h1;
    *out = {world[0], y, world[1]};
    return 0;
}

int CamEvalTrackCamera(const TrackCamera* cam, const Vec3* point, Mat4* outMatrix, float* outDistanceSq)
{
    // Set before anything can fail: an arc that spans no plane returns 1 with the identity and
    // FLT_MAX.
    Mat4Identity(outMatrix);
    *outDistanceSq = FLT_MAX;
    Vec3 at = cam->pos;
    switch (cam->type) {
    case CAM_ARC:
        return EvalArc(cam, point, outMatrix, outDistanceSq);
    case CAM_RAIL: {
        Vec3 rail, rel;
        Vec3Sub(&rail, &cam->pos2, &cam->pos);
        Vec3Sub(&rel, point, &cam->pos);
        float along = 0, lengthSq = 0;
        Vec3Dot(&along, &rel, &rail);
        Vec3LengthSq(&lengthSq, &rail);
        // Projects the target onto the rail and stops at its ends. For a rail from x 0 to 10 and a
        // target at x 4, 40 / 100 gives 0.4, so the camera stands at x 4. A rail of no length
        // stays at pos.
        const float t = lengthSq > 0 ? std::clamp(along / lengthSq, 0.0f, 1.0f) : 0.0f;
        Vec3MulAdd(&at, &cam->pos, &rail, t);
        // A rail camera slides but does not turn; it takes its yaw and pitch as a fixed one does.
        [[fallthrough]];
    }
    case CAM_FIXED:
        Mat4RotateY(outMatrix, cam->yaw);
        Mat4RotateX(outMatrix, cam->pitch);
        break;
    // Free cameras, and any type number the file gives that has no case here, use the yaw alone.
    default:
        Mat4RotateY(outMatrix, cam->yaw);
        break;
    }
    CamSetTranslation(outMatrix, &at);
    Vec3 d;
    Vec3Sub(&d, &at, point);
    Vec3LengthSq(outDistanceSq, &d);
    return 0;
}
