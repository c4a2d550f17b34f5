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
