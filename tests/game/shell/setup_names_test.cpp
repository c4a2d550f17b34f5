// The stored setup names: which may be stored, and the file each names.
#include "game/shell/setup_names.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/str.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"

namespace {

// A stored name may open with one marker, * or \, which counts toward the 99-character limit: *
// plus 98 letters passes, * plus 99 is refused. What follows the marker must itself be a usable
// name, so a bare marker, a second marker and *.. all fail. Three dots pass, since only . and ..
// are refused as whole names.
TEST(SetupNamesTest, WhichNamesMayBeStored)
{
    struct Case {
        std::string name;
        int stored; // SetupNameValid
        // Differs from stored only for names with a marker, which the plain check refuses.
        int plain;  // SetupPlainNameValid
    };
    const Case cases[] = {
        {"fast", 1, 1},
        {"*fast", 1, 0},
        {"\\fast", 1, 0},
        {"Fast Lap 2.1", 1, 1},
        {std::string(99, 'n'), 1, 1},
        {std::string(100, 'n'), 0, 0},
        {"*" + std::string(98, 'n'), 1, 0},
        {"*" + std::string(99, 'n'), 0, 0},
        {"", 0, 0},
        {"*", 0, 0},
        {"\\", 0, 0},
        {"**fast", 0, 0},
        {"*\\fast", 0, 0},
        {".", 0, 0},
        {"..", 0, 0},
        {"*..", 0, 0},
        {"...", 1, 1},
        {"../x", 0, 0},
        {"a/b", 0, 0},
        {"a\\b", 0, 0},
        {"tab\there", 0, 0},
        {"del\x7f", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetupNameValid(c.name.c_str()), c.stored) << c.name;
        EXPECT_EQ(SetupPlainNameValid(c.name.c_str()), c.plain) << c.name;
    }
}

TEST(SetupNamesTest, EachStoredFormNamesItsFile)
{
    StrCopy(gGameFolders.userDir, sizeof gGameFolders.userDir, "U/");
    StrCopy(gGameFolders.profileName, sizeof gGameFolders.profileName, "P");
    // The bike's root matters only to names marked with \, which resolve under R/ and ignore
    // profile, track and layout.
    BikeInfo bike{};
    StrCopy(bike.folder, sizeof bike.folder, "demo1000");
    StrCopy(bike.root, sizeof bike.root, "R/");
    // Only demo1000 is in the catalogue. For the id missing, \factory is refused, while fast still
    // gets a path because the user's folder is built from the id alone.
    CatArrayAppend(&gBikes, bike);
    struct Case {
        const char* name;
        const char* layout;
        const char* bike;
        const char* path; // "" refused: the bike's defaults
    };
    const Case cases[] = {
        {"fast", "", "demo1000", "U/profiles\\P\\setups\\T\\demo1000\\fast.stp"},
        {"fast", "club", "demo1000", "U/profiles\\P\\setups\\T\\club\\demo1000\\fast.stp"},
        {"*fast", "club", "demo1000", "U/profiles\\P\\setups\\T\\club\\demo1000\\fast.stt"},
        {"\\factory", "club", "demo1000", "R/bikes\\demo1000\\setups\\factory.stp"},
        {"\\factory", "", "missing", ""},
        {"fast", "", "missing", "U/profiles\\P\\setups\\T\\missing\\fast.stp"},
        {"", "", "demo1000", ""},
        {"../fast", "", "demo1000", ""},
        // Ids that are no plain folder name make no folder at all.
        {"fast", "..", "demo1000", ""},
        {"fast", "", "a/b", ""},
        {"fast", "", "", ""},
    };
    // Shared by all cases, so a refused name must empty the buffer or the previous case's path
    // would show.
    char path[260];
    for (const Case& c : cases) {
        const int result = SetupNamePath(path, c.name, "T", c.layout, c.bike);
        EXPECT_STREQ(path, c.path) << c.name << " " << c.layout << " " << c.bike;
        EXPECT_EQ(result, c.path[0] ? 0 : 1) << c.name;
    }
    // A path that does not fit is refused, not cut.
    const std::string longRoot(250, 'u');
    StrCopy(gGameFolders.userDir, sizeof gGameFolders.userDir, longRoot.c_str());
    // The 250-character root plus the 37 characters from profiles to fast.stp makes 287, more than
    // the 260-byte buffer holds.
    EXPECT_EQ(SetupNamePath(path, "fast", "T", "", "demo1000"), 1);
    EXPECT_STREQ(path, "");
    // The track and layout ids are the client's copy of the server data.
    StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "morvalepark");
    EXPECT_STREQ(gCliServerData.trackId, "morvalepark");
    // These globals outlive the test, so they are emptied for whatever runs next in the process.
    // The EXPECT checks above don't return on failure, so this cleanup is still reached.
    gCliServerData = ServerData{};
    CatArrayFree(&gBikes);
    gGameFolders.userDir[0] = '\0';
    gGameFolders.profileName[0] = '\0';
}

} // namespace
