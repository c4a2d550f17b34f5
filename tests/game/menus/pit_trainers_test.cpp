// The trainer dialogs of the time-trial pit against the fake engine and the
// real trainer code. A trainer file here is its bare header (the recordings'
// contents are the engine's); the profile trainer of the rider's category
// gives the session a best lap at start.
#include "tests/support/rider_slots.h"
#include "tests/game/menus/front_fixture.h"

#include <tuple>

#include "engine/platform/plat_file.h"
#include "game/multiplayer/cli_client.h"
#include "game/shell/server_data.h"
#include "game/shell/time_text.h"
#include "game/trainer/trr_laps.h"

namespace front_test {
namespace {

// What the fake GUI keeps for the services it lacks by itself, keyed by item handle.
// InstallTrainerEngine starts it afresh for each test.
struct ListState {
    std::map<std::pair<int, int>, int> rowData; // (list, row) -> value
    std::map<int, int> sliders;                 // item -> position
    std::map<int, int> enabled;                 // item -> last enable flag
    std::map<int, int> state;                   // item -> last state
    // Raised before use, so the first recording is 1 and 0 is never handed out.
    int nextRecording = 0;
    int freed = 0;
};

ListState& TheLists()
{
    static ListState lists;
    return lists;
}

// Gives 0 on success and 1 on failure, as the engine calls do. It opens through the platform
// layer, so the fail hook applies to trainer files as well. A short read is a failure: a file of 4
// bytes cannot fill a header.
int FileIo(const char* path, const char* mode, void* data, int size)
{
    FILE* f = PlatFileOpen(path, mode);
    if (!f)
        return 1;
    const size_t n = mode[0] == 'r' ? std::fread(data, 1, static_cast<size_t>(size), f)
                                    : std::fwrite(data, 1, static_cast<size_t>(size), f);
    // The close stands first in the condition, so the file is closed even when the count is short,
    // and a write that fails only on closing is reported too.
    const int failed = std::fclose(f) != 0 || n != static_cast<size_t>(size);
    return failed;
}

// Picks out one trainer by name, so other files, the profile among them, can still be written
// while the hook is set.
int FailNamed(int op, const char* path)
{
    return op == PLAT_FILE_OPEN_WRITE && std::string(path).find("failing") != std::string::npos;
}

std::string TimeText(float seconds)
{
    char text[TXT_TIME_TEXT_SIZE];
    TxtFormatLapTime(text, seconds);
    return text;
}

// Called after the base set-up, so that these handlers are the ones in force. Each one finds its
// arguments by slot number, in the order of the engine call.
void InstallTrainerEngine()
{
    TheLists() = ListState{};
    FakeEngineSetHandler(EC_TRN_CREATE, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = ++TheLists().nextRecording;
        return 0;
    });
    FakeEngineSetHandler(EC_TRN_FREE, [](const FakeCall*) {
        ++TheLists().freed;
        return 0;
    });
    // Only the header is read; the recording handle in slot 0 is not used.
    FakeEngineSetHandler(EC_TRN_LOAD, [](const FakeCall* c) {
        return FileIo(garage_test::Str(c, 1), "rb", const_cast<void*>(c->slots[4].p), c->slots[5].i);
    });
    // There is no recording handle in this call, so each slot number is one lower than for a load.
    FakeEngineSetHandler(EC_TRN_READ_HEADER, [](const FakeCall* c) {
        return FileIo(garage_test::Str(c, 0), "rb", const_cast<void*>(c->slots[3].p), c->slots[4].i);
    });
    // A refused open leaves the old file as it was, which the overwrite test relies on.
    FakeEngineSetHandler(EC_TRN_SAVE, [](const FakeCall* c) {
        return FileIo(garage_test::Str(c, 1), "wb", const_cast<void*>(c->slots[4].p), c->slots[5].i);
    });
    // The checksums of the loaded track. A trainer fits only if its header holds the same 11 and
    // 22, which Header() fills in by default.
    FakeEngineSetHandler(EC_PHY_TRACK_GET_CHECKSUMS, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = 11;
        *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = 22;
        return 0;
    });
    // The list services the stand-in GUI lacks: selection, row values, cell
    // texts read back, deleted rows; edit texts, sliders, enable and state.
    FakeEngineSetHandler(EC_GUI_LIST_GET_SELECTION, [](const FakeCall* c) {
        const garage_test::Control* p = garage_test::ControlOf(c->slots[0].i);
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = p ? p->selected : -1;
        return p ? 0 : 1;
    });
    FakeEngineSetHandler(EC_GUI_LIST_GET_CELL_TEXT, [](const FakeCall* c) {
        char* out = static_cast<char*>(const_cast<void*>(c->slots[4].p));
        const garage_test::Control* p = garage_test::ControlOf(c->slots[0].i);
        std::snprintf(out, static_cast<size_t>(c->slots[3].i), "%s",
                      p ? CellText(*p, c->slots[1].i, c->slots[2].i).c_str() : "");
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_LIST_SET_ROW_DATA, [](const FakeCall* c) {
        TheLists().rowData[{c->slots[0].i, c->slots[1].i}] = c->slots[2].i;
        return 0;
    });
    // A missing row gives 0, which is a valid slot number as well, so the result has to tell the
    // two apart.
    FakeEngineSetHandler(EC_GUI_LIST_GET_ROW_DATA, [](const FakeCall* c) {
        const auto d = TheLists().rowData.find({c->slots[0].i, c->slots[1].i});
        *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = d == TheLists().rowData.end() ? 0 : d->second;
        return d == TheLists().rowData.end() ? 1 : 0;
    });
    // Removing a row moves the rows below it up, and their values must move with them or each
    // would point to its neighbour's slot.
    FakeEngineSetHandler(EC_GUI_LIST_DELETE_ROW, [](const FakeCall* c) {
        garage_test::Control* p = garage_test::ControlOf(c->slots[0].i);
        const int row = c->slots[1].i;
        if (!p || row < 0 || row >= static_cast<int>(p->entries.size()))
            return 1;
        p->entries.erase(p->entries.begin() + row);
        // Nothing is selected after a delete, so a second Remove in a row has no row to work on.
        p->selected = -1;
        // Built as a new map, because changing keys during the walk would upset it. With row 3
        // deleted, rows 0 to 2 and other lists are copied as they are, the value of row 3 is
        // dropped and row 4 becomes row 3.
        std::map<std::pair<int, int>, int> moved;
        for (const auto& [key, value] : TheLists().rowData)
            if (key.first != c->slots[0].i || key.second < row)
                moved[key] = value;
            else if (key.second > row)
                moved[{key.first, key.second - 1}] = value;
        TheLists().rowData = moved;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_EDIT_GET_TEXT, [](const FakeCall* c) {
        const garage_test::Control* p = garage_test::ControlOf(c->slots[0].i);
        std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[2].p)), static_cast<size_t>(c->slots[1].i), "%s",
                      p ? p->text.c_str() : "");
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SLIDER_SET_VALUE, [](const FakeCall* c) {
        TheLists().sliders[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    // A slider that was never set reads as 0, which is its left end and not the middle.
    FakeEngineSetHandler(EC_GUI_SLIDER_GET_VALUE, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = TheLists().sliders[c->slots[0].i];
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_ENABLE_ITEM, [](const FakeCall* c) {
        TheLists().enabled[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_STATE, [](const FakeCall* c) {
        TheLists().state[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 2047, "<%s>", garage_test::Str(c, 0));
        return 0;
    });
}

// Rider 7 on "alpha" (Superbike) at "park", whose profile trainer of 90 s
// the trainer code loads at start; the pit entered.
class PitTrainersTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        InstallTrainerEngine();
        // Has the same name as the bike "beta" but another category, so that a bike name alone can
        // lead to the wrong trainer file.
        Add(&gBikes, Bike("delta", "Beta 600", {"Classic"}, ""));
        CliClearSlots();
        gLocalRiderSlot = 1;
        EditSlot(0, [&](RiderSlot& slot) {
            slot.inUse = 1;
            slot.raceNumber = 7;
            StrCopy(slot.bikeId, sizeof slot.bikeId, "alpha");
        });
        gCliServerData = ServerData{};
        StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "park");
        std::filesystem::create_directories(dir_ + "/user/trainers");
        std::filesystem::create_directories(dir_ + "/user/profiles/rider/trainers");
        // The file name is track and category. It must be in place before TrrStart, which takes
        // the 90 s from it.
        Trainer("user/profiles/rider/trainers/park_Superbike.trn", Header("alpha", 90));
        GamScreenReset();
        MenuBindEntries();
    }
    void TearDown() override
    {
        // Dropped before the screens are left, because leaving them writes the profile.
        PlatFileSetFailHook(nullptr);
        GamScreenLeaveAll();
        GamScreenReset();
        // Runs also for tests that never started the trainers, so stopping without a start has to
        // be harmless.
        TrrStop();
        CliClearSlots();
        gCliServerData = ServerData{};
        FrontTest::TearDown();
    }
    // The defaults describe a trainer that fits the loaded track, so a test changes just the one
    // field it is about. Everything not named is zero.
    static TrainerHeader Header(const char* bike, float lapTime, const char* track = "park", const char* layout = "",
                                int check2 = 22)
    {
        TrainerHeader h{};
        StrCopy(h.track, sizeof h.track, track);
        StrCopy(h.layout, sizeof h.layout, layout);
        StrCopy(h.bikeFolder, sizeof h.bikeFolder, bike);
        h.trackCheck1 = 11;
        h.trackCheck2 = check2;
        h.lapTime = lapTime;
        return h;
    }
    // The file is the header exactly as it lies in memory, the same bytes FileIo reads back.
    void Trainer(const std::string& file, const TrainerHeader& h)
    {
        Write(file, std::string(reinterpret_cast<const char*>(&h), sizeof h));
    }
    TrainerHeader Saved(const std::string& file) const
    {
        TrainerHeader h{};
        const std::string bytes = Read(file);
        EXPECT_EQ(bytes.size(), sizeof h) << file;
        // Copies no more than was read: a short file fails the size check above, and the rest of
        // the header stays zero.
        std::memcpy(&h, bytes.data(), std::min(bytes.size(), sizeof h));
        return h;
    }
    // Without the start no profile trainer is loaded and the session has no best lap. The dialog
    // handles are valid only after the push.
    void Open(bool start = true)
    {
        if (start) {
            ASSERT_EQ(TrrStart(), 0);
        }
        ASSERT_EQ(GamScreenPushLayer("race", "time_trial", 0), 0);
        tab_ = DialogOf("idd_trainer");
        save_ = DialogOf("idd_trainer_save");
        overwrite_ = DialogOf("idd_trainer_overwrite");
        add_ = DialogOf("idd_trainer_add");
    }
    static int Handle(const char* dialog, const char* name)
    {
        garage_test::Control& c = Ctl(dialog, name);
        return static_cast<int>(&c - &garage_test::TheGui().controls[0]) + 1;
    }
    bool Shown(int dialog) const { return TheExtra().shown.count(dialog) != 0; }
    // Showing a dialog in the fake only notes it down, so the activation that fills its lists is
    // sent by hand.
    void Show(int dialog, DialogHandler proc)
    {
        TheExtra().shown[dialog] = 1;
        proc(dialog, GUI_MSG_ACTIVATE, 0, "");
    }
    // The name is put into the field first, because the dialog reads it from there. Then comes
    // either the OK button or an edit message with value 1, which confirms the text.
    int Save(const char* name, int message = GUI_MSG_CLICK)
    {
        Ctl("idd_trainer_save", "ID_TRAINERNAME").text = name;
        return message == GUI_MSG_CLICK ? PitTrainerSaveProc(save_, GUI_MSG_CLICK, 0, "ID_OK")
                                        : PitTrainerSaveProc(save_, GUI_MSG_EDIT, 1, "ID_TRAINERNAME");
    }
    static std::string Error(const char* dialog) { return Ctl(dialog, "ID_ERROR").text; }
    int tab_ = 0, save_ = 0, overwrite_ = 0, add_ = 0;
};

TEST_F(PitTrainersTest, SaveWithoutABestLapIsGreyed)
{
    Open(false);
    PitTrainerProc(tab_, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(TheLists().enabled[Handle("idd_trainer", "ID_SAVE")], 0);
    EXPECT_EQ(Ctl("idd_trainer", "ID_TEXT").text, "");
    // The click counts as handled but opens nothing: the dialog code checks for a best lap itself
    // and does not rely on the greyed button.
    EXPECT_EQ(PitTrainerProc(tab_, GUI_MSG_CLICK, 0, "ID_SAVE"), 1);
    EXPECT_FALSE(Shown(save_));
}

TEST_F(PitTrainersTest, SavingNamesOverwritingAndRefusals)
{
    // Its bike and time both differ from those of the session, so the checks below can tell the
    // old file from a replaced one.
    Trainer("user/trainers/lap.trn", Header("beta", 99));
    Open();
    PitTrainerProc(tab_, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(TheLists().enabled[Handle("idd_trainer", "ID_SAVE")], 1);
    // Greyed because no row is selected, not because of the best lap.
    EXPECT_EQ(TheLists().enabled[Handle("idd_trainer", "ID_REMOVE")], 0);
    EXPECT_EQ(Ctl("idd_trainer", "ID_TEXT").text, TimeText(90));
    EXPECT_EQ(PitTrainerProc(tab_, GUI_MSG_CLICK, 0, "ID_SAVE"), 1);
    EXPECT_EQ(TheExtra().shown[save_], 1);
    Show(save_, PitTrainerSaveProc);
    // The list shows file names without their ending.
    EXPECT_EQ(Ctl("idd_trainer_save", "ID_LIST").entries, std::vector<std::string>{"lap"});
    // State 1 puts the typing into the name field as soon as the dialog opens.
    EXPECT_EQ(TheLists().state[Handle("idd_trainer_save", "ID_TRAINERNAME")], 1);

    // Refused names write nothing and keep the dialog with its error line.
    const std::string longName(100, 'n');
    // Refused are the empty name, the parent folder, both path separators, a control character, a
    // leading star and a name that is too long. The star would look like the mark of a profile
    // trainer in the add list.
    for (const char* bad : {"", "..", "a/b", "a\\b", "tab\there", "*star", longName.c_str()}) {
        EXPECT_EQ(Save(bad), 1);
        EXPECT_TRUE(Shown(save_)) << bad;
        EXPECT_EQ(Error("idd_trainer_save"), "#trainer_error_name") << bad;
        EXPECT_FALSE(Shown(overwrite_));
    }
    // Still only lap.trn, so none of the refused names left a file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ + "/user/trainers"), {}), 1);

    // A name that exists, whatever its case, asks; No returns to the save.
    Save("Lap");
    // The question takes the place of the save dialog; the two are not open together.
    EXPECT_FALSE(Shown(save_));
    EXPECT_EQ(TheExtra().shown[overwrite_], 1);
    EXPECT_EQ(PitTrainerOverwriteProc(overwrite_, GUI_MSG_CLICK, 0, "ID_NO"), 1);
    EXPECT_FALSE(Shown(overwrite_));
    EXPECT_EQ(TheExtra().shown[save_], 1);
    EXPECT_EQ(Saved("user/trainers/lap.trn").lapTime, 99.0f);
    // A double click on a listed name goes straight to the question; Yes
    // replaces the file.
    Show(save_, PitTrainerSaveProc);
    Ctl("idd_trainer_save", "ID_LIST").selected = 0;
    // Value 0 is a single click, which only copies the name into the field; value 1 is the double
    // click.
    EXPECT_EQ(PitTrainerSaveProc(save_, GUI_MSG_LIST_SELECT, 0, "ID_LIST"), 1);
    EXPECT_EQ(Ctl("idd_trainer_save", "ID_TRAINERNAME").text, "lap");
    EXPECT_FALSE(Shown(overwrite_));
    EXPECT_EQ(PitTrainerSaveProc(save_, GUI_MSG_LIST_SELECT, 1, "ID_LIST"), 1);
    EXPECT_FALSE(Shown(save_));
    EXPECT_EQ(TheExtra().shown[overwrite_], 1);
    EXPECT_EQ(PitTrainerOverwriteProc(overwrite_, GUI_MSG_CLICK, 0, "ID_YES"), 1);
    EXPECT_FALSE(Shown(overwrite_));
    EXPECT_FALSE(Shown(save_));
    // The 90 s of the session have replaced the 99 s, and the bike has changed with them.
    EXPECT_EQ(Saved("user/trainers/lap.trn").lapTime, 90.0f);
    EXPECT_STREQ(Saved("user/trainers/lap.trn").bikeFolder, "alpha");

    // A new name saves at once, from the button or the confirmed edit.
    Show(save_, PitTrainerSaveProc);
    EXPECT_EQ(Save("fresh"), 1);
    EXPECT_FALSE(Shown(save_));
    EXPECT_EQ(Saved("user/trainers/fresh.trn").lapTime, 90.0f);
    Show(save_, PitTrainerSaveProc);
    EXPECT_EQ(Save("typed", GUI_MSG_EDIT), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/user/trainers/typed.trn"));

    // A save the file layer refuses keeps the dialog with its error line,
    // also when it comes after the question.
    PlatFileSetFailHook(FailNamed);
    Show(save_, PitTrainerSaveProc);
    Save("failing");
    EXPECT_TRUE(Shown(save_));
    EXPECT_EQ(Error("idd_trainer_save"), "#trainer_error_write");
    // Lifted while the test places the file itself, then set again for the save.
    PlatFileSetFailHook(nullptr);
    Trainer("user/trainers/failing.trn", Header("alpha", 50));
    PlatFileSetFailHook(FailNamed);
    // The file now exists, so the same name leads to the question first and the write fails only
    // after Yes.
    Save("failing");
    EXPECT_EQ(TheExtra().shown[overwrite_], 1);
    PitTrainerOverwriteProc(overwrite_, GUI_MSG_CLICK, 0, "ID_YES");
    EXPECT_TRUE(Shown(save_));
    // Opening the dialog again activates it, and the error line has to survive that.
    PitTrainerSaveProc(save_, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(Error("idd_trainer_save"), "#trainer_error_write");
    // The refused write has not touched the old trainer.
    EXPECT_EQ(Saved("user/trainers/failing.trn").lapTime, 50.0f);
    EXPECT_EQ(PitTrainerSaveProc(save_, GUI_MSG_ESCAPE, 0, ""), 1);
    EXPECT_FALSE(Shown(save_));
    PlatFileSetFailHook(nullptr);
    // Escape in the name field, which types from the start, leaves too.
    Show(save_, PitTrainerSaveProc);
    // An edit message with value 2 means that the typing was broken off.
    EXPECT_EQ(PitTrainerSaveProc(save_, GUI_MSG_EDIT, 2, "ID_TRAINERNAME"), 1);
    EXPECT_FALSE(Shown(save_));
    Show(add_, PitTrainerAddProc);
    EXPECT_EQ(PitTrainerAddProc(add_, GUI_MSG_EDIT, 2, "ID_TRAINERNAME"), 1);
    EXPECT_FALSE(Shown(add_));
}

// Case does not matter, but the name must be a plain one: "../trainers/lap" would lead to the
// existing file and still counts as missing. Null and empty names give 0.
TEST_F(PitTrainersTest, TrainerExistsThroughTheResolver)
{
    Trainer("user/trainers/lap.trn", Header("alpha", 80));
    for (const auto& [name, exists] : std::vector<std::pair<const char*, int>>{
             {"lap", 1}, {"Lap", 1}, {"LAP", 1}, {"lapx", 0}, {"", 0}, {"../trainers/lap", 0}, {nullptr, 0}})
        EXPECT_EQ(PitTrainerExists(name), exists) << (name ? name : "null");
}

TEST_F(PitTrainersTest, AddListOffersOnlyTrainersOfThisTrack)
{
    // Recorded on another bike, yet offered: in the shared folder only track, layout and checksums
    // decide.
    Trainer("user/trainers/mine.trn", Header("beta", 81));
    Trainer("user/trainers/other.trn", Header("alpha", 82, "hills"));
    // One checksum is 23 instead of 22, so the track has the right name but another surface.
    Trainer("user/trainers/surface.trn", Header("alpha", 83, "park", "", 23));
    Trainer("user/trainers/layout.trn", Header("alpha", 84, "park", "short"));
    // The reader must stop at the end of the field by itself, as no terminator comes before it.
    TrainerHeader endless = Header("alpha", 85);
    std::memset(endless.track, 'p', sizeof endless.track); // no end within its field
    Trainer("user/trainers/endless.trn", endless);
    // Shorter than a header, so reading it fails and the file is passed over.
    Write("user/trainers/short.trn", "tiny");
    // Profile trainers: another category's is offered by its bike's name;
    // the own category's, a missing bike's and one whose name loads another
    // file are not.
    Trainer("user/profiles/rider/trainers/park_Supersport.trn", Header("beta", 86));
    Trainer("user/profiles/rider/trainers/park_Gone.trn", Header("gone", 87));
    // The bike "delta" is called "Beta 600" like "beta", so its row would load the Supersport
    // file.
    Trainer("user/profiles/rider/trainers/park_Classic.trn", Header("delta", 88));
    Trainer("user/profiles/rider/trainers/park_Second.trn", Header("gamma", 89));
    Open();
    Show(add_, PitTrainerAddProc);
    const garage_test::Control& list = Ctl("idd_trainer_add", "ID_LIST");
    std::vector<std::string> rows;
    for (size_t r = 0; r < list.entries.size(); ++r)
        rows.push_back(list.entries[r] + " " + CellText(list, static_cast<int>(r), 1));
    // The order of files in a folder is not fixed, so both sides are compared sorted. The star
    // marks a trainer from the profile.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"* Beta 600 " + TimeText(86), "mine " + TimeText(81)}));
}

TEST_F(PitTrainersTest, AddingRemovingAndTheEleventh)
{
    Trainer("user/trainers/mine.trn", Header("beta", 81));
    Open();
    Show(add_, PitTrainerAddProc);
    // Controls by name each time: the stand-in's table grows as items are
    // found.
    auto list = []() -> garage_test::Control& { return Ctl("idd_trainer_add", "ID_LIST"); };
    auto trainers = []() -> garage_test::Control& { return Ctl("idd_trainer", "ID_LIST"); };
    ASSERT_EQ(list().entries.size(), 1u);
    // The first click of a row does nothing; OK loads it.
    list().selected = 0;
    EXPECT_EQ(PitTrainerAddProc(add_, GUI_MSG_LIST_SELECT, 0, "ID_LIST"), 1);
    EXPECT_TRUE(Shown(add_));
    EXPECT_EQ(PitTrainerAddProc(add_, GUI_MSG_CLICK, 0, "ID_OK"), 1);
    EXPECT_FALSE(Shown(add_));
    // A handle is a place in the table and stays good when the table grows, unlike a reference.
    const int tabList = Handle("idd_trainer", "ID_LIST");
    ASSERT_EQ(trainers().entries.size(), 1u);
    EXPECT_EQ(trainers().entries[0], "mine");
    EXPECT_EQ(CellText(trainers(), 0, 1), TimeText(81));
    // The row value is the trainer slot the row stands for, here slot 0.
    EXPECT_EQ((TheLists().rowData[{tabList, 0}]), 0);
    EXPECT_TRUE(gTrainerSlots[0].inUse);
    // Nine more by double clicks fill the ten slots; the eleventh is refused
    // and the dialog stays with its error line.
    for (int i = 1; i < TRR_SLOTS; ++i) {
        // The same file is loaded each time: a trainer may take more than one slot.
        Show(add_, PitTrainerAddProc);
        list().selected = 0;
        PitTrainerAddProc(add_, GUI_MSG_LIST_SELECT, 1, "ID_LIST");
    }
    ASSERT_EQ(trainers().entries.size(), 10u);
    EXPECT_EQ((TheLists().rowData[{tabList, 9}]), 9);
    Show(add_, PitTrainerAddProc);
    list().selected = 0;
    PitTrainerAddProc(add_, GUI_MSG_CLICK, 0, "ID_OK");
    EXPECT_TRUE(Shown(add_));
    EXPECT_EQ(Error("idd_trainer_add"), "#trainer_error_load");
    EXPECT_EQ(trainers().entries.size(), 10u);
    EXPECT_EQ(PitTrainerAddProc(add_, GUI_MSG_CLICK, 0, "ID_CANCEL"), 1);
    EXPECT_FALSE(Shown(add_));

    // Remove frees the selected row's slot through the trainer code and the
    // next load takes it.
    trainers().selected = 3;
    PitTrainerProc(tab_, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(TheLists().enabled[Handle("idd_trainer", "ID_REMOVE")], 1);
    // Earlier steps may have freed recordings already, so only the difference counts.
    const int freed = TheLists().freed;
    EXPECT_EQ(PitTrainerProc(tab_, GUI_MSG_CLICK, 0, "ID_REMOVE"), 1);
    EXPECT_EQ(TheLists().freed, freed + 1);
    EXPECT_FALSE(gTrainerSlots[3].inUse);
    EXPECT_EQ(trainers().entries.size(), 9u);
    // Row 3 now stands for slot 4. From here on row and slot numbers differ, so the slot must be
    // read from the row value.
    EXPECT_EQ((TheLists().rowData[{tabList, 3}]), 4);
    EXPECT_EQ(PitTrainerProc(tab_, GUI_MSG_CLICK, 0, "ID_REMOVE"), 1) << "nothing selected";
    EXPECT_EQ(trainers().entries.size(), 9u);
    Show(add_, PitTrainerAddProc);
    list().selected = 0;
    PitTrainerAddProc(add_, GUI_MSG_CLICK, 0, "ID_OK");
    EXPECT_TRUE(gTrainerSlots[3].inUse);
    // The new row goes to the end of the list but takes the gap: row 9 stands for slot 3.
    EXPECT_EQ((TheLists().rowData[{tabList, 9}]), 3);

    // The tab lists the loaded slots when it opens again.
    GamScreenLeaveAll();
    GamScreenReset();
    Open();
    // The fake list is not emptied by a reset, so the ten rows of the first opening are followed
    // by ten new ones. The slots were kept while the pit was closed.
    EXPECT_EQ(Ctl("idd_trainer", "ID_LIST").entries.size(), 20u) << "rows of both openings";
}

TEST_F(PitTrainersTest, LeadSliderAndEnableReachTheProfile)
{
    // The position is 100 + 100 * lead, held within 0 to 200: 0.25 gives 125, while 5 would give
    // 600 and stops at 200.
    const struct {
        float stored;
        int position;
    } opens[] = {{0.0f, 100}, {-1.0f, 0}, {1.0f, 200}, {0.25f, 125}, {5.0f, 200}, {-7.0f, 0}};
    const int slider = Handle("idd_trainer", "ID_LEAD");
    for (const auto& o : opens) {
        gProfileSettings.trainerLead = o.stored;
        GamScreenReset();
        Open(false);
        EXPECT_EQ(TheLists().sliders[slider], o.position) << o.stored;
        GamScreenLeaveAll();
    }
    GamScreenReset();
    // The openings above have written the profile on closing. It is removed so that a write before
    // the next close would show.
    std::filesystem::remove(dir_ + "/user/profiles/rider/profile.ini");
    gProfileSettings.trainer = 0;
    Open(false);
    EXPECT_EQ(TheLists().state[Handle("idd_trainer", "ID_ENABLE")], 0);
    // The way back is (position - 100) / 100 seconds. The last move, 150, is the one that must
    // reach the profile as 0.5.
    const struct {
        int position;
        const char* label;
    } moves[] = {{100, "0.00 <CC_Sec>"}, {0, "-1.00 <CC_Sec>"}, {200, "1.00 <CC_Sec>"}, {150, "0.50 <CC_Sec>"}};
    for (const auto& m : moves) {
        TheLists().sliders[slider] = m.position;
        EXPECT_EQ(PitTrainerProc(tab_, GUI_MSG_SLIDER, 0, "ID_LEAD"), 1);
        EXPECT_EQ(Ctl("idd_trainer", "ID_LEADLABEL").text, m.label);
    }
    // The click turns the setting over, from the 0 set above to 1.
    EXPECT_EQ(PitTrainerProc(tab_, GUI_MSG_CHECKBOX, 0, "ID_ENABLE"), 1);
    EXPECT_EQ(gProfileSettings.trainer, 1);
    EXPECT_EQ(Profile().find("trainer"), std::string::npos) << "written only at close";
    // Leaving the pit writes both settings in one go.
    GamScreenLeaveAll();
    EXPECT_NE(Profile().find("trainer=1"), std::string::npos) << Profile();
    EXPECT_NE(Profile().find("trainer_lead=0.5"), std::string::npos) << Profile();
}

} // namespace
} // namespace front_test
