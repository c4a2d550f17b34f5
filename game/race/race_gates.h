// Track progress gates: the reset guide's memory of where the local rider
// last passed the track properly. Gates lie across the track every 10 m of
// centre line between the track scene's two check lines; crossing them in
// order, in the forward direction, advances the last crossed gate and (when
// the rider's state allows) the committed one, which is the reset point.
// A gate out of order counts too when the rider has honestly come along the
// track to it: after a run wide, the pit lane, a slide or a reset, which all
// pass gates outside their spans, the sequence is taken up again where the
// rider rejoins it, while a short cut gains nothing.
// Tracks without check lines fall back to the last good track position.
// Everything is asked of client world 1 through the engine calls.
#pragma once

#include "engine/core/maths.h"
#include "game/race/race_progress.h"
#include "interface/world_records.h"

#include <cstdint>

// The engine's answer to a track-point query.
using TrackGroundPoint = SurfaceContact;

struct Gate {
    int invalid;    // no surface found at one of the edges: never counts
    float distance; // along the main centre line
    float leftLateral, rightLateral;
    Vec3 left, right; // edge points in the world
};

struct GateTracker {
    int count;
    Gate* gates;
    Vec3 lastPosition;
    int lastPositionKnown;
    float fallbackDistance, fallbackLateral;
    int fallbackKnown;
    int crossed;           // last crossed gate, -1 none
    float crossedFraction; // across the gate: 0 at the left edge, 1 at the right
    int committed;         // last committed gate, -1 none
    float committedFraction;
    float spacing; // centre line between two gates
    // How far along the track the rider has honestly come, and that from
    // the last crossed gate (a sum of frames' gains, so a lap's wrap never
    // makes it ambiguous): a gate out of order counts up to there.
    RaceProgress progress;
    float reach;
    // The pit lane crosses no gate's span: the last place the rider passed
    // properly in it, while no gate was committed after it.
    int laneKnown;
    float laneDistance, laneLateral;
    Vec3 lanePoint;
};

extern GateTracker gGates;

// Builds the gates of world 1 when the track scene's two check lines loaded
// (replacing any built before), then resets the tracker. 0.
int GateBuild();
// Frees the gates and clears the whole tracker. 0.
int GateFree();
// Forgets the last position, the fallback point and both gates. 0.
int GateReset();
// The local rider at world point p and track position (distance, lateral)
// this frame; mayCommit when the rider's state lets the gate count for a
// reset. 0.
int GateTrack(const Vec3* p, float distance, float lateral, int mayCommit);
// The reset point as a track position: 0, or 1 when there is none (outputs 0).
int GateGetResetPoint(float* distance, float* lateral);
// 1 when the reset point lies in the pit lane (the guide keeps its lateral
// offset there rather than moving it beside an edge line of the track), else
// 0.
int GateResetPointInLane();
// The last crossed gate becomes the committed one (after the bike was picked
// up where it lay). 0.
int GateCommit();
// The committed gate becomes the last crossed one (after a reset to the
// guide point). 0.
int GateRevert();
