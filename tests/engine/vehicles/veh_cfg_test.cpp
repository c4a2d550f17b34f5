// The bike readers' shared helpers: an id that does not fit its field is
// refused rather than cut, ranges read with their default position, and file
// names joined to their folder only when the whole path fits.
#include "engine/vehicles/veh_cfg.h"

#include "tests/engine/physics/cfg_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test opens a small config from text lines, passes its handle to the reading helpers and
// checks both the status and the output. Output variables are pre-filled or reused between calls,
// so a helper that returned without writing them would leave old data for the checks to catch. The
// path test tries the join alone first, then the read that finds a file name by key and joins it.
class VehCfgTest : public CfgFolderTest {};

TEST_F(VehCfgTest, ReadIdRefusesMissingCutAndBadKeys)
{
    const int h = OpenCfg("bike.cfg", {"Tyres/Front = ABCDEFG", "Tyres/Rear = ABCDEFGH", "Tyres/Empty = "});
    struct Case {
        const char* name;
        int handle;
        const char* key;
        int status;
        const char* id;
    };
    // Ten characters past the key buffer's size, so the formatted key cannot fit; the expected
    // status is the one for a missing key.
    const std::string longKey(CFG_KEY_SIZE + 10, 'k');
    const Case cases[] = {
        {"fits with its terminator", h, "Tyres/Front", 0, "ABCDEFG"},
        {"one character too long", h, "Tyres/Rear", 2, ""},
        {"empty value", h, "Tyres/Empty", 0, ""},
        {"missing key", h, "Tyres/Middle", 1, ""},
        {"key too long to format", h, longKey.c_str(), 1, ""},
        {"no file", 0, "Tyres/Front", 1, ""},
    };
    for (const Case& c : cases) {
        // Seven characters and the terminator fill the eight bytes; an eighth character gives
        // status 2, with the id emptied.
        char id[8];
        std::memset(id, 'x', sizeof(id));
        EXPECT_EQ(VehCfgReadId(c.handle, id, sizeof(id), "%s", c.key), c.status) << c.name;
        EXPECT_STREQ(id, c.id) << c.name;
    }
}

TEST_F(VehCfgTest, ReadRangeTakesThePrefixedKeysAndStartsAtTheDefault)
{
    const int h = OpenCfg("bike.cfg", {"Front/Spring/Range = 10, 0.5, 12", "Front/Spring/Setting = 3",
                                       "Fuel/Tank = 1, 1, 20", "Fuel/Default = 15"});
    SettingRange range;
    int32_t current = -1;
    EXPECT_EQ(VehCfgReadRange(h, &range, &current, "Front/Spring"), 0);
    EXPECT_FLOAT_EQ(range.min, 10.0f);
    EXPECT_FLOAT_EQ(range.step, 0.5f);
    // Counts steps, not positions: (12 - 10) / 0.5 = 4, so positions run from 0 to 4.
    EXPECT_EQ(range.count, 4);
    EXPECT_EQ(range.defaultPos, 3);
    EXPECT_EQ(current, 3);

    EXPECT_EQ(VehCfgReadRangeKeys(h, &range, &current, "Fuel/Tank", "Fuel/Default"), 0);
    EXPECT_FLOAT_EQ(range.min, 1.0f);
    EXPECT_EQ(range.count, 19);
    EXPECT_EQ(current, 15);

    // Absent keys leave a single position at 0, not what the record held.
    EXPECT_EQ(VehCfgReadRange(h, &range, &current, "Rear/Spring"), 0);
    EXPECT_FLOAT_EQ(range.min, 0.0f);
    EXPECT_EQ(range.count, 0);
    EXPECT_EQ(current, 0);
}

TEST_F(VehCfgTest, JoinedPathsFitWholeOrAreEmpty)
{
    char path[STR_PATH_SIZE];
    EXPECT_EQ(VehJoinPath(path, "bikes/demo/", "engine.eng"), 0);
    EXPECT_STREQ(path, "bikes/demo/engine.eng");

    // Four more characters and the terminator fill the buffer exactly; a fifth leaves no room. The
    // join adds no separator, so folders bring their own slash.
    const std::string folder(STR_PATH_SIZE - 5, 'f');
    EXPECT_EQ(VehJoinPath(path, folder.c_str(), "abcd"), 0); // STR_PATH_SIZE - 1 characters
    EXPECT_EQ(std::string(path), folder + "abcd");
    EXPECT_EQ(VehJoinPath(path, folder.c_str(), "abcde"), 1);
    EXPECT_STREQ(path, "");

    const int h = OpenCfg("bike.cfg", {"Engine/File = engine.eng"});
    EXPECT_EQ(VehCfgReadFile(h, path, "bikes/demo/", "%s/File", "Engine"), 0);
    EXPECT_STREQ(path, "bikes/demo/engine.eng");
    // An absent key and an overlong path both return 1 and empty the path.
    EXPECT_EQ(VehCfgReadFile(h, path, "bikes/demo/", "%s/File", "Gearbox"), 1);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(VehCfgReadFile(h, path, folder.c_str(), "Engine/File"), 1);
    EXPECT_STREQ(path, "");
}

} // namespace
