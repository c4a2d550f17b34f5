// Centre-line geometry. The arithmetic follows the stored files' own
// conventions step by step (single precision where they keep it, the same
// value of pi), so every machine lays the same line.
#include "engine/physics/centre_line.h"

#include "engine/core/mem.h"

#include <cmath>
#include <cstring>

namespace {

} // namespace

void SrfArcAngle(float* angle, float length, float radius)
{
    const float turns =
        static_cast<float>(static_cast<double>(length) / (static_cast<double>(std::fabs(radius)) * 2 * MTH_PI));
    *angle = turns * 360.0f;
}

void SrfCentreArcPoint(const CentreLine* line, float* point, int segment, float distance, float lateral)
{
    const CentreSegment& seg = line->segments[segment];
    float local[2] = {lateral, distance};
    if (seg.kind == CENTRE_SEG_ARC) {
        const double r = seg.radius;
        // s / R radians; written as a turn in degrees as the files' tools do.
        const double turn = distance == 0 ? 0.0 : 360.0 / (r * 2 * MTH_PI / distance);
        const double rad = turn * MTH_DEG_TO_RAD;
        const float rest = static_cast<float>(r - lateral);
        local[0] = static_cast<float>(r - std::cos(rad) * rest);
        local[1] = static_cast<float>(std::sin(rad) * rest);
    }
    Mth2DTransformPoint(point, &seg.startFrame, local);
}

void SrfCentreSetOpen(CentreLine* line)
{
    if (line->segmentCount <= 0) {
        line->open = 0;
        return;
    }
    const CentreSegment& first = line->segments[0];
    const CentreSegment& last = line->segments[line->segmentCount - 1];
    const float dx = last.endX - first.startX;
    const float dz = last.endZ - first.startZ;
    line->open = (line->length < 0.1f || std::sqrt(dx * dx + dz * dz) > 0.01f) ? 1 : 0;
}

namespace {

// Every point of a segment (straight or arc) lies within half its length of
// its middle (middle), and a point the segment takes lies |lateral| from one
// of them, measured in its frame: a circle about the middle, half as wide as
// one about the start, takes far fewer segments near a point. The slack is
// far above the rounding of a frame that turns without stretching, of the
// middle, and of an arc's turn against its length; another frame is never
// passed over.
void SetReach(CentreSegment* seg, const float middle[2])
{
    const float* m = seg->startFrame.m;
    const double a = static_cast<double>(m[0]) * m[0] + static_cast<double>(m[1]) * m[1];
    const double b = static_cast<double>(m[3]) * m[3] + static_cast<double>(m[4]) * m[4];
    const double c = static_cast<double>(m[0]) * m[3] + static_cast<double>(m[1]) * m[4];
    seg->reachable = std::fabs(a - 1.0) < 1e-3 && std::fabs(b - 1.0) < 1e-3 && std::fabs(c) < 1e-3 ? 1 : 0;
    seg->reachX = middle[0];
    seg->reachZ = middle[1];
    const double half = 0.5 * std::fabs(static_cast<double>(seg->length));
    seg->reach = 1.01 * half + 0.05 +
                 1e-4 * (std::fabs(static_cast<double>(m[2])) + std::fabs(static_cast<double>(m[5])) +
                         std::fabs(static_cast<double>(middle[0])) + std::fabs(static_cast<double>(middle[1])));
    if (!std::isfinite(seg->reach))
        seg->reachable = 0;
}

} // namespace

void SrfCentreBuild(CentreLine* line)
{
    Mat2D frame;
    Mth2DIdentity(&frame);
    Mth2DRotate(&frame, line->startHeading);
    Mth2DSetTranslation(&frame, line->startX, line->startZ);
    float sum = 0;
    for (int i = 0; i < line->segmentCount; i++) {
        CentreSegment& seg = line->segments[i];
        seg.startDistance = sum;
        seg.startX = frame.m[2];
        seg.startZ = frame.m[5];
        seg.startFrame = frame;
        if (seg.kind == CENTRE_SEG_ARC) {
            SrfArcAngle(&seg.arcAngle, seg.length, seg.radius);
            Mth2DRotate(&frame, seg.radius > 0 ? seg.arcAngle : -seg.arcAngle);
        }
        float end[2];
        SrfCentreArcPoint(line, end, i, seg.length, 0);
        seg.endX = end[0];
        seg.endZ = end[1];
        Mth2DSetTranslation(&frame, end[0], end[1]);
        float middle[2];
        SrfCentreArcPoint(line, middle, i, 0.5f * seg.length, 0);
        sum += seg.length;
        SetReach(&seg, middle);
    }
    line->length = sum;
    SrfCentreSetOpen(line);
}

int SrfCentreSegmentAt(const CentreLine* line, float* distance)
{
    const int n = line->segmentCount;
    if (n <= 0)
        return -1;
    float d = *distance;
    if (line->open) {
        d = d < 0 ? 0 : (d > line->length ? line->length : d);
    } else {
        // Whole laps either way: a distance more than one lap behind the start
        // still lands on the lap, not before segment 0.
        if (d < 0)
            d = std::fmod(d, line->length) + line->length;
        if (d >= line->length)
            d = std::fmod(d, line->length);
    }
    *distance = d;
    for (int i = 0; i < n; i++) {
        if (d <= line->segments[i].startDistance + line->segments[i].length)
            return i;
    }
    return line->open ? n - 1 : 0;
}

int SrfCentreFindSegment(const CentreLine* line, float distance, float lateral, float* x, float* z)
{
    *x = 0;
    *z = 0;
    const int i = SrfCentreSegmentAt(line, &distance);
    if (i < 0)
        return 1;
    float p[2];
    SrfCentreArcPoint(line, p, i, distance - line->segments[i].startDistance, lateral);
    *x = p[0];
    *z = p[1];
    return 0;
}

void SrfCentreFree(CentreLine* line)
{
    MemFree(line->segments);
    MemFree(line->summary);
    std::memset(line, 0, sizeof(*line));
}
