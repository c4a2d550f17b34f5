// The replay list against the fake engine over the demo content and files
// the real recorder wrote: which files are listed and how, sorting by every
// column and the stored choice, deleting after the question, opening one in
// the replay screen.
#include "tests/game/replayui/rpl_ui_fixture.h"

#include <cstdio>
#include <fstream>

#include "engine/platform/plat_file.h"
#include "game/replayui/rpl_screen.h"

using namespace rplui;

namespace {

int sReplayArg = -1;
int ReplayEnter(int arg)
{
    sReplayArg = arg;
    return 0;
}
int Nothing()
{
    return 0;
}

// clang-format off
const ScreenDef kRealReplay[] = {
    {"view_replay", RplViewScreenEnter, RplViewReplaysUpdateButtons, RplViewScreenLeave, 0,  1},
    {"replay",      RplScreenEnter,     RplScreenUpdate,             RplScreenLeave,     0, -1},
    {nullptr,       nullptr,            nullptr,                     nullptr,            0,  0},
};
const ScreenDef kScreens[] = {
    {"view_replay", RplViewScreenEnter, RplViewReplaysUpdateButtons, RplViewScreenLeave, 0,  1},
    {"replay",      ReplayEnter,        Nothing,                     Nothing,            0, -1},
    {nullptr,       nullptr,            nullptr,                     nullptr,            0,  0},
};
// clang-format on

// The head of a replay file: the stream name at 8, the creation time at 22,
// the window's first and last clock after the 15536-byte blob at 30.
void PatchHead(const std::string& path, int created, int lengthMs, char nameByte = 'm')
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good()) << path;
    int32_t from = 0;
    f.seekg(30 + 15536);
    f.read(reinterpret_cast<char*>(&from), 4);
    const int32_t to = from + lengthMs;
    f.seekp(8);
    f.write(&nameByte, 1);
    f.seekp(22);
    f.write(reinterpret_cast<const char*>(&created), 4);
    f.seekp(30 + 15536 + 4);
    f.write(reinterpret_cast<const char*>(&to), 4);
}

class RplViewTest : public ReplayUiTest {
protected:
    void SetUp() override
    {
        ReplayUiTest::SetUp();
        GamScreenUseTables(kScreens, nullptr);
        GamScreenReset();
        sReplayArg = -1;
        gRplFilePath[0] = '\0';
    }
    void TearDown() override
    {
        GamScreenLeaveAll();
        GamScreenUseTables(nullptr, nullptr);
        PlatFileSetFailHook(nullptr);
        ReplayUiTest::TearDown();
    }
    // Three listed replays whose length texts sort otherwise than their
    // seconds, and files that are not listed.
    void Fixtures()
    {
        Record("replays/a.b.rpy", {{"Ann", "demo1000", 7}});
        PatchHead("replays/a.b.rpy", 3000, 1205 * 1000 + 400); // "20:05"
        Record("replays/Long.RPY", {});
        PatchHead("replays/Long.RPY", 1000, 3725 * 1000 + 10); // "1:02:05", a whole number of frames
        Record("replays/zz.rpy", {{"Bob", "demo1000", 9}});
        PatchHead("replays/zz.rpy", 2000, 900); // "00:00"
        Record("replays/other.rpy", {});
        PatchHead("replays/other.rpy", 1, 1000, 'x');
        Record("replays/gone.rpy", {}, 5, -1, -1, "nowhere");
        std::ofstream("replays/notes.txt") << "not a replay";
    }
    void Enter()
    {
        ASSERT_EQ(GamScreenPushLayer("ui", "view_replay", 0), 0);
        Drain();
    }
    static std::vector<std::string> Column(int column)
    {
        std::vector<std::string> out;
        for (const auto& row : Ctl("idd_viewreplays", "ID_REPLAYLIST").rows)
            out.push_back(row[static_cast<size_t>(column)].text);
        return out;
    }
    static void Select(int row) { Ctl("idd_viewreplays", "ID_REPLAYLIST").selection = row; }
    static int StoredSort()
    {
        int value = -1;
        EngIniReadInt("profiles\\Tester\\profile.ini", "ui", "viewreplay_sort", &value);
        return value;
    }
};

using Rows = std::vector<std::string>;

TEST_F(RplViewTest, ListsReplaysOfThisProgramOnInstalledTracks)
{
    Fixtures();
    Enter();
    ASSERT_TRUE(Visible("idd_viewreplays"));
    EXPECT_FALSE(Visible("idd_confirm_replay_delete"));
    // By name, ascending: the default. A name keeps its inner dots.
    EXPECT_EQ(Column(0), (Rows{"a.b", "Long", "zz"}));
    const std::string morvale = gTracks.items[track_].name;
    EXPECT_EQ(Column(1), (Rows{morvale, morvale, morvale}));
    EXPECT_EQ(Column(2), (Rows{"20:05", "1:02:05", "00:00"}));
    EXPECT_EQ(Column(3), (Rows{"2026/3/4", "2026/3/4", "2026/3/4"}));
    const Item& list = Ctl("idd_viewreplays", "ID_REPLAYLIST");
    EXPECT_EQ(list.rows[0][2].data, 1205);
    EXPECT_EQ(list.rows[1][3].data, 1000);

    const struct {
        int setting;
        const char* date;
    } orders[] = {{0, "3/4/2026"}, {1, "4/3/2026"}, {2, "2026/3/4"}, {7, "2026/3/4"}};
    for (const auto& o : orders) {
        gProfileSettings.date = o.setting;
        RplListFill();
        EXPECT_EQ(Column(3)[0], o.date) << o.setting;
    }
}

TEST_F(RplViewTest, HeadersSortEveryColumnBothWaysAndTheProfileKeepsIt)
{
    Fixtures();
    Enter();
    // Rows of one track keep no order of their own: only the stored value
    // is checked for that column.
    const struct {
        int column;
        Rows names;
        int stored;
    } clicks[] = {
        {0, {"zz", "Long", "a.b"}, 3}, // the current column turns
        {0, {"a.b", "Long", "zz"}, 2}, // and back
        {2, {"zz", "a.b", "Long"}, 6}, // seconds, not texts
        {2, {"Long", "a.b", "zz"}, 7},
        {3, {"Long", "zz", "a.b"}, 8}, // time stamps
        {3, {"a.b", "zz", "Long"}, 9},
        {1, {}, 4},
        {1, {}, 5},
        {3, {"Long", "zz", "a.b"}, 8}, // another column starts ascending
    };
    for (const auto& c : clicks) {
        EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_LIST_SORTBAR, c.column, "ID_REPLAYLIST"), 1);
        if (!c.names.empty()) {
            EXPECT_EQ(Column(0), c.names) << "column " << c.column;
        }
        EXPECT_EQ(Column(0).size(), 3u);
        // Kept in the profile as the dialog closes.
        GamScreenLeaveAll();
        EXPECT_EQ(StoredSort(), c.stored);
        Enter();
        if (!c.names.empty()) {
            EXPECT_EQ(Column(0), c.names) << "stored " << c.stored;
        }
    }
    // Columns the list does not have change nothing.
    EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_LIST_SORTBAR, 4, "ID_REPLAYLIST"), 0);
    EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_LIST_SORTBAR, -1, "ID_REPLAYLIST"), 0);
}

TEST_F(RplViewTest, StoredSortOutsideItsRangeReadsAsTheDefault)
{
    Fixtures();
    const struct {
        const char* stored;
        Rows names;
    } cases[] = {
        {"7", {"Long", "a.b", "zz"}},  {"6", {"zz", "a.b", "Long"}},  {"0", {}},
        {"10", {"a.b", "Long", "zz"}}, {"-3", {"a.b", "Long", "zz"}}, {"x", {"a.b", "Long", "zz"}},
    };
    for (const auto& c : cases) {
        std::ofstream("profiles/Tester/profile.ini") << "[ui]\nviewreplay_sort=" << c.stored << "\n";
        Enter();
        if (!c.names.empty()) {
            EXPECT_EQ(Column(0), c.names) << c.stored;
        }
        EXPECT_EQ(Column(0).size(), 3u);
        const Item& list = Ctl("idd_viewreplays", "ID_REPLAYLIST");
        // A stored 0 leaves the list as listed: no sort at all.
        if (std::string(c.stored) == "0") {
            EXPECT_EQ(list.sortColumn, -1);
        }
        GamScreenLeaveAll();
    }
}

TEST_F(RplViewTest, DeleteAsksAndRemovesTheFileItsNameMeans)
{
    Fixtures();
    Enter();
    // Nothing selected: Delete and View are off, Yes only hides the question.
    RplViewReplaysUpdateButtons();
    EXPECT_EQ(Ctl("idd_viewreplays", "ID_DELETE").enabled, 0);
    EXPECT_EQ(Ctl("idd_viewreplays", "ID_VIEW").enabled, 0);
    EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_DELETE"), 1);
    EXPECT_TRUE(Visible("idd_confirm_replay_delete"));
    EXPECT_EQ(Send("idd_confirm_replay_delete", GUI_MSG_CLICK, 0, "ID_YES"), 1);
    EXPECT_FALSE(Visible("idd_confirm_replay_delete"));
    EXPECT_EQ(Column(0).size(), 3u);

    // "Long" is "Long.RPY" on the disk.
    Select(1);
    RplViewReplaysUpdateButtons();
    EXPECT_EQ(Ctl("idd_viewreplays", "ID_DELETE").enabled, 1);
    EXPECT_EQ(Ctl("idd_viewreplays", "ID_VIEW").enabled, 1);
    Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_DELETE");
    EXPECT_EQ(TheGui().modal[DialogOf("idd_confirm_replay_delete")], 1);
    Send("idd_confirm_replay_delete", GUI_MSG_CLICK, 0, "ID_NO");
    EXPECT_TRUE(std::filesystem::exists("replays/Long.RPY"));
    Select(1);
    Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_DELETE");
    Send("idd_confirm_replay_delete", GUI_MSG_ESCAPE);
    EXPECT_FALSE(Visible("idd_confirm_replay_delete"));
    EXPECT_TRUE(std::filesystem::exists("replays/Long.RPY"));

    Select(1);
    Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_DELETE");
    Send("idd_confirm_replay_delete", GUI_MSG_CLICK, 0, "ID_YES");
    EXPECT_FALSE(std::filesystem::exists("replays/Long.RPY"));
    EXPECT_TRUE(std::filesystem::exists("replays/a.b.rpy"));
    EXPECT_EQ(Column(0), (Rows{"a.b", "zz"}));
    EXPECT_EQ(Ctl("idd_viewreplays", "ID_ERROR").textId, "");
}

TEST_F(RplViewTest, AFailedDeleteKeepsTheRowAndSaysSo)
{
    Fixtures();
    Enter();
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_REMOVE ? 1 : 0; });
    Select(2);
    Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_DELETE");
    Send("idd_confirm_replay_delete", GUI_MSG_CLICK, 0, "ID_YES");
    EXPECT_FALSE(Visible("idd_confirm_replay_delete"));
    EXPECT_TRUE(std::filesystem::exists("replays/zz.rpy"));
    EXPECT_EQ(Column(0), (Rows{"a.b", "Long", "zz"}));
    EXPECT_EQ(Ctl("idd_viewreplays", "ID_ERROR").textId, "viewreplay_error_delete");
    // The next time the list comes back the line is gone.
    PlatFileSetFailHook(nullptr);
    Send("idd_viewreplays", GUI_MSG_ACTIVATE);
    EXPECT_EQ(Ctl("idd_viewreplays", "ID_ERROR").textId, "");
}

TEST_F(RplViewTest, ViewOpensTheChosenFileInTheReplayScreen)
{
    Fixtures();
    Enter();
    // Without a selection neither View nor a second click does anything; a
    // first click on a row is taken and changes nothing.
    EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_VIEW"), 1);
    EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_LIST_SELECT, 1, "ID_REPLAYLIST"), 1);
    Select(0);
    EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_LIST_SELECT, 0, "ID_REPLAYLIST"), 1);
    EXPECT_EQ(GamScreenTopName(), std::string("view_replay"));
    EXPECT_EQ(sReplayArg, -1);

    Select(1);
    EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_LIST_SELECT, 1, "ID_REPLAYLIST"), 1);
    EXPECT_EQ(GamScreenTopName(), std::string("replay"));
    EXPECT_EQ(sReplayArg, 1);
    EXPECT_STREQ(gRplFilePath, "replays\\Long.rpy");
    // The path finds the file as the disk spells it.
    ReplaySummary s;
    EXPECT_EQ(RplReadHeader(gRplFilePath, &s), 0);
    // The list's dialogs went with the screen.
    EXPECT_EQ(DialogOf("idd_viewreplays"), 0);

    GamScreenBack();
    EXPECT_EQ(GamScreenTopName(), std::string("view_replay"));
    Drain();
    Select(0);
    Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_VIEW");
    EXPECT_STREQ(gRplFilePath, "replays\\a.b.rpy");
    GamScreenBack();
    Drain();
    EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_NOTHING"), 0);
    EXPECT_EQ(Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_BACK"), 1);
    EXPECT_EQ(GamScreenTopName(), nullptr);
}

TEST_F(RplViewTest, NoReplaysFolderListsNothing)
{
    Enter();
    EXPECT_TRUE(Column(0).empty());
    RplViewReplaysUpdateButtons();
    EXPECT_EQ(Ctl("idd_viewreplays", "ID_VIEW").enabled, 0);
}

// The middle of the last frame of a saved replay: the mark count m closes
// the file behind 40 bytes a mark, and the frame before it ends in its
// length L, which also heads it.
uintmax_t InsideTheLastFrame(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    auto at = [&](size_t o) {
        int32_t v = 0;
        std::memcpy(&v, b.data() + o, 4);
        return v;
    };
    for (size_t m = 0; 4 + 40 * m + 8 < b.size(); ++m) {
        const size_t marks = b.size() - 4 - 40 * m;
        const int32_t length = at(marks - 4);
        if (at(marks) == static_cast<int32_t>(m) && length > 0 && static_cast<size_t>(length) + 8 < marks &&
            at(marks - 8 - static_cast<size_t>(length)) == length)
            return marks - 4 - static_cast<size_t>(length) / 2;
    }
    ADD_FAILURE() << "no frame found in " << path;
    return 0;
}

// Writes bytes over a file at offset.
void Overwrite(const std::string& path, long offset, const std::string& bytes)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> gLogLines;

// A replay cut short anywhere, or whose header no recorder wrote (a blob
// length of its own, a blob of noise), is listed under its name, marked
// damaged with no length or date, and named once in the log; opening it
// says so and names the file. The whole one beside it is listed as ever.
TEST_F(RplViewTest, ACutReplayIsListedAndOpenedAsDamaged)
{
    GamScreenUseTables(kRealReplay, nullptr);
    GamScreenReset();
    InstallKeysAndTexts(); // texts read as their keys
    Record("replays/whole.rpy", {{"Ann", "demo1000", 7}}, 40);
    const uintmax_t size = std::filesystem::file_size("replays/whole.rpy");
    const struct {
        const char* name;
        uintmax_t cut;
    } cuts[] = {
        {"a_empty", 0},
        {"b_identity", 12},                       // inside the stream's name
        {"c_header", 1000},                       // inside the replay header
        {"d_channels", 30 + 15536 + 8 + 4 + 100}, // inside the channel table
        {"e_frames", InsideTheLastFrame("replays/whole.rpy")},
        {"f_marks", size - 1},
    };
    for (const auto& c : cuts) {
        ASSERT_LT(c.cut, size) << c.name;
        const std::string path = std::string("replays/") + c.name + ".rpy";
        std::filesystem::copy_file("replays/whole.rpy", path);
        std::filesystem::resize_file(path, c.cut);
    }
    std::string noise(15536, '\0');
    uint32_t seed = 191;
    for (char& b : noise)
        b = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    const struct {
        const char* name;
        long offset;
        std::string bytes;
    } patches[] = {
        {"g_blob_max", 26, std::string("\xff\xff\xff\x7f", 4)},
        {"h_blob_minus", 26, std::string("\xff\xff\xff\xff", 4)},
        {"i_noise", 30, noise},
    };
    for (const auto& p : patches) {
        const std::string path = std::string("replays/") + p.name + ".rpy";
        std::filesystem::copy_file("replays/whole.rpy", path);
        Overwrite(path, p.offset, p.bytes);
    }
    gLogLines.clear();
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* c) {
        gLogLines.emplace_back(static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    Enter();
    const Rows damaged = {"a_empty", "b_identity", "c_header",     "d_channels", "e_frames",
                          "f_marks", "g_blob_max", "h_blob_minus", "i_noise"};
    Rows all = damaged;
    all.push_back("whole");
    EXPECT_EQ(Column(0), all);
    for (const std::string& name : damaged) {
        const std::string line = "Replay \"replays\\" + name + ".rpy\" is damaged";
        EXPECT_EQ(std::count_if(gLogLines.begin(), gLogLines.end(),
                                [&](const std::string& l) { return l.rfind(line, 0) == 0; }),
                  1)
            << name;
    }
    // Filled again on a return to the list, it names them no more.
    const size_t named = gLogLines.size();
    Send("idd_viewreplays", GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(gLogLines.size(), named);
    const Item& list = Ctl("idd_viewreplays", "ID_REPLAYLIST");
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(list.rows[static_cast<size_t>(row)][0].text);
        EXPECT_EQ(list.rows[static_cast<size_t>(row)][1].text, "cc_replaydamaged");
        for (int column : {2, 3}) {
            EXPECT_EQ(list.rows[static_cast<size_t>(row)][static_cast<size_t>(column)].text, "");
            EXPECT_EQ(list.rows[static_cast<size_t>(row)][static_cast<size_t>(column)].data, -1);
        }
    }
    EXPECT_EQ(list.rows[9][1].text, gTracks.items[track_].name);
    EXPECT_EQ(list.rows[9][2].text, "00:01");

    // Opened: the screen shows what the file is, by name, and builds nothing.
    for (int row = 0; row < 9; ++row) {
        const std::string name = Column(0)[static_cast<size_t>(row)];
        SCOPED_TRACE(name);
        Select(row);
        Send("idd_viewreplays", GUI_MSG_CLICK, 0, "ID_VIEW");
        ASSERT_EQ(GamScreenTopName(), std::string("replay"));
        Drain();
        EXPECT_EQ(gReplayView.loadResult, RPL_LOAD_DAMAGED);
        EXPECT_EQ(gRplStream, 0);
        ASSERT_TRUE(Visible("idd_datamismatch"));
        EXPECT_EQ(Ctl("idd_datamismatch", "ID_TITLE").textId, "cc_replaydamaged_title");
        const Item& rows = Ctl("idd_datamismatch", "ID_LIST");
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.rows[0][0].text, "cc_replaydamaged");
        EXPECT_EQ(rows.rows[0][1].text, name + ".rpy");
        EXPECT_EQ(Send("idd_datamismatch", GUI_MSG_CLICK, 0, "ID_CLOSE"), 1);
        ASSERT_EQ(GamScreenTopName(), std::string("view_replay"));
        Drain();
    }
}

} // namespace
