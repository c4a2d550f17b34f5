// Centre lines of a track surface: chains of straights and circular arcs from
// a start point and heading. The build lays every segment's start frame and
// end point; the lookups turn a centre distance and lateral offset into a
// world point on the ground plane (x, z).
#pragma once

#include "engine/physics/track_surface.h"

// Lays the segments one after the other from the line's start, recomputes
// arc angles, start distances and frames, sets the length to the sum of the
// segment lengths and decides whether the line is open.
void SrfCentreBuild(CentreLine* line);

// Open flag: 0 without segments; 1 when shorter than 0.1 or when the last
// segment ends more than 0.01 from where the first starts; else 0.
void SrfCentreSetOpen(CentreLine* line);

// World (x, z) at centre distance distance and lateral offset lateral; the
// distance wraps on a closed line and clamps on an open one. 1, with x and z
// 0, when the line has no segments.
int SrfCentreFindSegment(const CentreLine* line, float distance, float lateral, float* x, float* z);

// Segment index holding the centre distance, with the distance brought onto
// the line; -1 without segments. Shared by the lookups that follow the line.
int SrfCentreSegmentAt(const CentreLine* line, float* distance);

// World point (two floats x, z) of segment at distance into it and lateral
// offset; segment is a valid index.
void SrfCentreArcPoint(const CentreLine* line, float* point, int segment, float distance, float lateral);

// Arc angle in degrees of an arc of the given length and radius.
void SrfArcAngle(float* angle, float length, float radius);

// Frees the segments and the summary cache; the line is zero-filled.
void SrfCentreFree(CentreLine* line);
