// The demo circuit's timing lines and checkpoints as the race event reads
// them from the generated file: each reaches at least the check lines that
// bound the track, and none reaches far enough to be crossed from another
// stretch of the track (the infield is 50 m across beside the hairpin).
#include "game/race/race_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/vfs.h"
#include "engine/physics/phys_track.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_line.h"
#include "tests/game/race/race_driver.h"

namespace {

const std::string kFolder = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";

class RaceLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        RaceDriverQuiet();
        ASSERT_EQ(RaceDriverInitEvent(), 0);
        TrackSurface* surface = &PhyWorldGet(RACE_DRIVER_WORLD)->surface;
        ASSERT_EQ(TlnLoad(surface, &left_, (kFolder + "checkleft.tl").c_str(), 0, 0), 0);
        ASSERT_EQ(TlnLoad(surface, &right_, (kFolder + "checkright.tl").c_str(), 0, 0), 0);
    }
    void TearDown() override
    {
        TlnFree(left_);
        TlnFree(right_);
        RaceDriverStop();
        VfsCacheFree();
    }
    int left_ = 0, right_ = 0;
};

struct Named {
    std::string name;
    const TimingLine* line;
    bool main; // across the track, not the pit lane
};

std::vector<Named> EveryLine()
{
    const RaceEvent& e = gRaceSrv;
    std::vector<Named> lines = {{"finish", &e.finishLine, true},
                                {"speed trap", &e.speedTrap, true},
                                {"pit in", &e.pitIn, false},
                                {"pit out", &e.pitOut, false}};
    for (int k = 0; k < 3; k++)
        lines.push_back({"split " + std::to_string(k + 1), &e.splitLines[k], true});
    for (int k = 0; k < e.checkpointCount; k++)
        lines.push_back({"checkpoint " + std::to_string(k), &e.checkpoints[k].line, true});
    return lines;
}

TEST_F(RaceLinesTest, EveryLineSpansTheTrackAndNoOtherStretch)
{
    const float length = RaceDriverLapLength();
    const std::vector<Named> lines = EveryLine();
    ASSERT_EQ(lines.size(), 10u);
    for (const Named& n : lines) {
        const TimingLine& l = *n.line;
        ASSERT_LT(l.left, l.right) << n.name;
        if (n.main) {
            // A wheel on the kerb or the paint is on the track.
            float edge[2] = {0, 0};
            ASSERT_EQ(TlnEval(left_, l.along, &edge[0]), 0);
            ASSERT_EQ(TlnEval(right_, l.along, &edge[1]), 0);
            EXPECT_LE(l.left, edge[0]) << n.name;
            EXPECT_GE(l.right, edge[1]) << n.name;
        }
        // Every point of the line, and 3 m beyond either end, lies nearer
        // the line's own place on the main line than any other stretch: a
        // rider there, even wide on the grass, never crosses it.
        const float margin = 3;
        for (float lat = l.left - margin; lat <= l.right + margin; lat += 0.25f) {
            SurfaceContact c{};
            ASSERT_EQ(PhyTrackLayerQuery(RACE_DRIVER_WORLD, l.line, l.along, lat, &c), 0) << n.name << " " << lat;
            float along = -1, lateral = 0;
            ASSERT_EQ(PhyTrackContactQuery(RACE_DRIVER_WORLD, c.x, c.z, c.height, &along, &lateral), 0)
                << n.name << " " << lat;
            ASSERT_LT(std::fabs(std::remainder(along - l.along, length)), 1.0f)
                << n.name << " at " << lat << " m lies on the main line's " << along << " m";
        }
        // The race model's ends are the file's span, on the ground.
        const float dx = l.endB[0] - l.endA[0], dz = l.endB[2] - l.endA[2];
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), l.right - l.left, 0.01f) << n.name;
    }
}

} // namespace
