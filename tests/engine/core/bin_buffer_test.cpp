/*
 * Checks a byte buffer that reads and writes through two separate counters: writes append at
 * length, reads advance pos, so a test can write values and read them back without setting the
 * buffer up again. Status calls return 0 on success and 1 on failure, while value reads signal
 * failure with -1. A failed write leaves length alone, but a failed read still moves pos, and
 * several tests pin that difference down. The last tests store directions and rotations as float
 * angles and convert them back.
 */
#include "engine/core/bin_buffer.h"

#include "engine/core/maths.h"
#include "engine/core/rotation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// The buffer is set up over the vector's own storage, so callers keep the vector in a named local
// that outlives it.
BinBuffer Reader(const std::vector<uint8_t>& bytes)
{
    BinBuffer b;
    BufReaderInit(&b, bytes.data(), static_cast<int>(bytes.size()));
    return b;
}
} // namespace

TEST(BinBuffer, ReadsPastTheEndFailAndKeepAdvancing)
{
    const std::vector<uint8_t> bytes = {1, 2, 3};
    BinBuffer b = Reader(bytes);
    // Four bytes are wanted and three exist, so the read fails, yet pos still moves by the full
    // four.
    EXPECT_EQ(BufReadS32(&b), -1);
    EXPECT_EQ(b.pos, 4);
    EXPECT_EQ(BufReadU8(&b), -1);
    EXPECT_EQ(b.pos, 5);
    EXPECT_EQ(BufReadS16(&b), -1);
    EXPECT_EQ(BufReadByteRaw(&b), -1);
    EXPECT_EQ(BufReadFloat(&b), -1.0f);
    // The failed reads after pos 5 add their own sizes: 2 + 1 + 4 brings it to 12.
    EXPECT_EQ(b.pos, 12);
}

TEST(BinBuffer, WritesAreAllOrNothing)
{
    uint8_t mem[5] = {};
    BinBuffer b;
    BufWriterInit(&b, mem, sizeof mem);
    EXPECT_EQ(BufWriteS32(&b, 0x01020304), 0);
    EXPECT_EQ(BufWriteS32(&b, 7), 1);
    EXPECT_EQ(b.length, 4);
    EXPECT_EQ(BufWriteU16(&b, 7), 1);
    EXPECT_EQ(BufWriteFloat(&b, 1.0f), 1);
    // One byte is free here; "ab" needs three with its terminator.
    EXPECT_EQ(BufWriteString(&b, "ab"), 1);
    EXPECT_EQ(BufWriteBytes(&b, "ab", 2), 1);
    EXPECT_EQ(BufReserve(&b, 2), nullptr);
    EXPECT_EQ(BufReserve(&b, -1), nullptr);
    EXPECT_EQ(b.length, 4);
    // Only the low byte of 0x1FF is kept. That it still fits shows the refused writes used up no
    // space.
    EXPECT_EQ(BufWriteU8(&b, 0x1FF), 0);
    EXPECT_EQ(b.length, 5);
    const uint8_t expect[5] = {4, 3, 2, 1, 0xFF};
    EXPECT_EQ(memcmp(mem, expect, 5), 0);
}

TEST(BinBuffer, LittleEndianValuesRoundTrip)
{
    uint8_t mem[16];
    BinBuffer b;
    BufWriterInit(&b, mem, sizeof mem);
    BufWriteU16(&b, -2);
    BufWriteS32(&b, -123456789);
    BufWriteFloat(&b, -2.5f);
    BufWriteU8(&b, 200);
    EXPECT_EQ(mem[0], 0xFE);
    EXPECT_EQ(mem[1], 0xFF);
    // -2.5f is 0xC0200000.
    EXPECT_EQ(mem[6], 0x00);
    // The float starts at offset 6, after 2 + 4 bytes, so its highest byte is at 9.
    EXPECT_EQ(mem[9], 0xC0);
    EXPECT_EQ(BufReadS16(&b), -2);
    EXPECT_EQ(BufReadS32(&b), -123456789);
    EXPECT_EQ(BufReadFloat(&b), -2.5f);
    // The raw read is signed: 200 comes back as -56, where BufReadU8 would give 200.
    EXPECT_EQ(BufReadByteRaw(&b), 200 - 256);
    EXPECT_EQ(b.pos, b.length);
    BufRewind(&b);
    EXPECT_EQ(BufReadU8(&b), 254);
    EXPECT_EQ(BufReadU8(&b), 255);
}

TEST(BinBuffer, RecordFamilyMatchesMessageBytes)
{
    uint8_t rec[8], msg[8];
    BinBuffer r, m;
    BufInit(&r, rec, sizeof rec);
    BufWriterInit(&m, msg, sizeof msg);
    BufPutInt(&r, -7);
    BufPutFloat(&r, 3.25f);
    BufWriteS32(&m, -7);
    BufWriteFloat(&m, 3.25f);
    EXPECT_EQ(memcmp(rec, msg, 8), 0);
    int i = 0;
    float f = 0;
    // The puts moved length, not pos, so the gets start at the first byte.
    BufGetInt(&r, &i);
    BufGetFloat(&r, &f);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(f, 3.25f);
}

TEST(BinBuffer, StringsAndLines)
{
    uint8_t mem[32];
    BinBuffer b;
    BufWriterInit(&b, mem, sizeof mem);
    // A null string is stored like an empty one, as a lone zero byte.
    EXPECT_EQ(BufWriteString(&b, nullptr), 0);
    EXPECT_EQ(b.length, 1);
    EXPECT_EQ(mem[0], 0);
    BufWriteString(&b, "name");
    char text[16] = "junk";
    EXPECT_EQ(BufReadString(&b, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(b.pos, 1);
    EXPECT_EQ(BufReadString(&b, text, sizeof text), 0);
    EXPECT_STREQ(text, "name");
    EXPECT_EQ(b.pos, b.length);
    // At the end: empty text, pos one beyond length.
    EXPECT_EQ(BufReadString(&b, text, sizeof text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(b.pos, b.length + 1);

    // Byte 10 is the line feed. It ends the first line and is consumed with it, leaving pos at 3;
    // the zero byte ends the second.
    const std::vector<uint8_t> lines = {'a', 'b', 10, 'c', 0};
    BinBuffer r = Reader(lines);
    EXPECT_EQ(BufReadLine(&r, text, sizeof text), 0);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(r.pos, 3);
    EXPECT_EQ(BufReadLine(&r, text, sizeof text), 0);
    EXPECT_STREQ(text, "c");
}

TEST(BinBuffer, LineWriteInTwoSteps)
{
    uint8_t mem[3];
    BinBuffer b;
    BufWriterInit(&b, mem, sizeof mem);
    EXPECT_EQ(BufWriteLine(&b, "abcd"), 1);
    EXPECT_EQ(b.length, 0);
    EXPECT_EQ(BufWriteLine(&b, "abc"), 1); // text fits, the line feed does not
    EXPECT_EQ(b.length, 3);
    // Setting the buffer up again returns length to 0, discarding the text that was left without
    // its line feed.
    BufWriterInit(&b, mem, sizeof mem);
    EXPECT_EQ(BufWriteLine(&b, nullptr), 0);
    EXPECT_EQ(b.length, 1);
    EXPECT_EQ(mem[0], 10);
}

// Texts from peers: cut to the destination, field consumed whole, 0xFF kept.
TEST(BinBuffer, TextReadsAreBoundedAndKeepHighBytes)
{
    const std::vector<uint8_t> bytes = {'a', 'b', 'c', 'd', 'e', 0, 'x', 0xFF, 'y', 0, 'z'};
    BinBuffer b = Reader(bytes);
    // Room for three characters and the terminator, although the read consumes all six bytes of
    // the field.
    char small[4];
    EXPECT_EQ(BufReadString(&b, small, sizeof small), 0);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(b.pos, 6);
    char text[8];
    EXPECT_EQ(BufReadString(&b, text, sizeof text), 0);
    // The 0xFF byte must not be taken for the -1 that marks a failed read.
    EXPECT_STREQ(text, "x\xFFy");
    EXPECT_EQ(b.pos, 10);
    // Unterminated tail: kept, reported, pos one past the end.
    EXPECT_EQ(BufReadLine(&b, text, sizeof text), 1);
    EXPECT_STREQ(text, "z");
    EXPECT_EQ(b.pos, 12);
    // A zero-size destination is never written.
    BufRewind(&b);
    // With no destination the read still skips the field, so it can be used to step over text.
    EXPECT_EQ(BufReadString(&b, nullptr, 0), 0);
    EXPECT_EQ(b.pos, 6);
}

TEST(BinBuffer, ReadBytesChecksWhatRemains)
{
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    BinBuffer b = Reader(bytes);
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(BufReadBytes(&b, out, 3), 0);
    EXPECT_EQ(out[2], 3);
    // Two bytes remain of the four wanted. The whole destination is zeroed rather than partly
    // filled, and pos goes from 3 to 7.
    EXPECT_EQ(BufReadBytes(&b, out, 4), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(b.pos, 7);
    // A negative count is refused without moving pos, which would otherwise step backwards.
    EXPECT_EQ(BufReadBytes(&b, out, -1), 1);
    EXPECT_EQ(b.pos, 7);
    // A huge length from a peer saturates the position instead of wrapping.
    std::vector<uint8_t> big(16);
    BinBuffer h = Reader(bytes);
    h.pos = 3;
    EXPECT_EQ(BufReadBytes(&h, nullptr, 0), 0);
    h.pos = 0x7FFFFFF0;
    // 0x7FFFFFF0 + 16 is one more than an int can hold, so pos stops at 0x7FFFFFFF. The
    // destination is real memory because a failed read clears it.
    EXPECT_EQ(BufReadBytes(&h, big.data(), 16), 1);
    EXPECT_EQ(h.pos, 0x7FFFFFFF);
    EXPECT_EQ(BufReadU8(&h), -1);
    EXPECT_EQ(h.pos, 0x7FFFFFFF);
}

TEST(BinBuffer, ReaderRefusesWrites)
{
    const std::vector<uint8_t> bytes = {1, 2};
    BinBuffer b = Reader(bytes);
    EXPECT_EQ(BufWriteU8(&b, 5), 1);
    EXPECT_EQ(bytes[0], 1);
}

TEST(BinBuffer, DirectionsAsYawAndPitch)
{
    // Angles are in degrees: yaw turns from +z towards +x, and pitch is positive towards +y.
    struct Case {
        Vec3 dir;
        float yaw, pitch;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0, 0},    {{1, 0, 0}, 90, 0},          {{0, 1, 0}, 0, 90},
        {{0, -1, 0}, 0, -90}, {{0, 1.0000001f, 0}, 0, 90}, // a hair over unit length from float normalising
        {{0, 0, -1}, 180, 0},
    };
    for (const Case& c : cases) {
        // No case expects -1, so an angle left unwritten would show.
        float image[2] = {-1, -1};
        BinBuffer b;
        BufInit(&b, image, sizeof image);
        BufPutDirection(&b, &c.dir);
        EXPECT_EQ(b.length, 8);
        EXPECT_FLOAT_EQ(image[0], c.yaw);
        EXPECT_FLOAT_EQ(image[1], c.pitch);
    }
    // The angles are placed in memory directly rather than put through the buffer, so this checks
    // the reading half on its own.
    float image[2] = {90, 0};
    BinBuffer b;
    BufInit(&b, image, sizeof image);
    Vec3 v;
    BufGetDirection(&b, &v);
    EXPECT_EQ(b.pos, 8);
    EXPECT_NEAR(v.x, 1, 1e-7);
    EXPECT_NEAR(v.y, 0, 1e-7);
    EXPECT_NEAR(v.z, 0, 1e-7);
}

TEST(BinBuffer, RotationsAsEulerAngles)
{
    Mat4 m;
    // The angles stay well away from 90 degrees, where different Euler triples can describe the
    // same rotation.
    Mat4FromEuler(&m, 10, 20, 30);
    float image[3];
    BinBuffer b;
    BufInit(&b, image, sizeof image);
    BufPutRotation(&b, &m);
    EXPECT_EQ(b.length, 12);
    EXPECT_NEAR(image[0], 10, 1e-4);
    EXPECT_NEAR(image[1], 20, 1e-4);
    EXPECT_NEAR(image[2], 30, 1e-4);
    // Left uninitialised on purpose of the comparison below: three stored floats must be enough to
    // fill all 16 elements.
    Mat4 back;
    BufGetRotation(&b, &back);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(back.m[i], m.m[i], 1e-6) << i;
}
