// Track lines of a generated circuit. Distances wrap round the closed main
// line; every line has points over the whole lap so that riders, the pit
// guide and the reset gates find an offset wherever they are.
#include "tools/trackgen/track_lines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "line files are written by copying");

namespace {

constexpr float kMargin = 1.0f;     // the racing line keeps this far inside the asphalt
constexpr float kSetUp = 80;        // longest run along the outside before and after a corner
constexpr float kSetUpShare = 0.4f; // ... and the most of its straight it may take
constexpr float kLineStep = 4;      // point spacing of the racing and pit lines
constexpr float kEdgeStep = 2.5f;   // of the edge lines
constexpr float kEdgeRamp = 10;     // an edge widens or narrows over this, on the wider side of a joint
constexpr float kPitApproach = 100; // from the racing line over to the pit side
constexpr float kPitSwing = 20;     // from beside the track into the lane's middle
constexpr float kPitSide = 0.5f;    // how far inside the asphalt the pit approach runs

struct Key {
    float distance, offset;
};

float Smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Signed distance from ref to d round a lap of length L, in [-L/2, L/2).
float Around(float d, float ref, float L)
{
    float r = std::fmod(d - ref, L);
    if (r < -L / 2)
        r += L;
    if (r >= L / 2)
        r -= L;
    return r;
}

const std::vector<CentreSegment>& Segments(const TgnSurface& s)
{
    return s.lines[0].segments;
}

// Outside before a corner, apex at its middle, outside after it, each where
// a straight gives room (an arc that follows an arc runs straight from one
// apex to the next).
std::vector<Key> RacingKeys(const TgnDescription& desc, const TgnSurface& surface)
{
    const std::vector<CentreSegment>& segs = Segments(surface);
    const int n = static_cast<int>(segs.size());
    const float L = surface.mainFileLength;
    const float limit[2] = {-(desc.asphalt[0] - kMargin), desc.asphalt[1] - kMargin};
    std::vector<Key> keys;
    for (int i = 0; i < n; i++) {
        const CentreSegment& s = segs[i];
        if (s.kind != CENTRE_SEG_ARC)
            continue;
        const int inside = s.radius > 0 ? 1 : 0;
        keys.push_back({s.startDistance + s.length / 2, limit[inside]});
        const CentreSegment& before = segs[(i + n - 1) % n];
        if (before.kind != CENTRE_SEG_ARC)
            keys.push_back({s.startDistance - std::min(kSetUp, kSetUpShare * before.length), limit[1 - inside]});
        const CentreSegment& after = segs[(i + 1) % n];
        if (after.kind != CENTRE_SEG_ARC)
            keys.push_back(
                {s.startDistance + s.length + std::min(kSetUp, kSetUpShare * after.length), limit[1 - inside]});
    }
    for (Key& k : keys) {
        k.distance = std::fmod(k.distance, L);
        if (k.distance < 0)
            k.distance += L;
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.distance < b.distance; });
    return keys;
}

// Smooth steps from key to key round the lap.
float Between(const std::vector<Key>& keys, float L, float d)
{
    if (keys.empty())
        return 0;
    size_t b = 0;
    while (b < keys.size() && keys[b].distance <= d)
        b++;
    const Key& from = keys[(b + keys.size() - 1) % keys.size()];
    const Key& to = keys[b % keys.size()];
    float span = to.distance - from.distance;
    if (span <= 0)
        span += L;
    float into = d - from.distance;
    if (into < 0)
        into += L;
    return from.offset + (to.offset - from.offset) * Smooth(into / span);
}

// Where the racing line goes through the pit lane: over to the pit side of
// the asphalt, into the lane's middle, along it, and back.
float PitPath(const TgnDescription& desc, const TgnSurface& surface, float d)
{
    const TgnPitLane& pit = desc.pit;
    const float L = surface.mainFileLength;
    const float side = (pit.side == 1 ? 1.0f : -1.0f) * (desc.asphalt[pit.side] - kPitSide);
    const float a = Around(d, pit.leave, L);
    const float b = Around(d, pit.rejoin, L);
    auto mix = [](float from, float to, float t) { return from + (to - from) * Smooth(t); };
    if (a >= 0 && b <= 0) {
        const float middle = TgnPitLaneMiddle(desc, surface, d);
        if (a < kPitSwing)
            return mix(side, middle, a / kPitSwing);
        if (b > -kPitSwing)
            return mix(middle, side, (b + kPitSwing) / kPitSwing);
        return middle;
    }
    const float racing = TgnRacingOffset(desc, surface, d);
    if (a < 0 && a >= -kPitApproach)
        return mix(racing, side, (a + kPitApproach) / kPitApproach);
    if (b > 0 && b <= kPitApproach)
        return mix(side, racing, b / kPitApproach);
    return racing;
}

// Edge of the track on one side of segment i: the asphalt and a kerb or
// painted band along it.
float EdgeOf(const TgnDescription& desc, int i, int side)
{
    const TgnProfile& p = desc.profiles[desc.segments[i].profile];
    float e = desc.asphalt[side];
    if (!p.side[side].empty()) {
        const TgnBand& band = p.side[side][0];
        if (band.cls == TgnClassFromName("kerb") || band.cls == TgnClassFromName("paint"))
            e += band.width;
    }
    return side == 1 ? e : -e;
}

template <typename OffsetAt> TgnTrackLine Sample(const char* file, float L, float step, OffsetAt offsetAt)
{
    TgnTrackLine line;
    line.file = file;
    const int n = std::max(2, static_cast<int>(std::ceil(L / step)));
    for (int j = 0; j < n; j++) {
        const float d = L * static_cast<float>(j) / static_cast<float>(n);
        line.points.push_back(d);
        line.points.push_back(offsetAt(d));
    }
    return line;
}

} // namespace

float TgnRacingOffset(const TgnDescription& desc, const TgnSurface& surface, float distance)
{
    return Between(RacingKeys(desc, surface), surface.mainFileLength, distance);
}

// Where the track changes width at a joint the change runs inside the wider
// segment, so an edge line never leaves the track.
float TgnTrackEdge(const TgnDescription& desc, const TgnSurface& surface, float d, int side)
{
    const std::vector<CentreSegment>& segs = Segments(surface);
    const int n = static_cast<int>(segs.size());
    int i = 0;
    while (i + 1 < n && d > segs[i].startDistance + segs[i].length)
        i++;
    const float here = EdgeOf(desc, i, side);
    const float intoSeg = d - segs[i].startDistance;
    const float leftSeg = segs[i].startDistance + segs[i].length - d;
    const float before = EdgeOf(desc, (i + n - 1) % n, side);
    const float after = EdgeOf(desc, (i + 1) % n, side);
    if (intoSeg < kEdgeRamp && std::fabs(before) < std::fabs(here))
        return before + (here - before) * intoSeg / kEdgeRamp;
    if (leftSeg < kEdgeRamp && std::fabs(after) < std::fabs(here))
        return after + (here - after) * leftSeg / kEdgeRamp;
    return here;
}

int TgnBuildTrackLines(const TgnDescription& desc, const TgnSurface& surface, std::vector<TgnTrackLine>* out,
                       std::string* error)
{
    out->clear();
    const float L = surface.mainFileLength;
    if (Segments(surface).empty() || !(L > 0)) {
        *error = "track lines need a main line";
        return 1;
    }
    const std::vector<Key> keys = RacingKeys(desc, surface);
    out->push_back(Sample("bestline.tl", L, kLineStep, [&](float d) { return Between(keys, L, d); }));
    if (desc.pit.present)
        out->push_back(Sample("pitlane.tl", L, kLineStep, [&](float d) { return PitPath(desc, surface, d); }));
    else
        out->push_back(Sample("pitlane.tl", L, kLineStep, [&](float d) { return Between(keys, L, d); }));
    out->push_back(Sample("minrace.tl", L, kEdgeStep, [&](float) { return -desc.asphalt[0]; }));
    out->push_back(Sample("maxrace.tl", L, kEdgeStep, [&](float) { return desc.asphalt[1]; }));
    out->push_back(Sample("checkleft.tl", L, kEdgeStep, [&](float d) { return TgnTrackEdge(desc, surface, d, 0); }));
    out->push_back(Sample("checkright.tl", L, kEdgeStep, [&](float d) { return TgnTrackEdge(desc, surface, d, 1); }));
    return 0;
}

std::vector<uint8_t> TgnTrackLineBytes(const TgnTrackLine& line)
{
    // Sized once and filled: growing it by inserts draws a false bounds
    // warning from the optimiser.
    const int32_t n = static_cast<int32_t>(line.points.size() / 2);
    std::vector<uint8_t> bytes(8 + line.points.size() * 4);
    std::memcpy(bytes.data(), "TL \0", 4);
    std::memcpy(bytes.data() + 4, &n, 4);
    if (!line.points.empty())
        std::memcpy(bytes.data() + 8, line.points.data(), line.points.size() * 4);
    return bytes;
}
