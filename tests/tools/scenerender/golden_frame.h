// The picture tests' comparison with a stored picture.
#pragma once

#include "tools/scenerender/scene_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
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
