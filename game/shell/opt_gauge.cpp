/*
 * Draws a gauge by moving one edge of the fill, then dividing reference coordinates down to screen
 * fractions.
 */
#include "game/shell/opt_gauge.h"

#include "interface/engine_call.h"

void OptDrawGaugeBar(float x1, float y1, float x2, float y2, int colour, float fraction, int mode)
{
    float fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
    const float height = fraction * (y2 - y1);
    if (mode == OPT_GAUGE_FROM_BOTTOM) {
        fy1 = y2 - height;
    } else if (mode == OPT_GAUGE_FROM_TOP) {
        fy2 = y1 + height;
    } else {
        const float c = (x2 - x1) / 2;
        fx1 = x1 + c;
        fx2 = x1 + (1 + fraction) * c;
        // A negative fraction ends left of the middle, so the edges swap: from 100 to 300, -0.5
        // fills 150 to 200.
        if (fx2 < fx1) {
            fx2 = fx1;
            fx1 = x1 + (1 + fraction) * c;
        }
    }
    EngDrwRectFilled(fx1 / 1600.0f, fy1 / 900.0f, fx2 / 1600.0f, fy2 / 900.0f, colour);
    EngDrwRectOutline(x1 / 1600.0f, y1 / 900.0f, x2 / 1600.0f, y2 / 900.0f, static_cast<int>(0xff000000u));
}
