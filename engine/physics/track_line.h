// Track lines: paths across the track (the racing line, the pit lane, the
// edges of the racing area) given as lateral offsets from the main centre
// line of a track surface at increasing centre distances. Each line keeps its
// offset as a function of the centre distance, its length along the way and
// a fitted chain of straights and arcs that world points are projected onto.
// Lines live in 100 slots, addressed by handles 1..100.
#pragma once

#include "engine/core/rotation.h"
#include "engine/physics/track_surface.h"

#include <cstdint>

constexpr int TLN_MAX_LINES = 100;

// A fitted piece of a line.
struct TrackLineSegment {
    int32_t kind; // CENTRE_SEG_STRAIGHT or CENTRE_SEG_ARC, as the centre line's
    float length; // the chord of a straight, radius x angle of an arc
    float startX, startY, startZ;
    float endX, endY, endZ;          // y is always 0
    float radius;                    // arcs: |radius|
    float centreX, centreY, centreZ; // arcs
    float angle;                     // arcs: radians
    // Segment-local (lateral, along) to world (x, z); the direction is the
    // chord's for a straight, the line's at the start for an arc.
    Mat2D frame;
    int32_t turn; // 1 when the arc's centre lies on the negative lateral side
    int32_t reserved;
};

struct TrackLine {
    int32_t pointCount;
    float* points;      // pairs (centre distance, lateral offset), increasing distance
    float centreLength; // the main centre line's length at load
    float totalLength;  // length of the whole line
    float* arcLengths;  // per point: length along the line from distance 0
    int32_t segmentCapacity;
    int32_t segmentCount;
    TrackLineSegment* segments;
    const TrackSurface* surface; // its main line's open flag decides wrapping
};

// The segment a point projects onto, as the rider model reads it.
struct TrackLineSummary {
    int32_t kind;
    float length;
    float radius;     // signed: negative when the arc turns to the negative side; 0 for a straight
    int32_t reserved; // 0
    float distance;   // distance along the segment (projection only)
};
static_assert(sizeof(TrackLineSummary) == 20, "summary record of the engine call");

// One segment as the segment operation hands it out.
struct TrackLineSegmentInfo {
    int32_t kind;
    float length;
    float radius;  // signed as in the summary
    float heading; // degrees at the start: 0 along +z, positive towards +x
    float startX, startZ;
    int32_t zero;
};
static_assert(sizeof(TrackLineSegmentInfo) == 28, "segment record of the engine call");

// ---- Operations on handles ----

// Loads the line file path for the main centre line of surface into a free
// slot and fits its segments (unless noSegments). A missing or unreadable
// file fails, or with allowMissing becomes a line on the centre line itself
// (a point about every 4 m). A line needs two points. 0 and the handle, or 1
// (handle 0) when no slot is free, the file fails without allowMissing, the
// line has fewer than two points or memory runs out.
int TlnLoad(const TrackSurface* surface, int* handle, const char* path, int allowMissing, int noSegments);
// Lateral offset of the line at a centre distance.
int TlnEval(int handle, float distance, float* lateral);
// Frees the line and empties its slot.
int TlnFree(int handle);
// The segment nearest to world (x, z): its index and summary; 1 also when
// the line has no segments (index -1).
int TlnProject(int handle, float x, float z, int* index, TrackLineSummary* summary);
// The segment after index (0 after the last) and the first four fields of
// its summary.
int TlnGetNextSegment(int handle, int index, int* next, TrackLineSummary* summary);
int TlnGetSegmentCount(int handle, int* count);
int TlnGetSegment(int handle, int index, TrackLineSegmentInfo* info);
// Every operation above returns 1 for a handle outside 1..100 or an empty
// slot, and for a segment index outside the line; otherwise 0.

// The line of a handle, or null.
const TrackLine* TlnGet(int handle);

// ---- Work on one line ----

// Reads a "TL " file into line (zero-filled first): 0, or 1 when it cannot be
// opened, the magic differs, it holds fewer than two points, fewer bytes
// than its count states, or a value that is not a finite number.
int TlnReadFile(TrackLine* line, const char* path);
// Offset at a centre distance, wrapped on a closed centre line and clamped
// on an open one.
void TlnOffsetAt(const TrackLine* line, float distance, float* offset);
// World point (y 0) of the line at a centre distance.
void TlnPointAt(const TrackLine* line, float distance, Vec3* point);
// Unit direction of the line at a centre distance (over 1 m of centre line).
void TlnDirectionAt(const TrackLine* line, float distance, Vec3* direction);
// Length along the line up to a centre distance (not wrapped).
float TlnArcLengthAt(const TrackLine* line, float distance);
// Starts an empty segment list and fits the line over the whole centre line;
// 1 when memory runs out.
int TlnInitSegments(TrackLine* line);
// Fits straights and arcs to the line over centre distances [a, b], in
// order, within the length, distance and angle (degrees) tolerances; 1 when
// memory runs out.
int TlnBuildSegments(TrackLine* line, float a, float b, float lengthTolerance, float distanceTolerance,
                     float angleTolerance);
// Index of the segment nearest to (x, z) with its summary, -1 without
// segments; a later segment wins a tie.
int TlnFindSegment(const TrackLine* line, float x, float z, TrackLineSummary* summary);
// The same answer found by measuring every segment in full: the reference
// the faster search above must match bit for bit.
int TlnFindSegmentFull(const TrackLine* line, float x, float z, TrackLineSummary* summary);
// The segment after index, wrapping to 0, and the first four summary fields.
void TlnNextSegment(const TrackLine* line, int index, int* next, TrackLineSummary* summary);
void TlnFreeSegments(TrackLine* line);
void TlnFreeData(TrackLine* line);
