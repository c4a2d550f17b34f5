// The picture tests' comparison with a stored picture.
#pragma once

#include "tools/scenerender/scene_render.h"

#include <gtest/gtest.h>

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
