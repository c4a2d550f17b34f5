// The front-end pages' tests: a small catalogue made in the test (two bikes
// in two categories and a third in both, their paints, two rider models of
// two types, two helmets, animation sets of both types, a missing paint), a
// profile folder in a fresh folder, the garage tests' stand-in GUI with the
// few more services these pages use, and the screens' own handlers bound to
// the shell's table.
#pragma once

#include "tests/game/menus/garage_fixture.h"

#include <tuple>

#include "game/menus/menus.h"
#include "game/menus/pit.h"
#include "game/menus/rsu_race.h"
#include "game/menus/rsu_testing.h"
#include "game/menus/rsu_track.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "interface/input_records.h"

namespace front_test {

using garage_test::Ctl;
using garage_test::Selected;

// One write to a list cell. Writes are appended rather than replaced, so several may exist for the
// same row and column.
struct Cell {
    int row, column;
    std::string text;
};

// List cells written past the stand-in's rows, and the focus calls.
struct Extra {
    std::map<int, std::vector<Cell>> cells; // by item handle
    std::vector<std::string> focus;         // "+ID_X" set, "-ID_X" cleared
    std::map<int, int> shown;               // dialog handle -> show flags
    std::string image, imageExtra;          // the last bitmap image set
};

// Shared by all tests of the process; InstallFrontGui puts it back to empty.
inline Extra& TheExtra()
{
    static Extra extra;
    return extra;
}

// An unknown handle gives "", so a focus call on one is logged as a bare "+" or "-".
inline std::string ItemName(int handle)
{
    garage_test::Control* c = garage_test::ControlOf(handle);
    return c ? c->name : "";
}

// The pages' handlers by dialog name: as the GUI does, the opening message
// reaches a dialog's handler before the open returns and the closing one as
// it closes.
inline DialogHandler ProcOf(const std::string& dialog)
{
    // Names are matched exactly, case included, as "IDD_SPLASH" beside the lower-case ones shows.
    // A dialog that is not listed still opens, but no handler gets its messages.
    static const std::map<std::string, DialogHandler> procs = {
        {"main_menu", MenuMainProc},
        {"exit_confirm", MenuExitConfirmProc},
        {"idd_corruptedpaints", MenuCorruptedPaintsProc},
        {"idd_bikechoose", MenuBikeChooseProc},
        {"idd_bikechoose2", MenuBikeChooseProc},
        {"idd_bestlaps", MenuBestLapsProc},
        {"idd_bestoverall", MenuBestOverallProc},
        {"idd_bikeinfo", MenuBikeInfoProc},
        {"connection_dialog", MenuConnectionProc},
        {"idd_datamismatch", MenuDataMismatchProc},
        {"idd_multi_pit", PitMultiProc},
        {"idd_race_info", PitRaceInfoProc},
        {"idd_race_results", PitRaceResultsProc},
        {"idd_race_analysis", PitAnalysisProc},
        {"idd_raceexit", PitExitConfirmProc},
        {"idd_testingday_pit", PitTestingDayProc},
        {"idd_testingday_info", PitTestingDayInfoProc},
        {"idd_testingday_results", PitTestingDayResultsProc},
        {"idd_photo", MenuPhotoProc},
        {"idd_dummy", MenuPhotoInputProc},
        {"testing_pit", PitTimeTrialProc},
        {"idd_eventinfo", PitEventInfoProc},
        {"idd_laps", PitLapsProc},
        {"idd_testingexit", PitTestingExitProc},
        {"idd_trainer", PitTrainerProc},
        {"idd_trainer_save", PitTrainerSaveProc},
        {"idd_trainer_overwrite", PitTrainerOverwriteProc},
        {"idd_trainer_add", PitTrainerAddProc},
        {"idd_track_info_pit", RsuTrackInfoPitProc},
        {"idd_track_image", RsuTrackImageProc},
        {"idd_track_info", RsuTrackInfoProc},
        {"IDD_SPLASH", MenuSplashProc},
        {"idd_testing_setup", RsuTestingSetupProc},
        {"idd_testing_set", RsuConditionsProc},
        {"idd_race_setup", RsuRaceSetupProc},
        {"idd_host_racesetup", RsuHostRaceSetupProc},
    };
    const auto p = procs.find(dialog);
    return p == procs.end() ? nullptr : p->second;
}

// Has to run after FakeEngineStart, which would wipe the scripts. The garage tests' handlers go in
// first, and since the last script set for an opcode wins, those below replace them where both
// answer the same one.
inline void InstallFrontGui()
{
    garage_test::InstallGui();
    TheExtra() = Extra{};
    FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, [](const FakeCall* c) {
        garage_test::Gui& g = garage_test::TheGui();
        // Handles count up from 100: with no dialogs known the first is 100, the next 101. The
        // close handler below leaves the entry in place, so a closed dialog's number is not given
        // out again by this count.
        const int handle = 100 + static_cast<int>(g.dialogs.size());
        g.dialogs[handle] = garage_test::Str(c, 1);
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = handle;
        // The name is registered and the handle written to the caller's variable before the
        // handler runs, so code reached from the opening message can already use both.
        if (DialogHandler proc = ProcOf(g.dialogs[handle]))
            proc(handle, GUI_MSG_OPEN, 0, "");
        return 0;
    });
    // A closed dialog loses its show flags but keeps its name, so DialogOf still finds it
    // afterwards.
    FakeEngineSetHandler(EC_GUI_DIALOG_CLOSE, [](const FakeCall* c) {
        garage_test::Gui& g = garage_test::TheGui();
        const auto d = g.dialogs.find(c->slots[0].i);
        TheExtra().shown.erase(c->slots[0].i);
        if (d != g.dialogs.end())
            if (DialogHandler proc = ProcOf(d->second))
                proc(d->first, GUI_MSG_CLOSE, 0, "");
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_TEXT, [](const FakeCall* c) {
        // Added at the end, so the order of the writes is kept and CellText can pick the latest.
        TheExtra().cells[c->slots[0].i].push_back({c->slots[1].i, c->slots[2].i, garage_test::Str(c, 3)});
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_TRUNCATE, [](const FakeCall* c) {
        // Taking the smaller size means the list can shrink but not grow: 5 entries cut to 3 leave
        // 3, and cut to 8 leave 5.
        if (garage_test::Control* p = garage_test::ControlOf(c->slots[0].i))
            p->entries.resize(std::min(p->entries.size(), static_cast<size_t>(c->slots[1].i)));
        // Cell texts are dropped only when the list is emptied; a cut to some other length leaves
        // them.
        if (c->slots[1].i == 0)
            TheExtra().cells.erase(c->slots[0].i);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_BITMAP_SET_IMAGE, [](const FakeCall* c) {
        TheExtra().image = garage_test::Str(c, 1);
        TheExtra().imageExtra = garage_test::Str(c, 2);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_FOCUS_ITEM, [](const FakeCall* c) {
        // Sets and clears go into one list, so a test can check their order as well as which items
        // they touched.
        TheExtra().focus.push_back("+" + ItemName(c->slots[0].i));
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_CLEAR_FOCUS_ITEM, [](const FakeCall* c) {
        TheExtra().focus.push_back("-" + ItemName(c->slots[0].i));
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_SHOW, [](const FakeCall* c) {
        // A dialog has an entry only while it is shown: hiding or closing it removes the entry, so
        // a missing key differs from flags of 0.
        TheExtra().shown[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_HIDE, [](const FakeCall* c) {
        TheExtra().shown.erase(c->slots[0].i);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT_ID, [](const FakeCall* c) {
        if (garage_test::Control* p = garage_test::ControlOf(c->slots[0].i)) {
            // The "#" marks a text set by its key: the key gar_error_name reads as
            // "#gar_error_name", which a test can tell from the same words set as plain text.
            p->text = std::string("#") + garage_test::Str(c, 1);
            p->textSet = true;
        }
        return 0;
    });
    // Calendar times are days since the epoch times 86400 here, so a date
    // reads back as given: 2026-03-04 is day 20516.
    FakeEngineSetHandler(EC_SYS_GET_LOCAL_DATE, [](const FakeCall* c) {
        // The division drops the time of day, so each second of day 20516, from 1772582400 on,
        // gives 2026, 3 and 4. Other days give 2026, 1 and 1.
        const int days = *static_cast<const int*>(c->slots[0].p) / 86400;
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = 2026;
        *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = days == 20516 ? 3 : 1;
        *static_cast<int*>(const_cast<void*>(c->slots[3].p)) = days == 20516 ? 4 : 1;
        return 0;
    });
}

// The text of a list cell as last written; "" when none was.
inline std::string CellText(const garage_test::Control& list, int row, int column)
{
    for (size_t i = 0; i < garage_test::TheGui().controls.size(); ++i) {
        if (&garage_test::TheGui().controls[i] != &list)
            continue;
        const auto cells = TheExtra().cells.find(static_cast<int>(i) + 1);
        std::string text;
        // Column 0 starts from the row's own entry, which a cell write to the same place then
        // replaces. Other columns start empty.
        if (column == 0 && row >= 0 && row < static_cast<int>(list.entries.size()))
            text = list.entries[static_cast<size_t>(row)];
        // Goes through all the writes without stopping at a match, so the latest one for the cell
        // decides.
        if (cells != TheExtra().cells.end())
            for (const Cell& c : cells->second)
                if (c.row == row && c.column == column)
                    text = c.text;
        return text;
    }
    return "";
}

// The network client and item states an event's pit reads and sets, kept by
// InstallPitNet's handlers.
struct PitNet {
    int summary = 4; // the client's state: 4 in the world
    // Handed out as it stands at each call, so a test can change it between two steps of a page.
    int privileges = 0;
    std::map<int, int> enabled;                       // item handle -> last enable flag
    std::map<int, bool> shown;                        // item handle -> shown (true) or hidden
    std::map<std::tuple<int, int, int>, int> colours; // (list, row, column) -> colour index
    std::vector<unsigned char> request;               // the last change request's bytes
};

// One instance for the process, which InstallPitNet resets. A test therefore sets its own values
// after that call, not before.
inline PitNet& ThePitNet()
{
    static PitNet net;
    return net;
}

// Also language texts as "<key>".
inline void InstallPitNet()
{
    // Like InstallFrontGui, this needs FakeEngineStart to have run. Its handlers take the place of
    // earlier scripts for the same opcodes, so it belongs after InstallFrontGui.
    ThePitNet() = PitNet{};
    FakeEngineSetHandler(EC_NET_CLIENT_GET_STATE, [](const FakeCall* c) {
        // The service has four output slots. The first gets the client's state, and the other
        // three are written as 0 so that the caller does not read unset values.
        for (int i = 0; i < 4; ++i)
            *static_cast<int*>(const_cast<void*>(c->slots[i].p)) = i == 0 ? ThePitNet().summary : 0;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_PRIVILEGES, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = ThePitNet().privileges;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_SEND_CHANGE_REQUEST, [](const FakeCall* c) {
        const auto* bytes = static_cast<const unsigned char*>(c->slots[0].p);
        // The bytes are copied during the call, so the test can look at them after the sender's
        // buffer is gone. A second request replaces the first.
        ThePitNet().request.assign(bytes, bytes + c->slots[1].i);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_ENABLE_ITEM, [](const FakeCall* c) {
        ThePitNet().enabled[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SHOW_ITEM, [](const FakeCall* c) {
        ThePitNet().shown[c->slots[0].i] = true;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_HIDE_ITEM, [](const FakeCall* c) {
        // Hiding stores false instead of removing the entry, so a test can tell a hidden item from
        // one that was neither shown nor hidden.
        ThePitNet().shown[c->slots[0].i] = false;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_COLOR_INDEX, [](const FakeCall* c) {
        ThePitNet().colours[{c->slots[0].i, c->slots[1].i, c->slots[2].i}] = c->slots[3].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        // A key of "title" comes back as "<title>", so a test sees which key a page looked up
        // without a language file. At most 2047 bytes are written, terminator included, and the
        // caller's buffer has to have room for the text.
        std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 2047, "<%s>", garage_test::Str(c, 0));
        return 0;
    });
}

template <typename T> void Add(CatArray<T>* cat, T item)
{
    CatArrayAppend(cat, item);
}

// Starts from a zeroed record, so fields not set here are 0 or empty. The caller keeps the number
// of categories within b.categories, and an empty paint means that the bike names no default.
inline BikeInfo Bike(const char* folder, const char* name, std::vector<const char*> categories, const char* paint)
{
    BikeInfo b{};
    StrCopy(b.folder, sizeof b.folder, folder);
    StrCopy(b.name, sizeof b.name, name);
    b.categoryCount = static_cast<int>(categories.size());
    for (size_t i = 0; i < categories.size(); ++i)
        StrCopy(b.categories[i], sizeof b.categories[i], categories[i]);
    StrCopy(b.defaultPaint, sizeof b.defaultPaint, paint);
    StrCopy(b.logo, sizeof b.logo, "logo.tga");
    StrCopy(b.root, sizeof b.root, "root/");
    return b;
}

// owner is the position of the paint's bike, rider model or helmet in its own array, so it depends
// on the order in which SetUp adds them.
inline PaintInfo Paint(int owner, const char* file, const char* name)
{
    PaintInfo p{};
    p.owner = owner;
    StrCopy(p.file, sizeof p.file, file);
    StrCopy(p.name, sizeof p.name, name);
    StrCopy(p.root, sizeof p.root, "root/");
    return p;
}

// Gives each test a started fake engine, the front-end GUI and a filled catalogue. The catalogue
// and settings are globals that outlive a test, so whatever SetUp or a test adds to them has to be
// undone in TearDown.
class FrontTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The start clears every script, so it has to come before the file services and GUI
        // handlers are installed.
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        InstallFrontGui();
        std::filesystem::create_directories("user/profiles/rider");
        StrCopy(gGameFolders.userDir, sizeof gGameFolders.userDir, (dir_ + "/user/").c_str());
        StrCopy(gGameFolders.profileName, sizeof gGameFolders.profileName, "rider");
        // Settings and filter are assigned afresh because earlier tests in the same process may
        // have changed them.
        gProfileSettings = ProfileSettings{};
        StrCopy(gProfileSettings.name, sizeof gProfileSettings.name, "Ann");
        gBikeChoiceFilter = BikeChoiceFilter{};

        // Catalogue order is display-name order.
        Add(&gBikes, Bike("alpha", "Alpha 1000", {"Superbike"}, "red"));
        Add(&gBikes, Bike("beta", "Beta 600", {"Supersport"}, ""));
        // Gamma's default paint "nowhere" matches none of the paints below, and no paint has owner
        // 2, so it covers a default that cannot be found. Beta above names no default at all, and
        // alpha's "red" exists.
        Add(&gBikes, Bike("gamma", "Gamma 750", {"Superbike", "Supersport"}, "nowhere"));
        // The names must be spelled as in the bikes' own category lists, since the text is what
        // both records share.
        for (const char* c : {"Superbike", "Supersport"}) {
            BikeCategory cat{};
            StrCopy(cat.name, sizeof cat.name, c);
            Add(&gBikeCategories, cat);
        }
        // Owner 0 is alpha, with two paints, and owner 1 is beta, with one. Adding a bike in front
        // of them would shift these numbers.
        Add(&gBikePaints, Paint(0, "red", "Racing Red"));
        Add(&gBikePaints, Paint(0, "blue", "Deep Blue"));
        Add(&gBikePaints, Paint(1, "white", "Snow White"));

        Add(&gRiderModels, Rider("road", "Road Rider", "sport"));
        Add(&gRiderModels, Rider("classic", "Classic Rider", "vintage"));
        Add(&gHelmets, Helmet("fullface", "Full Face"));
        Add(&gHelmets, Helmet("open", "Open Face"));
        // The type is what an animation shares with a rider model: "sport" has two sets for Road
        // Rider and "vintage" one for Classic Rider. Here the type comes before the name, whereas
        // Rider takes it last.
        Add(&gAnimations, Animation("tuck", "sport", "Tucked In"));
        Add(&gAnimations, Animation("hangoff", "sport", "Hang Off"));
        Add(&gAnimations, Animation("upright", "vintage", "Upright"));
        // Owners count within gRiderModels here and within gHelmets below, so 0 is Road Rider in
        // the one and Full Face in the other.
        Add(&gRiderPaints, Paint(0, "leather", "Black Leather"));
        Add(&gRiderPaints, Paint(1, "tweed", "Tweed"));
        Add(&gHelmetPaints, Paint(0, "stripe", "Stripe"));
        Add(&gHelmetPaints, Paint(1, "gold", "Gold"));
    }
    void TearDown() override
    {
        // The engine goes first and the base class's clean-up last, the reverse of SetUp.
        FakeEngineStop();
        CatArrayFree(&gBikes);
        CatArrayFree(&gBikeCategories);
        CatArrayFree(&gBikePaints);
        CatArrayFree(&gRiderModels);
        CatArrayFree(&gHelmets);
        CatArrayFree(&gAnimations);
        CatArrayFree(&gRiderPaints);
        CatArrayFree(&gHelmetPaints);
        // SetUp puts nothing in these two arrays, but AddTrack or the code under test may have,
        // and the next test would otherwise start with those entries.
        CatArrayFree(&gTracks);
        CatArrayFree(&gCorruptPaints);
        gGameFolders.userDir[0] = '\0';
        gGameFolders.profileName[0] = '\0';
        gProfileSettings = ProfileSettings{};
        TempFolderTest::TearDown();
    }
    static RiderModelInfo Rider(const char* folder, const char* name, const char* type)
    {
        RiderModelInfo r{};
        StrCopy(r.folder, sizeof r.folder, folder);
        StrCopy(r.name, sizeof r.name, name);
        StrCopy(r.type, sizeof r.type, type);
        return r;
    }
    static HelmetInfo Helmet(const char* folder, const char* name)
    {
        HelmetInfo h{};
        StrCopy(h.folder, sizeof h.folder, folder);
        StrCopy(h.name, sizeof h.name, name);
        return h;
    }
    static AnimationInfo Animation(const char* folder, const char* type, const char* name)
    {
        AnimationInfo a{};
        StrCopy(a.folder, sizeof a.folder, folder);
        StrCopy(a.riderType, sizeof a.riderType, type);
        StrCopy(a.name, sizeof a.name, name);
        return a;
    }
    // Tracks are kept in the order of the calls. SetUp adds none, so a test that needs tracks
    // calls this itself.
    static void AddTrack(const char* id, const char* layout, const char* shortName)
    {
        TrackInfo t{};
        StrCopy(t.id, sizeof t.id, id);
        StrCopy(t.layout, sizeof t.layout, layout);
        StrCopy(t.shortName, sizeof t.shortName, shortName);
        CatArrayAppend(&gTracks, t);
    }
    // The dialog handle the stand-in gave the named dialog last.
    static int DialogOf(const std::string& name)
    {
        int handle = 0;
        // Does not stop at the first match, so of several openings of one dialog the entry met
        // last counts. 0 means that it was not opened.
        for (const auto& d : garage_test::TheGui().dialogs)
            if (d.second == name)
                handle = d.first;
        return handle;
    }
    // Reads the file on disk, so it shows what the code has saved and not what gProfileSettings
    // holds in memory.
    std::string Profile() const { return Read("user/profiles/rider/profile.ini"); }
    void PutProfile(const std::string& text) { Write("user/profiles/rider/profile.ini", text); }
};

} // namespace front_test
