// Bit input and output of packed states: bit k of a stream is bit k % 8 of
// byte k / 8, values least significant bit first.
#include "engine/core/state_codec.h"

#include "engine/core/state_codec_detail.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace state_codec_detail;

int SchCopyBits(uint8_t* dst, int dstPos, const uint8_t* src, int srcPos, int count)
{
    if (dstPos < 0 || srcPos < 0)
        return 0;
    // Each pass copies up to the nearer byte boundary of the two streams, so a piece never
    // straddles a byte. With srcPos 6, dstPos 3 and count 10 the pieces are 2, 3 and 5 bits.
    while (count > 0) {
        const int so = srcPos & 7;
        const int dof = dstPos & 7;
        const int n = std::min({8 - so, 8 - dof, count});
        const unsigned mask = (1u << n) - 1;
        const unsigned piece = (src[srcPos >> 3] >> so) & mask;
        uint8_t& d = dst[dstPos >> 3];
        // Only the bits under the mask are replaced; neighbouring bits of the byte keep their
        // values.
        d = static_cast<uint8_t>((d & ~(mask << dof)) | piece << dof);
        srcPos += n;
        dstPos += n;
        count -= n;
    }
    return 0;
}

int SchWriteBits(uint8_t* bytes, int bitPos, int value, int count)
{
    if (bitPos < 0)
        return 0;
    WriteBits(bytes, bitPos, static_cast<uint32_t>(value), BitCount(count));
    return 0;
}

int SchReadBits(int* out, const uint8_t* bytes, int bitPos, int count)
{
    uint32_t v = 0;
    // A negative position reads nothing and gives 0.
    if (bitPos >= 0) {
        for (int shift = 0, left = BitCount(count); left > 0;) {
            const int off = bitPos & 7;
            const int n = std::min(8 - off, left);
            // Later pieces go above the earlier ones. Five bits from position 6 are bits 6 and 7
            // of byte 0, then bits 0 to 2 of byte 1 shifted up by 2.
            v |= ((static_cast<uint32_t>(bytes[bitPos >> 3]) >> off) & ((1u << n) - 1)) << shift;
            shift += n;
            bitPos += n;
            left -= n;
        }
    }
    *out = static_cast<int>(v);
    return 0;
}
