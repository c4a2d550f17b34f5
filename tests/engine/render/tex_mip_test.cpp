// The software mip chain: box-filter values, level sizes for square, wide and
// tall textures, alpha coverage kept level by level, and colour mips.
#include "engine/render/tex_mip.h"

#include "engine/core/long_work.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Level {
    int width, height;
    std::vector<uint8_t> pixels;
};

void Keep(void* context, int level, int width, int height, const uint8_t* pixels)
{
    auto* levels = static_cast<std::vector<Level>*>(context);
    EXPECT_EQ(static_cast<int>(levels->size()), level);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    levels->push_back({width, height, std::vector<uint8_t>(pixels, pixels + bytes)});
}

std::vector<Level> Walk(const std::vector<uint8_t>& pixels, int w, int h, int keep, int colour = 0)
{
    std::vector<Level> levels;
    EXPECT_EQ(TexWalkMipChain(pixels.data(), w, h, TEX_PIXELS_RGBA, keep, colour, Keep, &levels), 0);
    return levels;
}

} // namespace

TEST(TexMip, BoxFilterValues)
{
    // 4x2 RGBA: each output channel is the truncated mean of its 2x2.
    const std::vector<uint8_t> src = {1, 2, 3, 4, 3, 4, 5, 6, 10, 0, 0, 0, 20, 0, 0, 0,
                                      5, 6, 7, 8, 7, 8, 9, 9, 30, 0, 0, 0, 41, 0, 0, 0};
    uint8_t out[8];
    TexBoxFilter(src.data(), 4, 2, 4, out);
    const uint8_t want[8] = {4, 5, 6, 6, 25, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(want, want + 8));
    // One texel wide or tall: pairs; an odd last texel is dropped.
    const uint8_t column[5] = {10, 13, 200, 101, 77};
    uint8_t two[2];
    TexBoxFilter(column, 1, 5, 1, two);
    EXPECT_EQ(two[0], 11);
    EXPECT_EQ(two[1], 150);
    TexBoxFilter(column, 5, 1, 1, two);
    EXPECT_EQ(two[1], 150);
}

TEST(TexMip, ChainSizesSquareWideTall)
{
    struct Case {
        int w, h, levels;
    };
    for (Case c : {Case{1, 1, 1}, Case{8, 8, 4}, Case{256, 64, 9}, Case{64, 256, 9}, Case{6, 3, 3}}) {
        const std::vector<Level> levels =
            Walk(std::vector<uint8_t>(static_cast<size_t>(c.w) * c.h * 4, 9), c.w, c.h, 0);
        ASSERT_EQ(static_cast<int>(levels.size()), c.levels) << c.w << "x" << c.h;
        int w = c.w, h = c.h;
        for (const Level& l : levels) {
            EXPECT_EQ(l.width, w);
            EXPECT_EQ(l.height, h);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    // From 4x1 on a 256x64 chain the levels pair texels along the row.
    std::vector<uint8_t> ramp(256 * 64 * 4);
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 256; x++)
            ramp[(y * 256 + x) * 4] = static_cast<uint8_t>(x);
    }
    const std::vector<Level> levels = Walk(ramp, 256, 64, 0);
    ASSERT_EQ(levels[6].width, 4);
    ASSERT_EQ(levels[6].height, 1);
    EXPECT_EQ(levels[7].pixels[0], (levels[6].pixels[0] + levels[6].pixels[4]) >> 1);
}

TEST(TexMip, AlphaCoverageKeptInSmallerLevels)
{
    // 30% of the texels pass the threshold, scattered so that plain
    // averaging would sink most of them under it.
    const int n = 64;
    std::vector<uint8_t> px(n * n * 4, 128);
    unsigned seed = 12345;
    for (int i = 0; i < n * n; i++) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = seed >> 16;
        px[i * 4 + 3] = static_cast<uint8_t>(r % 100 < 30 ? 128 + (r >> 7) % 128 : (r >> 7) % 127);
    }
    const float c0 = TexAlphaCoverage(px.data(), n, n, TEX_PIXELS_RGBA, 0.5f, 1.0f);
    ASSERT_NEAR(c0, 0.3f, 0.02f);
    const std::vector<Level> kept = Walk(px, n, n, 1);
    const std::vector<Level> plain = Walk(px, n, n, 0);
    for (size_t k = 1; k < kept.size() && kept[k].width >= 8; k++) {
        const Level& l = kept[k];
        EXPECT_NEAR(TexAlphaCoverage(l.pixels.data(), l.width, l.height, TEX_PIXELS_RGBA, 0.5f, 1.0f), c0, 0.03f) << k;
        // The colour is filtered from the unscaled copy.
        EXPECT_EQ(l.pixels[0], plain[k].pixels[0]);
    }
    // Without keeping, coverage sinks.
    const Level& l = plain[3];
    EXPECT_LT(TexAlphaCoverage(l.pixels.data(), l.width, l.height, TEX_PIXELS_RGBA, 0.5f, 1.0f), 0.2f);
    // The limit is 127 at 0.5; RGB has full coverage.
    const uint8_t alpha[2] = {126, 127};
    EXPECT_FLOAT_EQ(TexAlphaCoverage(alpha, 2, 1, TEX_PIXELS_ALPHA, 0.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(TexAlphaCoverage(alpha, 2, 1, TEX_PIXELS_RGB, 0.5f, 1.0f), 1.0f);
}

TEST(TexMip, ColourMipsCycleRedGreenBlue)
{
    const std::vector<Level> levels = Walk(std::vector<uint8_t>(16 * 16 * 4, 50), 16, 16, 0, 1);
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels[0].pixels[0], 50);
    const uint8_t want[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}};
    for (int k = 1; k <= 4; k++)
        EXPECT_EQ(std::vector<uint8_t>(levels[k].pixels.begin(), levels[k].pixels.begin() + 4),
                  std::vector<uint8_t>(want[k - 1], want[k - 1] + 4));
}

TEST(TexMip, CompressedLevelSizes)
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> rgb(5 * 3 * 3, 200);
    ASSERT_EQ(TexCompressLevel(rgb.data(), 5, 3, TEX_PIXELS_RGB, TEX_DXT1, &out), 0);
    EXPECT_EQ(out.size(), 16u); // 2 x 1 blocks of 8 bytes
    EXPECT_EQ(TexDxtLevelBytes(1, 1, TEX_DXT5), 16);
    EXPECT_EQ(TexCompressLevel(rgb.data(), 1, 1, TEX_PIXELS_ALPHA, TEX_DXT1, &out), 1);
}

namespace {
int gSteps;
}

// A large picture takes seconds to compress and to filter down: the start-up
// is given a step between block rows and between levels to notice a quit.
TEST(TexMip, LongWorkStepsBetweenRowsAndLevels)
{
    LongWorkSetHook([] { ++gSteps; });
    gSteps = 0;
    std::vector<uint8_t> out;
    const std::vector<uint8_t> rgba(64 * 32 * 4, 90);
    ASSERT_EQ(TexCompressLevel(rgba.data(), 64, 32, TEX_PIXELS_RGBA, TEX_DXT5, &out), 0);
    EXPECT_EQ(gSteps, 8) << "one a row of blocks";
    gSteps = 0;
    EXPECT_EQ(Walk(rgba, 64, 32, 0).size(), 7u);
    EXPECT_EQ(gSteps, 7) << "one a level";
    LongWorkSetHook(nullptr);
    gSteps = 0;
    TexCompressLevel(rgba.data(), 64, 32, TEX_PIXELS_RGBA, TEX_DXT5, &out);
    EXPECT_EQ(gSteps, 0);
}
