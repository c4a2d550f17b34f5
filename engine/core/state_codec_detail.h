// Small helpers shared by the state codec's schema building and its encoder
// and decoder: clamps, rounding to codes and field sizes.
#pragma once

#include "engine/core/state_codec.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace state_codec_detail {

// Largest step count; its codes still fit 31 bits.
inline constexpr int kMaxSteps = 1 << 30;

inline int FieldCount(const StateSchema* s)
{
    return std::clamp(s->fieldCount, 0, SCH_MAX_FIELDS);
}

inline int ListCount(const StateField& f)
{
    return std::clamp(f.listMaxCount, 0, SCH_MAX_LIST);
}

inline int ClampInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// floor(x + 0.5) as an int; NaN gives 0, values beyond the int range stop at
// its ends.
inline int RoundInt(double x)
{
    const double r = std::floor(x + 0.5);
    if (r != r)
        return 0;
    if (r <= INT_MIN)
        return INT_MIN;
    if (r >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(r);
}

// A quantisation code: RoundInt, negative values giving 0. Below 0 the
// floor does not matter, above it truncation is the floor: no call to floor
// for every field encoded.
inline int Code(float x)
{
    const double d = static_cast<double>(x) + 0.5;
    if (!(d >= 0))
        return 0;
    return d >= INT_MAX ? INT_MAX : static_cast<int>(d);
}

inline int BitCount(int n)
{
    return std::clamp(n, 0, 32);
}

inline int FieldBytes(int kind)
{
    switch (kind) {
    case SCH_INT:
    case SCH_FLOAT:
    case SCH_BIT:
        return 4;
    case SCH_ANGLE_VALUE:
    case SCH_DIRECTION:
        return 8;
    case SCH_ANGLES3:
        return 12;
    case SCH_POS_VEL:
    case SCH_ANGLES3_VALUES:
        return 24;
    default:
        return 0;
    }
}

// SchWriteBits' loop, inline for the encoder: one call per field otherwise
// costs as much as the field.
inline void WriteBits(uint8_t* bytes, int bitPos, uint32_t v, int count)
{
    while (count > 0) {
        const int off = bitPos & 7;
        const int n = std::min(8 - off, count);
        const unsigned mask = ((1u << n) - 1) << off;
        uint8_t& d = bytes[bitPos >> 3];
        d = static_cast<uint8_t>((d & ~mask) | ((v << off) & mask));
        v >>= n;
        bitPos += n;
        count -= n;
    }
}

inline float ReduceAngle(float a)
{
    // fmod gives back any angle inside one turn as it is, and most are.
    if (!(a > -360.0f && a < 360.0f))
        a = std::fmod(a, 360.0f);
    if (a < 0)
        a += 360.0f;
    return a;
}

// A list's elements and where their descriptors lie, never past the schema.
struct ListShape {
    int count; // elements
    int first; // descriptor of element 0's first field
    int end;   // one past the last descriptor that exists
    int64_t group;

    ListShape(const StateSchema* s, int index)
    {
        const StateField& f = s->fields[index];
        count = ListCount(f);
        group = std::max(f.listGroupLength, 0);
        first = index + 1;
        end = static_cast<int>(std::min<int64_t>(first + count * group, FieldCount(s)));
    }
    // Descriptors [lo, hi) of element e.
    void Element(int e, int* lo, int* hi) const
    {
        *lo = static_cast<int>(std::min<int64_t>(first + e * group, end));
        *hi = static_cast<int>(std::min<int64_t>(first + (e + 1) * group, end));
    }
};

} // namespace state_codec_detail
