// The garage screen's tests: the garage fixture's stand-in GUI grows a
// visible stack, item states, edit boxes, list cells and a draw list, and
// queues the messages the GUI runtime would post (open, close, activate,
// tab) for Pump to hand to the garage's callbacks by dialog name. The demo
// bike doubles as the preview bike.
#pragma once

#include <deque>
#include <functional>
#include <map>

#include "engine/platform/plat_file.h"
#include "game/shell/dialogs.h"
#include "interface/input_records.h"
#include "tests/game/menus/garage_fixture.h"

namespace garage_test {

struct Posted {
    int dialog, message, arg;
    std::string item;
};

// The meaning of v follows kind: twelve floats for a polygon, four for a filled rectangle, and for
// text three float arguments followed by an integer argument stored as a float. Only text fills in
// the last field.
struct DrawOp {
    int kind; // EC_DRW_POLY, EC_DRW_RECT_FILLED or EC_FNT_DRAW_TEXT_JUSTIFIED
    std::vector<float> v;
    int colour;
    std::string text;
};

// Holds what the handlers below record beyond the base Gui. Dialog maps are keyed by the handle
// given at open, and item maps by the one-based position of the control in TheGui().controls.
struct ScreenGui {
    std::vector<int> visible; // bottom first
    // Hiding or closing a dialog leaves its entry here, so look it up only for handles taken from
    // visible, as Top does.
    std::map<int, int> modal;
    std::map<int, int> state, enabled, editSize;
    std::map<int, std::map<int, std::map<int, std::string>>> cells; // control, row, column
    std::map<int, std::map<int, int>> data;                         // control, row
    std::deque<Posted> posted;
    std::vector<DrawOp> draws;
};

// The handlers are lambdas without captures, so they reach their state through this one static,
// which outlives a test.
inline ScreenGui& TheScreen()
{
    static ScreenGui s;
    return s;
}

// An unknown handle gives an empty name, for which ProcOf has no callback, so Pump drops the
// message.
inline std::string DialogName(int handle)
{
    const auto d = TheGui().dialogs.find(handle);
    return d == TheGui().dialogs.end() ? "" : d->second;
}

// Queues without calling anything, so a callback that shows or closes a dialog is not re-entered
// in the middle of that engine call.
inline void Post(int dialog, int message, int arg = 0, const std::string& item = "")
{
    TheScreen().posted.push_back({dialog, message, arg, item});
}

inline void InstallScreenGui()
{
    // Clears the stack, item states and queue an earlier test left in the static before the
    // handlers start writing to it.
    TheScreen() = ScreenGui{};
    FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, [](const FakeCall* c) {
        Gui& g = TheGui();
        // The first dialog gets 100, the next 101. Closing leaves the name in the map, so the
        // count keeps rising, a handle is not handed out twice, and a close message queued for it
        // can still be matched to its callback.
        const int handle = 100 + static_cast<int>(g.dialogs.size());
        g.dialogs[handle] = Str(c, 1);
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = handle;
        Post(handle, GUI_MSG_OPEN);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_CLOSE, [](const FakeCall* c) {
        auto& v = TheScreen().visible;
        v.erase(std::remove(v.begin(), v.end(), c->slots[0].i), v.end());
        Post(c->slots[0].i, GUI_MSG_CLOSE);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_SHOW, [](const FakeCall* c) {
        auto& v = TheScreen().visible;
        const int d = c->slots[0].i;
        // Showing a dialog that is already visible fails with 1: it keeps its place in the stack
        // and its modal flag, and gets no second activation.
        if (std::find(v.begin(), v.end(), d) != v.end())
            return 1;
        v.push_back(d);
        TheScreen().modal[d] = c->slots[1].i;
        Post(d, GUI_MSG_ACTIVATE);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_HIDE, [](const FakeCall* c) {
        auto& v = TheScreen().visible;
        const int d = c->slots[0].i;
        // Must be read before the erase below. With {100, 101} visible, hiding 101 deactivates it
        // and reactivates 100, while hiding 100 only deactivates 100.
        const bool wasTop = !v.empty() && v.back() == d;
        v.erase(std::remove(v.begin(), v.end(), d), v.end());
        Post(d, GUI_MSG_DEACTIVATE);
        // The argument 1 tells a dialog uncovered again from one just shown, which gets 0.
        if (wasTop && !v.empty())
            Post(v.back(), GUI_MSG_ACTIVATE, 1);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_STATE, [](const FakeCall* c) {
        const int item = c->slots[0].i;
        Control* p = ControlOf(item);
        if (!p)
            return 1;
        // The length test comes first because the subtraction is unsigned and would wrap for a
        // shorter name. A control named just "_TAB" does not count as a tab.
        const bool tab = p->name.size() > 4 && p->name.substr(p->name.size() - 4) == "_TAB";
        if (tab && c->slots[1].i == 1) {
            Gui& g = TheGui();
            // Controls know their dialog by name, so the handle is searched for. The map runs in
            // ascending order and the loop does not stop, so a dialog opened twice resolves to its
            // latest handle.
            int dialog = 0;
            for (const auto& d : g.dialogs)
                if (d.second == p->dialog)
                    dialog = d.first;
            for (size_t i = 0; i < g.controls.size(); ++i) {
                // Item handles are the control's index plus one, the same rule HandleOf uses.
                const int other = static_cast<int>(i) + 1;
                const Control& o = g.controls[i];
                if (other != item && o.dialog == p->dialog && TheScreen().state[other] == 1 && o.name.size() > 4 &&
                    o.name.substr(o.name.size() - 4) == "_TAB") {
                    // Pressing one tab releases the pressed tabs of the same dialog. Their
                    // messages, with argument 1, are queued ahead of the new tab's message with
                    // argument 0, so the old page is told before the new one.
                    TheScreen().state[other] = 0;
                    Post(dialog, GUI_MSG_TAB, 1, o.name);
                }
            }
            Post(dialog, GUI_MSG_TAB, 0, p->name);
        }
        // Stored before the queued tab messages are pumped, so their callbacks already see the new
        // state.
        TheScreen().state[item] = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT_ID, [](const FakeCall* c) {
        if (Control* p = ControlOf(c->slots[0].i)) {
            // The leading # lets a test tell a text set by its id from literal text.
            p->text = std::string("#") + Str(c, 1);
            p->textSet = true;
        }
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_ENABLE_ITEM, [](const FakeCall* c) {
        TheScreen().enabled[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SHOW_ITEM, [](const FakeCall* c) {
        if (Control* p = ControlOf(c->slots[0].i))
            p->hidden = false;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_EDIT_SET_OPTION, [](const FakeCall* c) {
        TheScreen().editSize[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    // The box holds what the test typed into its text, cut at the box's
    // size less two as the GUI's typing stops.
    FakeEngineSetHandler(EC_GUI_EDIT_GET_TEXT, [](const FakeCall* c) {
        char* out = static_cast<char*>(const_cast<void*>(c->slots[2].p));
        // Terminated before the lookup, so a caller that ignores the error reads an empty string.
        // The buffer must hold at least one byte.
        out[0] = '\0';
        const Control* p = ControlOf(c->slots[0].i);
        if (!p)
            return 1;
        std::string text = p->text;
        const auto size = TheScreen().editSize.find(c->slots[0].i);
        // A box of size 32 returns at most 30 characters, and a box that was never given a size is
        // not cut here. The copy below is also limited by the caller's buffer.
        if (size != TheScreen().editSize.end() && text.size() > static_cast<size_t>(size->second - 2))
            text.resize(static_cast<size_t>(size->second - 2));
        std::snprintf(out, static_cast<size_t>(c->slots[1].i), "%s", text.c_str());
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_SELECTION, [](const FakeCall* c) {
        const Control* p = ControlOf(c->slots[0].i);
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = p ? p->selected : -1;
        return p ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_TEXT, [](const FakeCall* c) {
        TheScreen().cells[c->slots[0].i][c->slots[1].i][c->slots[2].i] = Str(c, 3);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_CELL_TEXT, [](const FakeCall* c) {
        char* out = static_cast<char*>(const_cast<void*>(c->slots[4].p));
        out[0] = '\0';
        const Control* p = ControlOf(c->slots[0].i);
        const int row = c->slots[1].i, column = c->slots[2].i;
        // Rows are bounded by the list's entries, so text stored for a row that was not added
        // cannot be read back.
        if (!p || row < 0 || row >= static_cast<int>(p->entries.size()))
            return 1;
        // Column 0 is the entry itself and the other columns come from cells, where one that was
        // never written reads as empty.
        const std::string text =
            column == 0 ? p->entries[static_cast<size_t>(row)] : TheScreen().cells[c->slots[0].i][row][column];
        std::snprintf(out, static_cast<size_t>(c->slots[3].i), "%s", text.c_str());
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_DATA, [](const FakeCall* c) {
        // The column in slot 2 is left out of the key, so a row holds one value whichever column
        // it was set through.
        TheScreen().data[c->slots[0].i][c->slots[1].i] = c->slots[3].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_CELL_DATA, [](const FakeCall* c) {
        const auto& rows = TheScreen().data[c->slots[0].i];
        // A row without data reports -1 together with the result 1.
        const auto r = rows.find(c->slots[1].i);
        *static_cast<int*>(const_cast<void*>(c->slots[3].p)) = r == rows.end() ? -1 : r->second;
        return r == rows.end() ? 1 : 0;
    });
    FakeEngineSetHandler(EC_DRW_POLY, [](const FakeCall* c) {
        const float* p = static_cast<const float*>(c->slots[0].p);
        // Copies the twelve floats, because the caller's array need not outlive the call while
        // tests read the draw list afterwards.
        TheScreen().draws.push_back({EC_DRW_POLY, std::vector<float>(p, p + 12), c->slots[1].i, ""});
        return 0;
    });
    FakeEngineSetHandler(EC_DRW_RECT_FILLED, [](const FakeCall* c) {
        TheScreen().draws.push_back(
            {EC_DRW_RECT_FILLED, {c->slots[0].f, c->slots[1].f, c->slots[2].f, c->slots[3].f}, c->slots[4].i, ""});
        return 0;
    });
    FakeEngineSetHandler(EC_FNT_DRAW_TEXT_JUSTIFIED, [](const FakeCall* c) {
        TheScreen().draws.push_back({EC_FNT_DRAW_TEXT_JUSTIFIED,
                                     {c->slots[1].f, c->slots[2].f, c->slots[3].f, static_cast<float>(c->slots[6].i)},
                                     c->slots[4].i,
                                     Str(c, 5)});
        return 0;
    });
}

using Proc = int (*)(int, int, int, const char*);

// Gives null for a name not in the table. A dialog added to the garage needs a line here, or Pump
// silently drops its messages and Send reports a failure.
inline Proc ProcOf(const std::string& dialog)
{
    static const std::map<std::string, Proc> procs = {
        {"idd_garage", GarGarageProc},
        {"idd_setup_copyfrom", GarSetupCopyFromProc},
        {"idd_setup_save", GarSetupSaveProc},
        {"idd_setup_saveconfirm", GarSaveConfirmProc},
        {"idd_setup_defaultsaveconfirm", GarDefaultSaveConfirmProc},
        {"idd_setup_delete", GarSetupDeleteProc},
        {"idd_setup_overwrite", GarSetupOverwriteProc},
        {"idd_setup_notes", GarSetupNotesProc},
        {"idd_setup_export", GarSetupExportProc},
        {"idd_setup_export_overwrite", GarSetupExportOverwriteProc},
        {"idd_setup_shared", GarSetupSharedProc},
        {"idd_garage_general", GarGeneralTabProc},
        {"idd_garage_general2", GarGeneralTab2Proc},
        {"idd_garage_suspensions", GarSuspensionTabProc},
        {"idd_garage_suspensions2", GarSuspensionTab2Proc},
        {"idd_garage_drivetrain", GarDrivetrainTabProc},
        {"idd_garage_drivetrain2", GarDrivetrainTab2Proc},
        {"idd_garage_drivetrain3", GarDrivetrainTab3Proc},
        {"idd_garage_others", GarOthersTabProc},
        {"idd_garage_others2", GarOthersTab2Proc},
        {"idd_garage_ecu", GarEcuTabProc},
    };
    const auto p = procs.find(dialog);
    return p == procs.end() ? nullptr : p->second;
}

// Hands the queued messages to their dialogs' callbacks, as the GUI runtime
// does between frames.
inline void Pump()
{
    // Callbacks may post more while the queue drains, and those messages are handled in the same
    // call. The limit of 1000 ends the loop when callbacks keep triggering each other, leaving the
    // rest queued.
    for (int guard = 0; guard < 1000 && !TheScreen().posted.empty(); ++guard) {
        // Taken as a copy and popped before the call, because the callback can push to the queue
        // and the item string has to stay alive until it returns.
        const Posted m = TheScreen().posted.front();
        TheScreen().posted.pop_front();
        if (const Proc proc = ProcOf(DialogName(m.dialog)))
            proc(m.dialog, m.message, m.arg, m.item.c_str());
    }
}

// Enter opens the garage, and Send, Click, SpinTo and Pick then call a dialog's callback directly
// and pump what it posted. Type and SelectRow only change a control, so the test must follow them
// with a message before the garage reads the change.
class GarageScreenTest : public GarageTest {
protected:
    void SetUp() override
    {
        // Runs first because the lines below need bike_ and the base state.
        GarageTest::SetUp();
        for (int op : {EC_BIKE_GET_STATE, EC_BIKE_APPLY_SETUP, EC_BIKE_GET_TELEMETRY, EC_BIKE_RESPAWN_HELD,
                       EC_BIKE_RESET_TYRE_SETS})
            FakeEnginePassThrough(op);
        InstallScreenGui();
        gLocalSetup = gGarageSetup;
        gLocalSetup.garageBike = bike_;
        for (SharedSetupSlot& s : gSharedSetups)
            s = SharedSetupSlot{};
    }
    void TearDown() override
    {
        // Cleared before the garage is left, so a failure a test arranged does not reach the
        // leaving code or the next test.
        PlatFileSetFailHook(nullptr);
        // The registry's slots outlive a test.
        if (gGarageDialogs.garage)
            GarSetupScreenLeave();
        // Messages queued while leaving are dropped, not delivered, since the garage they belong
        // to is gone.
        TheScreen().posted.clear();
        GarageTest::TearDown();
    }
    void Enter()
    {
        GarSetupScreenEnter(0);
        Pump();
    }
    // Names of closed dialogs stay in the map, so a match counts only if the garage still holds
    // that handle. Returns 0 when there is none.
    int Dialog(const std::string& name) const
    {
        for (const auto& d : TheGui().dialogs)
            if (d.second == name && IsOpen(d.first))
                return d.first;
        return 0;
    }
    // A dialog missing from this list is treated as closed by Dialog and therefore by Send, so a
    // new one has to be added here as well as in ProcOf.
    static bool IsOpen(int handle)
    {
        const GarageDialogs& g = gGarageDialogs;
        for (int h :
             {g.garage, g.copyFrom, g.save, g.saveConfirm, g.defaultSaveConfirm, g.deleteSetup, g.overwrite, g.notes,
              g.exportSetup, g.shared, g.general, g.suspensions, g.drivetrain, g.others, g.ecu, gGarageExportOverwrite})
            if (h == handle)
                return true;
        return false;
    }
    // A message to a dialog of the open garage, then what it posted.
    int Send(const std::string& dialog, int message, int arg = 0, const char* item = "")
    {
        const int d = Dialog(dialog);
        const Proc proc = ProcOf(dialog);
        if (d == 0 || proc == nullptr) {
            // A non-fatal failure: the test goes on with a result of 0.
            ADD_FAILURE() << "no open dialog " << dialog;
            return 0;
        }
        const int result = proc(d, message, arg, item);
        // Follow-up messages are delivered before returning, so the caller checks the settled
        // state, while the result is that of the first message alone.
        Pump();
        return result;
    }
    int Click(const std::string& dialog, const char* item) { return Send(dialog, GUI_MSG_CLICK, 0, item); }
    int SpinTo(const std::string& dialog, const char* item, int right)
    {
        return Send(dialog, GUI_MSG_SPIN, right, item);
    }
    bool Visible(const std::string& dialog) const
    {
        const auto& v = TheScreen().visible;
        return std::find(v.begin(), v.end(), Dialog(dialog)) != v.end();
    }
    // The modal dialog on top, else "idd_garage" while it is shown.
    std::string Top() const
    {
        const auto& v = TheScreen().visible;
        for (auto d = v.rbegin(); d != v.rend(); ++d)
            if (TheScreen().modal[*d] == 1)
                return DialogName(*d);
        return Visible("idd_garage") ? "idd_garage" : "";
    }
    // Chooses a pull-down entry as the rider does.
    void Pick(const std::string& dialog, const char* item, const std::string& entry)
    {
        Control& c = Ctl(dialog, item);
        // The selection is set before the message, as the callback may read it from the list
        // instead of the argument. If entries repeat, the last match wins. A failed assertion
        // leaves this helper, not the calling test.
        c.selected = -1;
        for (size_t i = 0; i < c.entries.size(); ++i)
            if (c.entries[i] == entry)
                c.selected = static_cast<int>(i);
        ASSERT_GE(c.selected, 0) << entry;
        Send(dialog, GUI_MSG_PULL, c.selected, item);
    }
    void Type(const std::string& dialog, const char* item, const std::string& text) { Ctl(dialog, item).text = text; }
    void SelectRow(const std::string& dialog, const char* item, const std::string& text)
    {
        Control& c = Ctl(dialog, item);
        c.selected = -1;
        for (size_t i = 0; i < c.entries.size(); ++i)
            if (c.entries[i] == text)
                c.selected = static_cast<int>(i);
        ASSERT_GE(c.selected, 0) << text;
    }
    // Does not pump, so whatever the update posts waits for the next Send or Enter.
    void Frame() { GarSetupScreenUpdate(); }
    static int HandleOf(const std::string& dialog, const char* name)
    {
        Control& c = Ctl(dialog, name);
        // The distance from the first control plus one, so the first control has handle 1.
        return static_cast<int>(&c - &TheGui().controls[0]) + 1;
    }
    std::string Error(const std::string& dialog) { return Ctl(dialog, "ID_ERROR").text; }
    // Saves setup as a file of this track under name, outside the garage.
    void SaveFile(const char* name, const BikeSetup& setup)
    {
        // Made relative to the working directory while the file is written under dir_, so the two
        // agree only while dir_ is the working directory.
        std::filesystem::create_directories(Folder());
        ASSERT_EQ(EngBikeSaveSetup(bike_, &setup, (dir_ + "/" + Folder() + "/" + name).c_str()), 0);
    }
    // Here file includes the track folder, unlike the bare name SaveFile takes. The load result is
    // not checked, so a test must compare the returned values.
    BikeSetup Load(const std::string& file)
    {
        BikeSetup s{};
        EngBikeLoadSetup(bike_, &s, (dir_ + "/" + file).c_str());
        return s;
    }
};

} // namespace garage_test
