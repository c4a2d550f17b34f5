/*
 * Pins the Blowfish routines to known answers and checks which key settings SockCheckKey accepts.
 * Published rows fix the byte order, a short buffer shows that blocks are independent, and a sweep
 * of lengths compares BfEncipherBlocks with a reference built from single BfEncipher calls. A
 * context must go through BfInit before any block call. The block calls overwrite their buffer, so
 * the tests keep or rebuild the plaintext to compare with.
 */
#include "engine/net/sock_cipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/sock.h"

namespace {

// Reads two digits per byte, so "F0" gives the single byte 240. An odd last digit is ignored, and
// std::stoi throws on a pair that doesn't start with a hex digit.
std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The algorithm's published test vectors (key, plaintext, ciphertext), the
// last rows from its variable-key-length set.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

TEST(SockCipher, PublishedVectorsInTheDatagramByteOrder)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key);
        std::vector<uint8_t> key = Hex(v.key), block = Hex(v.plain), expected = Hex(v.cipher);
        BlowfishContext ctx;
        // The key length comes from the row's text: 1 byte for "F0", 24 bytes for the last row.
        BfInit(&ctx, key.data(), static_cast<int>(key.size()));
        BfEncipherBlocks(&ctx, block.data(), 8);
        EXPECT_EQ(block, expected);
        BfDecipherBlocks(&ctx, block.data(), 8);
        EXPECT_EQ(block, Hex(v.plain));
    }
}

TEST(SockCipher, BlocksAreIndependentAndTailsUntouched)
{
    BlowfishContext ctx;
    BfInit(&ctx, reinterpret_cast<const uint8_t*>(SOCK_DEFAULT_KEY), SOCK_KEY_LENGTH);
    // Two whole blocks and a tail of three bytes, indexes 16 to 18, which must keep 0x41.
    uint8_t data[19];
    memset(data, 0x41, sizeof(data));
    BfEncipherBlocks(&ctx, data, sizeof(data));
    EXPECT_EQ(memcmp(data, data + 8, 8), 0); // ECB: equal blocks, equal output
    EXPECT_NE(data[0], 0x41);
    EXPECT_EQ(data[16], 0x41);
    EXPECT_EQ(data[18], 0x41);
}

TEST(SockCipher, RunsOfBlocksMatchTheOneBlockCipher)
{
    BlowfishContext ctx;
    BfInit(&ctx, reinterpret_cast<const uint8_t*>(SOCK_DEFAULT_KEY), SOCK_KEY_LENGTH);
    // Lengths around the four-block runs the block loop takes at once.
    for (int length = 0; length <= 75; ++length) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> data(static_cast<size_t>(length)), expected;
        // The step 37 is odd, so no byte value repeats within a buffer and a swapped or repeated
        // block would show.
        for (int i = 0; i < length; ++i)
            data[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + length);
        expected = data;
        // Only whole blocks are enciphered: length 75 gives nine blocks, and bytes 72 to 74 stay
        // as they were.
        for (int i = 0; i + 8 <= length; i += 8) {
            uint32_t l = 0, r = 0;
            for (int k = 0; k < 4; ++k) {
                // Big-endian load: bytes 01 02 03 04 become 0x01020304. The shifts by 24, 16, 8
                // and 0 below undo it.
                l = l << 8 | expected[static_cast<size_t>(i + k)];
                r = r << 8 | expected[static_cast<size_t>(i + 4 + k)];
            }
            BfEncipher(&ctx, &l, &r);
            for (int k = 0; k < 4; ++k) {
                expected[static_cast<size_t>(i + k)] = static_cast<uint8_t>(l >> (24 - 8 * k));
                expected[static_cast<size_t>(i + 4 + k)] = static_cast<uint8_t>(r >> (24 - 8 * k));
            }
        }
        const std::vector<uint8_t> plain = data;
        BfEncipherBlocks(&ctx, data.data(), length);
        EXPECT_EQ(data, expected);
        BfDecipherBlocks(&ctx, data.data(), length);
        EXPECT_EQ(data, plain);
    }
}

TEST(SockCipher, KeySettingMustBeThirtyTwoPrintableCharacters)
{
    EXPECT_EQ(SockCheckKey(SOCK_DEFAULT_KEY), 0);
    EXPECT_EQ(SockCheckKey("0123456789abcdef0123456789abcdef"), 0);
    EXPECT_EQ(SockCheckKey("short"), 1);
    EXPECT_EQ(SockCheckKey("0123456789abcdef0123456789abcdef0"), 1);
    // 31 good characters and a tab: the length is right, so only the unprintable character can
    // cause the refusal.
    EXPECT_EQ(SockCheckKey("0123456789abcdef0123456789abcde\t"), 1);
    EXPECT_EQ(SockCheckKey(""), 1);
    EXPECT_EQ(SockCheckKey(nullptr), 1);
}

} // namespace
