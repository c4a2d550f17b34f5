// Setting ranges. The position count is rounded from a float quotient, so a
// range whose max is not a whole number of steps above min ends on the grid
// point nearest to max.
#include "engine/vehicles/setting_range.h"

#include <climits>
#include <cmath>

int VehRangeInit(SettingRange* range, float min, float step, float max, int defaultPos)
{
    range->min = min;
    range->step = step;
    range->defaultPos = defaultPos;
    if (static_cast<double>(step) < 0.0001 || std::isnan(step)) {
        range->count = 0;
        return 0;
    }
    const float q = (max - min) / step;
    const double rounded = std::floor(static_cast<double>(q) + 0.5);
    // A max below min would give a negative count and values below min at
    // every position; such a range has its one position at min. Overlong
    // ranges are held at the largest int rather than overflowing.
    if (!(rounded > 0.0))
        range->count = 0;
    else if (rounded >= static_cast<double>(INT_MAX))
        range->count = INT_MAX;
    else
        range->count = static_cast<int32_t>(rounded);
    return 0;
}

static int VehRangeClamp(const SettingRange* range, int position)
{
    if (position < 0)
        position = 0;
    if (position > range->count)
        position = range->count;
    return position;
}

float VehRangeValue(const SettingRange* range, int position)
{
    return range->min + static_cast<float>(VehRangeClamp(range, position)) * range->step;
}

float VehRangeOffset(const SettingRange* range, int position)
{
    const int p = VehRangeClamp(range, position);
    // In double: a default far outside the range must not overflow the int.
    return static_cast<float>((static_cast<double>(p) - range->defaultPos) * range->step);
}

int VehRangeInvalid(const SettingRange* range, int position)
{
    return (position < 0 || position > range->count) ? 1 : 0;
}

int VehIndexInvalid(int max, int position)
{
    return (position < 0 || position > max) ? 1 : 0;
}
