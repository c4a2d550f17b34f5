// The gauge bar the input options and the on-track testing display draw
// their input values with, laid out on the 1600 x 900 reference.
#pragma once

// Modes of OptDrawGaugeBar.
enum OptGaugeMode {
    OPT_GAUGE_FROM_BOTTOM = 0,
    OPT_GAUGE_FROM_TOP = 1,
    OPT_GAUGE_CENTRED = 2, // signed fractions, from the middle sideways
};

// Fills fraction (not clamped) of the rectangle in colour (0xAABBGGRR), then
// outlines the whole rectangle in black.
void OptDrawGaugeBar(float x1, float y1, float x2, float y2, int colour, float fraction, int mode);
