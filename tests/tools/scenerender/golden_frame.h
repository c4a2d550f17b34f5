// The picture tests' shared parts: the demo scene fixture, the comparison
// with a stored picture and with the same view without an effect.
#pragma once

#include "tools/scenerender/scene_render.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// A frame against tests/tools/scenerender/golden/<name> within a per-channel
// tolerance; when more than maxShare of the pixels differ, the frame and a
// difference picture go to outPrefix + name. MORVALE_UPDATE_GOLDEN=1 (never
// set in CI) rewrites the stored picture first: look at it before
// committing.
inline void SrExpectGolden(const std::vector<uint8_t>& px, int width, int height, const std::string& name,
                           const std::string& outPrefix, int tolerance = 8, double maxShare = 0.01)
{
    const std::string golden = std::string(MORVALE_SOURCE_DIR) + "/tests/tools/scenerender/golden/" + name;
    if (const char* u = std::getenv("MORVALE_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        ASSERT_EQ(SrWriteTga(golden.c_str(), px, width, height), 0);
    }
    std::vector<uint8_t> stored;
    ASSERT_EQ(SrReadTga(golden.c_str(), width, height, &stored), 0) << "no stored picture at " << golden;
    std::vector<uint8_t> diff;
    const double share = SrDifferentShare(px, stored, tolerance, &diff);
    if (share > maxShare) {
        SrWriteTga((outPrefix + name).c_str(), px, width, height);
        SrWriteTga((outPrefix + "diff_" + name).c_str(), diff, width, height);
        ADD_FAILURE() << name << ": " << share * 100 << "% of pixels differ; see " << outPrefix << name;
    }
}

// Where the ray through the centre of pixel (column, row bottom up) of a
// width x height frame meets the level ground at height y: the camera's
// horizontal field of view over the frame's width, square pixels. False
// above the horizon.
inline bool SrGroundSeen(const SrCamera& c, int column, int row, float y, int width, int height, float* x, float* z)
{
    const float f0[3] = {c.target[0] - c.eye[0], c.target[1] - c.eye[1], c.target[2] - c.eye[2]};
    const float len = std::sqrt(f0[0] * f0[0] + f0[1] * f0[1] + f0[2] * f0[2]);
    const float f[3] = {f0[0] / len, f0[1] / len, f0[2] / len};
    const float rl = std::sqrt(f[0] * f[0] + f[2] * f[2]);
    const float r[3] = {f[2] / rl, 0, -f[0] / rl};
    const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
    const float focal = (static_cast<float>(width) / 2) / std::tan(c.fov / 2 * 3.1415927f / 180);
    const float sx = (static_cast<float>(column) + 0.5f - static_cast<float>(width) / 2) / focal;
    const float sy = (static_cast<float>(row) + 0.5f - static_cast<float>(height) / 2) / focal;
    float d[3];
    for (int k = 0; k < 3; k++)
        d[k] = f[k] + sx * r[k] + sy * u[k];
    if (!(d[1] < 0))
        return false;
    const float t = (y - c.eye[1]) / d[1];
    *x = c.eye[0] + t * d[0];
    *z = c.eye[2] + t * d[2];
    return true;
}

// Pixels of after beyond the tolerance (in any channel) from before: how many,
// how many darker or brighter, their box and mean place (rows bottom up),
// how many in the right half and below the horizon (lower 60 %), and their
// mean spread between channels (0 for grey).
struct SrChange {
    int pixels = 0, darker = 0, brighter = 0;
    int right = 0, low = 0;
    int minX = 0, maxX = -1, minY = 0, maxY = -1;
    double column = 0, row = 0, grey = 0;
};

inline SrChange SrCompare(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int width, int height,
                          int tolerance)
{
    SrChange c;
    c.minX = width, c.minY = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            int d = 0, sumBefore = 0, sumAfter = 0;
            for (int k = 0; k < 3; k++) {
                d = std::max(d, std::abs(after[i + k] - before[i + k]));
                sumBefore += before[i + k];
                sumAfter += after[i + k];
            }
            if (d <= tolerance)
                continue;
            c.pixels++;
            c.darker += sumAfter < sumBefore;
            c.brighter += sumAfter > sumBefore;
            c.right += x >= width / 2;
            c.low += y < height * 6 / 10;
            c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
            c.column += x;
            c.row += y;
            c.grey +=
                std::max({after[i], after[i + 1], after[i + 2]}) - std::min({after[i], after[i + 1], after[i + 2]});
        }
    if (c.pixels) {
        c.column /= c.pixels;
        c.row /= c.pixels;
        c.grey /= c.pixels;
    }
    return c;
}

// A camera at eye (ex, ey, ez) looking at (tx, ty, tz) with a horizontal field
// of view of fov degrees.
inline SrCamera SrLookAt(float ex, float ey, float ez, float tx, float ty, float tz, float fov)
{
    SrCamera c{};
    const float e[3] = {ex, ey, ez}, t[3] = {tx, ty, tz};
    std::memcpy(c.eye, e, sizeof(e));
    std::memcpy(c.target, t, sizeof(t));
    c.fov = fov;
    return c;
}

// The demo scene built from the generated content in a width x height GL
// context, freed again after the test.
class SrSceneTest : public TempFolderTest {
protected:
    SrSceneTest(int width, int height, std::string generated)
        : width_(width), height_(height), generated_(std::move(generated))
    {
    }
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_EQ(SrOpen(width_, height_), 0);
        open_ = true;
        std::string error;
        ASSERT_EQ(SrBuildDemoScene(generated_, &scene_, &error), 0)
            << error << " (build the trackgen_content and modelgen_content targets)";
        built_ = true;
    }
    void TearDown() override
    {
        if (built_)
            SrFreeScene(&scene_);
        if (open_)
            SrClose();
        TempFolderTest::TearDown();
    }
    std::vector<uint8_t> Render(const SrCamera& camera, int timeMs = 1000)
    {
        EXPECT_EQ(SrSetCamera(&scene_, &camera), 0);
        EXPECT_EQ(SrRenderFrame(timeMs), 0);
        return SrReadFrame(width_, height_);
    }
    int width_, height_;
    std::string generated_;
    SrScene scene_{};
    bool open_ = false, built_ = false;
};
