// The host set-up page and the chat overlay against the recording stand-in
// for the engine: a small GUI kept here (items by dialog and name, list
// cells, edit paragraphs, shown dialogs), profile files in a fresh folder,
// and language keys that come back as themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/mpd_chat.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// One widget as the fake GUI remembers it. rows and rowData are parallel: the list handlers grow
// and shrink both together, so row i's client id or other tag is rowData[i]. A selected value of
// -1 means no row is chosen.
struct Control {
    std::string text;
    int value = 0;
    int enabled = 1, state = 0, hidden = 0;
    uint32_t colour = 0;
    std::vector<std::pair<std::string, uint32_t>> paragraphs;
    std::vector<std::vector<std::string>> rows; // list cells
    std::vector<int> rowData;
    int selected = -1;
};

// The stored item handle is the index in controls plus one. Because controls is a vector, a
// Control reference stays valid just until the first lookup of a new item grows it.
struct Gui {
    std::map<int, std::string> dialogs; // open ones
    std::map<int, int> shown;           // dialog -> flags
    std::map<std::string, int> handles; // "handle/item" -> item handle
    std::vector<Control> controls;      // handle - 1
    int nextDialog = 100;
};
Gui gGui;

// Answers the network handlers hand back to the pages. A test fills these in first and then sends
// a draw or click, as the pages ask again through the engine calls.
struct Net {
    int privileges = 0;
    std::map<int, int> pings; // -1 own
    int pollId = 0, pollOpen = 0;
    int creator = 0, kind = 0, value = 0;
    int32_t pollValue = 0;
    int mayVote = 0, ownVote = 0;
};
Net gNet;

// The call record holds its pointers as const, so handlers that fill an output parameter need the
// constness removed.
void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}
const char* Str(const FakeCall* c, int slot)
{
    return static_cast<const char*>(c->slots[slot].p);
}
// Handles start at 1, which leaves 0 free to mean "no such item". Handle 1 is controls[0]; 0,
// negative values and values past the end give nullptr, and the handlers turn that into an error
// return.
Control* Ctl(int handle)
{
    return handle >= 1 && handle <= static_cast<int>(gGui.controls.size()) ? &gGui.controls[handle - 1] : nullptr;
}

// Links a dialog name to the real page procedure under test. A name not in the table gives
// nullptr, and such a dialog still opens and closes in the fake GUI but receives no messages.
DialogHandler ProcOf(const std::string& name)
{
    static const std::map<std::string, DialogHandler> procs = {
        {"idd_host_setup", MpdHostSetupProc},
        {"idd_background", MpdBackgroundProc},
        {"idd_chatswitch", MpdChatSwitchProc},
        {"idd_chat", MpdChatProc},
        {"idd_clients", MpdClientsProc},
        {"idd_setupshare", MpdSetupShareProc},
        {"idd_poll", MpdPollProc},
    };
    const auto p = procs.find(name);
    return p == procs.end() ? nullptr : p->second;
}

// Starts from an empty GUI and registers the handlers. They follow the convention of 0 for success
// and 1 for failure, and capture nothing, so what they remember lives in gGui and gNet. Calling it
// again drops the open dialogs and restarts dialog handles at 100.
void InstallGui()
{
    gGui = Gui{};
    FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, [](const FakeCall* c) {
        const int handle = gGui.nextDialog++;
        // The dialog is recorded and its handle written out before the procedure gets
        // GUI_MSG_OPEN. An item lookup made while handling that message would fail if the dialog
        // were not listed yet.
        gGui.dialogs[handle] = Str(c, 1);
        *static_cast<int*>(Out(c, 0)) = handle;
        if (DialogHandler proc = ProcOf(Str(c, 1)))
            proc(handle, GUI_MSG_OPEN, 0, "");
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_CLOSE, [](const FakeCall* c) {
        const auto d = gGui.dialogs.find(c->slots[0].i);
        if (d == gGui.dialogs.end())
            return 1;
        gGui.shown.erase(d->first);
        // The procedure hears GUI_MSG_CLOSE while the dialog is still in the map, so it can still
        // read its items. Erasing the entry first would make those lookups fail.
        if (DialogHandler proc = ProcOf(d->second))
            proc(d->first, GUI_MSG_CLOSE, 0, "");
        gGui.dialogs.erase(d);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_SHOW, [](const FakeCall* c) {
        // Being present in the map is what counts as shown; the flags are just the value. A dialog
        // shown with flags 0 is therefore still visible to Shown().
        gGui.shown[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_HIDE, [](const FakeCall* c) {
        gGui.shown.erase(c->slots[0].i);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_FIND_ITEM, [](const FakeCall* c) {
        const auto d = gGui.dialogs.find(c->slots[0].i);
        *static_cast<int*>(Out(c, 2)) = 0;
        if (d == gGui.dialogs.end())
            return 1;
        // Items belong to one opening of a dialog, as the GUI loads them anew.
        std::string key = std::to_string(d->first) + "/" + Str(c, 1);
        // Names are compared without regard to case: "ID_List" and "id_list" in dialog 100 both
        // become "100/id_list" and reach the same control.
        for (char& ch : key)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // operator[] inserts 0 for a key not seen before, and 0 is no valid handle, so it marks an
        // item to create now. Any name is thus found in an open dialog, and a misspelt one yields
        // an empty control instead of an error.
        int& handle = gGui.handles[key];
        if (!handle) {
            gGui.controls.emplace_back();
            handle = static_cast<int>(gGui.controls.size());
        }
        *static_cast<int*>(Out(c, 2)) = handle;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        // The comma expression stores the text and then yields 0 for success; the setters below
        // use the same form.
        return p ? (p->text = Str(c, 1), 0) : 1;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT_ID, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        // The leading # separates text set by language key from text set directly, so a test
        // expecting "#CC_Medium" also checks which call the page used.
        return p ? (p->text = std::string("#") + Str(c, 1), 0) : 1;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_INT, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        return p ? (p->text = std::to_string(c->slots[1].i), 0) : 1;
    });
    FakeEngineSetHandler(EC_GUI_ENABLE_ITEM, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        return p ? (p->enabled = c->slots[1].i, 0) : 1;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_STATE, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        return p ? (p->state = c->slots[1].i, 0) : 1;
    });
    FakeEngineSetHandler(EC_GUI_SHOW_ITEM, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        return p ? (p->hidden = 0, 0) : 1;
    });
    FakeEngineSetHandler(EC_GUI_HIDE_ITEM, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        return p ? (p->hidden = 1, 0) : 1;
    });
    FakeEngineSetHandler(EC_GUI_TEXT_SET_COLOR, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        return p ? (p->colour = static_cast<uint32_t>(c->slots[1].i), 0) : 1;
    });
    FakeEngineSetHandler(EC_GUI_EDIT_GET_TEXT, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        // The caller's buffer is filled even when the control is missing, with an empty string, so
        // it does not keep old contents next to the error return.
        StrCopy(static_cast<char*>(Out(c, 2)), c->slots[1].i, p ? p->text.c_str() : "");
        return p ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_EDIT_ADD_PARAGRAPH, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        return p ? (p->paragraphs.push_back({Str(c, 1), static_cast<uint32_t>(c->slots[2].i)}), 0) : 1;
    });
    FakeEngineSetHandler(EC_GUI_LIST_ADD_ROW, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        if (!p)
            return 1;
        // A new row has four cells with just the first one filled, matching the column range 0 to
        // 3 that the cell setter accepts.
        p->rows.push_back({Str(c, 2), "", "", ""});
        p->rowData.push_back(0);
        *static_cast<int*>(Out(c, 1)) = static_cast<int>(p->rows.size()) - 1;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_TEXT, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        const int row = c->slots[1].i, column = c->slots[2].i;
        if (!p || row < 0 || row > static_cast<int>(p->rows.size()) || column < 0 || column > 3)
            return 1;
        // Writing to the row just past the end appends it. With two rows, row 2 creates a third
        // one, while row 3 is refused by the check above.
        if (row == static_cast<int>(p->rows.size())) {
            p->rows.push_back({"", "", "", ""});
            p->rowData.push_back(0);
        }
        p->rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = Str(c, 3);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_CELL_TEXT, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        const int row = c->slots[1].i;
        const bool ok = p && row >= 0 && row < static_cast<int>(p->rows.size());
        StrCopy(static_cast<char*>(Out(c, 4)), c->slots[3].i,
                ok ? p->rows[static_cast<size_t>(row)][static_cast<size_t>(c->slots[2].i)].c_str() : "");
        return ok ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_ROW_DATA, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        const int row = c->slots[1].i;
        if (!p || row < 0 || row >= static_cast<int>(p->rows.size()))
            return 1;
        p->rowData[static_cast<size_t>(row)] = c->slots[2].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_ROW_DATA, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        const int row = c->slots[1].i;
        if (!p || row < 0 || row >= static_cast<int>(p->rows.size()))
            return 1;
        *static_cast<int*>(Out(c, 2)) = p->rowData[static_cast<size_t>(row)];
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_SELECTION, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        if (!p || c->slots[1].i >= static_cast<int>(p->rows.size()))
            return 1;
        // Any negative index clears the selection and is kept as -1, so tests can compare with one
        // value.
        p->selected = c->slots[1].i < 0 ? -1 : c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_SELECTION, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        *static_cast<int*>(Out(c, 1)) = p ? p->selected : -1;
        return p ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_LIST_TRUNCATE, [](const FakeCall* c) {
        Control* p = Ctl(c->slots[0].i);
        if (!p)
            return 1;
        // Truncating can shorten the list but not lengthen it, because the smaller of the two
        // sizes is taken.
        const size_t n = std::min(p->rows.size(), static_cast<size_t>(c->slots[1].i));
        p->rows.resize(n);
        p->rowData.resize(n);
        // A selection on a removed row is dropped. With row 3 selected, cutting to three rows
        // leaves 0 to 2, so selected becomes -1; a selection on row 2 would survive.
        if (p->selected >= static_cast<int>(n))
            p->selected = -1;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        std::strcpy(static_cast<char*>(Out(c, 1)), Str(c, 0));
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_PRIVILEGES, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = gNet.privileges;
        return 0;
    });
    // Any negative client id is folded to -1, the key of the local client's own ping. An id
    // without an entry reads as 0.
    FakeEngineSetHandler(EC_NET_CLIENT_GET_PING, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = gNet.pings[c->slots[0].i < 0 ? -1 : c->slots[0].i];
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL_STATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = gNet.pollId;
        *static_cast<int*>(Out(c, 1)) = gNet.pollOpen;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL, [](const FakeCall* c) {
        // A poll is described just for the id that the poll state call reported; asking for
        // another id fails and leaves the outputs untouched.
        if (c->slots[0].i != gNet.pollId)
            return 1;
        *static_cast<int*>(Out(c, 1)) = gNet.creator;
        *static_cast<int*>(Out(c, 2)) = gNet.kind;
        *static_cast<int*>(Out(c, 3)) = gNet.value;
        std::memcpy(Out(c, 4), &gNet.pollValue, 4);
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL_VOTES, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = gNet.mayVote;
        *static_cast<int*>(Out(c, 1)) = gNet.ownVote;
        return 0;
    });
    // A setup file reads when it holds "ok": the setup then is all 0x5A.
    FakeEngineSetHandler(EC_BIKE_LOAD_SETUP, [](const FakeCall* c) {
        BikeSetup* s = static_cast<BikeSetup*>(Out(c, 1));
        // Clearing comes before the file is opened, so a failed load leaves a zeroed setup and not
        // whatever the caller's memory held.
        std::memset(s, 0, sizeof *s);
        std::string path = Str(c, 2);
        // Backslashes are turned into slashes so that std::fopen also finds the file on systems
        // where a backslash is an ordinary character in a name.
        for (char& ch : path)
            ch = ch == '\\' ? '/' : ch;
        FILE* f = std::fopen(path.c_str(), "rb");
        // Two bytes are read into three zeroed ones; the third stays as the terminator that strcmp
        // needs.
        char head[3] = "";
        const bool ok = f && std::fread(head, 1, 2, f) == 2 && std::strcmp(head, "ok") == 0;
        if (f)
            std::fclose(f);
        // A non-zero fill in every byte lets the sharing test count bytes and so notice a setup
        // that was cut short or left zeroed.
        if (ok)
            std::memset(s, 0x5A, sizeof *s);
        return ok ? 0 : 1;
    });
}

// Common ground for both pages. The code under test keeps its state in globals, which outlive a
// single test, so SetUp and TearDown both reset them.
class PagesTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The fake engine is started before its handlers are installed, and MpdBindPages comes
        // last, after the screen state has been reset, so pages are bound to a clean screen stack.
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        InstallGui();
        gNet = Net{};
        std::filesystem::create_directories("user/profiles/rider");
        // The user folder ends in a slash and the profile is "rider", so the pages read and write
        // user/profiles/rider under the temporary folder, the same place where the tests use Write
        // and Profile().
        StrCopy(gGameFolders.userDir, sizeof gGameFolders.userDir, (dir_ + "/user/").c_str());
        StrCopy(gGameFolders.profileName, sizeof gGameFolders.profileName, "rider");
        gHostSettings = HostSettings{};
        CliClearSlots();
        CliClearMessageLog();
        gCliServerData = ServerData{};
        GamScreenReset();
        MpdBindPages();
    }
    void TearDown() override
    {
        // Screens are left first, while the engine handlers, the profile name and the folder still
        // exist, because closing a page sends GUI_MSG_CLOSE and leaving it can store choices in
        // the profile.
        GamScreenLeaveAll();
        GamScreenReset();
        CliClearSlots();
        CliClearMessageLog();
        gCliServerData = ServerData{};
        FakeEngineStop();
        gGameFolders.userDir[0] = gGameFolders.profileName[0] = '\0';
        TempFolderTest::TearDown();
    }
    // Gives the lowest handle open under this name, or 0 when none is. Real dialogs start at 100,
    // so 0 cannot be mistaken for one.
    static int DialogOf(const std::string& name)
    {
        for (const auto& d : gGui.dialogs)
            if (d.second == name)
                return d.first;
        return 0;
    }
    // Looks the item up through the engine call, as a page would, so test and page share one
    // Control. The dialog must be open: otherwise the handle stays 0 and there is no control to
    // return.
    static Control& Item(const std::string& dialog, const std::string& item)
    {
        int handle = 0;
        EngGuiFindItem(DialogOf(dialog), item.c_str(), &handle);
        return *Ctl(handle);
    }
    static bool Shown(const std::string& dialog) { return gGui.shown.count(DialogOf(dialog)) != 0; }
    std::string Profile() const { return Read("user/profiles/rider/profile.ini"); }
};

// ---- Host set-up page ------------------------------------------------------------------

class HostSetupTest : public PagesTest {
protected:
    // The top screen is then named "hostsetup", the last part of this path, and that is the name
    // the tests compare with GamScreenTopName().
    void Enter() { ASSERT_EQ(GamScreenPushLayer("ui", "home/hostsetup", 0), 0); }
    static int Send(int message, int arg, const char* item)
    {
        return MpdHostSetupProc(DialogOf("idd_host_setup"), message, arg, item);
    }
    // The text goes into the control before the message, as the edit message carries no text of
    // its own. The tests use arg 3 and arg 1 for a finished edit and arg 2 for one that must not
    // change the value.
    static void Type(const char* item, const char* text, int arg = 3)
    {
        Item("idd_host_setup", item).text = text;
        Send(GUI_MSG_EDIT, arg, item);
    }
    static std::string Shows(const char* item) { return Item("idd_host_setup", item).text; }
};

TEST_F(HostSetupTest, AFreshProfileShowsTheDefaultsAndContinuesWithThem)
{
    Enter();
    EXPECT_TRUE(Shown("idd_host_setup"));
    EXPECT_EQ(Shows("ID_SESSIONNAME"), "unnamedSession");
    EXPECT_EQ(Shows("ID_PASSWORD"), "");
    EXPECT_EQ(Shows("ID_MAXCLIENT"), "24");
    EXPECT_EQ(Shows("ID_BANDWIDTH"), "#CC_Medium");
    EXPECT_EQ(Shows("ID_MAXPING"), "--");
    EXPECT_EQ(Shows("ID_RATING"), "--");
    EXPECT_EQ(Shows("ID_LOCATION"), "");

    EXPECT_EQ(Send(GUI_MSG_CLICK, 0, "ID_CONTINUE"), 1);
    EXPECT_STREQ(GamScreenTopName(), "multi_racesetup");
    const HostSettings& h = gHostSettings;
    EXPECT_STREQ(h.sessionName, "unnamedSession");
    EXPECT_EQ(h.maxClients, 24);
    // One choice has three forms here: the box shows CC_Medium, the profile keeps its index 2, and
    // the settings record gets 128.
    EXPECT_EQ(h.bandwidth, 128);
    // The "--" shown for ping and rating reaches the record as 0.
    EXPECT_EQ(h.maxPing, 0);
    EXPECT_EQ(h.ratingClass, 0);
    EXPECT_EQ(h.pollsDisabled, 1);
    EXPECT_EQ(h.passwordFlag, 0);
    EXPECT_STREQ(h.password, "");
    EXPECT_STREQ(h.location, "");
    // Leaving the page stored the choices.
    EXPECT_NE(Profile().find("hostsetup_name=unnamedSession"), std::string::npos) << Profile();
    EXPECT_NE(Profile().find("hostsetup_bandwidth=2"), std::string::npos) << Profile();
}

TEST_F(HostSetupTest, SpinsStopAtBothEndsAndShowTheirTexts)
{
    struct Case {
        const char* item;
        const char* key;
        int stored, right;
        const char* once; // after one step
        const char* twice;
    };
    // right is 1 for a step up and 0 for a step down. Each start value lies one or two steps from
    // an end, so the second spin lands on the end or must stay there: ping index 9 goes to 10
    // ("500") and stays, while index 2 goes to 1 ("50") and then 0 ("--").
    const Case cases[] = {
        {"ID_MAXCLIENT", "hostsetup_maxclients", 3, 0, "2", "2"},
        {"ID_MAXCLIENT", "hostsetup_maxclients", 23, 1, "24", "24"},
        {"ID_BANDWIDTH", "hostsetup_bandwidth", 1, 0, "#CC_VeryLow", "#CC_VeryLow"},
        {"ID_BANDWIDTH", "hostsetup_bandwidth", 3, 1, "#CC_VeryHigh", "#CC_VeryHigh"},
        {"ID_MAXPING", "hostsetup_maxping", 9, 1, "500", "500"},
        {"ID_MAXPING", "hostsetup_maxping", 2, 0, "50", "--"},
        {"ID_RATING", "hostsetup_rating", 3, 1, "A [2000+]", "A [2000+]"},
        {"ID_RATING", "hostsetup_rating", 2, 0, "D [800 - 1199]", "--"},
    };
    for (const Case& c : cases) {
        // The profile has to be written before Enter, since the page takes its start values from
        // there when it opens.
        Write("user/profiles/rider/profile.ini", std::string("[ui]\n") + c.key + "=" + std::to_string(c.stored) + "\n");
        Enter();
        EXPECT_EQ(Send(GUI_MSG_SPIN, c.right, c.item), 1);
        EXPECT_EQ(Shows(c.item), c.once) << c.item << " from " << c.stored;
        Send(GUI_MSG_SPIN, c.right, c.item);
        EXPECT_EQ(Shows(c.item), c.twice) << c.item << " from " << c.stored;
        // Leaving closes the dialog, so the next turn opens one with a new handle and fresh
        // controls, and nothing shown by the previous case can satisfy its checks.
        GamScreenLeaveAll();
        GamScreenReset();
    }
    // The last steps reach the record: ping 500, clients 24.
    Write("user/profiles/rider/profile.ini", "[ui]\nhostsetup_maxping=10\nhostsetup_maxclients=24\n");
    Enter();
    Send(GUI_MSG_CLICK, 0, "ID_CONTINUE");
    // The profile holds an index and the record a value: ping index 10 becomes 500, whereas the
    // client count is stored as the number itself.
    EXPECT_EQ(gHostSettings.maxPing, 500);
    EXPECT_EQ(gHostSettings.maxClients, 24);
}

// Each stored number is pulled to the nearest end of its range: 99 clients to 24 and 1 to 2,
// bandwidth -3 to index 0 and 9 to index 4, ping index 40 to 10, rating 7 to index 4.
TEST_F(HostSetupTest, StoredValuesOutOfRangeAreClamped)
{
    Write("user/profiles/rider/profile.ini", "[ui]\nhostsetup_maxclients=99\nhostsetup_bandwidth=-3\n"
                                             "hostsetup_maxping=40\nhostsetup_rating=7\n");
    Enter();
    EXPECT_EQ(Shows("ID_MAXCLIENT"), "24");
    EXPECT_EQ(Shows("ID_BANDWIDTH"), "#CC_VeryLow");
    EXPECT_EQ(Shows("ID_MAXPING"), "500");
    EXPECT_EQ(Shows("ID_RATING"), "A [2000+]");
    GamScreenLeaveAll();
    // Written after leaving, because leaving the page stores its choices and would overwrite
    // values put there earlier.
    Write("user/profiles/rider/profile.ini", "[ui]\nhostsetup_maxclients=1\nhostsetup_bandwidth=9\n");
    Enter();
    EXPECT_EQ(Shows("ID_MAXCLIENT"), "2");
    EXPECT_EQ(Shows("ID_BANDWIDTH"), "#CC_VeryHigh");
    Send(GUI_MSG_CLICK, 0, "ID_CONTINUE");
    // Bandwidth 9 was clamped to the top index, whose record value is 384, so the clamped choice
    // is used for hosting as well as for display.
    EXPECT_EQ(gHostSettings.bandwidth, 384);
}

TEST_F(HostSetupTest, TheTypedRecordGoesOnAndThePasswordIsNeverStored)
{
    Enter();
    Type("ID_SESSIONNAME", "Club Night");
    Type("ID_LOCATION", "Lisbon", 1);
    // No edit message is sent for the password, so it can reach the record just from the box
    // itself when a later message is handled.
    Item("idd_host_setup", "ID_PASSWORD").text = "s3cret";
    Send(GUI_MSG_SPIN, 1, "ID_RATING");
    Send(GUI_MSG_SPIN, 1, "ID_MAXPING");
    Send(GUI_MSG_CLICK, 0, "ID_CONTINUE");
    const HostSettings& h = gHostSettings;
    EXPECT_STREQ(h.sessionName, "Club Night");
    EXPECT_STREQ(h.location, "Lisbon");
    EXPECT_EQ(h.passwordFlag, 1);
    EXPECT_STREQ(h.password, "s3cret");
    // One step up from the default 0 gives rating class 1, and the same single step gives a ping
    // limit of 50.
    EXPECT_EQ(h.ratingClass, 1);
    EXPECT_EQ(h.maxPing, 50);
    // The search is for the password's text and not for a key name, so storing it under any key
    // would fail the test.
    EXPECT_EQ(Profile().find("s3cret"), std::string::npos) << Profile();
    EXPECT_NE(Profile().find("hostsetup_name=Club Night"), std::string::npos) << Profile();
    EXPECT_NE(Profile().find("hostsetup_location=Lisbon"), std::string::npos) << Profile();

    // Coming back shows the stored choices and an empty password box.
    GamScreenLeaveAll();
    Enter();
    EXPECT_EQ(Shows("ID_SESSIONNAME"), "Club Night");
    EXPECT_EQ(Shows("ID_PASSWORD"), "");
    EXPECT_EQ(Shows("ID_RATING"), "D [800 - 1199]");
}

TEST_F(HostSetupTest, ContinueWaitsForASessionName)
{
    Enter();
    Send(GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Item("idd_host_setup", "ID_CONTINUE").enabled, 1);
    // Escape and focus loss leave the name as it was.
    Item("idd_host_setup", "ID_SESSIONNAME").text = "";
    // With arg 2 the emptied box is not taken over, so the page still holds the default name and
    // Continue stays enabled at the next draw.
    Send(GUI_MSG_EDIT, 2, "ID_SESSIONNAME");
    Send(GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Item("idd_host_setup", "ID_CONTINUE").enabled, 1);
    Type("ID_SESSIONNAME", "");
    // The button's enabled state is refreshed by the draw message, hence a draw before each check
    // of it.
    Send(GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Item("idd_host_setup", "ID_CONTINUE").enabled, 0);
    // The click is sent although the button is disabled, to show that the page itself refuses to
    // go on without a name and does not rely on the button.
    Send(GUI_MSG_CLICK, 0, "ID_CONTINUE");
    EXPECT_STREQ(GamScreenTopName(), "hostsetup");
    EXPECT_STREQ(gHostSettings.sessionName, "");
    // A name longer than the record's 63 characters is cut.
    Type("ID_SESSIONNAME", std::string(80, 'x').c_str());
    Send(GUI_MSG_CLICK, 0, "ID_CONTINUE");
    EXPECT_EQ(std::string(gHostSettings.sessionName), std::string(63, 'x'));
}

// ---- The chat overlay ------------------------------------------------------------------

// A rider (id 12, number 7, in slot 1), the local rider (id 11, number 3, in
// slot 2, 12 rated races), a spectator (14), a rider not synced yet (15), a
// rider without a slot (16).
class ChatTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        gRiderSlots[0].inUse = 1;
        gRiderSlots[0].raceNumber = 7;
        gRiderSlots[1].inUse = 1;
        gRiderSlots[1].raceNumber = 3;
        StrCopy(gRiderSlots[1].bikeId, sizeof gRiderSlots[1].bikeId, "alpha");
        // Slot numbers count from 1 while the array counts from 0: slot 2 is gRiderSlots[1], race
        // number 3. A slot of 0 means the client has none.
        gLocalRiderSlot = 2;
        gLocalClient = LocalClient{1, 11, "Ann", 1, 0, 1500, 12, 0x00FF00};
        List(0, 12, "Bob", 1, 0, 1, 1700, 25);
        List(1, 14, "Cat", 1, 1, 0, 1200, 40);
        List(2, 15, "Dan", 0, 0, 0, 0, 0);
        List(3, 16, "Eve", 1, 0, 0, 1300, 9);
        // Dan has no ping entry, as he is not synced and his row shows "sync" in that column.
        gNet.pings = {{-1, 35}, {12, 80}, {14, 120}, {16, 60}};
        ASSERT_EQ(GamScreenPushLayer("race", "chat", 0), 0);
    }
    // The name is left empty in the initialiser and copied in afterwards, bounded by the size of
    // the entry's array.
    static void List(int row, int id, const char* name, int synced, int spectator, int slot, int rating, int races)
    {
        ClientListEntry& c = gClientList[row];
        c = ClientListEntry{1, id, "", synced, spectator, slot, rating, races, 0x123456};
        StrCopy(c.name, sizeof c.name, name);
    }
    // The fake GUI sends just the open and close messages by itself. Drawing, activation, clicks
    // and edits reach a page only when a test sends them, so their order in a test is the order
    // the page sees. The name must be one that ProcOf knows.
    static int Send(const char* dialog, int message, int arg = 0, const char* item = "")
    {
        return ProcOf(dialog)(DialogOf(dialog), message, arg, item);
    }
    // Joins the four cells with bars, so an empty last cell still shows as a trailing bar, as in
    // "---|Cat|120|".
    static std::vector<std::string> Rows(const char* dialog, const char* item)
    {
        std::vector<std::string> out;
        for (const auto& r : Item(dialog, item).rows)
            out.push_back(r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3]);
        return out;
    }
    // Setting the selection in the control tells the page nothing, so the select message follows,
    // as it would after a user's single click (arg 0).
    static void Select(int row)
    {
        Item("idd_clients", "ID_LIST").selected = row;
        Send("idd_clients", GUI_MSG_LIST_SELECT, 0, "ID_LIST");
    }
};

TEST_F(ChatTest, TheSwitchLightsForUnreadLinesUntilTheWindowDrewThem)
{
    EXPECT_TRUE(Shown("idd_chatswitch"));
    EXPECT_EQ(gGui.shown[DialogOf("idd_chatswitch")], 0);
    // The other four dialogs are opened together with the screen but stay hidden, so they can be
    // shown later without being opened first.
    for (const char* d : {"idd_chat", "idd_clients", "idd_setupshare", "idd_poll"}) {
        EXPECT_NE(DialogOf(d), 0) << d;
        EXPECT_FALSE(Shown(d)) << d;
    }
    Send("idd_chatswitch", GUI_MSG_DRAW);
    EXPECT_EQ(Item("idd_chatswitch", "ID_CHAT").state, 0);

    CliLogMessage("Bob", "hello", 0x123456);
    CliLogMessage("", "Cat has connected", static_cast<int>(CLI_RED));
    Send("idd_chatswitch", GUI_MSG_DRAW);
    EXPECT_EQ(Item("idd_chatswitch", "ID_CHAT").state, 1);

    EXPECT_EQ(Send("idd_chatswitch", GUI_MSG_CLICK, 0, "ID_CHAT"), 1);
    EXPECT_TRUE(Shown("idd_chat"));
    // The fake does not activate a dialog when it is shown, so the test sends the message; the
    // client list appears as a result of it.
    Send("idd_chat", GUI_MSG_ACTIVATE);
    EXPECT_TRUE(Shown("idd_clients"));
    // Drawing the chat window is what marks lines as read. The switch goes dark at its next draw
    // because nothing newer is left.
    Send("idd_chat", GUI_MSG_DRAW);
    Send("idd_chatswitch", GUI_MSG_DRAW);
    EXPECT_EQ(Item("idd_chatswitch", "ID_CHAT").state, 0);
    using P = std::pair<std::string, uint32_t>;
    // A line with a sender becomes two paragraphs, the name and then the text; a line without one
    // becomes a single paragraph starting with " ! ". The log colour 0x123456 gains a full alpha
    // byte and becomes 0xFF123456.
    EXPECT_EQ(
        Item("idd_chat", "ID_CHATTABLE").paragraphs,
        (std::vector<P>{{" > Bob:", 0xFF123456u}, {"hello", 0xFF123456u}, {" ! Cat has connected", 0xFF0000FFu}}));

    // Only newer lines are appended; a line while the window is open does
    // not light the switch.
    CliLogMessage("", "later", static_cast<int>(CLI_GREY));
    Send("idd_chatswitch", GUI_MSG_DRAW);
    EXPECT_EQ(Item("idd_chatswitch", "ID_CHAT").state, 0);
    Send("idd_chat", GUI_MSG_DRAW);
    EXPECT_EQ(Item("idd_chat", "ID_CHATTABLE").paragraphs.size(), 4u);

    // A log started again for a new world keeps filling the window.
    CliClearMessageLog();
    // The new log has one line while the window has already taken three from the old one.
    // Comparing line counts alone would treat it as nothing new, so the page has to notice the
    // restart.
    CliLogMessage("", "new world", static_cast<int>(CLI_RED));
    Send("idd_chat", GUI_MSG_DRAW);
    EXPECT_EQ(Item("idd_chat", "ID_CHATTABLE").paragraphs.back().first, " ! new world");
    CliClearMessageLog();
    CliLogMessage("", "later", static_cast<int>(CLI_GREY));
    CliLogMessage("", "one", static_cast<int>(CLI_GREY));

    // Escape closes the window through the switch, then is not consumed.
    EXPECT_EQ(Send("idd_chatswitch", GUI_MSG_ESCAPE), 1);
    EXPECT_FALSE(Shown("idd_chat"));
    EXPECT_EQ(Send("idd_chatswitch", GUI_MSG_ESCAPE), 0);

    // A new entry of the screen rebuilds the window from the oldest line.
    GamScreenLeaveAll();
    // The screen opens new dialogs with empty controls, so the window has to be filled from the
    // start of the log: both lines appear, including any that were logged before this entry.
    ASSERT_EQ(GamScreenPushLayer("race", "chat", 0), 0);
    Send("idd_chat", GUI_MSG_DRAW);
    EXPECT_EQ(Item("idd_chat", "ID_CHATTABLE").paragraphs,
              (std::vector<P>{{" ! later", 0xFF7F7F7Fu}, {" ! one", 0xFF7F7F7Fu}}));
}

// The server gone: the chat window opens by itself on the line saying so,
// though unread lines lit the switch already; once seen it stays as the
// rider leaves it. A rider leaving opens nothing.
TEST_F(ChatTest, TheServerGoneOpensTheWindowOnItsLineOnce)
{
    CliLogMessage("", "Welcome", static_cast<int>(CLI_RED));
    // Id 12 is a rider and -1 stands for the server. The first disconnect logs a line but must
    // leave the window closed; the second one opens it at the switch's next draw.
    CliHandleDisconnect(12, 0);
    Send("idd_chatswitch", GUI_MSG_DRAW);
    EXPECT_FALSE(Shown("idd_chat"));

    CliHandleDisconnect(-1, 0);
    Send("idd_chatswitch", GUI_MSG_DRAW);
    ASSERT_TRUE(Shown("idd_chat"));
    Send("idd_chat", GUI_MSG_DRAW);
    const auto& lines = Item("idd_chat", "ID_CHATTABLE").paragraphs;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().first, " ! CC_ServerDisco");
    EXPECT_EQ(lines.back().second, 0xFF0000FFu);

    EXPECT_EQ(Send("idd_chatswitch", GUI_MSG_ESCAPE), 1);
    // One more draw after closing shows that the server line opens the window a single time and
    // does not force it back.
    Send("idd_chatswitch", GUI_MSG_DRAW);
    EXPECT_FALSE(Shown("idd_chat"));
}

TEST_F(ChatTest, ATypedLineIsSentAndTheBoxEmptied)
{
    Control& edit = Item("idd_chat", "ID_CHATTEXT");
    edit.text = "good race";
    // Arg 0 is consumed but sends nothing; arg 1 is the one that sends the line.
    EXPECT_EQ(Send("idd_chat", GUI_MSG_EDIT, 0, "ID_CHATTEXT"), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_CHAT), 0);
    // Has to be asked for before the line is sent, because the text in slot 0 is read after the
    // handler has returned and the edit box has been emptied.
    FakeEngineKeepSlot(EC_NET_CLIENT_SEND_CHAT, 0, -1);
    EXPECT_EQ(Send("idd_chat", GUI_MSG_EDIT, 1, "ID_CHATTEXT"), 1);
    const FakeCall* sent = FakeEngineLastCall(EC_NET_CLIENT_SEND_CHAT);
    ASSERT_NE(sent, nullptr);
    EXPECT_STREQ(static_cast<const char*>(sent->slots[0].p), "good race");
    EXPECT_EQ(sent->slots[1].i, -1);
    EXPECT_EQ(edit.text, "");
    // The sent line also goes into the own message log, so the rider sees it without waiting for
    // it to come back.
    EXPECT_STREQ(CliLogLine(0)->text, "good race");
}

TEST_F(ChatTest, TheClientListShowsEachKindOfClient)
{
    Send("idd_clients", GUI_MSG_DRAW);
    // The columns are race number, name, ping and rating. Ann's number 3 comes from her slot, and
    // her ping 35 from the entry under -1.
    EXPECT_EQ(Rows("idd_clients", "ID_LOCAL"), (std::vector<std::string>{"3|Ann|35|1500"}));
    // Bob has slot 1, so his number is 7. Cat, a spectator, has neither number nor rating. Dan is
    // not synced and gets "sync" in place of a ping. Eve, with no slot and 9 races, gets no number
    // and her rating of 1300 is not shown.
    EXPECT_EQ(Rows("idd_clients", "ID_LIST"), (std::vector<std::string>{
                                                  "7|Bob|80|1700",
                                                  "---|Cat|120|",
                                                  "---|Dan|sync|----",
                                                  "---|Eve|60|----",
                                              }));
    // Each row carries its client's id, so kicking, sharing and keeping the selection work by id
    // and not by a row that moves when somebody leaves.
    EXPECT_EQ(Item("idd_clients", "ID_LIST").rowData, (std::vector<int>{12, 14, 15, 16}));
    EXPECT_EQ(Item("idd_clients", "ID_SETUPSHARE").hidden, 0);

    // A spectator's own row, and no setup sharing for him.
    gLocalClient.spectator = 1;
    gLocalRiderSlot = 0;
    Send("idd_clients", GUI_MSG_DRAW);
    EXPECT_EQ(Rows("idd_clients", "ID_LOCAL"), (std::vector<std::string>{"---|Ann|35|"}));
    EXPECT_EQ(Item("idd_clients", "ID_SETUPSHARE").hidden, 1);
}

TEST_F(ChatTest, TheSelectionFollowsItsClientAndIsLostWhenHeLeaves)
{
    Send("idd_clients", GUI_MSG_DRAW);
    Select(2); // Dan
    // Removing Cat moves Dan from row 2 to row 1, and the selection must move with him. When Dan
    // leaves too, it becomes -1 and does not pass to Eve, who takes over his row.
    gClientList[1].inUse = 0;
    Send("idd_clients", GUI_MSG_DRAW);
    EXPECT_EQ(Item("idd_clients", "ID_LIST").selected, 1);
    gClientList[2].inUse = 0;
    Send("idd_clients", GUI_MSG_DRAW);
    EXPECT_EQ(Item("idd_clients", "ID_LIST").selected, -1);
    EXPECT_EQ(Rows("idd_clients", "ID_LIST").size(), 2u);
    // With privilege 1 and a chosen client this click would send an eject request at once, so a
    // count of 0 shows that the lost selection stopped it.
    gNet.privileges = 1;
    Send("idd_clients", GUI_MSG_CLICK, 0, "ID_KICK");
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_EJECT_REQUEST), 0);
}

TEST_F(ChatTest, KickAndEjectGoAtOnceWithPrivilegesElseToAVote)
{
    struct Case {
        const char* button;
        int privileges;
        int ban;  // eject request's flag, -1 none
        int poll; // poll kind, 0 none
    };
    // Privilege 1 is enough for a kick and 2 for an eject; both use the same request and differ in
    // the ban flag, 0 or 1. With no privileges the click creates a poll instead, of kind 2 for a
    // kick and kind 1 for an eject.
    const Case cases[] = {
        {"ID_KICK", 1, 0, 0},
        {"ID_EJECT", 2, 1, 0},
        {"ID_KICK", 0, -1, 2},
        {"ID_EJECT", 0, -1, 1},
    };
    Send("idd_clients", GUI_MSG_DRAW);
    for (const Case& c : cases) {
        // A fresh engine for each case, so that a call recorded in an earlier turn cannot be taken
        // for this one's; the checks below expect nullptr for the call not made. The handlers are
        // then installed again.
        FakeEngineStart();
        InstallGui();
        // The new GUI no longer knows the old dialogs, so closing them just returns an error to
        // the screen code; the push then opens the dialogs anew.
        GamScreenLeaveAll();
        ASSERT_EQ(GamScreenPushLayer("race", "chat", 0), 0);
        Send("idd_clients", GUI_MSG_DRAW);
        Select(0); // Bob, 12
        gNet.privileges = c.privileges;
        EXPECT_EQ(Send("idd_clients", GUI_MSG_CLICK, 0, c.button), 1);
        const FakeCall* eject = FakeEngineLastCall(EC_NET_CLIENT_SEND_EJECT_REQUEST);
        const FakeCall* poll = FakeEngineLastCall(EC_NET_CLIENT_SEND_POLL_CREATE);
        if (c.ban >= 0) {
            ASSERT_NE(eject, nullptr) << c.button;
            EXPECT_EQ(eject->slots[0].i, 12);
            EXPECT_EQ(eject->slots[1].i, c.ban);
            EXPECT_EQ(poll, nullptr);
        } else {
            ASSERT_NE(poll, nullptr) << c.button;
            EXPECT_EQ(poll->slots[0].i, c.poll);
            EXPECT_EQ(poll->slots[1].i, 12);
            EXPECT_EQ(poll->slots[2].i, 60);
            EXPECT_EQ(poll->slots[4].i, 0);
            EXPECT_EQ(eject, nullptr);
        }
    }
}

TEST_F(ChatTest, ASetupIsListedFromTheSetupFolderAndSentWholeOrNotAtAll)
{
    // Setups are kept by track and then by bike: "park" from the server data and "alpha" from the
    // local rider's slot make up the folder below.
    StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "park");
    const std::string folder = "user/profiles/rider/setups/park/alpha/";
    std::filesystem::create_directories(folder);
    Write(folder + "dry.stp", "ok");
    Write(folder + "Wet.STP", "ok");
    // Its content makes the load fail, but it is still listed, as the list goes by file name alone
    // and the content is read when the setup is sent.
    Write(folder + "broken.stp", "no");
    Write(folder + "notes.txt", "ok");
    Write(folder + "temp.stt", "ok");

    Send("idd_clients", GUI_MSG_DRAW);
    Send("idd_clients", GUI_MSG_CLICK, 0, "ID_SETUPSHARE");
    EXPECT_FALSE(Shown("idd_setupshare")) << "no client chosen";
    Select(0); // Bob, 12
    Send("idd_clients", GUI_MSG_CLICK, 0, "ID_SETUPSHARE");
    EXPECT_EQ(gGui.shown[DialogOf("idd_setupshare")], 1);
    // The list is filled on activation, so this message has to come before the rows are read.
    Send("idd_setupshare", GUI_MSG_ACTIVATE);
    std::vector<std::string> names;
    for (const auto& r : Item("idd_setupshare", "ID_LIST").rows)
        names.push_back(r[0]);
    // The order in which a folder lists its files is not fixed, so names are sorted for the
    // comparison, and rows are later looked up by name through rowOf.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Wet", "broken", "dry"}));
    Control& list = Item("idd_setupshare", "ID_LIST");
    auto rowOf = [&list](const std::string& name) {
        for (size_t i = 0; i < list.rows.size(); ++i)
            if (list.rows[i][0] == name)
                return static_cast<int>(i);
        return -1;
    };

    // An unreadable file sends nothing and says so; the chooser stays.
    list.selected = rowOf("broken");
    EXPECT_EQ(Send("idd_setupshare", GUI_MSG_CLICK, 0, "ID_OK"), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_DATA), 0);
    ASSERT_EQ(gMessageLogState.count, 1);
    EXPECT_STREQ(CliLogLine(0)->text, "CC_SetupNotShared");
    EXPECT_TRUE(Shown("idd_setupshare"));

    // A single click only selects; a double click sends.
    list.selected = rowOf("dry");
    Send("idd_setupshare", GUI_MSG_LIST_SELECT, 0, "ID_LIST");
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_DATA), 0);
    Send("idd_setupshare", GUI_MSG_LIST_SELECT, 1, "ID_LIST");
    const FakeCall* sent = FakeEngineLastCall(EC_NET_CLIENT_SEND_DATA);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->slots[0].i, 0);
    // The length is compared with a plain number, so a change in the message's layout shows up
    // here. Slot 3 holds the receiver, Bob's id 12.
    EXPECT_EQ(sent->slots[2].i, 848);
    EXPECT_EQ(sent->slots[3].i, 12);
    SharedSetupMessage m;
    std::memcpy(&m, sent->slots[1].p, sizeof m);
    EXPECT_STREQ(m.bikeId, "alpha");
    EXPECT_STREQ(m.setupName, "dry");
    const uint8_t* setup = reinterpret_cast<const uint8_t*>(&m.setup);
    // Every byte of the setup must carry the loader's 0x5A fill, which shows that it was sent
    // whole.
    EXPECT_EQ(std::count(setup, setup + sizeof m.setup, 0x5A), static_cast<long>(sizeof m.setup));
    EXPECT_FALSE(Shown("idd_setupshare"));
}

TEST_F(ChatTest, ThePollWindowShowsThePollAndTheOwnVote)
{
    // The window follows an open poll while the chat window draws.
    gNet.pollId = 4;
    gNet.pollOpen = 1;
    gNet.creator = 12;
    gNet.kind = 2;
    gNet.value = 14;
    Send("idd_chat", GUI_MSG_DRAW);
    EXPECT_TRUE(Shown("idd_poll"));
    // Leaving the chat window hides the poll and client windows with it, even though the poll is
    // still open.
    Send("idd_chat", GUI_MSG_DEACTIVATE);
    EXPECT_FALSE(Shown("idd_poll"));
    EXPECT_FALSE(Shown("idd_clients"));

    struct Case {
        int creator, kind, value, pollValue;
        const char* who;
        const char* what;
    };
    // Creators appear as number and name (id 11 is the local rider), as a bare name without a
    // slot, or as nothing for the unknown id 99. For kinds 1 and 2 the value is the target's
    // client id, and an unknown target gives "Internal Error". Kind 10 with value 1 needs a known
    // session in pollValue: 4 names the race, 0 leaves the text empty, as does the unknown kind 7.
    const Case polls[] = {
        {12, 2, 14, 0, "7 Bob", "CC_PollKick Cat"},
        {11, 1, 12, 0, "3 Ann", "CC_PollEject 7 Bob"},
        {16, 1, 99, 0, "Eve", "Internal Error"},
        {99, 10, 1, 4, "", "CC_PollStartSession CC_Race"},
        {12, 10, 1, 0, "7 Bob", ""},
        {12, 10, 3, 0, "7 Bob", "CC_ResetTrack"},
        {12, 7, 0, 0, "7 Bob", ""},
    };
    for (const Case& p : polls) {
        gNet.creator = p.creator;
        gNet.kind = p.kind;
        gNet.value = p.value;
        gNet.pollValue = p.pollValue;
        Send("idd_poll", GUI_MSG_DRAW);
        EXPECT_EQ(Item("idd_poll", "ID_POLLCREATOR").text, p.who) << p.kind << " " << p.value;
        EXPECT_EQ(Item("idd_poll", "ID_POLLMESSAGE").text, p.what) << p.kind << " " << p.value;
    }

    struct Vote {
        int may, own;
        const char* text;
        uint32_t colour;
    };
    // An own vote of 2 reads as yes in green and 1 as no in red, while 0 shows a grey dash. Both
    // buttons follow the right to vote and not the vote itself.
    const Vote votes[] = {
        {1, 0, "-", 0xFF7F7F7Fu},
        {0, 2, "CC_Yes", 0xFF00FF00u},
        {0, 1, "CC_No", 0xFF0000FFu},
    };
    for (const Vote& v : votes) {
        gNet.mayVote = v.may;
        gNet.ownVote = v.own;
        Send("idd_poll", GUI_MSG_DRAW);
        EXPECT_EQ(Item("idd_poll", "ID_VOTE").text, v.text);
        EXPECT_EQ(Item("idd_poll", "ID_VOTE").colour, v.colour) << v.text;
        EXPECT_EQ(Item("idd_poll", "ID_YES").enabled, v.may);
        EXPECT_EQ(Item("idd_poll", "ID_NO").enabled, v.may);
    }
    Send("idd_poll", GUI_MSG_CLICK, 0, "ID_NO");
    // No is sent as 1, the same code the own vote uses for it in the table above.
    EXPECT_EQ(FakeEngineLastCall(EC_NET_CLIENT_SEND_VOTE)->slots[0].i, 1);
}

TEST_F(ChatTest, TheBackgroundCoversAndTakesNoMessage)
{
    // SetUp has already entered the chat screen, so it is left before the background is opened.
    GamScreenLeaveAll();
    ASSERT_EQ(GamScreenPushLayer("ui", "background", 0), 0);
    EXPECT_EQ(gGui.shown[DialogOf("idd_background")], 2);
    // A return of 0 means the message was not consumed.
    EXPECT_EQ(Send("idd_background", GUI_MSG_ESCAPE), 0);
    GamScreenLeaveAll();
    // Leaving must close the dialog and not just hide it: DialogOf returns 0 once the entry is
    // gone.
    EXPECT_EQ(DialogOf("idd_background"), 0);
}

} // namespace
