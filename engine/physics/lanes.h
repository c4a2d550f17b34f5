// Four floats or ints worked on together (the compiler's vector extension,
// SSE on our builds). Each operation is the scalar one in every lane, with
// its rounding: code written lane for lane as the scalar code gives its bits.
#pragma once

#include <cstdint>

typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneInts __attribute__((vector_size(16)));
constexpr int kLaneCount = 4;

// Lane by lane: a where mask is set (all ones), else b.
inline LaneInts LaneSelect(LaneInts mask, LaneInts a, LaneInts b)
{
    return (mask & a) | (~mask & b);
}
inline Lanes LaneSelect(LaneInts mask, Lanes a, Lanes b)
{
    return reinterpret_cast<Lanes>(LaneSelect(mask, reinterpret_cast<LaneInts>(a), reinterpret_cast<LaneInts>(b)));
}

// The lanes of a mask as the low four bits of a number, lane 0 lowest.
inline unsigned LaneMask(LaneInts mask)
{
#if defined(__SSE__)
    return static_cast<unsigned>(__builtin_ia32_movmskps(reinterpret_cast<Lanes>(mask)));
#else
    return (mask[0] ? 1u : 0u) | (mask[1] ? 2u : 0u) | (mask[2] ? 4u : 0u) | (mask[3] ? 8u : 0u);
#endif
}

// Whether any lane of a mask (all ones or all zeros in each lane, as the
// comparisons give) is set, and whether every lane is: where SSE is there,
// the lanes' sign bits are gathered by one instruction rather than each lane
// taken out and combined.
inline bool LaneAny(LaneInts mask)
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Lanes>(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}
inline bool LaneAll(LaneInts mask)
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Lanes>(mask)) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}
