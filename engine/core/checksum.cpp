// Fletcher-16 and the accumulator helpers. The accumulator wraps like the
// 32-bit int it is; that is part of the value peers compare.
#include "engine/core/checksum.h"

#include <cmath>
#include <cstdint>

#include "engine/core/cfg_file.h"
#include "engine/core/vfs.h"

// Bytes that can be summed before s2 could overflow 32 bits and must be
// reduced modulo 255.
static constexpr int SUM_BLOCK = 5802;

struct SumState {
    uint32_t s1;
    uint32_t s2;
};

static void SumUpdate(SumState* st, const uint8_t* p, int length)
{
    while (length > 0) {
        const int n = length < SUM_BLOCK ? length : SUM_BLOCK;
        for (int i = 0; i < n; i++) {
            st->s1 += p[i];
            st->s2 += st->s1;
        }
        st->s1 %= 255;
        st->s2 %= 255;
        p += n;
        length -= n;
    }
}

static int SumResult(const SumState& st)
{
    return static_cast<int>(st.s1 + 256 * st.s2);
}

static void SumAccumulate(int* sum, int value)
{
    *sum = static_cast<int>(static_cast<uint32_t>(*sum) + static_cast<uint32_t>(value));
}

int SumFletcher16(const void* bytes, int length)
{
    SumState st = {0, 0};
    if (length > 0)
        SumUpdate(&st, static_cast<const uint8_t*>(bytes), length);
    return SumResult(st);
}

int SumAddInt(int value, int* sum)
{
    const uint32_t u = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                              static_cast<uint8_t>(u >> 24)};
    SumAccumulate(sum, SumFletcher16(bytes, 4));
    return 0;
}

int SumAddFloat(float value, int decimals, int* sum)
{
    return SumAddInt(MthRoundInt(static_cast<double>(value) * std::pow(10.0, decimals)), sum);
}

int SumAddVec3(const Vec3& value, int decimals, int* sum)
{
    SumAddFloat(value.x, decimals, sum);
    SumAddFloat(value.y, decimals, sum);
    SumAddFloat(value.z, decimals, sum);
    return 0;
}

int SumAddFile(const char* path, int* sum)
{
    // A configuration file the reader keeps indexed is not read again.
    int kept = 0;
    if (CfgKeptSum(path, &kept) == 0) {
        SumAccumulate(sum, kept);
        return 0;
    }
    int h = 0;
    if (VfsOpen(&h, path) != 0)
        return 1;
    // The file system holds the bytes already; summing them in pieces needs
    // no second copy of the file.
    SumState st = {0, 0};
    uint8_t chunk[4096];
    int n;
    while ((n = VfsRead(h, sizeof(chunk), chunk)) > 0)
        SumUpdate(&st, chunk, n);
    VfsClose(h);
    SumAccumulate(sum, SumResult(st));
    return 0;
}
