/*
 * Packs numbers, text, rotations and directions into a caller-owned byte block and unpacks them
 * again. Writes append at length, while reads move a separate pos, so one buffer can be filled,
 * rewound and read back. The Put and Get calls copy values in the host's byte order and only
 * assert their bounds. The Write and Read calls use little-endian bytes and report failure: a
 * write that does not fit leaves length alone, and a read past the end moves pos beyond length, so
 * later reads fail too until a rewind.
 */
#include "engine/core/bin_buffer.h"

#include "engine/core/debug_assert.h"
#include "engine/core/maths.h"
#include "engine/core/rotation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
// Moves the read position on by n, stopping at INT_MAX rather than wrapping:
// a length field from a peer may be anything.
void Advance(BinBuffer* b, int n)
{
    b->pos = n > INT_MAX - b->pos ? INT_MAX : b->pos + n;
}

// Whether width bytes are there to read at pos.
bool Readable(const BinBuffer* b, int width)
{
    // Subtracting from length keeps the test from overflowing when pos already stands at INT_MAX,
    // where pos + width would wrap.
    return b->pos <= b->length - width;
}

// Whether n more bytes fit behind length.
bool Fits(const BinBuffer* b, int n)
{
    // A negative n is refused here, since it would otherwise pass the size test and move length
    // backwards.
    return n >= 0 && n <= b->capacity - b->length;
}

// Text too long for dst is cut, but the read still runs to the terminator so the next field starts
// in the right place: "rider" into 4 bytes stores "rid" and moves pos by 6. Without a terminator
// it returns 1, with the text read so far still closed by a zero.
int ReadText(BinBuffer* b, char* dst, int dstSize, bool stopAtLineFeed)
{
    int n = 0;
    int result = 0;
    for (;;) {
        if (!Readable(b, 1)) {
            Advance(b, 1);
            result = 1;
            break;
        }
        const uint8_t c = b->data[b->pos++];
        if (c == 0 || (stopAtLineFeed && c == '\n'))
            break;
        if (n < dstSize - 1)
            dst[n++] = static_cast<char>(c);
    }
    if (dstSize > 0)
        dst[n] = 0;
    return result;
}
} // namespace

int BufInit(BinBuffer* b, void* data, int capacity)
{
    b->data = static_cast<uint8_t*>(data);
    b->capacity = capacity < 0 ? 0 : capacity;
    b->length = 0;
    b->pos = 0;
    return 0;
}

int BufWriterInit(BinBuffer* b, void* data, int capacity)
{
    return BufInit(b, data, capacity);
}

int BufReaderInit(BinBuffer* b, const void* data, int n)
{
    // The reader only reads; capacity = length keeps every message write out.
    BufInit(b, const_cast<void*>(data), n);
    // Taken from capacity, which BufInit has already clamped, so a negative n gives an empty
    // reader.
    b->length = b->capacity;
    return 0;
}

void BufRewind(BinBuffer* b)
{
    // length stays, so what was written can be read from the start.
    b->pos = 0;
}

int BufPutInt(BinBuffer* b, int value)
{
    MRV_ASSERT(b->length >= 0 && b->length <= b->capacity - 4);
    // memcpy, because length need not be a multiple of 4 and the target may be unaligned.
    memcpy(b->data + b->length, &value, 4);
    b->length += 4;
    return 0;
}

int BufPutFloat(BinBuffer* b, float value)
{
    MRV_ASSERT(b->length >= 0 && b->length <= b->capacity - 4);
    memcpy(b->data + b->length, &value, 4);
    b->length += 4;
    return 0;
}

int BufGetInt(BinBuffer* b, int* out)
{
    MRV_ASSERT(b->pos >= 0 && b->pos <= b->capacity - 4);
    memcpy(out, b->data + b->pos, 4);
    b->pos += 4;
    return 0;
}

int BufGetFloat(BinBuffer* b, float* out)
{
    MRV_ASSERT(b->pos >= 0 && b->pos <= b->capacity - 4);
    memcpy(out, b->data + b->pos, 4);
    b->pos += 4;
    return 0;
}

int BufPutRotation(BinBuffer* b, const Mat4* m)
{
    Vec3 angles;
    // Only the three angles travel, 12 bytes in x, y, z order; BufGetRotation must read them in
    // the same order.
    Mat4ToEuler(&angles, m);
    BufPutFloat(b, angles.x);
    BufPutFloat(b, angles.y);
    return BufPutFloat(b, angles.z);
}

int BufPutDirection(BinBuffer* b, const Vec3* dir)
{
    // A vector normalised in float may come out a hair longer than 1.
    const double y = std::clamp(static_cast<double>(dir->y), -1.0, 1.0);
    // Heading first, then pitch, both in degrees: (1, 0, 0) is stored as 90 and 0. The length of
    // dir is not stored, and pitch comes from y alone, so dir must be of unit length.
    BufPutFloat(
        b, static_cast<float>(std::atan2(static_cast<double>(dir->x), static_cast<double>(dir->z)) * MTH_RAD_TO_DEG));
    return BufPutFloat(b, static_cast<float>(std::asin(y) * MTH_RAD_TO_DEG));
}

int BufGetRotation(BinBuffer* b, Mat4* out)
{
    float x, y, z;
    BufGetFloat(b, &x);
    BufGetFloat(b, &y);
    BufGetFloat(b, &z);
    Mat4FromEuler(out, x, y, z);
    return 0;
}

int BufGetDirection(BinBuffer* b, Vec3* out)
{
    float yawDeg, pitchDeg;
    BufGetFloat(b, &yawDeg);
    BufGetFloat(b, &pitchDeg);
    const double yaw = yawDeg * MTH_DEG_TO_RAD;
    const double pitch = pitchDeg * MTH_DEG_TO_RAD;
    // Cosine of pitch scales the horizontal part, so the result has unit length: heading 90 and
    // pitch 0 give back x = 1.
    out->x = static_cast<float>(std::cos(pitch) * std::sin(yaw));
    out->y = static_cast<float>(std::sin(pitch));
    out->z = static_cast<float>(std::cos(pitch) * std::cos(yaw));
    return 0;
}

uint8_t* BufReserve(BinBuffer* b, int n)
{
    if (!Fits(b, n))
        return nullptr;
    uint8_t* p = b->data + b->length;
    // The bytes count as written from here on, so the caller must fill all n of them.
    b->length += n;
    return p;
}

int BufWriteBytes(BinBuffer* b, const void* src, int n)
{
    uint8_t* p = BufReserve(b, n);
    if (!p)
        return 1;
    // Lets a zero-length write come with a null src, which memcpy does not allow.
    if (n > 0)
        memcpy(p, src, n);
    return 0;
}

int BufWriteU8(BinBuffer* b, int value)
{
    uint8_t* p = BufReserve(b, 1);
    if (!p)
        return 1;
    // Keeps the low 8 bits only: 300 is stored as 44.
    p[0] = static_cast<uint8_t>(value);
    return 0;
}

int BufWriteU16(BinBuffer* b, int value)
{
    uint8_t* p = BufReserve(b, 2);
    if (!p)
        return 1;
    // Low byte first whatever the host: 0x1234 goes out as 34 12.
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    return 0;
}

int BufWriteS32(BinBuffer* b, int value)
{
    uint8_t* p = BufReserve(b, 4);
    if (!p)
        return 1;
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
    return 0;
}

int BufWriteFloat(BinBuffer* b, float value)
{
    // The float's bits pass through an integer unchanged, so it gets the same byte order as
    // BufWriteS32.
    int32_t image;
    memcpy(&image, &value, 4);
    return BufWriteS32(b, image);
}

int BufWriteString(BinBuffer* b, const char* text)
{
    // A null text is written as an empty string, so the reader still finds its terminator.
    if (!text)
        return BufWriteU8(b, 0);
    const size_t n = strlen(text) + 1;
    // Checked before the cast below, which could not hold a larger size.
    if (n > static_cast<size_t>(INT_MAX))
        return 1;
    return BufWriteBytes(b, text, static_cast<int>(n));
}

int BufWriteLine(BinBuffer* b, const char* text)
{
    if (text) {
        const size_t n = strlen(text);
        if (n > static_cast<size_t>(INT_MAX) || BufWriteBytes(b, text, static_cast<int>(n)))
            return 1;
    }
    // No zero byte follows; the line feed is the terminator BufReadLine looks for. A null text
    // gives an empty line.
    return BufWriteU8(b, '\n');
}

int BufReadBytes(BinBuffer* b, void* dst, int n)
{
    if (n < 0)
        return 1;
    if (!Readable(b, n)) {
        // A short read clears the whole of dst and copies none of the bytes that were left.
        if (n > 0)
            memset(dst, 0, n);
        Advance(b, n);
        return 1;
    }
    if (n > 0)
        memcpy(dst, b->data + b->pos, n);
    b->pos += n;
    return 0;
}

int BufReadU8(BinBuffer* b)
{
    if (!Readable(b, 1)) {
        Advance(b, 1);
        // Cannot be mistaken for data here, as a byte reads as 0 to 255. In the wider reads -1 is
        // also a legal value, and pos beyond length tells the two apart.
        return -1;
    }
    return b->data[b->pos++];
}

int BufReadByteRaw(BinBuffer* b)
{
    const int v = BufReadU8(b);
    // Sign-extends the byte, so 0x80 gives -128, and 0xFF gives the same -1 as a failed read.
    return v < 0 ? -1 : static_cast<int8_t>(v);
}

int BufReadS16(BinBuffer* b)
{
    if (!Readable(b, 2)) {
        Advance(b, 2);
        return -1;
    }
    const uint8_t* p = b->data + b->pos;
    b->pos += 2;
    // The cast to 16 bits brings the sign back: bytes FE FF give -2.
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

int BufReadS32(BinBuffer* b)
{
    if (!Readable(b, 4)) {
        Advance(b, 4);
        return -1;
    }
    const uint8_t* p = b->data + b->pos;
    b->pos += 4;
    // Widened to unsigned first, since a top byte of 0x80 or more shifted by 24 would overflow an
    // int.
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

float BufReadFloat(BinBuffer* b)
{
    // Checked here as well, because the -1 BufReadS32 returns on failure would turn into a NaN
    // when its bits are taken as a float.
    if (!Readable(b, 4)) {
        Advance(b, 4);
        return -1.0f;
    }
    const int32_t image = BufReadS32(b);
    float value;
    memcpy(&value, &image, 4);
    return value;
}

int BufReadString(BinBuffer* b, char* dst, int dstSize)
{
    return ReadText(b, dst, dstSize, false);
}

int BufReadLine(BinBuffer* b, char* dst, int dstSize)
{
    // A zero byte ends the line too, and the line feed is consumed but not stored.
    return ReadText(b, dst, dstSize, true);
}
