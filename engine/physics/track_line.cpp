// Track lines and their fitted segments.
//
// "TL " file (little-endian): "TL \0"; int n; n x (float centre distance,
// float lateral offset).
//
// The fit halves the centre-distance range until each piece passes as a
// straight or a circular arc within 1.0 m of length, 0.1 m at the middle and
// 2 degrees of direction. A piece that never passes (an offset that jumps)
// ends as a straight once it is shorter than the distance tolerance.
#include "engine/physics/track_line.h"

#include "engine/core/intersect.h"
#include "engine/core/mem.h"
#include "engine/core/vfs.h"
#include "engine/physics/centre_line.h"

#include <cmath>
#include <cstring>

namespace {

// Deep enough for a piece of a millimetre on any real circuit; a backstop
// for centre lines so long that pieces cannot shrink below the tolerance.
constexpr int kMaxFitDepth = 48;

struct LineSlots {
    TrackLine* lines[TLN_MAX_LINES];
};

LineSlots gTrackLines;

TrackLine* LineAt(int handle)
{
    if (handle < 1 || handle > TLN_MAX_LINES)
        return nullptr;
    return gTrackLines.lines[handle - 1];
}

bool ClosedLine(const TrackLine* line)
{
    return line->surface && !line->surface->main.open;
}

float Dist(const TrackLine* line, int i)
{
    return line->points[2 * i];
}

// The point pair i, i + 1 that interpolates distance d: 0 up to point 1,
// else the last point below d (the last point itself beyond it).
int PairAt(const TrackLine* line, float d)
{
    const int n = line->pointCount;
    if (d <= Dist(line, 1))
        return 0;
    int i = 1;
    while (i + 1 < n && d > Dist(line, i + 1))
        i++;
    return i;
}

// a + (d - da) / (db - da) x (b - a); a when the span is empty.
float Lerp(float a, float b, float d, float da, float db)
{
    const float span = db - da;
    if (!(span > 0))
        return a;
    return a + (d - da) / span * (b - a);
}

float Angle2(const Vec3& a, const Vec3& b)
{
    float dot;
    Vec3Dot(&dot, &a, &b);
    dot = dot < -1 ? -1 : (dot > 1 ? 1 : dot);
    return static_cast<float>(std::acos(static_cast<double>(dot)) * MTH_RAD_TO_DEG);
}

// Unit x-z vector of (dx, dz), zero when it has no length.
Vec3 UnitXZ(float dx, float dz)
{
    Vec3 v = {dx, 0, dz}, u = {0, 0, 0};
    Vec3Normalize(&u, &v);
    return u;
}

// Frame of a piece that starts at p heading along the unit x-z vector dir.
void FrameOf(Mat2D* frame, const Vec3& dir, const Vec3& p)
{
    Mth2DIdentity(frame);
    frame->m[0] = dir.z;
    frame->m[1] = dir.x;
    frame->m[2] = p.x;
    frame->m[3] = -dir.x;
    frame->m[4] = dir.z;
    frame->m[5] = p.z;
}

int Append(TrackLine* line, const TrackLineSegment& seg)
{
    if (line->segmentCount >= line->segmentCapacity) {
        const int capacity = line->segmentCapacity > 0 ? line->segmentCapacity * 2 : 100;
        if (capacity > 0x7fffffff / static_cast<int>(sizeof(TrackLineSegment)))
            return 1;
        void* grown = MemRealloc(line->segments, capacity * static_cast<int>(sizeof(TrackLineSegment)));
        if (!grown)
            return 1;
        line->segments = static_cast<TrackLineSegment*>(grown);
        line->segmentCapacity = capacity;
    }
    line->segments[line->segmentCount++] = seg;
    return 0;
}

void StartEnd(TrackLineSegment* seg, const Vec3& a, const Vec3& b)
{
    seg->startX = a.x;
    seg->startY = 0;
    seg->startZ = a.z;
    seg->endX = b.x;
    seg->endY = 0;
    seg->endZ = b.z;
}

int TryStraight(TrackLine* line, const Vec3& A, const Vec3& B, const Vec3& M, float m, const Vec3& Da, const Vec3& Db,
                float c, float t, float e, bool force)
{
    const float chord = Vec3DistanceF(&A, &B);
    Vec3 mid;
    Vec3Add(&mid, &A, &B);
    Vec3Scale(&mid, &mid, 0.5f);
    if (!force && !(Angle2(Da, Db) < e && std::fabs(chord - m) < c && Vec3DistanceF(&M, &mid) < t))
        return -1;
    TrackLineSegment seg;
    std::memset(&seg, 0, sizeof(seg));
    seg.kind = CENTRE_SEG_STRAIGHT;
    seg.length = chord;
    StartEnd(&seg, A, B);
    FrameOf(&seg.frame, UnitXZ(B.x - A.x, B.z - A.z), A);
    return Append(line, seg);
}

int TryArc(TrackLine* line, const Vec3& A, const Vec3& B, const Vec3& M, float m, const Vec3& Da, const Vec3& Db,
           float c, float t, float e)
{
    const Vec3 na = {Da.z, 0, -Da.x};
    const Vec3 nc = UnitXZ(B.z - A.z, -(B.x - A.x));
    float s, u;
    if (MthLineIntersect2D(&A, &na, &M, &nc, &s, &u))
        return -1;
    Vec3 K;
    Vec3MulAdd(&K, &A, &na, s);
    const float r = std::fabs(s);
    Vec3 mid, toMid, onCircle;
    Vec3Add(&mid, &A, &B);
    Vec3Scale(&mid, &mid, 0.5f);
    toMid = UnitXZ(mid.x - K.x, mid.z - K.z);
    Vec3MulAdd(&onCircle, &K, &toMid, r);
    if (!(Vec3DistanceF(&onCircle, &M) < t))
        return -1;
    const Vec3 ka = UnitXZ(A.x - K.x, A.z - K.z);
    const Vec3 kb = UnitXZ(B.x - K.x, B.z - K.z);
    float dot;
    Vec3Dot(&dot, &ka, &kb);
    const float angle = static_cast<float>(std::acos(static_cast<double>(dot)));
    if (!(std::fabs(m - angle * r) < c))
        return -1;
    const Vec3 tangent = s < 0 ? Vec3{-kb.z, 0, kb.x} : Vec3{kb.z, 0, -kb.x};
    if (!(Angle2(tangent, Db) < e))
        return -1;
    TrackLineSegment seg;
    std::memset(&seg, 0, sizeof(seg));
    seg.kind = CENTRE_SEG_ARC;
    seg.length = angle * r;
    StartEnd(&seg, A, B);
    seg.radius = r;
    seg.centreX = K.x;
    seg.centreY = 0;
    seg.centreZ = K.z;
    seg.angle = angle;
    seg.turn = s < 0 ? 1 : 0;
    FrameOf(&seg.frame, Da, A);
    return Append(line, seg);
}

int Fit(TrackLine* line, float a, float b, float c, float t, float e, int depth)
{
    Vec3 A, B, M, Da, Db;
    TlnPointAt(line, a, &A);
    TlnPointAt(line, b, &B);
    TlnPointAt(line, (a + b) / 2, &M);
    const float m = TlnArcLengthAt(line, b) - TlnArcLengthAt(line, a);
    TlnDirectionAt(line, a, &Da);
    TlnDirectionAt(line, b, &Db);
    int status = TryStraight(line, A, B, M, m, Da, Db, c, t, e, false);
    if (status < 0)
        status = TryArc(line, A, B, M, m, Da, Db, c, t, e);
    if (status >= 0)
        return status;
    // Around a jump in the offset no piece ever fits: a short enough piece
    // (or one too deep down, or not a number at all) is kept as a straight.
    const float w = a + (b - a) / 2;
    if (!(b - a >= t) || depth >= kMaxFitDepth || w <= a || w >= b)
        return TryStraight(line, A, B, M, m, Da, Db, c, t, e, true);
    if (Fit(line, a, w, c, t, e, depth + 1))
        return 1;
    return Fit(line, w, b, c, t, e, depth + 1);
}

void Summarise(const TrackLineSegment& seg, TrackLineSummary* summary)
{
    summary->kind = seg.kind;
    summary->length = seg.length;
    summary->radius = seg.kind == CENTRE_SEG_ARC ? (seg.turn ? -seg.radius : seg.radius) : 0.0f;
    summary->reserved = 0;
}

// Distance from the world point (x, z) to a segment, and the fraction of the
// segment up to the point nearest to it.
float SegmentGap(const TrackLineSegment& seg, float x, float z, float* fraction)
{
    const float world[2] = {x, z};
    float local[2];
    Mth2DInvTransformPoint(local, &seg.frame, world);
    const float u = local[0], v = local[1];
    if (seg.kind == CENTRE_SEG_STRAIGHT) {
        const float l = seg.length;
        if (v < 0) {
            *fraction = 0;
            return std::sqrt(u * u + v * v);
        }
        if (v > l) {
            *fraction = 1;
            return std::sqrt((v - l) * (v - l) + u * u);
        }
        *fraction = l > 0 ? v / l : 0;
        return std::fabs(u);
    }
    const float r = seg.radius, g = seg.angle;
    float p, t;
    if (!seg.turn) {
        p = u - r;
        t = static_cast<float>(std::atan2(static_cast<double>(p), static_cast<double>(v))) + MTH_HALF_PI_F;
        if (t > MTH_PI_F)
            t -= 2 * MTH_PI_F;
    } else {
        p = u + r;
        t = MTH_HALF_PI_F - static_cast<float>(std::atan2(static_cast<double>(p), static_cast<double>(v)));
        if (t < -MTH_PI_F)
            t += 2 * MTH_PI_F;
    }
    if (t < 0) {
        *fraction = 0;
        return std::sqrt(u * u + v * v);
    }
    if (t > g) {
        // The end point: the start turned about the centre by g.
        const float cg = static_cast<float>(std::cos(static_cast<double>(g)));
        const float sg = static_cast<float>(std::sin(static_cast<double>(g)));
        const float eu = seg.turn ? -r + r * cg : r - r * cg;
        const float ev = r * sg;
        *fraction = 1;
        return std::sqrt((u - eu) * (u - eu) + (v - ev) * (v - ev));
    }
    *fraction = g > 0 ? t / g : 0;
    return std::fabs(std::sqrt(p * p + v * v) - r);
}

// True when a segment is surely farther from (x, z) than bestGap, found
// without trigonometry: every point of a segment lies within its length of
// its start, and every point of an arc on its circle. The slack, 1 cm and
// 1e-5 of the sizes at hand, is far above the rounding of SegmentGap (a few
// parts in 1e7 of them), so a segment that could tie is always measured.
bool Refused(const TrackLineSegment& seg, float x, float z, float bestGap)
{
    const float dx = x - seg.frame.m[2], dz = z - seg.frame.m[5];
    const float r = seg.kind == CENTRE_SEG_ARC ? seg.radius : 0.0f, l = seg.length;
    const float slack = 1e-2f + 1e-5f * (std::fabs(dx) + std::fabs(dz) + r + l);
    const float reach = bestGap + l + slack;
    if (dx * dx + dz * dz > reach * reach)
        return true;
    if (seg.kind == CENTRE_SEG_STRAIGHT)
        return false; // measured in full for no more than the ring below
    const float world[2] = {x, z};
    float local[2];
    Mth2DInvTransformPoint(local, &seg.frame, world);
    const float p = seg.turn ? local[0] + r : local[0] - r;
    return std::fabs(std::sqrt(p * p + local[1] * local[1]) - r) > bestGap + slack;
}

void Report(const TrackLine* line, int index, float fraction, TrackLineSummary* summary)
{
    Summarise(line->segments[index], summary);
    summary->distance = fraction * line->segments[index].length;
}

// The centre line itself, a point about every 4 m.
int FollowCentre(TrackLine* line, float length)
{
    const double count = std::ceil(static_cast<double>(length) * 0.25);
    if (!(count >= 2) || count > 0x0fffffff)
        return 1;
    const int n = static_cast<int>(count);
    line->points = static_cast<float*>(MemAlloc(n * 8));
    if (!line->points)
        return 1;
    const float step = length / static_cast<float>(n);
    for (int j = 0; j < n; j++) {
        line->points[2 * j] = step * static_cast<float>(j);
        line->points[2 * j + 1] = 0;
    }
    line->pointCount = n;
    return 0;
}

int BuildArcLengths(TrackLine* line)
{
    const int n = line->pointCount;
    line->arcLengths = static_cast<float*>(MemAlloc(n * 4));
    if (!line->arcLengths)
        return 1;
    Vec3 p, q;
    TlnPointAt(line, 0, &p);
    float sum = 0;
    for (int j = 0; j < n; j++) {
        TlnPointAt(line, Dist(line, j), &q);
        sum += Vec3DistanceF(&q, &p);
        line->arcLengths[j] = sum;
        p = q;
    }
    Vec3 end;
    TlnPointAt(line, ClosedLine(line) ? Dist(line, 0) : line->centreLength, &end);
    line->totalLength = sum + Vec3DistanceF(&end, &p);
    return 0;
}

void Release(TrackLine* line)
{
    TlnFreeSegments(line);
    TlnFreeData(line);
    MemFree(line);
}

} // namespace

int TlnReadFile(TrackLine* line, const char* path)
{
    std::memset(line, 0, sizeof(*line));
    int file;
    if (VfsOpen(&file, path))
        return 1;
    int status = 1;
    char magic[4];
    int32_t n = 0;
    if (VfsRead(file, 4, magic) == 4 && std::memcmp(magic, "TL \0", 4) == 0 && VfsRead(file, 4, &n) == 4) {
        const int start = VfsTell(file);
        VfsSeek(file, 0, 2);
        const int left = VfsTell(file) - start;
        VfsSeek(file, start, 0);
        if (n >= 2 && n <= left / 8) {
            line->points = static_cast<float*>(MemAlloc(n * 8));
            if (line->points && VfsRead(file, n * 8, line->points) == n * 8) {
                status = 0;
                for (int i = 0; i < 2 * n && !status; i++)
                    status = std::isfinite(line->points[i]) ? 0 : 1;
            }
            if (status) {
                MemFree(line->points);
                line->points = nullptr;
            } else {
                line->pointCount = n;
            }
        }
    }
    VfsClose(file);
    return status;
}

void TlnOffsetAt(const TrackLine* line, float distance, float* offset)
{
    const float L = line->centreLength;
    float d = distance;
    if (ClosedLine(line)) {
        if (L > 0) {
            if (d < 0)
                d += L;
            if (d >= L)
                d = std::fmod(d, L);
        }
    } else {
        d = d < 0 ? 0 : (d > L ? L : d);
    }
    const int n = line->pointCount;
    const float* off = line->points + 1;
    const int i = PairAt(line, d);
    if (i == n - 1) {
        if (ClosedLine(line))
            *offset = Lerp(off[2 * i], off[0], d, Dist(line, i), L);
        else
            *offset = off[2 * i];
        return;
    }
    *offset = Lerp(off[2 * i], off[2 * i + 2], d, Dist(line, i), Dist(line, i + 1));
}

void TlnPointAt(const TrackLine* line, float distance, Vec3* point)
{
    float offset, x, z;
    TlnOffsetAt(line, distance, &offset);
    SrfCentreFindSegment(&line->surface->main, distance, offset, &x, &z);
    point->x = x;
    point->y = 0;
    point->z = z;
}

void TlnDirectionAt(const TrackLine* line, float distance, Vec3* direction)
{
    Vec3 ahead, behind;
    TlnPointAt(line, distance + 0.5f, &ahead);
    TlnPointAt(line, distance - 0.5f, &behind);
    *direction = UnitXZ(ahead.x - behind.x, ahead.z - behind.z);
}

float TlnArcLengthAt(const TrackLine* line, float distance)
{
    const int n = line->pointCount;
    const int i = PairAt(line, distance);
    const float* arc = line->arcLengths;
    if (i == n - 1)
        return Lerp(arc[i], line->totalLength, distance, Dist(line, i), line->centreLength);
    return Lerp(arc[i], arc[i + 1], distance, Dist(line, i), Dist(line, i + 1));
}

int TlnInitSegments(TrackLine* line)
{
    TlnFreeSegments(line);
    line->segments = static_cast<TrackLineSegment*>(MemAlloc(100 * static_cast<int>(sizeof(TrackLineSegment))));
    if (!line->segments)
        return 1;
    line->segmentCapacity = 100;
    return TlnBuildSegments(line, 0, line->centreLength, 1.0f, 0.1f, 2.0f);
}

int TlnBuildSegments(TrackLine* line, float a, float b, float lengthTolerance, float distanceTolerance,
                     float angleTolerance)
{
    return Fit(line, a, b, lengthTolerance, distanceTolerance, angleTolerance, 0);
}

int TlnFindSegmentFull(const TrackLine* line, float x, float z, TrackLineSummary* summary)
{
    int best = -1;
    float bestGap = 0, bestFraction = 0;
    for (int k = 0; k < line->segmentCount; k++) {
        float fraction;
        const float gap = SegmentGap(line->segments[k], x, z, &fraction);
        if (best < 0 || gap <= bestGap) {
            best = k;
            bestGap = gap;
            bestFraction = fraction;
        }
    }
    if (best >= 0)
        Report(line, best, bestFraction, summary);
    return best;
}

// The same answer as the full scan, bit for bit: the smallest gap wins and a
// later segment wins ties, which does not depend on the order of measuring.
// The segment whose start lies nearest is measured first, so that most arcs
// are then refused by a bound and never reach their arctangent.
int TlnFindSegment(const TrackLine* line, float x, float z, TrackLineSummary* summary)
{
    const int n = line->segmentCount;
    if (n <= 0)
        return -1;
    float bestFraction;
    float bestGap = SegmentGap(line->segments[0], x, z, &bestFraction);
    int best = 0; // a first gap that is not a number is never beaten, as in the full scan
    const auto consider = [&](int k) {
        float fraction;
        const float gap = SegmentGap(line->segments[k], x, z, &fraction);
        if (gap < bestGap || (gap == bestGap && k > best)) {
            best = k;
            bestGap = gap;
            bestFraction = fraction;
        }
    };
    int nearest = 0;
    float nearestSq = 0;
    for (int k = 0; k < n; k++) {
        const Mat2D& f = line->segments[k].frame;
        const float dx = x - f.m[2], dz = z - f.m[5];
        const float sq = dx * dx + dz * dz;
        if (k == 0 || sq < nearestSq) {
            nearest = k;
            nearestSq = sq;
        }
    }
    // The point usually lies along the segment that starts before the
    // nearest start.
    const int before = nearest > 0 ? nearest - 1 : n - 1;
    if (before != 0)
        consider(before);
    if (nearest != 0 && nearest != before)
        consider(nearest);
    for (int k = 1; k < n; k++) {
        if (k == nearest || k == before || Refused(line->segments[k], x, z, bestGap))
            continue;
        consider(k);
    }
    Report(line, best, bestFraction, summary);
    return best;
}

void TlnNextSegment(const TrackLine* line, int index, int* next, TrackLineSummary* summary)
{
    const int k = index + 1 < line->segmentCount ? index + 1 : 0;
    *next = k;
    Summarise(line->segments[k], summary);
}

void TlnFreeSegments(TrackLine* line)
{
    MemFree(line->segments);
    line->segments = nullptr;
    line->segmentCapacity = 0;
    line->segmentCount = 0;
}

void TlnFreeData(TrackLine* line)
{
    MemFree(line->points);
    MemFree(line->arcLengths);
    line->points = nullptr;
    line->arcLengths = nullptr;
    line->pointCount = 0;
}

int TlnLoad(const TrackSurface* surface, int* handle, const char* path, int allowMissing, int noSegments)
{
    *handle = 0;
    int slot = 0;
    while (slot < TLN_MAX_LINES && gTrackLines.lines[slot])
        slot++;
    if (slot == TLN_MAX_LINES)
        return 1;
    auto* line = static_cast<TrackLine*>(MemAlloc(sizeof(TrackLine)));
    if (!line)
        return 1;
    std::memset(line, 0, sizeof(*line));
    float length = 0;
    SrfCentreLength(surface, &length);
    if (TlnReadFile(line, path) && (!allowMissing || FollowCentre(line, length))) {
        Release(line);
        return 1;
    }
    line->surface = surface;
    line->centreLength = length;
    if (BuildArcLengths(line) || (!noSegments && TlnInitSegments(line))) {
        Release(line);
        return 1;
    }
    gTrackLines.lines[slot] = line;
    *handle = slot + 1;
    return 0;
}

int TlnEval(int handle, float distance, float* lateral)
{
    const TrackLine* line = LineAt(handle);
    if (!line)
        return 1;
    TlnOffsetAt(line, distance, lateral);
    return 0;
}

int TlnFree(int handle)
{
    TrackLine* line = LineAt(handle);
    if (!line)
        return 1;
    Release(line);
    gTrackLines.lines[handle - 1] = nullptr;
    return 0;
}

int TlnProject(int handle, float x, float z, int* index, TrackLineSummary* summary)
{
    const TrackLine* line = LineAt(handle);
    if (!line)
        return 1;
    *index = TlnFindSegment(line, x, z, summary);
    return *index < 0 ? 1 : 0;
}

int TlnGetNextSegment(int handle, int index, int* next, TrackLineSummary* summary)
{
    const TrackLine* line = LineAt(handle);
    if (!line || index < 0 || index >= line->segmentCount)
        return 1;
    TlnNextSegment(line, index, next, summary);
    return 0;
}

int TlnGetSegmentCount(int handle, int* count)
{
    const TrackLine* line = LineAt(handle);
    if (!line)
        return 1;
    *count = line->segmentCount;
    return 0;
}

int TlnGetSegment(int handle, int index, TrackLineSegmentInfo* info)
{
    const TrackLine* line = LineAt(handle);
    if (!line || index < 0 || index >= line->segmentCount)
        return 1;
    const TrackLineSegment& seg = line->segments[index];
    info->kind = seg.kind;
    info->length = seg.length;
    info->radius = seg.kind == CENTRE_SEG_ARC ? (seg.turn ? -seg.radius : seg.radius) : 0.0f;
    info->heading = static_cast<float>(
        std::atan2(static_cast<double>(seg.frame.m[1]), static_cast<double>(seg.frame.m[4])) * MTH_RAD_TO_DEG);
    info->startX = seg.frame.m[2];
    info->startZ = seg.frame.m[5];
    info->zero = 0;
    return 0;
}

const TrackLine* TlnGet(int handle)
{
    return LineAt(handle);
}
