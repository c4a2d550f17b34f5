// The axle blocks of the car's geometry file: kind words in any case, which
// keys each kind and steering link reads, the camber and caster table rows,
// linkage lengths, and the blocks refused.
#include "engine/vehicles/car/car_suspension.h"

#include "tests/engine/physics/cfg_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes small axle blocks to disk, has CarLoadSuspension read them and compares the filled record
// with the numbers in the text. The blocks often hold more keys than their axle kind and steering
// link use, so a field still at zero shows that its key was left alone. That works because Load
// clears the record before each read and gives each block a file name of its own. The tests then
// go through the kind words, the steering points, the linkage lengths and the camber and caster
// tables.
class CarSuspensionTest : public CfgFolderTest {
protected:
    // The block "a/..." of lines, read into a fresh record.
    int Load(const std::vector<std::string>& lines)
    {
        // Without this reset a value from an earlier Load in the same test could pass for one just
        // read, and the checks for zero would prove nothing.
        axle_ = CarAxleData{};
        const int h = OpenCfg("geom" + std::to_string(files_++) + ".cfg", lines);
        return CarLoadSuspension(&axle_, h, "a");
    }
    CarAxleData axle_{};
    int files_ = 0;
};

// The checks are non-fatal, so one wrong coordinate still lets the other two report. An expected
// 0, 0, 0 stands for a point that was not read.
void ExpectPoint(const float* p, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(p[0], x);
    EXPECT_FLOAT_EQ(p[1], y);
    EXPECT_FLOAT_EQ(p[2], z);
}

TEST_F(CarSuspensionTest, KindWordsInAnyCaseAndOthersRefused)
{
    const struct {
        const char* word;
        int result;
        int kind;
    } cases[] = {
        {"beam", 0, CAR_SUSP_BEAM},
        {"DoubleWishbone", 0, CAR_SUSP_DOUBLE_WISHBONE},
        {"MACPHERSON", 0, CAR_SUSP_MACPHERSON},
        {"MacPherson", 0, CAR_SUSP_MACPHERSON},
        {"solid", 0, CAR_SUSP_SOLID},
        {"", 1, 0},
        {"double wishbone", 1, 0},
        {"beams", 1, 0},
    };
    for (const auto& c : cases) {
        // The steering link stands before the type in the file, yet a refused block must leave it
        // at 0: the kind is settled before other keys are stored.
        std::vector<std::string> lines = {"a/steerlink = 2"};
        // The empty word leaves the type line out altogether, so that row covers a missing key and
        // not an empty value.
        if (c.word[0])
            lines.push_back(std::string("a/type = ") + c.word);
        EXPECT_EQ(Load(lines), c.result) << c.word;
        EXPECT_EQ(axle_.kind, c.kind) << c.word;
        // A refused block reads nothing more.
        EXPECT_EQ(axle_.steerLink, c.result ? 0 : 2) << c.word;
    }
}

TEST_F(CarSuspensionTest, BeamReadsLinksOfItsSteeringKindOnly)
{
    // Holds the keys of all the steering kinds at once, so the steerlink value alone decides which
    // of them reach the record.
    const std::vector<std::string> links = {
        "a/draglink = 1, 2, 3",   "a/draglink_offset = 0.5", "a/spindle0_link = 4, 5, 6", "a/spindle1_link = 7, 8, 9",
        "a/tierod_offset = 0.25", "a/steer_link0 = 1, 1, 1", "a/steer_link1 = 2, 2, 2",   "a/hub1_link = 0.8, 0.4, 1"};
    auto with = [&](const char* link) {
        std::vector<std::string> lines = {"a/type = beam", std::string("a/steerlink = ") + link};
        lines.insert(lines.end(), links.begin(), links.end());
        return lines;
    };
    // Link 0 still reads the hub point, but none of the steering points or offsets.
    ASSERT_EQ(Load(with("0")), 0);
    ExpectPoint(axle_.hubLink[1], 0.8f, 0.4f, 1.0f);
    ExpectPoint(axle_.dragLink, 0, 0, 0);
    ExpectPoint(axle_.spindleLink[0], 0, 0, 0);
    ExpectPoint(axle_.steerLinkPoint[0], 0, 0, 0);
    EXPECT_EQ(axle_.tieRodOffset, 0.0f);

    // Link 1 takes the drag link, the spindle points and the tie rod offset, and passes over the
    // steer_link points.
    ASSERT_EQ(Load(with("1")), 0);
    ExpectPoint(axle_.dragLink, 1, 2, 3);
    EXPECT_EQ(axle_.dragLinkOffset, 0.5f);
    ExpectPoint(axle_.spindleLink[1], 7, 8, 9);
    EXPECT_EQ(axle_.tieRodOffset, 0.25f);
    ExpectPoint(axle_.steerLinkPoint[0], 0, 0, 0);

    // Links 2 and 3 read alike: steer_link and spindle points, without the drag link or tie rod
    // offset.
    for (const char* link : {"2", "3"}) {
        ASSERT_EQ(Load(with(link)), 0);
        ExpectPoint(axle_.steerLinkPoint[1], 2, 2, 2);
        ExpectPoint(axle_.spindleLink[0], 4, 5, 6);
        ExpectPoint(axle_.dragLink, 0, 0, 0);
        EXPECT_EQ(axle_.tieRodOffset, 0.0f);
    }
}

TEST_F(CarSuspensionTest, LinkageLengthsAndCounts)
{
    // Ends 0.5 m apart with an offset of 0.01: 0.51.
    const std::vector<std::string> two = {
        "a/type = beam",
        "a/linkage0_bodylink = 0, 0.3, 0",
        "a/linkage0_axlelink = 0.3, 0.3, 0.4",
        "a/linkage0_offset = 0.01",
        "a/linkage1_bodylink = 1, 1, 1",
        "a/linkage1_axlelink = 1, 1, 2",
        "a/linkage2_bodylink = 5, 5, 5",
    };
    // The shared lines carry no num_linkages, so each case appends its own count to a fresh copy.
    std::vector<std::string> lines = two;
    lines.push_back("a/num_linkages = 2");
    ASSERT_EQ(Load(lines), 0);
    EXPECT_EQ(axle_.linkageCount, 2);
    EXPECT_FLOAT_EQ(axle_.linkageLength[0], 0.51f);
    // Linkage 1 has no offset line, so its length is the bare distance from (1, 1, 1) to (1, 1,
    // 2).
    EXPECT_FLOAT_EQ(axle_.linkageLength[1], 1.0f);
    ExpectPoint(axle_.linkageBodyLink[2], 0, 0, 0); // beyond the count

    // Six fit the record; more, or fewer than none, refuse the axle.
    for (const char* count : {"6", "7", "-1"}) {
        // A count of 6 loads although the block describes only three linkages, so absent points
        // are no ground for refusal.
        lines = two;
        lines.push_back(std::string("a/num_linkages = ") + count);
        EXPECT_EQ(Load(lines), std::string(count) == "6" ? 0 : 1) << count;
    }
}

TEST_F(CarSuspensionTest, WishboneTableRowsFollowSteeringAndCamberSetup)
{
    // Each key has its own digit in all three coordinates, so a single coordinate tells which key
    // filled a table entry.
    const std::vector<std::string> points = {
        "a/suspension0/upperarm_spindlelink = 1, 1, 1",
        "a/suspension0/upperarm_spindlelink_castermin = 2, 2, 2",
        "a/suspension0/upperarm_spindlelink_castermax = 3, 3, 3",
        "a/suspension0/upperarm_spindlelink_cambermin = 4, 4, 4",
        "a/suspension0/upperarm_spindlelink_cambermax = 5, 5, 5",
        "a/suspension0/upperarm_spindlelink_cambermin_castermin = 6, 6, 6",
        "a/suspension0/upperarm_spindlelink_cambermin_castermax = 7, 7, 7",
        "a/suspension0/upperarm_spindlelink_cambermax_castermin = 8, 8, 8",
        "a/suspension0/upperarm_spindlelink_cambermax_castermax = 9, 9, 9",
        "a/suspension0/caster_steps = 3",
        "a/suspension0/camber_steps = 4",
        "a/suspension0/shock_lowerarmlink = 0.5, 0.2, 0",
        "a/suspension0/tie_offset = 0.01",
        "a/suspension0/spindle_rot = 0, 0, 2",
    };
    // {steerlink, camber_setup, expected [c][k] entries (0 = zero), caster
    // steps, camber steps}.
    const struct {
        int steer;
        int camber;
        float table[2][2];
        int casterSteps;
        int camberSteps;
    } cases[] = {
        {0, 0, {{1, 0}, {0, 0}}, 0, 0},
        {0, 1, {{4, 0}, {5, 0}}, 0, 4},
        {1, 0, {{2, 3}, {0, 0}}, 3, 0},
        {1, 1, {{6, 7}, {8, 9}}, 3, 4},
    };
    // The first table index runs over camber min and max, the second over caster min and max.
    // Steering opens the caster direction and camber_setup the camber direction: with steerlink 0
    // and camber_setup 1, cambermin (4) and cambermax (5) fill the first column and the rest stays
    // zero.
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"a/type = doublewishbone", "a/steerlink = " + std::to_string(c.steer),
                                          "a/suspension0/camber_setup = " + std::to_string(c.camber)};
        lines.insert(lines.end(), points.begin(), points.end());
        ASSERT_EQ(Load(lines), 0);
        const CarSuspSide& s = axle_.sides[0];
        for (int i = 0; i < 2; i++) {
            for (int j = 0; j < 2; j++)
                EXPECT_EQ(s.upperSpindleLink[i][j][1], c.table[i][j]) << c.steer << c.camber << i << j;
        }
        // The file always gives 3 and 4 steps; a direction that is not in use must still report 0.
        EXPECT_EQ(s.casterSteps, c.casterSteps);
        EXPECT_EQ(s.camberSteps, c.camberSteps);
        ExpectPoint(s.shockLowerArmLink, 0.5f, 0.2f, 0);
        EXPECT_EQ(s.tieOffset, 0.01f);
        EXPECT_EQ(s.spindleRot[2], 2.0f);
        // Only suspension0 has lines here, so side 1 must keep 0 even in the rows that set
        // camber_setup to 1.
        EXPECT_EQ(axle_.sides[1].camberSetup, 0);
    }
}

TEST_F(CarSuspensionTest, MacPhersonStrutTableAndSteps)
{
    const std::vector<std::string> points = {
        "a/suspension1/shock_bodylink_cambermin = 1, 1, 1",
        "a/suspension1/shock_bodylink_cambermax = 1, 1, 1",
        "a/suspension1/shock_bodylink_cambermin_castermin = 6, 6, 6",
        "a/suspension1/shock_bodylink_cambermin_castermax = 7, 7, 7",
        "a/suspension1/shock_bodylink_cambermax_castermin = 8, 8, 8",
        "a/suspension1/shock_bodylink_cambermax_castermax = 9, 9, 9",
        "a/suspension1/caster_steps = 3",
        "a/suspension1/camber_steps = 4",
        "a/suspension1/shock_spindlelink = 0.6, 0.4, 0",
        "a/suspension1/hub_link = 0.8, 0.3, 0",
        // Wishbone keys are not a strut's.
        "a/suspension1/upperarm_bodylink0 = 5, 5, 5",
        "a/suspension1/camber_setup = 1",
    };
    std::vector<std::string> lines = {"a/type = macpherson", "a/steerlink = 0"};
    lines.insert(lines.end(), points.begin(), points.end());
    ASSERT_EQ(Load(lines), 0);
    const CarSuspSide& s = axle_.sides[1];
    // Camber steps are read even when the two camber points are one.
    EXPECT_EQ(s.camberSteps, 4);
    // caster_steps is in the block, but without steering it is not read.
    EXPECT_EQ(s.casterSteps, 0);
    ExpectPoint(s.strutBodyLink[0][0], 1, 1, 1);
    ExpectPoint(s.strutBodyLink[1][0], 1, 1, 1);
    ExpectPoint(s.strutBodyLink[0][1], 0, 0, 0);
    ExpectPoint(s.shockSpindleLink, 0.6f, 0.4f, 0);
    ExpectPoint(s.hubLink, 0.8f, 0.3f, 0);
    ExpectPoint(s.upperBodyLink0, 0, 0, 0);
    // The camber_setup line is ignored for a strut, whose camber points and steps are read without
    // it.
    EXPECT_EQ(s.camberSetup, 0);

    // Entry 1 is the steerlink line, so the same block is read again as a steered axle. The table
    // now comes from the four combined camber and caster keys, such as 7 for cambermin with
    // castermax.
    lines[1] = "a/steerlink = 1";
    ASSERT_EQ(Load(lines), 0);
    ExpectPoint(axle_.sides[1].strutBodyLink[0][1], 7, 7, 7);
    ExpectPoint(axle_.sides[1].strutBodyLink[1][1], 9, 9, 9);
    EXPECT_EQ(axle_.sides[1].casterSteps, 3);
    EXPECT_EQ(axle_.sides[1].camberSteps, 4);
}

TEST_F(CarSuspensionTest, SolidAxleReadsSteerLinksOnlyWhenSteered)
{
    const std::vector<std::string> lines = {"a/type = solid", "a/hub0_link = 0.8, 0.3, 0", "a/steer_link0 = 1, 2, 3",
                                            "a/spindle1_link = 4, 5, 6", "a/draglink = 7, 7, 7"};
    // With no steerlink line the axle counts as unsteered: the hub point is read and the steering
    // points stay zero.
    ASSERT_EQ(Load(lines), 0);
    ExpectPoint(axle_.hubLink[0], 0.8f, 0.3f, 0);
    ExpectPoint(axle_.steerLinkPoint[0], 0, 0, 0);
    std::vector<std::string> steered = lines;
    steered.push_back("a/steerlink = 1");
    ASSERT_EQ(Load(steered), 0);
    ExpectPoint(axle_.steerLinkPoint[0], 1, 2, 3);
    ExpectPoint(axle_.spindleLink[1], 4, 5, 6);
    // Unlike a beam with link 1, a solid axle with link 1 takes the steer_link points and leaves
    // the drag link unread.
    ExpectPoint(axle_.dragLink, 0, 0, 0);
}

} // namespace
