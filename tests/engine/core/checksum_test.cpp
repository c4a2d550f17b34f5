// Checksums: Fletcher-16 values peers compare, and the accumulator helpers.
#include "engine/core/checksum.h"

#include "tests/engine/core/zip_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Fletcher-16 as written down: reduce after every byte.
int Reference(const std::vector<uint8_t>& bytes)
{
    int s1 = 0;
    int s2 = 0;
    for (uint8_t b : bytes) {
        s1 = (s1 + b) % 255;
        s2 = (s2 + s1) % 255;
    }
    return s1 + 256 * s2;
}

TEST(Checksum, Fletcher16)
{
    EXPECT_EQ(SumFletcher16("abc", 3), 39 + 256 * 76);
    EXPECT_EQ(SumFletcher16("", 0), 0);
    EXPECT_EQ(SumFletcher16("abc", -1), 0);
    // 0xFF counts like 0x00 under modulus 255.
    const std::vector<uint8_t> ff(1000, 0xFF);
    EXPECT_EQ(SumFletcher16(ff.data(), static_cast<int>(ff.size())), 0);
    // Long runs cross the blocks the sums are reduced in.
    std::vector<uint8_t> big(100000);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    for (int n : {1, 5801, 5802, 5803, 11604, 100000}) {
        std::vector<uint8_t> part(big.begin(), big.begin() + n);
        EXPECT_EQ(SumFletcher16(part.data(), n), Reference(part)) << n;
    }
}

TEST(Checksum, AddValues)
{
    int sum = 0;
    EXPECT_EQ(SumAddInt(1, &sum), 0);
    EXPECT_EQ(sum, 1025);
    // -1 and 0 look alike to the checksum.
    int a = 0, b = 0;
    SumAddInt(-1, &a);
    SumAddInt(0, &b);
    EXPECT_EQ(a, b);
    // Little-endian bytes whatever the machine.
    int c = 0;
    SumAddInt(0x01020304, &c);
    const uint8_t le[4] = {4, 3, 2, 1};
    EXPECT_EQ(c, SumFletcher16(le, 4));

    // Rounding to the decimals hides float noise below them.
    int f3a = 0, f3b = 0, f4a = 0, f4b = 0;
    SumAddFloat(1.0f, 3, &f3a);
    SumAddFloat(1.0004f, 3, &f3b);
    SumAddFloat(1.0f, 4, &f4a);
    SumAddFloat(1.0004f, 4, &f4b);
    EXPECT_EQ(f3a, f3b);
    EXPECT_NE(f4a, f4b);
    int r = 0, want = 0;
    SumAddFloat(1.23456f, 3, &r);
    SumAddInt(1235, &want);
    EXPECT_EQ(r, want);
    // Out-of-range and NaN values do not overflow the conversion.
    int huge = 0;
    SumAddFloat(1e30f, 6, &huge);
    SumAddFloat(std::numeric_limits<float>::quiet_NaN(), 2, &huge);

    // Pieces add up in any order; the accumulator wraps like an int.
    int v = INT_MAX, w = 0;
    SumAddVec3(Vec3{1.5f, -2.25f, 3.0f}, 2, &v);
    SumAddFloat(3.0f, 2, &w);
    SumAddFloat(-2.25f, 2, &w);
    SumAddFloat(1.5f, 2, &w);
    EXPECT_EQ(static_cast<uint32_t>(v), static_cast<uint32_t>(INT_MAX) + static_cast<uint32_t>(w));
}

class SumFileTest : public TempFolderTest {};

TEST_F(SumFileTest, SameSumPlainAndPacked)
{
    std::string bytes;
    for (int i = 0; i < 20000; i++)
        bytes += static_cast<char>(i * 31 + (i >> 7));
    ASSERT_EQ(mkdir("bikes", 0777), 0);
    ASSERT_EQ(mkdir("bikes/plain", 0777), 0);
    Write("bikes/plain/data.bin", bytes);
    // The same bytes only inside an archive, deflated and stored.
    Write("bikes/packed.pkz", zipfix::Make({{"packed/data.bin", bytes, 8}, {"packed/stored.bin", bytes, 0}}).bytes);
    const int want = SumFletcher16(bytes.data(), static_cast<int>(bytes.size()));

    int plain = 5, packed = 5, stored = 5;
    EXPECT_EQ(SumAddFile("Bikes\\Plain\\DATA.bin", &plain), 0);
    EXPECT_EQ(SumAddFile("bikes/packed/data.bin", &packed), 0);
    EXPECT_EQ(SumAddFile("bikes/packed/stored.bin", &stored), 0);
    EXPECT_EQ(plain, 5 + want);
    EXPECT_EQ(packed, plain);
    EXPECT_EQ(stored, plain);
    // Adding a file twice adds its sum twice; a missing file adds nothing.
    EXPECT_EQ(SumAddFile("bikes/plain/data.bin", &plain), 0);
    EXPECT_EQ(plain, 5 + 2 * want);
    EXPECT_EQ(SumAddFile("bikes/missing.bin", &plain), 1);
    EXPECT_EQ(plain, 5 + 2 * want);
}

} // namespace
