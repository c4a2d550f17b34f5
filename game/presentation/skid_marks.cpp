// Skid marks and water wakes: a ring of skid segments that the trail shows
// until newer marks overwrite them, and short-lived wake segments that widen
// and fade within a tenth of a second. Both go to the engine's trail sets and
// into the replay.
#include "game/presentation/pfx.h"

#include <cmath>
#include <cstring>

#include "engine/core/mem.h"
#include "game/replay/rpl_stream.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"

// Turns the wheels' contact data into strips of joined segments. Per wheel, a small state machine
// goes from idle to a first point to marking, and adds a segment once the contact has moved far
// enough. Skid segments go into this ring and straight on to the trail and the replay, while wake
// segments wait in a pool that SkidDraw ages and turns into a fresh draw list. The create
// functions must run before anything is stored; until then the start and extend calls return 1.
// Record-only mode fills the same arrays without using the engine's trails.
TrailSegment* gSkidMarks;

namespace {

constexpr float kMarkWidth = 0.15f;
// Distance by which points are raised along the surface normal, so that strips do not lie in the
// same plane as the road and flicker.
constexpr float kLift = 0.02f;
constexpr float kMinSegment = 0.4f;
constexpr float kSlipThreshold = 2.0f;
constexpr float kFullSlip = 9.0f;
// Skids need wetness up to 0.01 and wakes at least 0.1, so a surface between the two gets neither.
constexpr float kSkidWetLimit = 0.01f;
constexpr float kWakeWetThreshold = 0.1f;
constexpr float kWakeWidthScale = 1.5f;
constexpr float kWakeLife = 0.1f;
constexpr float kTextureLength = 1.0f;
constexpr float kCellSize = 100.0f;

// markCount grows to SKID_RING and stays there while writeIndex keeps wrapping. The wake pool may
// have gaps, whereas drawList is packed from 0 to drawCount.
struct SkidState {
    int skidTrail;
    int writeIndex;
    int markCount;
    int wakeTrail;
    WakeSegment* wake;
    TrailSegment* drawList;
    int drawCount;
};
SkidState gSkid;

void Copy3(float* dst, const float* src)
{
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

float Distance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Only the hard surfaces (asphalt, concrete, kerb) take marks and wakes.
uint32_t White(int alpha)
{
    // The three colour bytes are all 0xFF, so only the alpha varies: 127 gives 0x7FFFFFFF.
    return static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu;
}

void LiftedPoint(float* out, const BikeTelemetryWheel* w)
{
    const float* p = TelContactPoint(w);
    const float* n = TelContactNormal(w);
    for (int i = 0; i < 3; i++)
        out[i] = p[i] + n[i] * kLift;
}

// Ring bookkeeping and hand-over of the slot just filled.
int CommitMark(int* outIndex, int i)
{
    *outIndex = i;
    // The segment must be complete by now, as the same slot goes to the trail and the replay
    // below. After the last slot the index returns to 0 and the oldest mark is overwritten next.
    gSkid.writeIndex = (i + 1) % SKID_RING;
    if (gSkid.markCount < SKID_RING)
        gSkid.markCount++;
    // While frozen or recording only, the mark still enters the ring and the replay; SkidShowAll
    // can hand the ring to the trail later.
    if (!gParticlesRecordOnly && !gParticlesFrozen)
        EngFxTrailAddPoint(gSkid.skidTrail, i, &gSkidMarks[i]);
    RplPutSkidQuad(i, &gSkidMarks[i]);
    return 0;
}

WakeSegment* FreeWake()
{
    if (!gSkid.wake)
        return nullptr;
    for (int i = 0; i < WAKE_SEGMENTS; i++)
        if (!gSkid.wake[i].inUse)
            return &gSkid.wake[i];
    return nullptr;
}

// The wheel keeps its own copy because the pool slot can expire and be reused before the strip
// goes on. Only the fields that SkidExtendWake reads are copied.
void CopyToLast(TrailSegment* last, const WakeSegment* s)
{
    Copy3(last->start, s->start);
    Copy3(last->end, s->end);
    Copy3(last->endUp, s->endNormal);
    last->startWidth = last->endWidth = s->width;
    last->distance = s->distance;
    last->length = s->length;
}

int FadeAlpha(float age)
{
    // An age of 0.05 gives 127. The first test matters because a segment's start can outlive
    // kWakeLife while its end is still visible, and the formula would then go negative.
    return age >= kWakeLife ? 0 : static_cast<int>(255.0f * (1.0f - age / kWakeLife));
}

} // namespace

int SkidCreateMarks(const float* trackMin, const float* trackMax)
{
    gSkid.markCount = 0;
    gSkid.writeIndex = 0;
    gSkid.skidTrail = 0;
    MemFree(gSkidMarks);
    gSkidMarks = static_cast<TrailSegment*>(MemAllocZero(SKID_RING, sizeof(TrailSegment)));
    if (!gParticlesRecordOnly)
        EngFxTrailCreate(&gSkid.skidTrail, SKID_RING, "effects\\skid.tga", kTextureLength, trackMin, trackMax,
                         kCellSize, 0);
    // In record-only mode no trail is created and the replay receives 0.
    RplSetSkidTrail(gSkid.skidTrail);
    return 0;
}

int SkidFreeMarks()
{
    if (!gParticlesRecordOnly && gSkid.skidTrail != 0)
        EngFxTrailDelete(gSkid.skidTrail);
    gSkid.skidTrail = 0;
    // The replay holds the handle too, so it is reset along with the deleted trail.
    RplSetSkidTrail(0);
    MemFree(gSkidMarks);
    gSkidMarks = nullptr;
    gSkid.markCount = 0;
    gSkid.writeIndex = 0;
    return 0;
}

int SkidCreateWake(const float* trackMin, const float* trackMax)
{
    MemFree(gSkid.wake);
    MemFree(gSkid.drawList);
    gSkid.wake = static_cast<WakeSegment*>(MemAllocZero(WAKE_SEGMENTS, sizeof(WakeSegment)));
    // As large as the pool, so SkidDraw can list every live segment without a bounds check.
    gSkid.drawList = static_cast<TrailSegment*>(MemAllocZero(WAKE_SEGMENTS, sizeof(TrailSegment)));
    gSkid.drawCount = 0;
    gSkid.wakeTrail = 0;
    if (!gParticlesRecordOnly)
        EngFxTrailCreate(&gSkid.wakeTrail, WAKE_SEGMENTS, "effects\\wake.tga", kTextureLength, trackMin, trackMax,
                         kCellSize, 0);
    RplSetWakeTrail(gSkid.wakeTrail);
    return 0;
}

int SkidFreeWake()
{
    if (!gParticlesRecordOnly && gSkid.wakeTrail != 0)
        EngFxTrailDelete(gSkid.wakeTrail);
    gSkid.wakeTrail = 0;
    RplSetWakeTrail(0);
    MemFree(gSkid.wake);
    MemFree(gSkid.drawList);
    gSkid.wake = nullptr;
    gSkid.drawList = nullptr;
    gSkid.drawCount = 0;
    return 0;
}

int SkidStartMark(int* outIndex, const float* start, const float* end, const float* startNormal, const float* endNormal,
                  uint32_t startColour, uint32_t endColour, float width)
{
    *outIndex = 0;
    // On failure outIndex is 0, which is also a valid slot, so callers must go by the return
    // value.
    if (!gSkidMarks)
        return 1;
    const int i = gSkid.writeIndex;
    TrailSegment& s = gSkidMarks[i];
    Copy3(s.start, start);
    Copy3(s.end, end);
    Copy3(s.startUp, startNormal);
    Copy3(s.endUp, endNormal);
    s.startColour = startColour;
    s.endColour = endColour;
    // A new strip has no earlier segment to join, and its running distance starts at 0.
    s.hasPrevious = 0;
    s.startWidth = s.endWidth = width;
    s.distance = 0.0f;
    s.length = Distance(end, start);
    return CommitMark(outIndex, i);
}

int SkidExtendMark(int* outIndex, int previous, const float* end, const float* endNormal, uint32_t endColour)
{
    *outIndex = 0;
    if (!gSkidMarks || previous < 0 || previous >= SKID_RING)
        return 1;
    const int i = gSkid.writeIndex;
    // Copied first: the new slot may be the one continued once the ring wraps.
    const TrailSegment p = gSkidMarks[previous];
    TrailSegment& s = gSkidMarks[i];
    // Position, normal, colour and width are taken from the end of the previous segment, so the
    // two meet without a visible step.
    Copy3(s.start, p.end);
    Copy3(s.end, end);
    Copy3(s.startUp, p.endUp);
    Copy3(s.endUp, endNormal);
    s.startColour = p.endColour;
    s.endColour = endColour;
    s.hasPrevious = 1;
    Copy3(s.previous, p.start);
    s.startWidth = s.endWidth = p.endWidth;
    // The distance runs along the strip: after segments of 0.4 and 0.5 the third starts at 0.9,
    // and a texture laid along it can continue instead of restarting.
    s.distance = p.distance + p.length;
    s.length = Distance(s.end, s.start);
    return CommitMark(outIndex, i);
}

int SkidUpdateMarks(SkidWheel wheels[2], const BikeTelemetry* tel)
{
    for (int w = 0; w < 2; w++) {
        SkidWheel& k = wheels[w];
        const BikeTelemetryWheel* t = &tel->wheels[w];
        const float ls = TelLongSlip(t), lt = TelLatSlip(t);
        // Both slip directions combine into one length, weighted by the load, so a lightly loaded
        // wheel needs more slip to leave a mark.
        const float slip = std::sqrt(ls * ls + lt * lt) * TelLoad(t);
        // The comparisons are written negated so that a wetness or slip that is no number also
        // ends the mark. Once idle, the wheel begins a separate strip next time.
        if (!SurfaceClassPaved(TelSurfaceClass(t)) || !(TelWetness(t) <= kSkidWetLimit) || !TelWheelContact(t) ||
            !(slip > kSlipThreshold)) {
            k.state = SKID_IDLE;
            continue;
        }
        float point[3];
        LiftedPoint(point, t);
        // A slip of 4.5 gives 127; just above the threshold of 2 the mark starts at about 56, and
        // from 9 on it is opaque.
        const int alpha = slip > kFullSlip ? 255 : static_cast<int>(slip / kFullSlip * 255.0f);
        const uint32_t colour = White(alpha);
        const float* normal = TelContactNormal(t);
        if (k.state == SKID_MARKING) {
            // lastPoint stays where it is on a short step, so slow movement adds up over frames
            // until it reaches 0.4.
            if (Distance(point, k.lastPoint) < kMinSegment)
                continue;
            int index = 0;
            if (SkidExtendMark(&index, k.lastSegment, point, normal, colour) == 0)
                k.lastSegment = index;
            Copy3(k.lastPoint, point);
        } else if (k.state == SKID_IDLE) {
            // One point makes no segment yet, so its position, normal and colour are kept for
            // SkidStartMark.
            k.state = SKID_FIRST_POINT;
            Copy3(k.lastPoint, point);
            Copy3(k.firstNormal, normal);
            k.startColour = colour;
        } else {
            if (Distance(point, k.lastPoint) < kMinSegment)
                continue;
            int index = 0;
            if (SkidStartMark(&index, k.lastPoint, point, k.firstNormal, normal, k.startColour, colour, kMarkWidth) ==
                0)
                k.lastSegment = index;
            k.state = SKID_MARKING;
            Copy3(k.lastPoint, point);
        }
    }
    return 0;
}

int SkidStartWake(TrailSegment* last, const float* start, const float* end, const float* startNormal,
                  const float* endNormal, float width, float startAge)
{
    WakeSegment* s = FreeWake();
    if (!s)
        return 1;
    // Slots are reused, so old values are wiped; this also sets endAge and continues to 0.
    std::memset(s, 0, sizeof *s);
    Copy3(s->start, start);
    Copy3(s->end, end);
    Copy3(s->startNormal, startNormal);
    Copy3(s->endNormal, endNormal);
    s->length = Distance(end, start);
    s->width = width;
    s->startAge = startAge;
    s->inUse = 1;
    CopyToLast(last, s);
    return 0;
}

int SkidExtendWake(TrailSegment* last, const float* end, const float* endNormal, float startAge)
{
    WakeSegment* s = FreeWake();
    if (!s)
        return 1;
    std::memset(s, 0, sizeof *s);
    // last is read in full before CopyToLast replaces it. When the pool is full it stays
    // unchanged, so the next segment that fits starts at the old end and bridges the gap.
    Copy3(s->start, last->end);
    Copy3(s->end, end);
    Copy3(s->startNormal, last->endUp);
    Copy3(s->endNormal, endNormal);
    s->continues = 1;
    Copy3(s->previous, last->start);
    s->distance = last->distance + last->length;
    s->length = Distance(s->end, s->start);
    s->width = last->startWidth;
    // The start is the previous point, which has already aged by this time. Starting at that age
    // keeps width and alpha close to the end of the segment before.
    s->startAge = startAge;
    s->inUse = 1;
    CopyToLast(last, s);
    return 0;
}

int SkidUpdateWake(WakeWheel wheels[2], const BikeTelemetry* tel, float dt)
{
    for (int w = 0; w < 2; w++) {
        WakeWheel& k = wheels[w];
        const BikeTelemetryWheel* t = &tel->wheels[w];
        if (!SurfaceClassPaved(TelSurfaceClass(t)) || !(TelWetness(t) >= kWakeWetThreshold) || !TelWheelContact(t)) {
            k.state = SKID_IDLE;
            continue;
        }
        float point[3];
        LiftedPoint(point, t);
        const float* normal = TelContactNormal(t);
        // Counts the time since lastPoint was set, including frames whose step was too short for a
        // segment.
        k.timeSincePoint += dt;
        if (k.state == SKID_MARKING) {
            if (Distance(point, k.lastPoint) < kMinSegment)
                continue;
            // A full pool drops the segment; the wheel moves on all the same.
            SkidExtendWake(&k.lastSegment, point, normal, k.timeSincePoint);
            Copy3(k.lastPoint, point);
            k.timeSincePoint = 0.0f;
        } else if (k.state == SKID_IDLE) {
            k.state = SKID_FIRST_POINT;
            Copy3(k.lastPoint, point);
            Copy3(k.firstNormal, normal);
            k.timeSincePoint = 0.0f;
        } else {
            if (Distance(point, k.lastPoint) < kMinSegment)
                continue;
            // The width follows the tyre: a section radius of 0.06 gives a wake 0.09 wide.
            SkidStartWake(&k.lastSegment, k.lastPoint, point, k.firstNormal, normal,
                          TelTyreSectionRadius(t) * kWakeWidthScale, 0.0f);
            k.state = SKID_MARKING;
            Copy3(k.lastPoint, point);
            k.timeSincePoint = 0.0f;
        }
    }
    return 0;
}

int SkidDraw(float dt)
{
    gSkid.drawCount = 0;
    if (!gSkid.wake || !gSkid.drawList)
        return 0;
    for (int i = 0; i < WAKE_SEGMENTS; i++) {
        WakeSegment& s = gSkid.wake[i];
        if (!s.inUse)
            continue;
        s.startAge += dt;
        s.endAge += dt;
        // The end is the younger edge, so the slot is freed only when the whole segment has faded.
        if (s.endAge > kWakeLife) {
            s.inUse = 0;
            continue;
        }
        TrailSegment& d = gSkid.drawList[gSkid.drawCount++];
        const float w = s.width;
        d.hasPrevious = s.continues;
        Copy3(d.previous, s.previous);
        Copy3(d.start, s.start);
        Copy3(d.end, s.end);
        Copy3(d.startUp, s.startNormal);
        Copy3(d.endUp, s.endNormal);
        // A strip widens to three times its width as it fades.
        d.startWidth = w + 2.0f * w * s.startAge / kWakeLife;
        // At half its life, 0.05, an edge is twice the width w, and at 0.1 three times.
        d.endWidth = w + 2.0f * w * s.endAge / kWakeLife;
        d.startColour = White(FadeAlpha(s.startAge));
        d.endColour = White(FadeAlpha(s.endAge));
        d.distance = s.distance;
        d.length = s.length;
    }
    if (!gParticlesRecordOnly && !gParticlesFrozen)
        EngFxTrailSetPoints(gSkid.wakeTrail, gSkid.drawCount, gSkid.drawList);
    // The replay receives the list even when the trail is frozen or absent.
    RplPutWake(gSkid.drawCount, gSkid.drawList);
    return 0;
}

int SkidMarkCount()
{
    return gSkid.markCount;
}

int SkidWriteIndex()
{
    // The slot the next mark will fill; once the ring is full it holds the oldest one.
    return gSkid.writeIndex;
}

const TrailSegment* SkidWakeDrawList(int* count)
{
    *count = gSkid.drawCount;
    // Points to the module's own array: the next SkidDraw rewrites it and SkidFreeWake releases
    // it. It is null before SkidCreateWake.
    return gSkid.drawList;
}

int SkidShowAll()
{
    if (gParticlesRecordOnly)
        return 0;
    // Slots 0 to markCount - 1 are the ones in use, both before the ring is full and after it has
    // wrapped. Unlike CommitMark, this does not check gParticlesFrozen, so the marks can be shown
    // while frozen.
    if (gSkidMarks)
        EngFxTrailSetPoints(gSkid.skidTrail, gSkid.markCount, gSkidMarks);
    if (gSkid.drawList)
        EngFxTrailSetPoints(gSkid.wakeTrail, gSkid.drawCount, gSkid.drawList);
    return 0;
}
