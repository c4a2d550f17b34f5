// Bounds-checked little-endian reads over a surface file held in memory. Every
// count and size a surface file states is checked against the bytes that are
// really there before anything is allocated or indexed.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "surface files are little-endian and read by copying");

struct SrfReader {
    const uint8_t* data;
    int size; // bytes of the span
    int pos;  // read position inside it
};

// The span [begin, end) of data.
inline SrfReader SrfReaderSpan(const uint8_t* data, int begin, int end)
{
    return SrfReader{data + begin, end - begin, 0};
}

inline int SrfReaderLeft(const SrfReader* r)
{
    return r->size - r->pos;
}

// Takes count records of recordSize bytes: the position of the first one, or
// null (position unchanged) when count is negative or they are not all there.
inline const uint8_t* SrfReaderTake(SrfReader* r, int64_t count, int recordSize)
{
    if (count < 0 || count * recordSize > SrfReaderLeft(r))
        return nullptr;
    const uint8_t* p = r->data + r->pos;
    r->pos += static_cast<int>(count * recordSize);
    return p;
}

// Copies count records of recordSize bytes into dst; 1 when they are not there.
inline int SrfReadBytes(SrfReader* r, void* dst, int64_t count, int recordSize)
{
    const uint8_t* p = SrfReaderTake(r, count, recordSize);
    if (!p)
        return 1;
    if (count > 0)
        std::memcpy(dst, p, static_cast<size_t>(count * recordSize));
    return 0;
}

inline int SrfReadInt(SrfReader* r, int32_t* v)
{
    return SrfReadBytes(r, v, 1, 4);
}

inline int SrfReadFloat(SrfReader* r, float* v)
{
    return SrfReadBytes(r, v, 1, 4);
}
