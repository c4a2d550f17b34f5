// The recording fake engine that game-module tests run against: what it
// records of a call, how it answers, and the calls it hands to the engine.
#include <gtest/gtest.h>

#include <cstring>

#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// The engine is stopped before the base class takes down the temporary folder that file calls may
// have used.
class FakeEngineTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
    }
    void TearDown() override
    {
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
};

TEST_F(FakeEngineTest, RecordsEverySlotByItsKind)
{
    int state = 0;
    // 200 does not fit a signed 8-bit value, so a slot of kind 'c' that was read as signed would
    // show -56 instead. Only the address of state matters here.
    EngNetServerSetEntityState(3, -4, 200, &state);
    // 0.5 and 0.25 are exact in binary, so the slots can be compared for equality after the trip
    // through the call.
    EngSndSetListenerOrient(0.5f, -1, 0, 0, 1, 0.25f);
    gEngineCall(402, 1, 2); // a value without a service
    ASSERT_EQ(FakeEngineCallCount(), 3);

    const FakeCall* call = FakeEngineGetCall(0);
    EXPECT_EQ(call->opcode, EC_NET_SERVER_SET_ENTITY_STATE);
    ASSERT_EQ(call->slotCount, 4);
    EXPECT_EQ(call->slots[0].i, 3);
    EXPECT_EQ(call->slots[1].i, -4);
    EXPECT_EQ(call->slots[2].kind, 'c');
    EXPECT_EQ(call->slots[2].i, 200);
    EXPECT_EQ(call->slots[3].p, &state);

    call = FakeEngineGetCall(1);
    ASSERT_EQ(call->slotCount, 6);
    EXPECT_EQ(call->slots[0].f, 0.5f);
    EXPECT_EQ(call->slots[5].f, 0.25f);

    // An opcode outside the table is still recorded, with a slot count of -1 because there are no
    // kinds to read its arguments by.
    EXPECT_EQ(FakeEngineGetCall(2)->slotCount, -1);
    EXPECT_EQ(FakeEngineGetCall(3), nullptr);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_SET_LISTENER_ORIENT), 1);
    EXPECT_STREQ(FakeEngineOpcodeName(EC_SND_SET_LISTENER_ORIENT), "EC_SND_SET_LISTENER_ORIENT");
    // One letter per slot: an int followed by four pointers.
    EXPECT_STREQ(FakeEngineOpcodeKinds(EC_GUI_GET_ITEM_RECT), "ipppp");
    EXPECT_EQ(FakeEngineOpcodeName(924), nullptr);
}

// Answers through the caller's buffer, as the engine would; 260 matches the array the test passes
// in.
int ScriptedUserDir(const FakeCall* call)
{
    snprintf(static_cast<char*>(const_cast<void*>(call->slots[0].p)), 260, "%s", "/home/rider/Morvale/");
    return 0;
}

TEST_F(FakeEngineTest, AnswersFromScripts)
{
    // Without a script the answer is 0. A set result replaces that fixed answer, while a handler
    // can also fill output arguments.
    EXPECT_EQ(EngGuiDialogOpen(nullptr, "idd_main"), 0);
    FakeEngineSetResult(EC_GUI_DIALOG_OPEN, 1);
    EXPECT_EQ(EngGuiDialogOpen(nullptr, "idd_main"), 1);
    FakeEngineSetHandler(EC_SYS_GET_USER_DIR, ScriptedUserDir);
    char dir[260] = {};
    EXPECT_EQ(EngSysGetUserDir(dir), 0);
    EXPECT_STREQ(dir, "/home/rider/Morvale/");
    // A new start forgets calls and scripts.
    FakeEngineStart();
    EXPECT_EQ(FakeEngineCallCount(), 0);
    EXPECT_EQ(EngGuiDialogOpen(nullptr, "idd_main"), 0);
}

TEST_F(FakeEngineTest, KeptSlotsOutliveTheCallersBuffers)
{
    // A size of -1 keeps a zero-terminated text whole; for the matrix the size is given in bytes,
    // here 16.
    FakeEngineKeepSlot(EC_SYS_LOG_WRITE, 0, -1);
    FakeEngineKeepSlot(EC_LGT_GROUP_SET_MATRIX, 1, 4 * sizeof(float));
    char line[16] = "first";
    float matrix[4] = {1, 2, 3, 4};
    EngSysLogWrite(line);
    EngLgtGroupSetMatrix(7, matrix);
    // Changing both buffers after the calls tells a copy from a bare pointer, which would now show
    // "overwritten" and -1.
    std::strcpy(line, "overwritten");
    matrix[2] = -1;
    EXPECT_STREQ(static_cast<const char*>(FakeEngineLastCall(EC_SYS_LOG_WRITE)->slots[0].p), "first");
    const float* kept = static_cast<const float*>(FakeEngineLastCall(EC_LGT_GROUP_SET_MATRIX)->slots[1].p);
    EXPECT_EQ(kept[2], 3.0f);
    EXPECT_EQ(FakeEngineLastCall(EC_LGT_GROUP_SET_MATRIX)->slots[0].i, 7);
    // Other opcodes still record the caller's own pointer, and a start
    // forgets what was kept.
    EngSysConsolePrint(line);
    EXPECT_EQ(FakeEngineLastCall(EC_SYS_CONSOLE_PRINT)->slots[0].p, line);
    FakeEngineStart();
    // No slot is kept after the restart, so the record holds the caller's own address again.
    EngSysLogWrite(line);
    EXPECT_EQ(FakeEngineLastCall(EC_SYS_LOG_WRITE)->slots[0].p, line);
}

TEST_F(FakeEngineTest, HandsFileServicesToTheEngine)
{
    // The file really exists, which shows that the 0 below is the fake's answer and not the result
    // of a look at the disk.
    Write("global.ini", "");
    // Not handed on: the fake answers 0 and touches nothing.
    EXPECT_EQ(EngSysFileExists("global.ini"), 0);
    // Reports success without making the folder, as the next check shows.
    EXPECT_EQ(EngSysMakeDir("profiles"), 0);
    EXPECT_EQ(EngSysFileExists("profiles"), 0);

    FakeEnginePassThroughFiles();
    // The different case is deliberate: the engine's file look-up finds global.ini all the same.
    EXPECT_EQ(EngSysFileExists("GLOBAL.INI"), 1);
    EXPECT_EQ(EngSysMakeDir("profiles"), 0);
    EXPECT_EQ(EngSysFileExists("profiles"), 1);
    // Calls handed to the engine are recorded too: two before the switch and two after it.
    EXPECT_EQ(FakeEngineCountOf(EC_SYS_FILE_EXISTS), 4);
    const FakeCall* last = FakeEngineLastCall(EC_SYS_FILE_EXISTS);
    EXPECT_STREQ(static_cast<const char*>(last->slots[0].p), "profiles");

    int width = 0;
    // The INI calls are handed on as well, so the width read back has gone through a file in the
    // folder just made.
    EXPECT_EQ(EngIniWriteInt("profiles/profile.ini", "graphics", "width", 1024), 0);
    EXPECT_EQ(EngIniReadInt("profiles/profile.ini", "graphics", "width", &width), 0);
    EXPECT_EQ(width, 1024);
}

} // namespace

TEST_F(FakeEngineTest, RecordsTheUiTheGameCodeReachesForTheKitsValidator)
{
    // From here on, uses are noted by name; the handles made from names let a later call be traced
    // back to its dialog and item.
    FakeEngineRecordUiUses("uses.txt");
    // Unscripted opens and look-ups get handles made from the names.
    int dialog = 0, again = 0, other = 0, item = 0, unknown = 0;
    ASSERT_EQ(FakeEngineCall(EC_GUI_DIALOG_OPEN, &dialog, "idd_race"), 0);
    FakeEngineCall(EC_GUI_DIALOG_OPEN, &again, "idd_race");
    FakeEngineCall(EC_GUI_DIALOG_OPEN, &other, "idd_pit");
    EXPECT_NE(dialog, 0);
    EXPECT_EQ(again, dialog);
    EXPECT_NE(other, dialog);
    FakeEngineCall(EC_GUI_FIND_ITEM, dialog, "ID_LAPS", &item);
    ASSERT_NE(item, 0);
    FakeEngineCall(EC_GUI_TEXT_SET_COLOR, item, 0xff0000ff);
    // Repeats the same use with another colour, and must not add a second line.
    FakeEngineCall(EC_GUI_TEXT_SET_COLOR, item, 0xff00ff00);
    FakeEngineCall(EC_GUI_SET_ITEM_INT, 12345, 3); // no item of ours: not recorded
    // 777 is not the handle of an opened dialog, so ID_STRAY must not appear in the file.
    FakeEngineCall(EC_GUI_FIND_ITEM, 777, "ID_STRAY", &unknown);
    char text[2047];
    FakeEngineCall(EC_GUI_TEXT_LOOKUP, "cc_pitlaneopen", text);
    int count = 0;
    FakeEngineCall(EC_GUI_COLLECT_STRINGS, "track_", &count);
    // Null ends the recording, before the file is read.
    FakeEngineRecordUiUses(nullptr);
    // Each line is an opcode number followed by the names involved, in order of first use. The
    // repeated opening of idd_race and the second colour change leave one line each.
    EXPECT_EQ(Read("uses.txt"), "256 idd_race\n256 idd_pit\n262 idd_race ID_LAPS\n273 idd_race ID_LAPS\n"
                                "253 cc_pitlaneopen\n254 track_\n");
}
