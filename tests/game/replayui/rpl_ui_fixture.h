// The replay screens' tests: a fresh program folder beside the demo content
// (demo bike, rider, Morvale Park as the build generates it) with the
// catalogues built from it, the fake engine passing files, listings, INI and
// the recording streams to the real engine, replays recorded by the real
// recorder, and a small stand-in for the dialog runtime: dialogs, items,
// list rows with text and value cells, selection, sorting, and the
// activation a show or a hide posts, delivered after the handler returns.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/replay_ui.h"
#include "game/replayui/rpl_panels.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace rplui {

// Record defines its recordings with this pair, so a test that needs a match or a deliberate
// mismatch should start from these names rather than literal numbers.
constexpr int kCheck1 = 4242, kCheck2 = -77;

// One cell type serves the text, number and image columns alike. The setters fill separate fields,
// so a cell can hold both a shown text and a different number to sort by.
struct Cell {
    std::string text;
    int data = 0;
    int image = 0;   // the sprite of an image cell
    int rowData = 0; // cell 0 only: the row's value
};

// An item comes into being the first time a handler looks up its name. The same record serves
// labels, edits, pull-downs and lists: a list row has six cells, a pull-down row has one.
struct Item {
    int dialog = 0;
    // text and textId exclude each other: setting either clears the other, so a test can tell a
    // literal text from a language key.
    std::string name, text, textId;
    int enabled = 1, state = 0, shown = 1;
    std::vector<std::vector<Cell>> rows;
    // The handlers below read this and reset it to -1 but do not set it to a row, so a test picks
    // a row by writing it here.
    int selection = -1;
    // A sortColumn of -1 leaves the rows as they are; byValue compares the cells' data instead of
    // their text.
    int sortColumn = -1, descending = 0, byValue = 0;
};

// Dialogs and items draw handles from the same counter, so a handle names one or the other and not
// both. Counting from 100 leaves 0 free to mean "not found".
struct Gui {
    std::map<int, std::string> dialogs; // open dialogs by handle
    std::map<int, Item> items;
    // The back of the vector is the top dialog, the one whose hiding hands activation to the next
    // below.
    std::vector<int> visible; // in the order shown
    // The flag of the last show, by dialog handle; hiding or closing the dialog leaves it in
    // place.
    std::map<int, int> modal;
    std::deque<int> activations;
    int next = 100;
};

// The handlers are lambdas without captures, so they reach the shared state through this function.
// It outlives a test, which is why InstallGui assigns a fresh Gui.
inline Gui& TheGui()
{
    static Gui gui;
    return gui;
}

// A dialog missing from this table can still be opened, shown and searched for items, but it
// receives no messages. A new dialog handler has to be added here before Send or Drain can reach
// it.
inline DialogHandler ProcOf(const std::string& dialog)
{
    static const std::map<std::string, DialogHandler> procs = {
        {"idd_viewreplays", RplViewReplaysProc},
        {"idd_confirm_replay_delete", RplConfirmDeleteProc},
        {"idd_replay_save", RplSaveDialogProc},
        {"idd_replay_overwrite", RplConfirmOverwriteProc},
        {"idd_replay", RplControlBarProc},
        {"idd_dummy", RplCleanViewProc},
        {"idd_intro", RplExitProc},
        {"idd_datamismatch", RplMismatchProc},
        {"idd_replay_info", RplLapPanelProc},
        {"idd_replay_classification", RplClassificationProc},
        {"idd_replay_telemetry", RplTelemetryProc},
        {"idd_replay_name", RplNamePanelProc},
    };
    const auto p = procs.find(dialog);
    return p == procs.end() ? nullptr : p->second;
}

// The call slots hold const pointers even for results; this drops the const, so use it just on
// slots where the caller passed writable storage.
inline void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

// A null pointer reads as an empty string, so handlers can build a std::string from the slot
// directly.
inline const char* Str(const FakeCall* c, int slot)
{
    return c->slots[slot].p ? static_cast<const char*>(c->slots[slot].p) : "";
}

// The pointer stays good while other items are added, since map nodes do not move, but not past
// the next InstallGui.
inline Item* ItemOf(int handle)
{
    auto i = TheGui().items.find(handle);
    return i == TheGui().items.end() ? nullptr : &i->second;
}

// Returns the lowest open handle of that name, or 0 when the dialog is not open.
inline int DialogOf(const std::string& name)
{
    for (const auto& d : TheGui().dialogs)
        if (d.second == name)
            return d.first;
    return 0;
}

// Finds an item by names instead of handles. The items of a closed dialog remain in the map but
// are not found here, because DialogOf then gives 0 and items carry a handle of 100 or more.
inline Item& Ctl(const std::string& dialog, const std::string& name)
{
    const int d = DialogOf(dialog);
    for (auto& i : TheGui().items)
        if (i.second.dialog == d && i.second.name == name)
            return i.second;
    static Item none;
    // Wiped at each miss so that what a test wrote into an earlier miss does not show up in this
    // one. A blank item reads as enabled and shown, so check a text or a row when the item's
    // existence matters.
    none = Item{};
    return none;
}

// True wherever the dialog stands in the order shown, not just on top.
inline bool Visible(const std::string& dialog)
{
    const std::vector<int>& v = TheGui().visible;
    return std::find(v.begin(), v.end(), DialogOf(dialog)) != v.end();
}

inline void SortList(Item* l)
{
    // A column of -1 turns into a huge index here, but the return below comes before col is used.
    const size_t col = static_cast<size_t>(l->sortColumn);
    if (l->sortColumn < 0)
        return;
    // Equal rows keep their order in both directions, because order 0 answers false either way. By
    // value, 3 against 8 gives -1: ascending puts 3 first, descending asks for order > 0 and puts
    // 8 first.
    std::stable_sort(l->rows.begin(), l->rows.end(), [&](const auto& a, const auto& b) {
        const int order = l->byValue ? (a[col].data < b[col].data ? -1 : a[col].data > b[col].data)
                                     : StrICmp1252(a[col].text.c_str(), b[col].text.c_str());
        return l->descending ? order > 0 : order < 0;
    });
}

// Delivers the activations the last messages posted.
inline void Drain()
{
    Gui& g = TheGui();
    // The entry is removed before its handler runs, and the handler may post more, which this same
    // loop then delivers. A dialog closed in the meantime is skipped; one merely hidden still gets
    // its message.
    while (!g.activations.empty()) {
        const int d = g.activations.front();
        g.activations.pop_front();
        if (g.dialogs.count(d))
            if (DialogHandler proc = ProcOf(g.dialogs[d]))
                proc(d, GUI_MSG_ACTIVATE, 0, "");
    }
}

// A message to the dialog's handler, as the runtime delivers it; its result.
inline int Send(const std::string& dialog, int message, int arg = 0, const char* item = "")
{
    // Gives -1 when the dialog is not open or has no handler. The result is taken before Drain, so
    // activations caused by the message cannot change it, though their effects are in place when
    // Send returns.
    const int d = DialogOf(dialog);
    DialogHandler proc = ProcOf(dialog);
    const int r = d && proc ? proc(d, message, arg, item) : -1;
    Drain();
    return r;
}

// Keys pressed this frame and held, as the screens poll them; language keys
// read as themselves; no headset.
inline std::set<int>& PressedKeys()
{
    static std::set<int> keys;
    return keys;
}
inline std::set<int>& HeldKeys()
{
    static std::set<int> keys;
    return keys;
}
inline void InstallKeysAndTexts()
{
    // The sets outlive a test, so leftovers are cleared. The handlers look into them on each call,
    // which lets a test change keys at any time after installing.
    PressedKeys().clear();
    HeldKeys().clear();
    FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED,
                         [](const FakeCall* c) { return PressedKeys().count(c->slots[0].i) ? 1 : 0; });
    FakeEngineSetHandler(EC_INP_IS_KEY_DOWN, [](const FakeCall* c) { return HeldKeys().count(c->slots[0].i) ? 1 : 0; });
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        StrCopy(static_cast<char*>(Out(c, 1)), 64, Str(c, 0));
        return 0;
    });
    FakeEngineSetResult(EC_SYS_VR_GET_HEAD_POSE, 1);
}

// Starts from an empty Gui and installs the dialog runtime's calls. Each returns 0 for success and
// 1 for failure; the plain item setters return 0 even for an unknown handle and then change
// nothing.
inline void InstallGui()
{
    TheGui() = Gui{};
    FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, [](const FakeCall* c) {
        Gui& g = TheGui();
        const int handle = g.next++;
        // The name is registered and the handle written out before the handler gets its open
        // message, since item lookups made during that message need an open dialog and may use the
        // caller's stored handle.
        g.dialogs[handle] = Str(c, 1);
        *static_cast<int*>(Out(c, 0)) = handle;
        if (DialogHandler proc = ProcOf(g.dialogs[handle]))
            proc(handle, GUI_MSG_OPEN, 0, "");
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_CLOSE, [](const FakeCall* c) {
        Gui& g = TheGui();
        const int d = c->slots[0].i;
        // Closing takes the dialog off the visible list without a deactivate message and without
        // posting an activation to the dialog below, unlike hiding.
        std::erase(g.visible, d);
        if (g.dialogs.count(d))
            if (DialogHandler proc = ProcOf(g.dialogs[d]))
                proc(d, GUI_MSG_CLOSE, 0, "");
        // Removed after the close message, so the handler can still find its items and be looked
        // up by name while it runs.
        g.dialogs.erase(d);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_SHOW, [](const FakeCall* c) {
        Gui& g = TheGui();
        const int d = c->slots[0].i;
        // Showing a dialog that is already visible moves it to the top instead of listing it
        // twice.
        std::erase(g.visible, d);
        g.visible.push_back(d);
        g.modal[d] = c->slots[1].i;
        g.activations.push_back(d);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_HIDE, [](const FakeCall* c) {
        Gui& g = TheGui();
        const int d = c->slots[0].i;
        // Both answers must be taken before the erase. With 100 and 105 visible, hiding 105
        // deactivates it and posts an activation to 100; hiding 100 deactivates it but posts
        // nothing, as 105 stays on top.
        const bool wasTop = !g.visible.empty() && g.visible.back() == d;
        const bool shown = std::find(g.visible.begin(), g.visible.end(), d) != g.visible.end();
        std::erase(g.visible, d);
        if (shown && g.dialogs.count(d))
            if (DialogHandler proc = ProcOf(g.dialogs[d]))
                proc(d, GUI_MSG_DEACTIVATE, 0, "");
        // The top is read again here because the deactivate handler may itself have shown or
        // hidden dialogs.
        if (wasTop && !g.visible.empty())
            g.activations.push_back(g.visible.back());
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_FIND_ITEM, [](const FakeCall* c) {
        Gui& g = TheGui();
        const int d = c->slots[0].i;
        const std::string name = Str(c, 1);
        int found = 0;
        for (auto& i : g.items)
            if (i.second.dialog == d && i.second.name == name)
                found = i.first;
        // Any name asked of an open dialog is created on the spot, so this lookup does not catch a
        // misspelt item name. For a closed dialog nothing new is made, and an unknown name gives
        // handle 0 and result 1.
        if (found == 0 && g.dialogs.count(d)) {
            found = g.next++;
            g.items[found].dialog = d;
            g.items[found].name = name;
        }
        *static_cast<int*>(Out(c, 2)) = found;
        return found ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT, [](const FakeCall* c) {
        if (Item* i = ItemOf(c->slots[0].i)) {
            i->text = Str(c, 1);
            i->textId.clear();
        }
        return 0;
    });
    // Pull-downs keep their entries as one-cell rows and the chosen text.
    FakeEngineSetHandler(EC_GUI_PULL_CLEAR, [](const FakeCall* c) {
        if (Item* i = ItemOf(c->slots[0].i)) {
            i->rows.clear();
            i->text.clear();
        }
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_PULL_ADD_ITEM, [](const FakeCall* c) {
        if (Item* i = ItemOf(c->slots[0].i))
            i->rows.push_back({Cell{Str(c, 1), 0}});
        return 0;
    });
    // Only an entry's text can be chosen, as in the engine.
    FakeEngineSetHandler(EC_GUI_PULL_SELECT_TEXT, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        if (i == nullptr)
            return 1;
        for (const auto& row : i->rows)
            if (StrICmp1252(row[0].text.c_str(), Str(c, 1)) == 0) {
                // Stores the entry's own spelling, not the caller's.
                i->text = row[0].text;
                return 0;
            }
        return 1;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT_ID, [](const FakeCall* c) {
        if (Item* i = ItemOf(c->slots[0].i)) {
            i->textId = Str(c, 1);
            i->text.clear();
        }
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_EDIT_GET_TEXT, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        StrCopy(static_cast<char*>(Out(c, 2)), c->slots[1].i, i ? i->text.c_str() : "");
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_STATE, [](const FakeCall* c) {
        if (Item* i = ItemOf(c->slots[0].i))
            i->state = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_ENABLE_ITEM, [](const FakeCall* c) {
        if (Item* i = ItemOf(c->slots[0].i))
            i->enabled = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_ADD_ROW, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        if (!i)
            return 1;
        // Six cells match the column limit of 5 checked by the cell handlers. The row goes to the
        // end even in a sorted list and stays there until the list is sorted again.
        i->rows.push_back(std::vector<Cell>(6));
        i->rows.back()[0].text = Str(c, 2);
        *static_cast<int*>(Out(c, 1)) = static_cast<int>(i->rows.size()) - 1;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_TEXT, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        const int row = c->slots[1].i, col = c->slots[2].i;
        if (!i || row < 0 || row >= static_cast<int>(i->rows.size()) || col < 0 || col > 5)
            return 1;
        i->rows[static_cast<size_t>(row)][static_cast<size_t>(col)].text = Str(c, 3);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_DATA, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        const int row = c->slots[1].i, col = c->slots[2].i;
        if (!i || row < 0 || row >= static_cast<int>(i->rows.size()) || col < 0 || col > 5)
            return 1;
        i->rows[static_cast<size_t>(row)][static_cast<size_t>(col)].data = c->slots[3].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_CELL_TEXT, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        const int row = c->slots[1].i, col = c->slots[2].i;
        char* out = static_cast<char*>(Out(c, 4));
        // Cleared first so that a bad row or column leaves the caller with an empty string.
        out[0] = '\0';
        if (!i || row < 0 || row >= static_cast<int>(i->rows.size()) || col < 0 || col > 5)
            return 1;
        // Slot 3 counts characters without the terminator, so a count of 15 needs a buffer of 16.
        // The edit text call above passes its size through unchanged.
        StrCopy(out, c->slots[3].i + 1, i->rows[static_cast<size_t>(row)][static_cast<size_t>(col)].text.c_str());
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_IMAGE, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        const int row = c->slots[1].i, col = c->slots[2].i;
        if (!i || row < 0 || row >= static_cast<int>(i->rows.size()) || col < 0 || col > 5)
            return 1;
        i->rows[static_cast<size_t>(row)][static_cast<size_t>(col)].image = c->slots[3].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_ROW_DATA, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        const int row = c->slots[1].i;
        if (!i || row < 0 || row >= static_cast<int>(i->rows.size()))
            return 1;
        // Kept in cell 0 so that the value travels with its row when the list is sorted.
        i->rows[static_cast<size_t>(row)][0].rowData = c->slots[2].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_ROW_DATA, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        const int row = c->slots[1].i;
        if (!i || row < 0 || row >= static_cast<int>(i->rows.size()))
            return 1;
        *static_cast<int*>(Out(c, 2)) = i->rows[static_cast<size_t>(row)][0].rowData;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SHOW_ITEM, [](const FakeCall* c) {
        if (Item* i = ItemOf(c->slots[0].i))
            i->shown = 1;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_HIDE_ITEM, [](const FakeCall* c) {
        if (Item* i = ItemOf(c->slots[0].i))
            i->shown = 0;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_SELECTION, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        *static_cast<int*>(Out(c, 1)) = i ? i->selection : -1;
        return i ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_LIST_DELETE_ROW, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        const int row = c->slots[1].i;
        if (!i || row < 0 || row >= static_cast<int>(i->rows.size()))
            return 1;
        i->rows.erase(i->rows.begin() + row);
        // Later rows move up by one, so the selection is dropped whichever row was deleted.
        i->selection = -1;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_TRUNCATE, [](const FakeCall* c) {
        if (Item* i = ItemOf(c->slots[0].i)) {
            // Shrinks and does not grow: a larger count keeps the rows, a negative one counts as
            // 0. Growing would add rows without cells, which the column checks do not expect. From
            // five rows cut to three, selection 4 is lost and 2 stays.
            i->rows.resize(std::min(i->rows.size(), static_cast<size_t>(std::max(0, c->slots[1].i))));
            if (i->selection >= static_cast<int>(i->rows.size()))
                i->selection = -1;
        }
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_SORT, [](const FakeCall* c) {
        Item* i = ItemOf(c->slots[0].i);
        if (!i)
            return 1;
        // Columns 0 to 3 can sort; any other number, cells 4 and 5 included, turns sorting off.
        // The selection keeps its row number and does not follow the row that was selected.
        i->sortColumn = c->slots[1].i >= 0 && c->slots[1].i < 4 ? c->slots[1].i : -1;
        i->descending = c->slots[2].i;
        i->byValue = c->slots[3].i;
        SortList(i);
        return 0;
    });
    // Every time stamp is on 2026-03-04.
    FakeEngineSetHandler(EC_SYS_GET_LOCAL_DATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = 2026;
        *static_cast<int*>(Out(c, 2)) = 3;
        *static_cast<int*>(Out(c, 3)) = 4;
        return 0;
    });
}

// A rider of a recorded replay: samples in frames before lastSample (-1 every
// frame), departure recorded in frame left (-1 never).
struct PlannedRider {
    const char* name;
    const char* bike;
    int raceNumber;
    // A value of 5 gives samples in frames 0 to 4.
    int lastSample = -1;
    // Independent of lastSample: a rider marked as left goes on being sampled unless lastSample
    // ends that too.
    int left = -1;
    const char* riderModel = "demo_racer";
    const char* riderPaint = "";
    const char* helmetPaint = "";
};

// Gives each test the folder, the fake engine, the catalogues and an empty dialog runtime. A
// derived fixture calls this SetUp before its own steps and this TearDown after them.
class ReplayUiTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        namespace fs = std::filesystem;
        // These are links, not copies: a test that writes below them changes the source data
        // itself.
        for (const char* part : {"bikes", "tyres", "rider", "misc"})
            fs::create_directory_symlink(std::string(MORVALE_SOURCE_DIR "/data/") + part, part);
        fs::create_directory_symlink(MORVALE_BINARY_DIR "/generated/tracks", "tracks");
        fs::create_directories("profiles/Tester");
        // The engine and its file calls must be in place before the catalogues are built, as they
        // read their content through it.
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // Relies on the recording opcodes being consecutive; an opcode added between these two is
        // passed through as well.
        for (int op = EC_REC_CREATE; op <= EC_REC_READ_HEADER; ++op)
            FakeEnginePassThroughUnrecorded(op);
        FakeEnginePassThrough(EC_BIKE_READ_DATA_IDS);
        FakeEnginePassThrough(EC_BIKE_FILES_CHECKSUM);
        gGameFolders.userDir[0] = gGameFolders.modsDir[0] = gGameFolders.cacheDir[0] = '\0';
        StrCopy(gGameFolders.profileName, sizeof gGameFolders.profileName, "Tester");
        gProfileSettings.date = 2;
        CatBuildTyres();
        CatBuildRiderSets();
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs,
        // with the later catalogues not built.
        ASSERT_EQ(CatBuildBikes(), 0);
        CatBuildHelmets();
        CatBuildRiderModels();
        CatBuildAnimations();
        CatBuildBikePaints();
        CatBuildStands();
        CatBuildTracks();
        ASSERT_EQ(CatFindTrack(&track_, "morvalepark", ""), 0);
        // Keys and language texts are not part of this; a test that needs them calls
        // InstallKeysAndTexts itself.
        InstallGui();
        // The clock and the rider slots are globals, so what an earlier test left in them is
        // reset.
        gReplayClock.startMarker = gReplayClock.endMarker = -1;
        CliClearSlots();
    }
    void TearDown() override
    {
        // The scene goes first, while the catalogues and the fake engine still exist; the engine
        // stops after the catalogues are freed, and the folder goes last.
        RplUnloadScene();
        CliClearSlots();
        CatFreeBikes();
        CatFreeTracks();
        CatFreeTyres();
        CatFreeRiderSets();
        CatFreeHelmets();
        CatFreeRiderModels();
        CatFreeAnimations();
        CatFreeStands();
        CatFreeBikePaints();
        FakeEngineStop();
        TempFolderTest::TearDown();
    }

    // Records frames on Morvale Park (or another track) and saves the clocks
    // from..to of them under path.
    static void Record(const std::string& path, const std::vector<PlannedRider>& riders, int frames = 20, int from = -1,
                       int to = -1, const char* track = "morvalepark", const char* layout = "")
    {
        const float lo[3] = {-500, -50, -500}, hi[3] = {500, 50, 500};
        // A failed assertion returns from Record alone; the calling test carries on unless it
        // checks for the failure.
        ASSERT_EQ(RplDefine(4000000, lo, hi, track, layout, kCheck1, kCheck2, 0, 0, 0, 0, "", 0.25f), 0);
        std::vector<int> rows;
        for (const PlannedRider& r : riders) {
            int row = -1;
            ASSERT_EQ(RplAddRider(&row, r.name, r.bike, "", r.riderModel, "demo_helmet", r.helmetPaint, r.riderPaint,
                                  "demo_road", r.raceNumber),
                      0);
            // rows runs parallel to riders: the recorder's row for riders[i] is rows[i].
            rows.push_back(row);
        }
        // The same unchanged record is encoded for each rider and frame, so recordings differ in
        // who has samples, not in what the samples say.
        BikeTelemetry t{};
        t.free = 1;
        for (int f = 0; f < frames; ++f) {
            for (size_t i = 0; i < riders.size(); ++i) {
                // With lastSample and left both 5, frames 0 to 4 hold samples and frame 5 holds
                // the departure alone.
                if (riders[i].lastSample < 0 || f < riders[i].lastSample)
                    RplEncodeRider(rows[i], 0, &t);
                if (f == riders[i].left)
                    RplPutRiderStatus(rows[i], -1);
            }
            // Ends the frame: what was put since the last flush belongs to it, so samples and
            // departures must come before this call.
            ASSERT_EQ(RplFlushRiders(), 0);
        }
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(RplSave(path.c_str(), from, to), 0);
        // Empties the recorder's shared state, so the saved file is what remains and the next
        // Record starts anew.
        RplReset();
    }

    // Catalogue index of Morvale Park, looked up anew in each SetUp; -1 until then.
    int track_ = -1;
};

} // namespace rplui
