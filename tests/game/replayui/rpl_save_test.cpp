// Saving the replay stream against the fake engine with the real recorder:
// the marked range, the names the plain-name rules refuse, saves that fail
// keeping the old file, and the save and overwrite dialogs driven through
// their handlers as the dialog runtime would.
#include "tests/game/replayui/rpl_ui_fixture.h"

#include <cstdio>
#include <fstream>

#include "engine/platform/plat_file.h"

using namespace rplui;

namespace {

class RplSaveTest : public ReplayUiTest {
protected:
    void SetUp() override
    {
        ReplayUiTest::SetUp();
        Recording(40);
    }
    void TearDown() override
    {
        PlatFileSetFailHook(nullptr);
        if (dialog_)
            GamCloseDialog(dialog_);
        RplReset();
        ReplayUiTest::TearDown();
    }
    // A live recording of frames frames, as the replay screen saves it.
    static void Recording(int frames)
    {
        const float lo[3] = {-500, -50, -500}, hi[3] = {500, 50, 500};
        ASSERT_EQ(RplDefine(4000000, lo, hi, "morvalepark", "", kCheck1, kCheck2, 0, 0, 0, 0, "", 0.25f), 0);
        int row = -1;
        RplAddRider(&row, "Ann", "demo1000", "", "demo_racer", "demo_helmet", "", "", "demo_road", 7);
        BikeTelemetry t{};
        t.free = 1;
        for (int f = 0; f < frames; ++f) {
            RplEncodeRider(row, 0, &t);
            RplFlushRiders();
        }
    }
    // The saved window's first clock and length in ms; -1 when it is refused.
    static std::pair<int, int> Window(const std::string& path)
    {
        static ReplayHeader blob;
        int length = -1, created = 0;
        if (EngRecReadHeader(path.c_str(), RPL_STREAM_NAME, RPL_USER_VERSION, &blob, sizeof blob, &length, &created) !=
            0)
            return {-1, -1};
        std::FILE* f = std::fopen(path.c_str(), "rb");
        int32_t from = -1;
        std::fseek(f, 30 + static_cast<long>(sizeof blob), SEEK_SET);
        if (std::fread(&from, 4, 1, f) != 1)
            from = -1;
        std::fclose(f);
        return {from, length};
    }
    void OpenDialog()
    {
        ASSERT_EQ(GamOpenDialog(&dialog_, "idd_replay_save", RplSaveDialogProc), 0);
        ASSERT_NE(DialogOf("idd_replay_overwrite"), 0) << "the question opens with the dialog";
        EngGuiDialogShow(dialog_, 1, 0);
        Drain();
    }
    static void Type(const std::string& name) { Ctl("idd_replay_save", "ID_REPLAYNAME").text = name; }
    static std::vector<std::string> Listed()
    {
        std::vector<std::string> out;
        for (const auto& row : Ctl("idd_replay_save", "ID_LIST").rows)
            out.push_back(row[0].text);
        std::sort(out.begin(), out.end());
        return out;
    }
    int dialog_ = 0;
};

using Names = std::vector<std::string>;

TEST_F(RplSaveTest, MarkersChooseTheSavedFrames)
{
    ASSERT_EQ(RplSaveAs("whole"), 0);
    const auto whole = Window("replays/whole.rpy");
    EXPECT_EQ(whole.first, 0);
    EXPECT_EQ(whole.second, 40 * 30) << "every frame, the newest too";
    gReplayClock.startMarker = 300;
    gReplayClock.endMarker = 600;
    ASSERT_EQ(RplSaveAs("marked"), 0);
    EXPECT_EQ(Window("replays/marked.rpy"), std::make_pair(300, 300));
    // Only one end marked: to the last or from the first clock.
    gReplayClock.endMarker = -1;
    ASSERT_EQ(RplSaveAs("tail"), 0);
    EXPECT_EQ(Window("replays/tail.rpy"), std::make_pair(300, 40 * 30 - 300));
    // The saved replay is one of this program's and reopens.
    EXPECT_EQ(RplFileExists("marked"), 1);
    EXPECT_EQ(RplFileExists("Marked"), 1);
    EXPECT_EQ(RplFileExists("nothing"), 0);
}

TEST_F(RplSaveTest, RefusedNamesAndFailedSavesKeepTheOldFile)
{
    ASSERT_EQ(RplSaveAs("keep"), 0);
    const std::string before = Read("replays/keep.rpy");
    const std::string longest(99, 'n');
    const struct {
        std::string name;
        int result;
    } names[] = {
        {"a/b", 1},         {"a\\b", 1}, {"..", 1},    {".", 1},         {std::string("bad\x01name"), 1},
        {longest + "n", 1}, {"", 1},     {longest, 0}, {"two words", 0}, {"v1.2", 0},
    };
    for (const auto& n : names)
        EXPECT_EQ(RplSaveAs(n.name.c_str()), n.result) << n.name;
    EXPECT_FALSE(std::filesystem::exists("a"));
    EXPECT_TRUE(std::filesystem::exists("replays/v1.2.rpy"));

    // More frames, then saves that fail: the old file stays as it was.
    for (int f = 0; f < 5; ++f)
        RplFlushRiders();
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_WRITE ? 1 : 0; });
    EXPECT_EQ(RplSaveAs("keep"), 1);
    PlatFileSetFailHook(nullptr);
    gReplayClock.startMarker = 999999; // beyond the recording
    EXPECT_EQ(RplSaveAs("keep"), 1);
    EXPECT_EQ(Read("replays/keep.rpy"), before);
    gReplayClock.startMarker = -1;
    EXPECT_EQ(RplSaveAs("keep"), 0);
    EXPECT_NE(Read("replays/keep.rpy"), before);
}

TEST_F(RplSaveTest, TheDialogSavesANewNameAndAsksBeforeOverwriting)
{
    ASSERT_EQ(RplSaveAs("old.run"), 0);
    std::filesystem::create_directories("replays");
    std::ofstream("replays/junk.rpy") << "not a replay";
    OpenDialog();
    EXPECT_EQ(Ctl("idd_replay_save", "ID_REPLAYNAME").text, "");
    EXPECT_EQ(Ctl("idd_replay_save", "ID_REPLAYNAME").state, 1);
    EXPECT_EQ(Listed(), (Names{"old.run"}));

    // An empty name does nothing more.
    EXPECT_EQ(Send("idd_replay_save", GUI_MSG_CLICK, 0, "ID_OK"), 1);
    EXPECT_TRUE(Visible("idd_replay_save"));
    // A new name saves at once; Enter in the box does as OK.
    Type("first");
    EXPECT_EQ(Send("idd_replay_save", GUI_MSG_EDIT, 1, "ID_REPLAYNAME"), 1);
    EXPECT_FALSE(Visible("idd_replay_save"));
    EXPECT_TRUE(std::filesystem::exists("replays/first.rpy"));

    // An existing name asks; No brings the dialog back afresh.
    EngGuiDialogShow(dialog_, 1, 0);
    Drain();
    EXPECT_EQ(Listed(), (Names{"first", "old.run"}));
    Type("first");
    Send("idd_replay_save", GUI_MSG_CLICK, 0, "ID_OK");
    EXPECT_FALSE(Visible("idd_replay_save"));
    EXPECT_TRUE(Visible("idd_replay_overwrite"));
    EXPECT_EQ(Send("idd_replay_overwrite", GUI_MSG_CLICK, 0, "ID_NO"), 1);
    EXPECT_FALSE(Visible("idd_replay_overwrite"));
    EXPECT_TRUE(Visible("idd_replay_save"));
    EXPECT_EQ(Ctl("idd_replay_save", "ID_REPLAYNAME").text, "");

    // Yes replaces the file.
    for (int f = 0; f < 5; ++f)
        RplFlushRiders();
    const std::string before = Read("replays/first.rpy");
    Type("first");
    Send("idd_replay_save", GUI_MSG_CLICK, 0, "ID_OK");
    EXPECT_EQ(Send("idd_replay_overwrite", GUI_MSG_CLICK, 0, "ID_YES"), 1);
    EXPECT_FALSE(Visible("idd_replay_overwrite"));
    EXPECT_FALSE(Visible("idd_replay_save"));
    EXPECT_NE(Read("replays/first.rpy"), before);
}

TEST_F(RplSaveTest, TheListPicksANameAndTwoClicksAsk)
{
    ASSERT_EQ(RplSaveAs("picked"), 0);
    OpenDialog();
    Item& list = Ctl("idd_replay_save", "ID_LIST");
    // A message without a selection changes nothing.
    EXPECT_EQ(Send("idd_replay_save", GUI_MSG_LIST_SELECT, 0, "ID_LIST"), 1);
    EXPECT_EQ(Ctl("idd_replay_save", "ID_REPLAYNAME").text, "");
    list.selection = 0;
    Send("idd_replay_save", GUI_MSG_LIST_SELECT, 0, "ID_LIST");
    EXPECT_EQ(Ctl("idd_replay_save", "ID_REPLAYNAME").text, "picked");
    EXPECT_TRUE(Visible("idd_replay_save"));
    Send("idd_replay_save", GUI_MSG_LIST_SELECT, 1, "ID_LIST");
    EXPECT_FALSE(Visible("idd_replay_save"));
    EXPECT_TRUE(Visible("idd_replay_overwrite"));
    Send("idd_replay_overwrite", GUI_MSG_ESCAPE);
    EXPECT_TRUE(Visible("idd_replay_save"));
    // Cancel and Escape hide; other messages are not taken.
    EXPECT_EQ(Send("idd_replay_save", GUI_MSG_CLICK, 0, "ID_CANCEL"), 1);
    EXPECT_FALSE(Visible("idd_replay_save"));
    EngGuiDialogShow(dialog_, 1, 0);
    Drain();
    EXPECT_EQ(Send("idd_replay_save", GUI_MSG_ESCAPE), 1);
    EXPECT_FALSE(Visible("idd_replay_save"));
    // The name field types from the start and takes the Escape key itself:
    // its Escape leaves the dialog too, saving nothing.
    EngGuiDialogShow(dialog_, 1, 0);
    Drain();
    Ctl("idd_replay_save", "ID_REPLAYNAME").text = "half";
    EXPECT_EQ(Send("idd_replay_save", GUI_MSG_EDIT, 2, "ID_REPLAYNAME"), 1);
    EXPECT_FALSE(Visible("idd_replay_save"));
    EXPECT_FALSE(RplFileExists("half"));
    EXPECT_EQ(Send("idd_replay_save", GUI_MSG_CLICK, 0, "ID_OTHER"), 0);
    EXPECT_EQ(Send("idd_replay_save", GUI_MSG_EDIT, 0, "ID_REPLAYNAME"), 0);
    EXPECT_EQ(Send("idd_replay_overwrite", GUI_MSG_CLICK, 0, "ID_OTHER"), 0);
}

TEST_F(RplSaveTest, RefusedNamesAndFailedSavesKeepTheDialogWithItsError)
{
    ASSERT_EQ(RplSaveAs("there"), 0);
    const std::string before = Read("replays/there.rpy");
    OpenDialog();
    for (const char* name : {"../up", "a\\b", ".."}) {
        Type(name);
        Send("idd_replay_save", GUI_MSG_CLICK, 0, "ID_OK");
        EXPECT_TRUE(Visible("idd_replay_save")) << name;
        EXPECT_EQ(Ctl("idd_replay_save", "ID_ERROR").textId, "replay_error_name") << name;
    }
    EXPECT_FALSE(std::filesystem::exists("up.rpy"));

    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_WRITE ? 1 : 0; });
    Type("fresh");
    Send("idd_replay_save", GUI_MSG_CLICK, 0, "ID_OK");
    EXPECT_TRUE(Visible("idd_replay_save"));
    EXPECT_EQ(Ctl("idd_replay_save", "ID_ERROR").textId, "replay_error_save");
    EXPECT_FALSE(std::filesystem::exists("replays/fresh.rpy"));

    // A refused overwrite comes back with the name and the error.
    Type("there");
    Send("idd_replay_save", GUI_MSG_CLICK, 0, "ID_OK");
    Send("idd_replay_overwrite", GUI_MSG_CLICK, 0, "ID_YES");
    EXPECT_TRUE(Visible("idd_replay_save"));
    EXPECT_EQ(Ctl("idd_replay_save", "ID_REPLAYNAME").text, "there");
    EXPECT_EQ(Ctl("idd_replay_save", "ID_ERROR").textId, "replay_error_save");
    EXPECT_EQ(Read("replays/there.rpy"), before);
    // Afresh the next time.
    PlatFileSetFailHook(nullptr);
    Send("idd_replay_save", GUI_MSG_ACTIVATE);
    EXPECT_EQ(Ctl("idd_replay_save", "ID_ERROR").text, "");
    EXPECT_EQ(Ctl("idd_replay_save", "ID_REPLAYNAME").text, "");
}

} // namespace
