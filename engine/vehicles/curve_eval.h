// Evaluation of curve tables (engine torque and engine-brake curves, the kart
// and car models' tabulated characteristics): step, linear or cubic Hermite
// inside the points, linear extension or clamping outside them.
#pragma once

#include "engine/physics/curve_table.h"

// y of the curve at x: 0; 1 for a table without points (y untouched). All
// arithmetic single precision.
int VehCurveEval(const CurveTable* curve, float x, float* y);
