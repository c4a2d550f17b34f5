// The garage's tests run in a fresh folder that holds the user folder
// ("user/") and a content root ("content/") with the demo bike's own setup
// folder. The recording fake engine hands files, listings, INI, documents
// and the setup services to the real engine, where the demo bike rides in
// world 1; pull-downs, lists and item texts are kept by a small stand-in
// for the GUI here, which names its items after their dialog and control.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/bike/bike_create.h"
#include "engine/core/str.h"
#include "engine/physics/phys_world.h"
#include "game/menus/garage.h"
#include "game/multiplayer/cli_client.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace garage_test {

// One control of the stand-in GUI.
struct Control {
    // Together these identify a control. Names are compared without regard to case, dialog names
    // exactly.
    std::string dialog, name;
    std::string text; // what SetItemText wrote
    // Tells a control that was given an empty text from one that was never written.
    bool textSet = false;
    bool hidden = false;
    std::vector<std::string> entries; // pull-down entries or list rows
    // Index into entries, or -1 while nothing is selected.
    int selected = -1;                // pull-down entry
};

struct Gui {
    // Dialog name by handle. Two handles opened under one name lead to the same controls.
    std::map<int, std::string> dialogs;
    std::vector<Control> controls; // handle = index + 1
};

// One shared instance, which the handlers reach without capturing anything and the tests read
// directly.
inline Gui& TheGui()
{
    static Gui gui;
    return gui;
}

// Gives the order as a sign: zero for a match in the lookups, above zero for a swap in PullSort.
inline int CompareFolded(const std::string& a, const std::string& b)
{
    return StrICmp1252(a.c_str(), b.c_str());
}

// Handle 0, which FindItem gives for an unknown dialog, and any other number out of range yield
// null, so each handler decides what a missing control means.
inline Control* ControlOf(int handle)
{
    Gui& g = TheGui();
    return handle >= 1 && handle <= static_cast<int>(g.controls.size()) ? &g.controls[handle - 1] : nullptr;
}

// Points into the caller's memory without a copy, so the handlers store what they want to keep as
// a std::string.
inline const char* Str(const FakeCall* c, int slot)
{
    return static_cast<const char*>(c->slots[slot].p);
}

// Slot 0 is the dialog's handle, slot 1 the control's name and slot 2 receives the control's
// handle. A name not seen before is added instead of refused, so the code under test can use any
// control without the test declaring it. Only an unknown dialog fails, with 1 and handle 0.
inline int FindItem(const FakeCall* c)
{
    Gui& g = TheGui();
    const auto d = g.dialogs.find(c->slots[0].i);
    // The slots hold const pointers even where the call writes its result, hence the cast here and
    // in the handlers below.
    int* out = static_cast<int*>(const_cast<void*>(c->slots[2].p));
    *out = 0;
    if (d == g.dialogs.end())
        return 1;
    for (size_t i = 0; i < g.controls.size(); ++i)
        if (g.controls[i].dialog == d->second && CompareFolded(g.controls[i].name, Str(c, 1)) == 0) {
            *out = static_cast<int>(i) + 1;
            return 0;
        }
    Control control;
    control.dialog = d->second;
    control.name = Str(c, 1);
    g.controls.push_back(control);
    *out = static_cast<int>(g.controls.size());
    return 0;
}

// The GUI's pull-down sort: an exchange sort, so equal texts may trade
// places; mode bit 0 skips a leading '*'. The selected entry stays so.
inline int PullSort(const FakeCall* c)
{
    // An unknown control is an error, while an empty list passes through the loops and succeeds.
    Control* p = ControlOf(c->slots[0].i);
    if (!p)
        return 1;
    const bool skip = (c->slots[1].i & 1) != 0;
    auto key = [skip](const std::string& s) { return skip && !s.empty() && s[0] == '*' ? s.substr(1) : s; };
    std::vector<std::string>& e = p->entries;
    // Positions are sorted in place of the strings, so the selected entry can still be told from
    // others with the same text.
    std::vector<int> order(e.size());
    for (size_t i = 0; i < e.size(); ++i)
        order[i] = static_cast<int>(i);
    // With "b", "B", "a" the first round swaps "b" and "a", giving "a", "B", "b": the two equal
    // entries have changed places. A stable sort would not reproduce that.
    for (size_t j = 0; j < order.size(); ++j)
        for (size_t k = j + 1; k < order.size(); ++k)
            if (CompareFolded(key(e[static_cast<size_t>(order[j])]), key(e[static_cast<size_t>(order[k])])) > 0)
                std::swap(order[j], order[k]);
    std::vector<std::string> sorted;
    // Stays -1 when nothing was selected, since no position matches -1.
    int selected = -1;
    for (int i : order) {
        if (i == p->selected)
            selected = static_cast<int>(sorted.size());
        sorted.push_back(e[static_cast<size_t>(i)]);
    }
    e = sorted;
    p->selected = selected;
    return 0;
}

inline void InstallGui()
{
    TheGui() = Gui{};
    FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, [](const FakeCall* c) {
        Gui& g = TheGui();
        // Numbered by how many dialogs are open: the fixture's two take 100 and 101, so a test's
        // first one is 102. Control handles are looked up separately, so equal numbers don't
        // clash.
        const int handle = 100 + static_cast<int>(g.dialogs.size());
        g.dialogs[handle] = Str(c, 1);
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = handle;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_FIND_ITEM, FindItem);
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT, [](const FakeCall* c) {
        Control* p = ControlOf(c->slots[0].i);
        if (!p)
            return 1;
        p->text = Str(c, 1);
        p->textSet = true;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_HIDE_ITEM, [](const FakeCall* c) {
        if (Control* p = ControlOf(c->slots[0].i))
            p->hidden = true;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_PULL_CLEAR, [](const FakeCall* c) {
        if (Control* p = ControlOf(c->slots[0].i)) {
            p->entries.clear();
            // The old index would point at nothing, or at a different entry once the list is
            // filled again.
            p->selected = -1;
        }
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_PULL_ADD_ITEM, [](const FakeCall* c) {
        if (Control* p = ControlOf(c->slots[0].i))
            p->entries.push_back(Str(c, 1));
        return 0;
    });
    // Takes the first entry that matches without regard to case. When none does, it fails and
    // leaves the earlier selection as it was.
    FakeEngineSetHandler(EC_GUI_PULL_SELECT_TEXT, [](const FakeCall* c) {
        Control* p = ControlOf(c->slots[0].i);
        if (!p)
            return 1;
        for (size_t i = 0; i < p->entries.size(); ++i)
            if (CompareFolded(p->entries[i], Str(c, 1)) == 0) {
                p->selected = static_cast<int>(i);
                return 0;
            }
        return 1;
    });
    FakeEngineSetHandler(EC_GUI_PULL_GET_TEXT, [](const FakeCall* c) {
        char* out = static_cast<char*>(const_cast<void*>(c->slots[1].p));
        // Written first, so the caller gets an empty text for an unknown control or when nothing
        // is selected.
        out[0] = '\0';
        Control* p = ControlOf(c->slots[0].i);
        // Writes up to 512 bytes with the terminator, so the caller's buffer has to be that large.
        if (p && p->selected >= 0)
            std::snprintf(out, 512, "%s", p->entries[static_cast<size_t>(p->selected)].c_str());
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_PULL_SET_SORTED, PullSort);
    FakeEngineSetHandler(EC_GUI_LIST_TRUNCATE, [](const FakeCall* c) {
        if (Control* p = ControlOf(c->slots[0].i))
            p->entries.resize(std::min(p->entries.size(), static_cast<size_t>(c->slots[1].i)));
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_ADD_ROW, [](const FakeCall* c) {
        Control* p = ControlOf(c->slots[0].i);
        if (!p)
            return 1;
        // The text is in slot 2; slot 1 receives the new row's index, counted from zero.
        p->entries.push_back(Str(c, 2));
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = static_cast<int>(p->entries.size()) - 1;
        return 0;
    });
    // The language's words, as the kit writes them.
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        static const std::map<std::string, std::string> words = {
            {"cc_click", "click"}, {"cc_clicks", "clicks"}, {"cc_turn", "turn"}, {"cc_turns", "turns"}};
        // An unknown word gives question marks and an error code, so a wrong key shows up in the
        // compared text.
        const auto w = words.find(Str(c, 0));
        std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 2047, "%s",
                      w == words.end() ? "?????" : w->second.c_str());
        return w == words.end() ? 1 : 0;
    });
}

// The control of a dialog by name; one is made when the code never used it.
inline Control& Ctl(const std::string& dialog, const std::string& name)
{
    for (Control& c : TheGui().controls)
        if (c.dialog == dialog && CompareFolded(c.name, name) == 0)
            return c;
    Control control;
    control.dialog = dialog;
    control.name = name;
    TheGui().controls.push_back(control);
    // Good only until another control is added, which may move the vector's contents.
    return TheGui().controls.back();
}

inline std::string Selected(const Control& c)
{
    return c.selected >= 0 ? c.entries[static_cast<size_t>(c.selected)] : "";
}

// Built from the source folder because the tests run in a temporary one, where a relative path to
// the data would not be found.
const std::string kData = std::string(MORVALE_SOURCE_DIR) + "/data/";

// Builds the state the garage code expects to find in its globals: a real bike, folders,
// catalogues, the local rider's slot and a loaded setup. SetUp assigns or resets these for every
// test, so a test may change them freely.
class GarageTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // A failed ASSERT in SetUp skips the test's body, but TearDown still runs.
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        // The model has to be registered before a bike can be created from it.
        BikeRegisterModel();
        ASSERT_EQ(BikeCreate(&bike_, 1, (kData + "bikes/demo1000/demo1000.cfg").c_str(),
                             (kData + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                             (kData + "rider/racer.cfg").c_str(), 0, 0, 0),
                  0);
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // The setup calls reach the real engine, so the ranges and indexes the tests see come from
        // the demo bike's own files.
        for (int op :
             {EC_BIKE_LOAD_SETUP, EC_BIKE_SAVE_SETUP, EC_BIKE_SET_SETUP, EC_BIKE_GET_SETUP, EC_BIKE_GET_SETUP_RANGES})
            FakeEnginePassThrough(op);
        InstallGui();

        // The last folder matches the profile name set below, and relative paths land in the
        // test's temporary folder.
        std::filesystem::create_directories("user/profiles/rider");
        std::filesystem::create_directories("content/bikes/demo1000/setups");
        StrCopy(gGameFolders.userDir, sizeof gGameFolders.userDir, (dir_ + "/user/").c_str());
        StrCopy(gGameFolders.profileName, sizeof gGameFolders.profileName, "rider");
        gProfileSettings.units = 0;

        BikeInfo bike{};
        // The same name serves as the slot's bikeId and as the last part of Folder(), so the three
        // have to change together.
        StrCopy(bike.folder, sizeof bike.folder, "demo1000");
        StrCopy(bike.name, sizeof bike.name, "Demo 1000");
        StrCopy(bike.root, sizeof bike.root, (dir_ + "/content/").c_str());
        CatArrayAppend(&gBikes, bike);
        // Two entries share an id and differ only in the layout, which gives the tests a track
        // with a variant and another track beside it.
        AddTrack("morvalepark", "", "Morvale Park");
        AddTrack("morvalepark", "club", "Morvale Park Club");
        AddTrack("hillside", "", "Hillside");
        gCliServerData = ServerData{};
        StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "morvalepark");

        CliClearSlots();
        // A copy is edited and then stored with CliSetSlot.
        RiderSlot s = CliSlots()[0];
        s.inUse = 1;
        s.entityKey = 77;
        s.physicsBike = bike_;
        StrCopy(s.bikeId, sizeof s.bikeId, "demo1000");
        CliSetSlot(0, s);
        gLocalRiderSlot = 1;

        gGarageSetup = SetupSelection{};
        gGarageSetup.bike = bike_;
        EngBikeLoadSetup(bike_, &gGarageSetup.setup, "");
        // Kept apart so that a test can compare with the loaded setup after changing the working
        // one.
        defaults_ = gGarageSetup.setup;
        // Asked after loading, because the call is given the setup along with the bike.
        EngBikeGetSetupRanges(bike_, &gGarageSetup.setup, &gGarageSetupRanges);
        // Equal to the working setup and with the dirty flag at zero, so each test starts without
        // unsaved changes.
        gGarageBaseline = gGarageSetup.setup;
        gGarageDirty = 0;
        gGarageCompare = GarageCompare{};
        // Points at the working setup itself, so later edits are seen through it.
        gGarageSaveSource = &gGarageSetup.setup;
        gLocalSetup = SetupSelection{};
        // Cleared before the two dialogs are opened, which store their handles in it.
        gGarageDialogs = GarageDialogs{};
        EngGuiDialogOpen(&gGarageDialogs.garage, "idd_garage");
        EngGuiDialogOpen(&gGarageDialogs.copyFrom, "idd_setup_copyfrom");
    }
    void TearDown() override
    {
        FakeEngineStop();
        CliClearSlots();
        // The catalogues are globals that SetUp appends to; without this, entries would pile up
        // from test to test.
        CatArrayFree(&gBikes);
        CatArrayFree(&gTracks);
        gCliServerData = ServerData{};
        gGameFolders.userDir[0] = '\0';
        gGameFolders.profileName[0] = '\0';
        gProfileSettings.units = 0;
        PhyShutdown();
        // The base class goes last, the reverse of SetUp, where it came first.
        TempFolderTest::TearDown();
    }
    static void AddTrack(const char* id, const char* layout, const char* name)
    {
        TrackInfo t{};
        StrCopy(t.id, sizeof t.id, id);
        StrCopy(t.layout, sizeof t.layout, layout);
        StrCopy(t.name, sizeof t.name, name);
        CatArrayAppend(&gTracks, t);
    }
    // The setup folder of the current track, layout and bike, as a plain path.
    std::string Folder() const
    {
        std::string f = "user/profiles/rider/setups/" + std::string(gCliServerData.trackId) + "/";
        // The layout adds a level only when one is set: morvalepark alone gives
        // "setups/morvalepark/demo1000", with layout "club" it is
        // "setups/morvalepark/club/demo1000".
        if (gCliServerData.layoutId[0])
            f += std::string(gCliServerData.layoutId) + "/";
        return f + "demo1000";
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // Makes the missing parent folders first, then a file with a single character, for tests that
    // care only whether it exists.
    static void Touch(const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Write(path, "x");
    }
    // Filled in by BikeCreate; the rider's slot and the garage's selection refer to the same bike.
    int bike_ = 0;
    BikeSetup defaults_{};
};

} // namespace garage_test
