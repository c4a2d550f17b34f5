// The server browser against the recording fake engine: scripted master and
// LAN lists, a small stand-in for the GUI that keeps item texts, states and
// list cells, two installed bikes and one installed track, and a screen
// table whose entries record where each action leads.
#include "game/multiplayer/brw_browser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_files.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// ---- Stand-in GUI ----------------------------------------------------------------

struct ListRow {
    // Cells are keyed by column number, so one that was never written reads back as "" or 0
    // instead of failing. A test that expects an empty cell therefore can't tell a blank write
    // from no write.
    std::map<int, std::string> text;
    std::map<int, int> data;
    // Holds the position of the row's server in the engine's list, which differs from the row's
    // index once a filter has skipped records.
    int user = 0;
};

// One item of a dialog. It comes into being when its name is first looked up, and its handle is
// its place in Gui::controls plus one, so 0 stays free to mean no item.
struct Control {
    int dialog;
    std::string name;
    // Setting a text by key fills both members, while setting a plain text changes text alone and
    // leaves the last key standing in textId.
    std::string text, textId;
    int state = 0, enabled = 1, hidden = 0;
    std::vector<ListRow> rows;
    // -1 means that no row is selected; 0 is already the first row.
    int selection = -1;
};

// Everything the engine handlers remember between calls. InstallGui replaces the whole of it, so
// nothing carries over from one test to the next.
struct Gui {
    // Closing a dialog leaves its entry here. New handles are counted from the size of this map,
    // so erasing an entry could hand a live handle out twice, and the tests take the highest key
    // as the dialog opened last.
    std::map<int, std::string> dialogs;
    std::vector<Control> controls; // handle = index + 1
    // A dialog is visible exactly while it has an entry, whatever its flags are. The tests read
    // flags of 1 as a modal dialog.
    std::map<int, int> shown;      // dialog -> flags
    // A log of focus changes in call order: "+NAME" when an item gets the focus mark and "-NAME"
    // when it loses it.
    std::vector<std::string> focus;
    // One {column, direction, by value} triple per sort request. The requests are only logged, and
    // the rows stay in the order they were written.
    std::vector<std::vector<int>> sorts;
    std::vector<ServerListEntry> master, lan;
};

// The handlers are plain functions without captures, so the state they share has to be reachable
// from anywhere. The static is built on first use and lives until the program ends.
Gui& G()
{
    static Gui gui;
    return gui;
}

// Maps a dialog's name to the production handler that serves it, so that opening or closing a
// dialog here runs the real code. A name not in the table gives null, and such a dialog is just
// recorded.
DialogHandler ProcOf(const std::string& name)
{
    static const std::map<std::string, DialogHandler> procs = {
        {"idd_server_browser", BrwBrowserProc},  {"idd_multi_lan", BrwLanProc},
        {"idd_multi_world", BrwLanProc},         {"idd_serverinfo", BrwServerInfoPanel},
        {"idd_serverinfo2", BrwServerInfoPanel}, {"idd_trackerror", BrwTrackErrorProc},
        {"idd_bikeserror", BrwBikesErrorProc},   {"idd_password", BrwPasswordProc},
    };
    const auto p = procs.find(name);
    return p == procs.end() ? nullptr : p->second;
}

// Handle 1 is controls[0]. A handle of 0 or past the end gives null, which the handlers treat as
// nothing to do. The pointer goes stale when FindOrMake adds a control, because the vector may
// move.
Control* C(int handle)
{
    return handle >= 1 && handle <= static_cast<int>(G().controls.size()) ? &G().controls[handle - 1] : nullptr;
}

const char* Str(const FakeCall* c, int slot)
{
    return static_cast<const char*>(c->slots[slot].p);
}

// Slots hold const pointers even where the call returns a value through them, so the const has to
// be cast away before the result can be written.
int* OutInt(const FakeCall* c, int slot)
{
    return static_cast<int*>(const_cast<void*>(c->slots[slot].p));
}

// A lookup can't fail: an unknown name makes a fresh control with default values. A misspelt name
// in a test therefore reads as an empty, enabled, visible item and not as an error.
int FindOrMake(int dialog, const std::string& name)
{
    for (size_t i = 0; i < G().controls.size(); ++i)
        if (G().controls[i].dialog == dialog && G().controls[i].name == name)
            return static_cast<int>(i) + 1;
    Control c;
    c.dialog = dialog;
    c.name = name;
    G().controls.push_back(c);
    return static_cast<int>(G().controls.size());
}

// Reads the list handle from slot 0 and the row from slot 1, the layout shared by the cell and row
// calls below. It gives null for an unknown list or a row outside it, and never adds one.
ListRow* RowOf(const FakeCall* c)
{
    Control* l = C(c->slots[0].i);
    const int row = c->slots[1].i;
    return l && row >= 0 && row < static_cast<int>(l->rows.size()) ? &l->rows[static_cast<size_t>(row)] : nullptr;
}

// Serves one batch of a server list: slot 0 is the first position, slot 1 the buffer, slot 2 its
// capacity and slot 3 the number copied. With 20 records and batches of ten, positions 0 and 10
// give ten each and position 20 gives 0, which marks the end.
int CopyServers(const std::vector<ServerListEntry>& list, const FakeCall* c)
{
    const int first = c->slots[0].i, count = c->slots[2].i;
    auto* out = static_cast<ServerListEntry*>(const_cast<void*>(c->slots[1].p));
    int n = 0;
    // A negative start fails the test at once and copies nothing, so the list is never indexed
    // below 0.
    for (int i = first; i >= 0 && i < static_cast<int>(list.size()) && n < count; ++i, ++n)
        out[n] = list[static_cast<size_t>(i)];
    *OutInt(c, 3) = n;
    return 0;
}

void InstallGui()
{
    G() = Gui{};
    FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, [](const FakeCall* c) {
        // The first dialog gets 100, the second 101 and so on, which keeps dialog handles apart
        // from the small control handles when a test prints them.
        const int handle = 100 + static_cast<int>(G().dialogs.size());
        // The name and the returned handle are stored before the dialog's handler runs, because
        // the handler may look up items of the dialog while it is still being opened.
        G().dialogs[handle] = Str(c, 1);
        *OutInt(c, 0) = handle;
        // The open message arrives inside the open call, so a dialog's handler has run before the
        // code that opened it continues.
        if (DialogHandler proc = ProcOf(Str(c, 1)))
            proc(handle, GUI_MSG_OPEN, 0, "");
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_CLOSE, [](const FakeCall* c) {
        // The dialog stops being visible before its handler hears of the close. A handle that was
        // never opened is let through quietly.
        const auto d = G().dialogs.find(c->slots[0].i);
        G().shown.erase(c->slots[0].i);
        if (d != G().dialogs.end())
            if (DialogHandler proc = ProcOf(d->second))
                proc(d->first, GUI_MSG_CLOSE, 0, "");
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_SHOW, [](const FakeCall* c) {
        G().shown[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_HIDE, [](const FakeCall* c) {
        G().shown.erase(c->slots[0].i);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_FIND_ITEM, [](const FakeCall* c) {
        *OutInt(c, 2) = FindOrMake(c->slots[0].i, Str(c, 1));
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT, [](const FakeCall* c) {
        if (Control* p = C(c->slots[0].i))
            p->text = Str(c, 1);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT_ID, [](const FakeCall* c) {
        // The key stands for its text, as the GUI shows it.
        if (Control* p = C(c->slots[0].i))
            p->textId = p->text = Str(c, 1);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SHOW_ITEM, [](const FakeCall* c) {
        if (Control* p = C(c->slots[0].i))
            p->hidden = 0;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_HIDE_ITEM, [](const FakeCall* c) {
        if (Control* p = C(c->slots[0].i))
            p->hidden = 1;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_STATE, [](const FakeCall* c) {
        if (Control* p = C(c->slots[0].i))
            p->state = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_ENABLE_ITEM, [](const FakeCall* c) {
        if (Control* p = C(c->slots[0].i))
            p->enabled = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_EDIT_GET_TEXT, [](const FakeCall* c) {
        Control* p = C(c->slots[0].i);
        // Slot 1 is the size of the caller's buffer and slot 2 the buffer itself. An unknown item
        // still yields an empty string, along with the error result 1, so the buffer is never left
        // unset.
        StrCopy(static_cast<char*>(const_cast<void*>(c->slots[2].p)), c->slots[1].i, p ? p->text.c_str() : "");
        return p ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_SET_FOCUS_ITEM, [](const FakeCall* c) {
        // An unknown handle is logged as a bare "+", so a focus call on a missing item still shows
        // up in the log.
        G().focus.push_back("+" + (C(c->slots[0].i) ? C(c->slots[0].i)->name : std::string()));
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_CLEAR_FOCUS_ITEM, [](const FakeCall* c) {
        G().focus.push_back("-" + (C(c->slots[0].i) ? C(c->slots[0].i)->name : std::string()));
        return 0;
    });
    // Language texts read back as their keys.
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        // The copy is held to 64 bytes, terminator included, so a longer key comes back cut.
        StrCopy(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 64, Str(c, 0));
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_TEXT, [](const FakeCall* c) {
        Control* l = C(c->slots[0].i);
        // Writing the row just past the end appends it: with three rows, row 3 is added, while row
        // 5 is ignored. The page must therefore fill rows in order, and write a text before any
        // data of the same row.
        if (l && c->slots[1].i == static_cast<int>(l->rows.size()))
            l->rows.emplace_back();
        if (ListRow* r = RowOf(c))
            r->text[c->slots[2].i] = Str(c, 3);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_DATA, [](const FakeCall* c) {
        // Unlike a cell text, cell data does not create the row, so it is dropped when no text was
        // written there first.
        if (ListRow* r = RowOf(c))
            r->data[c->slots[2].i] = c->slots[3].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_CELL_DATA, [](const FakeCall* c) {
        // A missing row reads as 0 with result 1. The value alone looks like a real 0, so the
        // caller has to check the result.
        ListRow* r = RowOf(c);
        *OutInt(c, 3) = r ? r->data[c->slots[2].i] : 0;
        return r ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_ROW_DATA, [](const FakeCall* c) {
        if (ListRow* r = RowOf(c))
            r->user = c->slots[2].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_ROW_DATA, [](const FakeCall* c) {
        ListRow* r = RowOf(c);
        *OutInt(c, 2) = r ? r->user : 0;
        return r ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_SELECTION, [](const FakeCall* c) {
        if (Control* l = C(c->slots[0].i))
            l->selection = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_SELECTION, [](const FakeCall* c) {
        Control* l = C(c->slots[0].i);
        *OutInt(c, 1) = l ? l->selection : -1;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_TRUNCATE, [](const FakeCall* c) {
        // Rows are only cut away here. A length beyond the present one changes nothing, so no
        // blank rows appear.
        if (Control* l = C(c->slots[0].i))
            if (static_cast<int>(l->rows.size()) > c->slots[1].i)
                l->rows.resize(static_cast<size_t>(c->slots[1].i));
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_SORT, [](const FakeCall* c) {
        // Slot 1 is the column, slot 2 is 1 for descending, and slot 3 is 1 to compare the cells'
        // values or 0 to compare their texts.
        G().sorts.push_back({c->slots[1].i, c->slots[2].i, c->slots[3].i});
        return 0;
    });
    // The Internet and local lists are kept apart but served by the same copy routine, so both
    // tabs see the same batch behaviour.
    FakeEngineSetHandler(EC_MST_GET_SERVERS, [](const FakeCall* c) { return CopyServers(G().master, c); });
    FakeEngineSetHandler(EC_LAN_GET_SERVERS, [](const FakeCall* c) { return CopyServers(G().lan, c); });
}

// ---- Screens ------------------------------------------------------------------------

std::vector<std::string> sMoves;

// Screen tables take plain function pointers that aren't told their own name, so each row gets its
// own instance with the name fixed by its number. Entering row 1 with 0 logs "multisetup:0". The
// order of the names must match the row numbers used in kScreens.
template <int Row> int Enter(int arg)
{
    static const char* const names[] = {"home",      "multisetup", "password",        "bike_choose",
                                        "hostsetup", "connection", "world_connection"};
    sMoves.push_back(std::string(names[Row]) + ":" + std::to_string(arg));
    return 0;
}

int RaceEnter()
{
    sMoves.push_back("race");
    return 0;
}

int SpectateEnter()
{
    sMoves.push_back("spectate");
    return 0;
}

// Logs the entry like the other screens and then runs the real opening code, so a start from the
// command line can be followed through this screen and on to the race.
int WorldConnectionEnter(int arg)
{
    Enter<6>(arg);
    return BrwOpenWorldConnection(arg);
}

// The row with null names ends the table. Only "world_connection" has real update and close
// functions; the other screens just log that they were entered, so tests open the real pages by
// hand.
const ScreenDef kScreens[] = {
    {"home", Enter<0>, nullptr, nullptr, 1, 1},
    {"multisetup", Enter<1>, nullptr, nullptr, 1, 1},
    {"password", Enter<2>, nullptr, nullptr, -1, 0},
    {"bike_choose", Enter<3>, nullptr, nullptr, 0, 1},
    {"hostsetup", Enter<4>, nullptr, nullptr, 0, 1},
    {"connection", Enter<5>, nullptr, nullptr, -1, -1},
    {"world_connection", WorldConnectionEnter, BrwUpdateWorldConnection, BrwCloseWorldConnection, -1, 1},
    {nullptr, nullptr, nullptr, nullptr, 0, 0},
};

// Entering "race" or "spectate" is logged as a bare word without an argument, which sets a change
// of layer apart from a change of screen in sMoves.
const LayerMode kModes[] = {
    {"ui", nullptr, nullptr},
    {"race", RaceEnter, nullptr},
    {"spectate", SpectateEnter, nullptr},
    {nullptr, nullptr, nullptr},
};

// ---- Servers ----------------------------------------------------------------------------

struct Host {
    // The settings a server announces, which Server() packs into bytes. The defaults describe a
    // server that the test profile can join at once: an installed track, no bike limits and no
    // password.
    int dedicated = 0;
    // Categories and bikes are lists separated by slashes, and empty means no restriction. Either
    // one can narrow which bikes are allowed.
    std::string track = "demo", layout = "", categories = "", bikes = "";
    // 3 marks a testing day, which has no session lengths and is shown in its own information
    // dialog.
    int kind = 2;
    // With laps set, raceLength counts laps; with laps at 0 it is a percentage, so 5 reads "5 L"
    // and 75 reads "75%". In lapFlags, 2 turns the sighting lap on and leaves the warm-up lap off.
    int practice = 10, qualify = 15, warmup = 0, lapFlags = 2, raceLength = 5, laps = 1;
    int session = 0;
    int realistic = 0, conditions = 0, cockpit = 0, noAids = 0, tyres = 0;
};

// Builds a list entry as the engine would deliver it: the fixed fields directly, and the host's
// settings as a packed byte string in hostData. The record starts zeroed, so whatever isn't set
// here is 0.
ServerListEntry Server(const char* name, const Host& h = Host{}, int players = 1, int password = 0, int ping = 40)
{
    ServerListEntry s{};
    StrCopy(s.name, sizeof s.name, name);
    StrCopy(s.location, sizeof s.location, "Lakeside");
    s.address[0] = 0;
    s.address[1] = 127;
    s.address[4] = 1;
    s.address[17] = 0xd4;
    // The first letter of the name goes into the address, so a test can tell from gJoinTarget
    // which server an action picked: joining "d" leaves 'd' in byte 18.
    s.address[18] = static_cast<uint8_t>(name[0]);
    s.secondAddress[18] = 7;
    s.maxPlayers = 20;
    s.players = players;
    s.passwordFlag = password;
    s.ping = ping;
    std::vector<uint8_t> b;
    // Texts are packed with their terminating zero, so an empty one still takes a byte and the
    // reader can find the next field.
    auto text = [&](const std::string& t) {
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    };
    // With the defaults the dedicated flag is byte 0, "demo" takes 1 to 5, the three empty lists 6
    // to 8 and the kind byte 9. The six session lengths follow at 10 to 15 and the last six values
    // at 16 to 21.
    b.push_back(static_cast<uint8_t>(h.dedicated));
    text(h.track);
    text(h.layout);
    text(h.categories);
    text(h.bikes);
    b.push_back(static_cast<uint8_t>(h.kind));
    // A testing day leaves these six bytes out, so the session byte follows the kind directly. A
    // reader has to look at the kind before it can place anything behind it.
    if (h.kind != 3)
        for (int v : {h.practice, h.qualify, h.warmup, h.lapFlags, h.raceLength, h.laps})
            b.push_back(static_cast<uint8_t>(v));
    for (int v : {h.session, h.realistic, h.conditions, h.cockpit, h.noAids, h.tyres})
        b.push_back(static_cast<uint8_t>(v));
    // Data longer than the record's buffer is cut at its end instead of running into the fields
    // behind it.
    std::memcpy(s.hostData, b.data(), std::min(b.size(), sizeof s.hostData));
    return s;
}

// The folder doubles as the shown name, and each bike belongs to a single category, which is
// enough for the category tests of the page.
BikeInfo Bike(const char* folder, const char* category)
{
    BikeInfo b{};
    StrCopy(b.folder, sizeof b.folder, folder);
    StrCopy(b.name, sizeof b.name, folder);
    b.categoryCount = 1;
    StrCopy(b.categories[0], sizeof b.categories[0], category);
    return b;
}

// Sets up a rider whose bike is "alpha", with one more bike and one track installed, standing on
// the "multisetup" screen. The helpers below drive the page by sending its handlers the messages
// the GUI would send.
class BrwTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        InstallGui();
        // The tables must be in place before a layer is pushed, because the path "home/multisetup"
        // is looked up in them.
        GamScreenUseTables(kScreens, kModes);
        GamScreenReset();
        std::filesystem::create_directories("user/profiles/rider");
        StrCopy(gGameFolders.userDir, sizeof gGameFolders.userDir, (dir_ + "/user/").c_str());
        StrCopy(gGameFolders.profileName, sizeof gGameFolders.profileName, "rider");
        gProfileSettings = ProfileSettings{};
        // "alpha" is the Superbike, so a Supersport server refuses the profile's bike although
        // "beta" could ride there. The bike choice tests depend on that difference.
        StrCopy(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, "alpha");
        gBikeChoiceFilter = BikeChoiceFilter{};
        gPasswordPageServer = PasswordPageServer{};
        gCliJoinPassword[0] = '\0';
        gGameRun.startMode = GAM_START_MENUS;
        gBrwPage = BrwPage{};
        // Row 0 is a real row, so an empty selection has to be stated as -1.
        gBrwPage.selectedRow = -1;
        CatArrayAppend(&gBikes, Bike("alpha", "Superbike"));
        CatArrayAppend(&gBikes, Bike("beta", "Supersport"));
        TrackInfo t{};
        StrCopy(t.id, sizeof t.id, "demo");
        StrCopy(t.name, sizeof t.name, "Demo Circuit");
        StrCopy(t.shortName, sizeof t.shortName, "Demo");
        CatArrayAppend(&gTracks, t);
        GamScreenPushLayer("ui", "home/multisetup", 0);
        // Drops whatever was logged while the first layer came up, so a test sees only the moves
        // it causes itself.
        sMoves.clear();
    }
    void TearDown() override
    {
        // The page is closed while the fake engine still runs, because closing it makes engine
        // calls and writes the profile into the temporary folder. For tests that closed the page
        // themselves this is a second close.
        BrwCloseMultiSetup();
        GamScreenReset();
        GamScreenUseTables(nullptr, nullptr);
        FakeEngineStop();
        CatArrayFree(&gBikes);
        CatArrayFree(&gTracks);
        gGameFolders.userDir[0] = '\0';
        gGameFolders.profileName[0] = '\0';
        gGameRun.startMode = GAM_START_MENUS;
        TempFolderTest::TearDown();
    }

    // Opens the page on the given tab and draws its list once.
    void Open(bool world)
    {
        // Marking the Internet tab's guide as seen keeps the guide out of tests that are about the
        // list.
        PutProfile(std::string("[ui]\nbrowser_input=") + (world ? "1" : "0") + "\n[guide]\nworld=1\n");
        BrwOpenMultiSetup(0);
        // The tab is chosen explicitly, because without a master server the page opens on the
        // local list whatever the profile says.
        Tab(world);
        Draw();
    }
    void Tab(bool world)
    {
        const int list = world ? gBrwPage.world : gBrwPage.lan;
        BrwBrowserProc(gBrwPage.browser, GUI_MSG_TAB, 0, world ? "ID_WORLD" : "ID_LOCAL");
        BrwLanProc(list, GUI_MSG_ACTIVATE, 0, "");
    }
    // Follows the page's own idea of the current tab, so the helpers act on the list that the page
    // believes is showing.
    int ListDialog() const { return gBrwPage.worldFlag ? gBrwPage.world : gBrwPage.lan; }
    void Draw() { BrwLanProc(ListDialog(), GUI_MSG_DRAW, 0, ""); }
    // The reference points into a vector that grows when a new item is looked up, so it should be
    // used at once and not held across other lookups.
    Control& Item(int dialog, const char* name)
    {
        return G().controls[static_cast<size_t>(FindOrMake(dialog, name) - 1)];
    }
    Control& List() { return Item(ListDialog(), "ID_SESSIONLIST"); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (ListRow& r : List().rows)
            names.push_back(r.text[0]);
        return names;
    }
    // Clicks the row showing name (a select, as the list reports it).
    void Select(const std::string& name)
    {
        // If no row shows the name, the old selection stays and the message is still sent. If
        // several rows show it, the last one wins.
        Control& l = List();
        for (size_t i = 0; i < l.rows.size(); ++i)
            if (l.rows[i].text[0] == name)
                l.selection = static_cast<int>(i);
        // The argument 0 reports a single click, which selects without joining; 1 would be a
        // double click.
        BrwLanProc(ListDialog(), GUI_MSG_LIST_SELECT, 0, "ID_SESSIONLIST");
    }
    void Click(int dialog, DialogHandler proc, const char* name) { proc(dialog, GUI_MSG_CLICK, 0, name); }
    bool Shown(int dialog) const { return G().shown.count(dialog) != 0; }
    std::string Profile() const { return Read("user/profiles/rider/profile.ini"); }
    void PutProfile(const std::string& text) { Write("user/profiles/rider/profile.ini", text); }
};

// ---- The list rows ----------------------------------------------------------------------

TEST_F(BrwTest, EachColumnComesFromTheServerRecordAndItsHostData)
{
    // Each case names just the columns it is about, so a change to one column's format touches few
    // cases. All the servers go into one list and are checked after a single draw.
    struct Case {
        const char* what;
        ServerListEntry server;
        int option;
        std::vector<std::tuple<int, std::string, int>> cells; // column, text, value
    };
    // Takes the host by value, so the change stays with that one case and the defaults remain as
    // they are.
    auto with = [](Host h, auto change) {
        change(h);
        return h;
    };
    // Three bike names of 30 characters each run the host data past byte 100.
    const std::string longBike(30, 'x');
    // The three names and two slashes make 92 bytes, filling 8 to 99, with the terminator at 100.
    // The race length then sits at byte 106, so the row shows "7 L" only if it reads past the
    // first hundred bytes.
    const Host longHost = with(Host{}, [&](Host& h) {
        h.bikes = longBike + "/" + longBike + "/" + longBike;
        h.raceLength = 7;
    });
    const std::vector<Case> cases = {
        {"dedicated, password",
         Server("a", with(Host{}, [](Host& h) { h.dedicated = 1; }), 3, 1),
         0,
         {{1, "+", 1}, {2, "+", 1}, {3, "3/20", 3}, {4, "Demo", 0}}},
        {"open, not dedicated", Server("b"), 0, {{1, "", 0}, {2, "", 0}, {5, "Open", 0}}},
        {"lap race", Server("c"), 0, {{6, "5 L", 1005}, {9, "CC_Waiting", 0}}},
        {"percentage race",
         Server("d", with(Host{},
                          [](Host& h) {
                              // Laps at 0 turns 90 into a percentage with the sort value 90. A lap
                              // race sorts as 1000 plus its laps, so 5 laps give 1005 and lap
                              // races stay apart from percentages.
                              h.laps = 0;
                              h.raceLength = 90;
                              h.session = 4;
                          })),
         0,
         {{6, "90%", 90}, {9, "CC_Race", 4}}},
        {"testing day waiting",
         Server("e", with(Host{}, [](Host& h) { h.kind = 3; })),
         0,
         {{6, "-", 0}, {9, "CC_Waiting", 0}}},
        {"testing day running",
         Server("f", with(Host{},
                          [](Host& h) {
                              // A running testing day is worth -1 in the session column and so
                              // sorts below a waiting server's 0. A waiting one looks the same as
                              // any other waiting server.
                              h.kind = 3;
                              h.session = 1;
                          })),
         0,
         {{9, "testing_day", -1}}},
        {"realistic weather", Server("g", with(Host{}, [](Host& h) { h.realistic = 1; })), 0, {{8, "", 0}}},
        {"sunny", Server("h"), 0, {{8, "S", 1}}},
        {"rainy", Server("i", with(Host{}, [](Host& h) { h.conditions = 2; })), 0, {{8, "R", 3}}},
        {"unknown ping", Server("j", Host{}, 1, 0, -1), 0, {{10, "---", INT_MAX}}},
        {"measured ping", Server("k", Host{}, 1, 0, 42), 0, {{10, "42", 42}}},
        {"rating A", Server("l"), 4, {{11, "A", 4}}},
        {"rating D", Server("m"), 1, {{11, "D", 1}}},
        {"no rating", Server("n"), 0, {{11, "", 0}}},
        {"three categories",
         Server("o", with(Host{}, [](Host& h) { h.categories = "Superbike/Supersport/Classic"; })),
         0,
         {{5, "Superbike/...", 0}}},
        {"one category",
         Server("p", with(Host{}, [](Host& h) { h.categories = "Superbike"; })),
         0,
         {{5, "Superbike", 0}}},
        {"missing layout",
         Server("q", with(Host{},
                          [](Host& h) {
                              // This track isn't installed, so the cell falls back to the
                              // announced names and gets a star. The value 1 sets it apart from
                              // installed tracks, which carry 0.
                              h.track = "hill";
                              h.layout = "short";
                          })),
         0,
         {{4, "hill - short *", 1}}},
        {"150 bytes of host data", Server("r", longHost), 0, {{5, longBike + "/...", 0}, {6, "7 L", 1007}}},
    };
    // The index is a sum of flags: 1 for cockpit view, 2 for no aids and 4 for tyres. So 5 reads
    // "C+T", and 7, with all three set, shrinks to a plain "+".
    static const char* const hardcore[8] = {"", "C", "A", "C+A", "T", "C+T", "A+T", "+"};
    for (auto& c : cases) {
        // The rating comes from the list entry itself and not from the host data, so it is set
        // after the record is built: 4 shows as "A", 1 as "D" and 0 as nothing.
        G().master.push_back(c.server);
        G().master.back().option = c.option;
    }
    for (int code = 0; code < 8; code++)
        G().master.push_back(Server("z", with(Host{}, [&](Host& h) {
                                        h.cockpit = code & 1;
                                        h.noAids = (code >> 1) & 1;
                                        h.tyres = (code >> 2) & 1;
                                    })));
    Open(true);
    // No filter is on, so each record must have a row and row i must hold record i. The checks
    // below rely on that.
    ASSERT_EQ(List().rows.size(), cases.size() + 8);
    for (size_t i = 0; i < cases.size(); ++i) {
        ListRow& r = List().rows[i];
        EXPECT_EQ(r.text[0], cases[i].server.name) << cases[i].what;
        EXPECT_EQ(r.user, static_cast<int>(i)) << cases[i].what;
        for (const auto& [column, text, value] : cases[i].cells) {
            EXPECT_EQ(r.text[column], text) << cases[i].what << ", column " << column;
            EXPECT_EQ(r.data[column], value) << cases[i].what << ", column " << column;
        }
    }
    for (int code = 0; code < 8; code++) {
        ListRow& r = List().rows[cases.size() + static_cast<size_t>(code)];
        EXPECT_EQ(r.text[7], hardcore[code]) << code;
        EXPECT_EQ(r.data[7], code);
    }
}

// The filters decide which rows are drawn, while fetching has to go on through the whole list;
// otherwise a batch with few matches would end it early.
TEST_F(BrwTest, FiltersSkipRecordsAndTheFetchGoesOnPastThem)
{
    Host missingTrack;
    missingTrack.track = "elsewhere";
    Host noBike;
    noBike.categories = "Moto3";
    G().lan = {Server("Race Club"),
               Server("rAcE night"),
               Server("Ra ce gap"),
               Server("Empty race", Host{}, 0),
               Server("Lost race", missingTrack),
               Server("Strange race", noBike)};
    // More than one batch of ten behind them.
    for (int i = 0; i < 14; i++)
        G().lan.push_back(Server(("Other " + std::to_string(i)).c_str()));
    Open(false);
    // Six named servers and fourteen others make 20 records, which takes two full batches to
    // fetch.
    EXPECT_EQ(List().rows.size(), 20u);

    // The filter text matches anywhere in the name and ignores case. "Ra ce gap" drops out because
    // the space breaks the match.
    Item(gBrwPage.lan, "ID_FILTER").text = "ACE";
    BrwLanProc(gBrwPage.lan, GUI_MSG_EDIT, 0, "ID_FILTER");
    Draw();
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Race Club", "rAcE night", "Empty race", "Lost race", "Strange race"}));
    EXPECT_EQ(List().rows[2].user, 3); // positions survive the skipped record

    // This takes away "Empty race", the one match with no players.
    BrwLanProc(gBrwPage.lan, GUI_MSG_CHECKBOX, 1, "ID_FILTEREMTPY");
    Draw();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Race Club", "rAcE night", "Lost race", "Strange race"}));
    // Missing content means a track that isn't installed or categories that no installed bike
    // belongs to, so "Lost race" and "Strange race" both go.
    BrwLanProc(gBrwPage.lan, GUI_MSG_CHECKBOX, 1, "ID_FILTERMISSINGCONTENTS");
    Draw();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Race Club", "rAcE night"}));
    EXPECT_EQ(gBrwPage.filterBits, BRW_FILTER_EMPTY | BRW_FILTER_MISSING);
    // The position counts records looked at and not rows kept: two rows remain, yet all 20 records
    // were passed.
    EXPECT_EQ(gBrwPage.fetchPosition, 20);

    // A toggle forgets the selection: the join buttons wait for a new click.
    Select("Race Club");
    // The join button is brought up to date when the browser dialog draws, so each check of it
    // needs a draw first.
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Item(gBrwPage.browser, "ID_JOIN").enabled, 1);
    BrwLanProc(gBrwPage.lan, GUI_MSG_CHECKBOX, 0, "ID_FILTEREMTPY");
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Item(gBrwPage.browser, "ID_JOIN").enabled, 0);
    EXPECT_EQ(List().selection, -1);

    // Closing the page keeps the tab and filters in the profile.
    BrwCloseMultiSetup();
    EXPECT_NE(Profile().find("browser_input=0"), std::string::npos) << Profile();
    // The filter for empty servers was just switched off, so only the one for missing content,
    // with the value 2, is left to be saved.
    EXPECT_NE(Profile().find("browser_filters=2"), std::string::npos) << Profile();
}

TEST_F(BrwTest, SortClicksPutPlayersDescendingFirstAndTextColumnsByText)
{
    G().master = {Server("a", Host{}, 1, 0, -1), Server("b", Host{}, 5, 0, 30)};
    Open(true);
    // A second click on the same column flips the direction, and a new column starts afresh.
    // Players (3) starts descending, the track (4) sorts by its text, and the ping (10) starts
    // ascending by value.
    for (int column : {3, 3, 4, 10, 10})
        BrwLanProc(gBrwPage.world, GUI_MSG_LIST_SORTBAR, column, "ID_SESSIONLIST");
    EXPECT_EQ(G().sorts, (std::vector<std::vector<int>>{{3, 1, 1}, {3, 0, 1}, {4, 0, 0}, {10, 0, 1}, {10, 1, 1}}));
    // An unknown ping carries the largest value, so it sorts after every
    // measured one.
    EXPECT_GT(List().rows[0].data[10], List().rows[1].data[10]);
}

// Pings arrive after the rows were written, and the engine's list can change at any time. A row's
// stored position must therefore be checked against the present list before it is used.
TEST_F(BrwTest, WorldRowsFollowPingsAndAStaleRowIsSkipped)
{
    G().master = {Server("a", Host{}, 1, 0, -1), Server("b")};
    Open(true);
    EXPECT_EQ(FakeEngineCountOf(EC_MST_START_LIST), 1);
    EXPECT_EQ(FakeEngineLastCall(EC_MST_REQUEST_LIST)->slots[0].i, 0);
    // Only a draw follows, with no new request: a ping that has come in is written into the row
    // that already stands there.
    G().master[0].ping = 55;
    Draw();
    EXPECT_EQ(List().rows[0].text[10], "55");
    // The engine's list shrank under the rows: the ping refresh leaves the
    // row alone, and an action on it does nothing but forget the selection.
    G().master.resize(1);
    Draw();
    // 40 is the ping that "b" was drawn with, so the row was left as it was and not blanked.
    EXPECT_EQ(List().rows[1].text[10], "40");
    // The row for "b" still stands and stores position 1, while the list now holds one record, at
    // position 0.
    Select("b");
    Click(gBrwPage.browser, BrwBrowserProc, "ID_JOIN");
    EXPECT_TRUE(sMoves.empty());
    EXPECT_EQ(gBrwPage.selectedRow, -1);
    EXPECT_EQ(List().selection, -1);
}

// ---- Where the actions lead -----------------------------------------------------------

TEST_F(BrwTest, RowActionsRouteByTrackBikesPasswordAndProfileBike)
{
    Host missingTrack;
    missingTrack.track = "elsewhere";
    Host noBike;
    noBike.categories = "Moto3";
    Host supersport;
    supersport.categories = "Supersport";
    // One row action with the state it starts from. A case expects either a list of moves or an
    // error dialog, and the other is left empty.
    struct Case {
        const char* what;
        ServerListEntry server;
        const char* button;
        const char* typed;
        std::vector<std::string> moves;
        const char* modal; // dialog shown, or ""
    };
    // The number after "password" is the action to go on with once the password is given: 0 joins,
    // 1 goes to the bike choice and 2 spectates. A password typed beforehand on the list page
    // skips that screen.
    const std::vector<Case> cases = {
        {"track missing", Server("a", missingTrack), "ID_SPECTATE", "", {}, "idd_trackerror"},
        {"no bike allowed", Server("b", noBike), "ID_JOIN", "", {}, "idd_bikeserror"},
        {"no bike allowed, bike choice", Server("c", noBike), "ID_BIKECHOOSE", "", {}, "idd_bikeserror"},
        {"password asked", Server("d", Host{}, 1, 1), "ID_JOIN", "", {"password:0"}, ""},
        {"password typed", Server("e", Host{}, 1, 1), "ID_JOIN", "secret", {"race", "connection:0"}, ""},
        {"profile bike refused", Server("f", supersport), "ID_JOIN", "", {"bike_choose:2"}, ""},
        {"bike choice, open", Server("g"), "ID_BIKECHOOSE", "", {"bike_choose:2"}, ""},
        {"bike choice, password asked", Server("h", Host{}, 1, 1), "ID_BIKECHOOSE", "", {"password:1"}, ""},
        {"bike choice, password typed", Server("i", Host{}, 1, 1), "ID_BIKECHOOSE", "pw", {"bike_choose:2"}, ""},
        {"spectate skips the bike test", Server("j", noBike), "ID_SPECTATE", "", {"spectate", "connection:0"}, ""},
        {"spectate, password asked", Server("k", noBike, 1, 1), "ID_SPECTATE", "", {"password:2"}, ""},
    };
    for (const Case& c : cases) {
        // Another server stands in front, so the wanted one is at position 1. A position left at
        // its default of 0 would show up as the wrong server.
        G().master = {Server("first"), c.server};
        Open(true);
        Item(gBrwPage.world, "ID_PASSWORD").text = c.typed;
        Select(c.server.name);
        sMoves.clear();
        // Opening the page shows dialogs too, so the record is cleared and whatever is modal
        // afterwards came from the button.
        G().shown.clear();
        Click(gBrwPage.browser, BrwBrowserProc, c.button);
        EXPECT_EQ(sMoves, c.moves) << c.what;
        std::string modal;
        // The browser and its lists are shown with other flags, so a flag of 1 picks out the error
        // dialog alone.
        for (const auto& [dialog, flags] : G().shown)
            if (flags == 1)
                modal = G().dialogs[dialog];
        EXPECT_EQ(modal, c.modal) << c.what;
        if (c.modal[0] != '\0') {
            // The error dialogs read the server through chosenServer when they come up, so it must
            // be set before they are shown.
            EXPECT_EQ(gBrwPage.chosenServer, 1) << c.what;
        }
        // An action that ends in an error dialog leads nowhere, so the join target is checked only
        // for cases that moved on.
        if (!c.moves.empty()) {
            EXPECT_EQ(gJoinTarget.address[18], static_cast<uint8_t>(c.server.name[0])) << c.what;
            EXPECT_EQ(gJoinTarget.address2[18], 7) << c.what;
            EXPECT_STREQ(gCliJoinPassword, c.typed) << c.what;
        }
        if (c.moves == std::vector<std::string>{"password:0"}) {
            EXPECT_STREQ(gPasswordPageServer.serverName, "d");
        }
        if (std::string(c.what) == "profile bike refused") {
            // The bike choice is told the track and the allowed categories, so that it can offer
            // the bikes this server accepts.
            EXPECT_STREQ(gBikeChoiceFilter.trackId, "demo");
            EXPECT_STREQ(gBikeChoiceFilter.categoryList, "Supersport");
        }
        BrwCloseMultiSetup();
        // The case may have left other screens or layers on the stack, so the next one starts from
        // a fresh "multisetup" page.
        GamScreenReset();
        GamScreenPushLayer("ui", "home/multisetup", 0);
    }
}

// A double click is a select message with the argument 1. It must do what the join button does,
// including taking the password typed on the same list page.
TEST_F(BrwTest, ADoubleClickJoinsWithTheListsPassword)
{
    G().lan = {Server("a", Host{}, 1, 1)};
    Open(false);
    Item(gBrwPage.lan, "ID_PASSWORD").text = "pw";
    List().selection = 0;
    BrwLanProc(gBrwPage.lan, GUI_MSG_LIST_SELECT, 1, "ID_SESSIONLIST");
    EXPECT_EQ(sMoves, (std::vector<std::string>{"race", "connection:0"}));
    EXPECT_STREQ(gCliJoinPassword, "pw");
}

// ---- Information and error dialogs ---------------------------------------------------

TEST_F(BrwTest, InformationDialogShowsTheSessionOrTestingDay)
{
    // Uses a percentage race and no warm-up, to cover the dash for a session of length 0 and the
    // percent form of the race length.
    Host weekend;
    weekend.practice = 20;
    weekend.warmup = 0;
    weekend.lapFlags = 2;
    weekend.laps = 0;
    weekend.raceLength = 75;
    Host oneLap;
    // A single lap needs the singular word "CC_lap". A lapFlags of 1 also shows that the sighting
    // lap depends on the other flag.
    oneLap.raceLength = 1;
    oneLap.lapFlags = 1;
    Host testing;
    // Kind 3 sends the same button to the second information dialog, info2. With no categories
    // given, the list of allowed bikes fills the category line.
    testing.kind = 3;
    testing.bikes = "alpha/beta";
    G().master = {Server("Weekend", weekend), Server("Sprint", oneLap), Server("Practice day", testing)};
    Open(true);

    Select("Weekend");
    Click(gBrwPage.world, BrwLanProc, "ID_SERVERINFO");
    ASSERT_EQ(G().shown[gBrwPage.info], 1);
    // The texts are filled in on activation, so the dialog stays blank until this message is sent.
    BrwServerInfoPanel(gBrwPage.info, GUI_MSG_ACTIVATE, 0, "");
    auto text = [&](int dialog, const char* name) { return Item(dialog, name).text; };
    EXPECT_EQ(text(gBrwPage.info, "ID_NAME"), "Weekend");
    EXPECT_EQ(text(gBrwPage.info, "ID_TRACK"), "Demo Circuit");
    EXPECT_EQ(text(gBrwPage.info, "ID_CATEGORY"), "Open");
    EXPECT_EQ(text(gBrwPage.info, "ID_LOCATION"), "Lakeside");
    EXPECT_EQ(text(gBrwPage.info, "ID_PRACTICE"), "20 CC_minute");
    EXPECT_EQ(text(gBrwPage.info, "ID_WARMUP"), "-");
    EXPECT_EQ(text(gBrwPage.info, "ID_SIGHTINGLAP"), "On");
    EXPECT_EQ(text(gBrwPage.info, "ID_WARMUPLAP"), "Off");
    EXPECT_EQ(text(gBrwPage.info, "ID_RACE"), "75%");

    Select("Sprint");
    Click(gBrwPage.world, BrwLanProc, "ID_SERVERINFO");
    BrwServerInfoPanel(gBrwPage.info, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(text(gBrwPage.info, "ID_RACE"), "1 CC_lap");
    EXPECT_EQ(text(gBrwPage.info, "ID_SIGHTINGLAP"), "Off");

    Select("Practice day");
    Click(gBrwPage.world, BrwLanProc, "ID_SERVERINFO");
    ASSERT_EQ(G().shown[gBrwPage.info2], 1);
    BrwServerInfoPanel(gBrwPage.info2, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(text(gBrwPage.info2, "ID_CATEGORY"), "alpha, beta");
    // A testing day has no race. The line is never given a text, and the lookup here yields an
    // empty item.
    EXPECT_EQ(text(gBrwPage.info2, "ID_RACE"), "");
}

// The information dialog has no password field of its own, so joining from it must ask for the
// password even when one was typed on the list page behind it.
TEST_F(BrwTest, JoinFromInformationIgnoresTheTypedPassword)
{
    Host noBike;
    noBike.categories = "Moto3";
    Host missing;
    missing.track = "hill";
    G().master = {Server("Locked", Host{}, 1, 1), Server("Moto3 only", noBike), Server("Hill", missing)};
    Open(true);
    Item(gBrwPage.world, "ID_PASSWORD").text = "typed";

    Select("Locked");
    Click(gBrwPage.world, BrwLanProc, "ID_SERVERINFO");
    BrwServerInfoPanel(gBrwPage.info, GUI_MSG_ACTIVATE, 0, "");
    Click(gBrwPage.info, BrwServerInfoPanel, "ID_JOIN");
    EXPECT_EQ(sMoves, (std::vector<std::string>{"password:0"}));
    // The typed word must not slip into the join, where it would be sent as this server's
    // password.
    EXPECT_STREQ(gCliJoinPassword, "");

    // No bike allowed: the information dialog makes way for the error.
    Select("Moto3 only");
    Click(gBrwPage.world, BrwLanProc, "ID_SERVERINFO");
    BrwServerInfoPanel(gBrwPage.info, GUI_MSG_ACTIVATE, 0, "");
    Click(gBrwPage.info, BrwServerInfoPanel, "ID_JOIN");
    EXPECT_FALSE(Shown(gBrwPage.info));
    // The bike error takes over from the information dialog, so the two are never on screen
    // together.
    EXPECT_TRUE(Shown(gBrwPage.bikesError));
    BrwBikesErrorProc(gBrwPage.bikesError, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(Item(gBrwPage.bikesError, "ID_MESSAGE").text, "Moto3");
    BrwBikesErrorProc(gBrwPage.bikesError, GUI_MSG_ESCAPE, 0, "");
    EXPECT_FALSE(Shown(gBrwPage.bikesError));

    Select("Hill");
    Click(gBrwPage.world, BrwLanProc, "ID_SERVERINFO");
    BrwServerInfoPanel(gBrwPage.info, GUI_MSG_ACTIVATE, 0, "");
    // The information dialog marks the missing track with a star, while the error dialog below
    // names the track plainly.
    EXPECT_EQ(Item(gBrwPage.info, "ID_TRACK").text, "hill *");
    Click(gBrwPage.info, BrwServerInfoPanel, "ID_SPECTATE");
    EXPECT_TRUE(Shown(gBrwPage.trackError));
    BrwTrackErrorProc(gBrwPage.trackError, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(Item(gBrwPage.trackError, "ID_MESSAGE").text, "hill");
}

TEST_F(BrwTest, ThePageAndItsDialogsReadOnlyTheFirstHundredBytes)
{
    // Host data of about 150 bytes: the row sees the race length behind the
    // long bike list; the bike error's reader stops at byte 100, which after
    // the dedicated byte, "demo", and the empty layout and categories leaves
    // 92 bytes of the list.
    const std::string a(25, 'a'), b(25, 'b'), c(25, 'c'), d(25, 'd');
    Host h;
    // The list is 103 bytes long and starts at byte 8, so it ends past byte 100 and the race
    // length behind it lands at 117.
    h.bikes = a + "/" + b + "/" + c + "/" + d;
    G().master = {Server("Long", h)};
    Open(true);
    EXPECT_EQ(List().rows[0].text[6], "5 L");
    // The position is set directly because the error dialog is driven alone here, without the
    // action that would normally choose the server.
    gBrwPage.chosenServer = 0;
    BrwBikesErrorProc(gBrwPage.bikesError, GUI_MSG_ACTIVATE, 0, "");
    // Three names of 25 with their slashes use 78 of the 92 readable bytes, which leaves 14 for
    // the last name.
    EXPECT_EQ(Item(gBrwPage.bikesError, "ID_MESSAGE").text, a + ", " + b + ", " + c + ", " + std::string(14, 'd'));
}

// An empty world list says why when the list was never fetched: no master
// server is set, its client's port is held, or the master never answered
// (the listing ran its 30 s out). An answer, even one with no servers, and a
// listing under way say nothing.
TEST_F(BrwTest, AWorldListThatWasNeverFetchedSaysWhy)
{
    struct Case {
        const char* what;
        const char* ini;      // morvale.ini, none when null
        int requestFails;     // the list client is not open
        int servers;          // servers the master lists
        int listingMs;        // how long the listing ran
        const char* duringIt; // the line while it runs
        const char* after;    // the line once it ended
    };
    const Case cases[] = {
        {"no master set", nullptr, 1, 0, 0, "CC_nomasterserver", "CC_nomasterserver"},
        {"master set, port held", "[master]\nserver=127.0.0.1:9\n", 1, 0, 0, "CC_masterunavailable",
         "CC_masterunavailable"},
        {"silent master", "[master]\nserver=127.0.0.1:9\n", 0, 0, 30000, "", "CC_masternoanswer"},
        {"no servers listed", "[master]\nserver=127.0.0.1:9\n", 0, 0, 400, "", ""},
        {"two listed, slowly", "[master]\nserver=127.0.0.1:9\n", 0, 2, 30000, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("morvale.ini");
        if (c.ini)
            Write("morvale.ini", c.ini);
        G().master.clear();
        // A fixed starting time, so the length of the listing is exactly what the case adds to the
        // clock further down.
        gGameClocks.runMs = 5000;
        FakeEngineSetResult(EC_MST_REQUEST_LIST, c.requestFails);
        // When the request fails no listing is under way, so the page has to explain itself on the
        // very first draw.
        FakeEngineSetResult(EC_MST_IS_LISTING, c.requestFails ? 0 : 1);
        Open(true);
        EXPECT_EQ(Item(gBrwPage.world, "ID_MESSAGE").text, c.duringIt);
        // An empty line is hidden: over the rows it would take their clicks.
        EXPECT_EQ(Item(gBrwPage.world, "ID_MESSAGE").hidden, c.duringIt[0] == '\0');
        // Servers turn up while the listing runs, after the page has drawn an empty list once.
        for (int i = 0; i < c.servers; ++i)
            G().master.push_back(Server(i ? "b" : "a"));
        // The clock moves on before the listing is reported as ended, so the next draw can tell
        // from the time spent how it ended. After 400 ms an empty list counts as an answer; after
        // 30000 ms it counts as silence.
        gGameClocks.runMs += c.listingMs;
        FakeEngineSetResult(EC_MST_IS_LISTING, 0);
        Draw();
        EXPECT_EQ(Item(gBrwPage.world, "ID_MESSAGE").text, c.after);
        EXPECT_EQ(Item(gBrwPage.world, "ID_MESSAGE").hidden, c.after[0] == '\0');
        EXPECT_EQ(List().rows.size(), static_cast<size_t>(c.servers));
        // Picks out the silent master, the one case whose message a later answer can take away.
        if (c.requestFails == 0 && c.servers == 0 && c.listingMs >= 30000) {
            // A refresh that the master answers takes the line away.
            Click(gBrwPage.world, BrwLanProc, "ID_REFRESHLIST");
            FakeEngineSetResult(EC_MST_IS_LISTING, 1);
            Draw();
            EXPECT_EQ(Item(gBrwPage.world, "ID_MESSAGE").text, "");
            G().master.push_back(Server("a"));
            // 800 ms is well inside the time limit, so this listing ends as answered.
            gGameClocks.runMs += 800;
            FakeEngineSetResult(EC_MST_IS_LISTING, 0);
            Draw();
            EXPECT_EQ(Item(gBrwPage.world, "ID_MESSAGE").text, "");
            EXPECT_EQ(List().rows.size(), 1u);
        }
        BrwCloseMultiSetup();
    }
    FakeEngineSetResult(EC_MST_REQUEST_LIST, 0);
    std::filesystem::remove("morvale.ini");
}

// ---- Tabs ----------------------------------------------------------------------------------

TEST_F(BrwTest, TabsShowTheirListAndTheWorldGuideIsSeenOnce)
{
    Write("morvale.ini", "[master]\nserver=127.0.0.1:9\n");
    // There is no [guide] section, so the guide hasn't been seen yet and may point at a tab.
    PutProfile("[ui]\nbrowser_input=0\n");
    BrwOpenMultiSetup(0);
    EXPECT_TRUE(Shown(gBrwPage.browser));
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(Item(gBrwPage.browser, "ID_LOCAL").state, 1);
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_TAB, 0, "ID_LOCAL");
    EXPECT_EQ(G().focus, (std::vector<std::string>{"+ID_WORLD"}));
    EXPECT_TRUE(Shown(gBrwPage.lan));
    // A tab change comes as two messages: 1 for the tab being left, which hides its list, then 0
    // for the tab being entered.
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_TAB, 1, "ID_LOCAL");
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_TAB, 0, "ID_WORLD");
    EXPECT_FALSE(Shown(gBrwPage.lan));
    EXPECT_TRUE(Shown(gBrwPage.world));
    // Opening the Internet tab is itself proof that the guide was followed, so the focus mark goes
    // without a click on it.
    EXPECT_EQ(G().focus, (std::vector<std::string>{"+ID_WORLD", "-ID_WORLD"}));
    EXPECT_EQ(gBrwPage.worldFlag, 1);
    BrwCloseMultiSetup();
    EXPECT_NE(Profile().find("world=1"), std::string::npos) << Profile();
    EXPECT_NE(Profile().find("browser_input=1"), std::string::npos) << Profile();
    std::filesystem::remove("morvale.ini");
}

// Without a master server the first guide points at the list the page opens
// on, not at the Internet tab; once clicked away it stays away.
TEST_F(BrwTest, WithoutAMasterServerTheGuidePointsAtTheLocalList)
{
    std::filesystem::remove("morvale.ini");
    // The profile asks for the Internet tab, yet the local one opens and so gets the guide.
    PutProfile("[ui]\nbrowser_input=1\n");
    BrwOpenMultiSetup(0);
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_ACTIVATE, 0, "");
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_TAB, 0, "ID_LOCAL");
    EXPECT_EQ(G().focus, (std::vector<std::string>{"+ID_LOCAL"}));
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_GUIDE_CLICK, 0, "ID_LOCAL");
    EXPECT_EQ(G().focus, (std::vector<std::string>{"+ID_LOCAL", "-ID_LOCAL"}));
    BrwCloseMultiSetup();
    EXPECT_NE(Profile().find("local=1"), std::string::npos) << Profile();
    // Only the local guide was clicked away, so the one for the Internet tab must not be marked as
    // seen.
    EXPECT_EQ(Profile().find("world=1"), std::string::npos) << Profile();

    // The log is emptied and the page reopened, so the second visit depends on what the first one
    // saved in the profile.
    G().focus.clear();
    BrwOpenMultiSetup(0);
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_ACTIVATE, 0, "");
    BrwBrowserProc(gBrwPage.browser, GUI_MSG_TAB, 0, "ID_LOCAL");
    EXPECT_TRUE(G().focus.empty());
    BrwCloseMultiSetup();
}

// With no master server the Internet list can only say so: the page opens
// on the local list whichever tab the profile last had.
TEST_F(BrwTest, WithoutAMasterServerThePageOpensOnTheLocalList)
{
    // An empty server entry counts the same as having no file at all; only a real value lets the
    // page open on the Internet tab.
    const struct {
        const char* ini; // morvale.ini, none when null
        const char* tab;
    } cases[] = {
        {nullptr, "ID_LOCAL"},
        {"[master]\nserver=\n", "ID_LOCAL"},
        {"[master]\nserver=127.0.0.1:9\n", "ID_WORLD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no morvale.ini");
        std::filesystem::remove("morvale.ini");
        if (c.ini)
            Write("morvale.ini", c.ini);
        PutProfile("[ui]\nbrowser_input=1\n[guide]\nworld=1\n");
        BrwOpenMultiSetup(0);
        BrwBrowserProc(gBrwPage.browser, GUI_MSG_ACTIVATE, 0, "");
        EXPECT_EQ(Item(gBrwPage.browser, c.tab).state, 1);
        BrwCloseMultiSetup();
    }
    std::filesystem::remove("morvale.ini");
}

TEST_F(BrwTest, TheWorldScreenClosesOnlyTheWorldListsOpenDialogs)
{
    PutProfile("[ui]\nbrowser_input=0\n");
    BrwOpenMultiSetup(0);
    // The close sets the handles to 0, so a copy is kept to compare the closed dialogs against.
    const BrwPage opened = gBrwPage;
    const int calls = FakeEngineCallCount();
    EXPECT_EQ(BrwOpenMultiWorld(0), 0);
    EXPECT_EQ(BrwUpdateMultiWorld(), 0);
    // Opening and updating this screen must not reach the engine, since the page already made its
    // dialogs when it opened.
    EXPECT_EQ(FakeEngineCallCount(), calls);

    gBrwPage.info2 = 0; // one not open: nothing to close
    EXPECT_EQ(BrwCloseMultiWorld(), 0);
    // A multiset keeps duplicates, so a dialog closed twice would fail the comparison, and the
    // order of closing doesn't matter.
    std::multiset<int> closed;
    for (int i = calls; i < FakeEngineCallCount(); i++)
        if (FakeEngineGetCall(i)->opcode == EC_GUI_DIALOG_CLOSE)
            closed.insert(FakeEngineGetCall(i)->slots[0].i);
    EXPECT_EQ(closed, (std::multiset<int>{opened.world, opened.info, opened.trackError, opened.bikesError}));
    // Zeroed handles keep a later close of the page from closing the same dialogs again.
    for (int d : {gBrwPage.world, gBrwPage.info, gBrwPage.info2, gBrwPage.trackError, gBrwPage.bikesError})
        EXPECT_EQ(d, 0);
    EXPECT_EQ(gBrwPage.browser, opened.browser);
    EXPECT_EQ(gBrwPage.lan, opened.lan);
}

// A search that can't start must be told apart from one that found nothing, and the refresh button
// must be able to recover from it.
TEST_F(BrwTest, ALanSearchThatCannotStartSaysWhy)
{
    FakeEngineSetResult(EC_LAN_START_SEARCH, 1);
    Open(false);
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").text, "CC_lanunavailable");
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").hidden, 0);
    EXPECT_TRUE(List().rows.empty());
    // Once the port is free a refresh opens the socket again and searches;
    // the message goes, leaving no text (not the GUI's "?????").
    FakeEngineSetResult(EC_LAN_START_SEARCH, 0);
    // The number of opens so far is noted, because the point is that the refresh opens the socket
    // once more before it searches.
    const int opens = FakeEngineCountOf(EC_LAN_OPEN);
    Click(gBrwPage.lan, BrwLanProc, "ID_REFRESHLIST");
    EXPECT_EQ(FakeEngineCountOf(EC_LAN_OPEN), opens + 1);
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").text, "");
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").hidden, 1);
    // A search under way keeps the refresh button off.
    FakeEngineSetResult(EC_LAN_IS_SEARCHING, 1);
    Draw();
    EXPECT_EQ(Item(gBrwPage.lan, "ID_REFRESHLIST").enabled, 0);
    const int searches = FakeEngineCountOf(EC_LAN_START_SEARCH);
    // The message is sent although the button is off, so the handler itself has to turn the click
    // down and not start a second search.
    Click(gBrwPage.lan, BrwLanProc, "ID_REFRESHLIST");
    EXPECT_EQ(FakeEngineCountOf(EC_LAN_START_SEARCH), searches);
    Click(gBrwPage.lan, BrwLanProc, "ID_HOST");
    EXPECT_EQ(sMoves, (std::vector<std::string>{"hostsetup:0"}));
}

// A LAN search that ended without a single answer says so; a late answer
// takes the line away, and servers that answered but are filtered out are
// no silence.
TEST_F(BrwTest, ALanSearchNoServerAnsweredSaysSo)
{
    // Set before the page opens, so the first draw finds the search running and mustn't call the
    // network silent yet.
    FakeEngineSetResult(EC_LAN_IS_SEARCHING, 1);
    Open(false);
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").hidden, 1);
    FakeEngineSetResult(EC_LAN_IS_SEARCHING, 0);
    Draw();
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").text, "CC_lannoanswer");
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").hidden, 0);
    // The search is already over, yet the list is still read at each draw, so a server that
    // answers late gets its row.
    G().lan = {Server("Late")};
    Draw();
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").text, "");
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").hidden, 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"Late"});
    // The server is still in the engine's list and only hidden by the filter, so the no-answer
    // line has to stay away.
    Item(gBrwPage.lan, "ID_FILTER").text = "nothing like it";
    BrwLanProc(gBrwPage.lan, GUI_MSG_EDIT, 0, "ID_FILTER");
    Draw();
    EXPECT_TRUE(List().rows.empty());
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").hidden, 1);
    // A refresh searches again: silent until it ends empty.
    G().lan.clear();
    Item(gBrwPage.lan, "ID_FILTER").text = "";
    BrwLanProc(gBrwPage.lan, GUI_MSG_EDIT, 0, "ID_FILTER");
    // No search is running when the button is clicked, because a refresh during a search would be
    // ignored.
    FakeEngineSetResult(EC_LAN_IS_SEARCHING, 0);
    Click(gBrwPage.lan, BrwLanProc, "ID_REFRESHLIST");
    FakeEngineSetResult(EC_LAN_IS_SEARCHING, 1);
    Draw();
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").hidden, 1);
    FakeEngineSetResult(EC_LAN_IS_SEARCHING, 0);
    Draw();
    EXPECT_EQ(Item(gBrwPage.lan, "ID_MESSAGE").text, "CC_lannoanswer");
    FakeEngineSetResult(EC_LAN_IS_SEARCHING, 0);
}

// ---- The password page ------------------------------------------------------------------

TEST_F(BrwTest, PasswordPageCarriesOnByMode)
{
    // The expected way on depends on three things: the action that led here, whether the profile's
    // bike is allowed, and whether the game was started to connect directly.
    struct Case {
        int mode;
        const char* bike;
        int startMode;
        std::vector<std::string> moves;
    };
    // The server takes Superbikes, so "beta" has to choose another bike before joining. Spectating
    // needs no bike, hence the last case with one that isn't installed. A direct connect goes
    // through "world_connection" first.
    const std::vector<Case> cases = {
        {BRW_ACTION_JOIN, "alpha", GAM_START_MENUS, {"race", "connection:0"}},
        {BRW_ACTION_JOIN, "beta", GAM_START_MENUS, {"bike_choose:2"}},
        {BRW_ACTION_JOIN, "alpha", GAM_START_CONNECT, {"world_connection:0"}},
        {BRW_ACTION_BIKE_CHOICE, "alpha", GAM_START_MENUS, {"bike_choose:2"}},
        {BRW_ACTION_SPECTATE, "nothing installed", GAM_START_MENUS, {"spectate", "connection:0"}},
    };
    // OK, or Enter after the password; typing in the box confirms nothing.
    for (const Case& c : cases)
        for (const bool enter : {false, true}) {
            gPasswordPageServer = PasswordPageServer{};
            StrCopy(gPasswordPageServer.serverName, sizeof gPasswordPageServer.serverName, "Club");
            StrCopy(gPasswordPageServer.trackId, sizeof gPasswordPageServer.trackId, "demo");
            StrCopy(gPasswordPageServer.categoryList, sizeof gPasswordPageServer.categoryList, "Superbike");
            StrCopy(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, c.bike);
            gBikeChoiceFilter = BikeChoiceFilter{};
            gGameRun.startMode = c.startMode;
            GamScreenReset();
            GamScreenPushLayer("ui", "home/password", c.mode);
            // The "password" row of the screen table only logs the entry, so the real page is
            // opened by hand here.
            BrwOpenPassword(c.mode);
            // Handles rise with each dialog opened, so the largest key is the page just opened.
            const int dialog = static_cast<int>(G().dialogs.rbegin()->first);
            EXPECT_EQ(Item(dialog, "ID_SERVERNAME").text, "Club");
            Item(dialog, "ID_PASSWORD").text = std::string(120, 'p');
            sMoves.clear();
            // The argument of an edit message says what happened in the field: 3 is typing, 1 is
            // Enter and 2, used in a later test, is Escape.
            BrwPasswordProc(dialog, GUI_MSG_EDIT, 3, "ID_PASSWORD");
            EXPECT_TRUE(sMoves.empty());
            if (enter)
                EXPECT_EQ(BrwPasswordProc(dialog, GUI_MSG_EDIT, 1, "ID_PASSWORD"), 1);
            else
                BrwPasswordProc(dialog, GUI_MSG_CLICK, 0, "ID_OK");
            EXPECT_EQ(sMoves, c.moves) << c.mode << " " << c.bike << " enter " << enter;
            // The join password holds 99 characters and a terminator, so 120 typed ones are cut
            // and not refused.
            EXPECT_EQ(std::string(gCliJoinPassword), std::string(99, 'p'));
            if (c.moves[0] == "bike_choose:2") {
                EXPECT_STREQ(gBikeChoiceFilter.categoryList, "Superbike") << c.mode;
            }
            BrwClosePassword();
        }
}

// The page is shown to take a password: its field types from the start (the
// real GUI's side: tests/app/browser_gl_test.cpp), so that Escape there is
// the field's, and it goes back as the page's own Escape does.
TEST_F(BrwTest, PasswordPageTypesIntoItsFieldAsItComesUp)
{
    for (const bool inField : {true, false}) {
        GamScreenReset();
        GamScreenPushLayer("ui", "home/multisetup", 0);
        // The page is reached from "multisetup", so there is a screen below it that Escape can go
        // back to.
        ASSERT_EQ(GamScreenGoTo("home/password", BRW_ACTION_JOIN), 0);
        BrwOpenPassword(BRW_ACTION_JOIN);
        const int dialog = static_cast<int>(G().dialogs.rbegin()->first);
        EXPECT_EQ(BrwPasswordProc(dialog, GUI_MSG_ACTIVATE, 0, ""), 1);
        // State 1 on the field means that it is already taking keys, with no click needed.
        EXPECT_EQ(Item(dialog, "ID_PASSWORD").state, 1);
        Item(dialog, "ID_PASSWORD").text = "half typed";
        EXPECT_EQ(inField ? BrwPasswordProc(dialog, GUI_MSG_EDIT, 2, "ID_PASSWORD")
                          : BrwPasswordProc(dialog, GUI_MSG_ESCAPE, 0, ""),
                  1);
        EXPECT_STREQ(GamScreenTopName(), "multisetup") << inField;
        // Giving up must not leave half a password behind for the next join to use.
        EXPECT_STREQ(gCliJoinPassword, "");
        BrwClosePassword();
    }
}

// The server judges the password: a refused one ends on the connection page,
// whose Back returns to the browser (the password page is never kept in the
// history) for another try. A join started from the command line passes
// through "world_connection" on a layer of its own and still reaches the race.
TEST_F(BrwTest, PasswordPageJoinsThroughTheScreenLayers)
{
    StrCopy(gPasswordPageServer.serverName, sizeof gPasswordPageServer.serverName, "Club");
    // Going to the page by way of the screen stack puts the browser below it, which the step back
    // further down depends on.
    ASSERT_EQ(GamScreenGoTo("home/password", BRW_ACTION_JOIN), 0);
    BrwOpenPassword(BRW_ACTION_JOIN);
    int dialog = static_cast<int>(G().dialogs.rbegin()->first);
    Item(dialog, "ID_PASSWORD").text = "wrong";
    sMoves.clear();
    BrwPasswordProc(dialog, GUI_MSG_CLICK, 0, "ID_OK");
    EXPECT_EQ(sMoves, (std::vector<std::string>{"race", "connection:0"}));
    BrwClosePassword();
    sMoves.clear();
    ASSERT_EQ(GamScreenBack(), 0);
    // Going back drops the race layer and enters the screens of the menu layer again from the
    // bottom up, with no stop at the password page.
    EXPECT_EQ(sMoves, (std::vector<std::string>{"home:0", "multisetup:0"}));
    EXPECT_STREQ(GamScreenTopName(), "multisetup");

    gGameRun.startMode = GAM_START_CONNECT;
    GamScreenReset();
    // A start from the command line has no browser below the password page: it is the only thing
    // on this layer.
    GamScreenPushLayer("ui", "home/password", BRW_ACTION_JOIN);
    BrwOpenPassword(BRW_ACTION_JOIN);
    dialog = static_cast<int>(G().dialogs.rbegin()->first);
    sMoves.clear();
    BrwPasswordProc(dialog, GUI_MSG_CLICK, 0, "ID_OK");
    // The click gets as far as "world_connection"; that screen's own update then carries on to the
    // race, so one update has to run before the moves are complete.
    GamScreenUpdateTop();
    EXPECT_EQ(sMoves, (std::vector<std::string>{"world_connection:0", "race", "connection:0"}));
    EXPECT_STREQ(GamScreenTopName(), "connection");
    BrwClosePassword();
    // Leaving it leaves every layer: such a start has no menu to return to.
    ASSERT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(GamScreenTopName(), nullptr);
}

} // namespace
