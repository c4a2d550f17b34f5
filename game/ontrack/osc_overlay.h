// The bike-data overlay of the testing screen, behind the physics debug
// flag: steering torque and force feedback, engine and geometry read-outs,
// tyre blocks, input and suspension bars, and on its second page the
// suspension's natural frequencies with the fork, damper and steering-damper
// charts.
#pragma once

struct RiderSlot;

// The scale of a chart whose largest sampled magnitude is m: the power of
// ten of a step (decade) and the number of steps (n) up to the returned top.
// A maximum of 0 (or not a number) has no scale: all three 0.
float OscChartScale(float m, double* decade, int* n);
// The damper chart of wheel (0 front, 1 rear) of bike, its origin at
// (x, 0.72), labelled with font.
void OscDrawDamperGraph(int bike, int wheel, float x, int font);
// The steering damper's torque over its rate, origin at (0.06, 0.2).
void OscDrawSteerDamperGraph(int bike, int font);
// The overlay of the local rider's bike for one frame; mode 1 or 2 (others
// draw nothing). Loads its font on first use.
void OscDrawBikeOverlay(const RiderSlot& local, int mode);
// Releases the overlay's font.
void OscReleaseOverlayFont();
