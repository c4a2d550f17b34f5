/*
 * Implements the Blowfish block cipher and applies it in place to datagram bytes under one key
 * schedule shared by the process. SockCipherInit picks the key and has BfInit expand it into that
 * schedule, which must happen before SockEncipher or SockDecipher, as both only read it. Key
 * expansion uses the one-block BfEncipher, while data runs through ApplyBlocks, ApplyLanes and
 * Rounds, four blocks at a time. The two paths must keep giving identical results, so a change to
 * the rounds in one belongs in the other.
 */
#include "engine/net/sock_cipher.h"

#include <cstdio>
#include <cstring>

#include "engine/core/set_values.h"
#include "engine/net/sock_internal.h"
#include "engine/platform/plat_log.h"

namespace {

struct CipherState {
    BlowfishContext ctx;
};
CipherState sCipher;

// The round function: each byte of x, highest first, indexes its own table. The additions wrap
// modulo 2^32, and the order add, xor, add is part of the cipher.
inline uint32_t F(const BlowfishContext* c, uint32_t x)
{
    return ((c->s[0][x >> 24] + c->s[1][(x >> 16) & 0xff]) ^ c->s[2][(x >> 8) & 0xff]) + c->s[3][x & 0xff];
}

// Big-endian by shifts, so the result is the same on every processor and data need not be aligned.
// The casts keep a byte of 128 or more from overflowing a signed int when shifted by 24.
inline uint32_t ReadBe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

inline void WriteBe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

} // namespace

void BfInit(BlowfishContext* ctx, const uint8_t* key, int keyLength)
{
    memcpy(ctx->p, kBlowfishInitP, sizeof(ctx->p));
    memcpy(ctx->s, kBlowfishInitS, sizeof(ctx->s));
    if (key && keyLength > 0) {
        int k = 0;
        for (int i = 0; i < 18; ++i) {
            uint32_t word = 0;
            for (int j = 0; j < 4; ++j) {
                // The key repeats until 72 bytes are used: a 32-byte key goes in twice, then its
                // first 8 bytes again.
                word = word << 8 | key[k];
                k = (k + 1) % keyLength;
            }
            ctx->p[i] ^= word;
        }
    }
    // Each encryption takes the previous output as input and already uses the entries replaced so
    // far. The order is therefore fixed, and l and r must not be reset between the two loops.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        BfEncipher(ctx, &l, &r);
        ctx->p[i] = l;
        ctx->p[i + 1] = r;
    }
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 256; i += 2) {
            BfEncipher(ctx, &l, &r);
            ctx->s[s][i] = l;
            ctx->s[s][i + 1] = r;
        }
    }
}

// Each pass does two rounds with the halves' roles exchanged instead of swapping them, which is
// why the results are stored crosswise at the end.
void BfEncipher(const BlowfishContext* ctx, uint32_t* left, uint32_t* right)
{
    uint32_t l = *left, r = *right;
    for (int i = 0; i < 16; i += 2) {
        l ^= ctx->p[i];
        r ^= F(ctx, l);
        r ^= ctx->p[i + 1];
        l ^= F(ctx, r);
    }
    *left = r ^ ctx->p[17];
    *right = l ^ ctx->p[16];
}

// The same network with the subkeys taken backward: 17 down to 2 in the loop, then 1 and 0.
void BfDecipher(const BlowfishContext* ctx, uint32_t* left, uint32_t* right)
{
    uint32_t l = *left, r = *right;
    for (int i = 17; i > 1; i -= 2) {
        l ^= ctx->p[i];
        r ^= F(ctx, l);
        r ^= ctx->p[i - 1];
        l ^= F(ctx, r);
    }
    *left = r ^ ctx->p[0];
    *right = l ^ ctx->p[1];
}

// Returns 0 for a usable key and 1 for a bad one, unlike the layer's usual results.
int SockCheckKey(const char* key)
{
    if (!key || strlen(key) != SOCK_KEY_LENGTH)
        return 1;
    for (const char* c = key; *c; ++c) {
        // Bytes above 127 fail either way: they are negative where char is signed and above 126
        // where it is not.
        if (*c < 32 || *c > 126)
            return 1;
    }
    return 0;
}

// A setting that cannot be read falls back to the built-in key silently; one that is read but
// unusable is logged first. Both ends need the same key to understand each other.
void SockCipherInit()
{
    static_assert(sizeof("Morvale race traffic, not secret") - 1 == SOCK_KEY_LENGTH, "default key length");
    char key[100];
    const char* used = SOCK_DEFAULT_KEY;
    key[0] = 0;
    if (SysGetSetValue(SOCK_KEY_SETTING, key) == 0) {
        // Guarantees a terminator within the buffer before SockCheckKey measures the string.
        key[sizeof(key) - 1] = 0;
        if (SockCheckKey(key) == 0)
            used = key;
        else
            PlatLogError("network: the \"%s\" setting must be %d printable ASCII characters; using the built-in key",
                         SOCK_KEY_SETTING, SOCK_KEY_LENGTH);
    }
    BfInit(&sCipher.ctx, reinterpret_cast<const uint8_t*>(used), SOCK_KEY_LENGTH);
}

namespace {

// Blocks are independent (ECB) and each one is a chain of 16 dependent
// table look-ups, so four are carried through the rounds side by side:
// the processor overlaps their loads. The result is the one-block cipher's.
constexpr int kLanes = 4;

// Rounds of several blocks at once: p runs forward to encipher (first 0,
// step 1) and backward to decipher (first 17, step -1).
template <int first, int step> inline void Rounds(const BlowfishContext* c, uint32_t* l, uint32_t* r)
{
    for (int i = 0; i < 16; i += 2) {
        const uint32_t p0 = c->p[first + step * i], p1 = c->p[first + step * (i + 1)];
        for (int b = 0; b < kLanes; ++b) {
            l[b] ^= p0;
            r[b] ^= F(c, l[b]) ^ p1;
        }
        for (int b = 0; b < kLanes; ++b)
            l[b] ^= F(c, r[b]);
    }
    // Enciphering takes entries 16 and 17 here; deciphering takes 17 - 16 = 1 and 17 - 17 = 0, as
    // BfDecipher does.
    const uint32_t p16 = c->p[first + step * 16], p17 = c->p[first + step * 17];
    for (int b = 0; b < kLanes; ++b) {
        const uint32_t left = r[b] ^ p17;
        r[b] = l[b] ^ p16;
        l[b] = left;
    }
}

// Up to kLanes blocks at data; lanes past count run on zeros and are not
// written back.
template <int first, int step> inline void ApplyLanes(const BlowfishContext* ctx, uint8_t* data, int count)
{
    uint32_t l[kLanes] = {}, r[kLanes] = {};
    for (int b = 0; b < count; ++b) {
        l[b] = ReadBe32(data + 8 * b);
        r[b] = ReadBe32(data + 8 * b + 4);
    }
    Rounds<first, step>(ctx, l, r);
    for (int b = 0; b < count; ++b) {
        WriteBe32(data + 8 * b, l[b]);
        WriteBe32(data + 8 * b + 4, r[b]);
    }
}

template <int first, int step> void ApplyBlocks(const BlowfishContext* ctx, uint8_t* data, int length)
{
    // Only whole blocks are processed. A length of 44 gives 5 blocks, run as four lanes and then
    // one, and bytes 40..43 stay as they were.
    const int blocks = length / 8;
    int b = 0;
    for (; b + kLanes <= blocks; b += kLanes)
        ApplyLanes<first, step>(ctx, data + 8 * b, kLanes);
    // The last one to three blocks together too, rather than one by one.
    if (b < blocks)
        ApplyLanes<first, step>(ctx, data + 8 * b, blocks - b);
}

} // namespace

void BfEncipherBlocks(const BlowfishContext* ctx, uint8_t* data, int length)
{
    ApplyBlocks<0, 1>(ctx, data, length);
}

void BfDecipherBlocks(const BlowfishContext* ctx, uint8_t* data, int length)
{
    ApplyBlocks<17, -1>(ctx, data, length);
}

// Length must already be padded to a multiple of 8, or the tail stays plain.
void SockEncipher(uint8_t* data, int length)
{
    BfEncipherBlocks(&sCipher.ctx, data, length);
}

void SockDecipher(uint8_t* data, int length)
{
    BfDecipherBlocks(&sCipher.ctx, data, length);
}
