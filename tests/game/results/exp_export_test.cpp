// The client's export by hand against the recording fake engine, whose file,
// listing, INI and document services are the real ones in a fresh folder:
// the best-laps document over a records file, and the export and overwrite
// dialogs driven through their handlers as the dialog runtime would.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "game/results/exp_results.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The trailing slash lets a fixture's name be appended as it is.
const std::string kFixtures = MORVALE_SOURCE_DIR "/tests/fixtures/results/";

// An output argument arrives as a const pointer in its slot, so a handler takes the const off to
// store its result. This holds for slots in which the caller passed the address of a writable
// variable.
void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

// Compares a document byte for byte with the stored file. With MORVALE_WRITE_FIXTURES set,
// whatever its value, the document is stored instead and nothing is compared, so such a run proves
// nothing about the output. A failed ASSERT here leaves this helper; the calling test goes on.
void ExpectFixture(const std::string& name, const std::string& got)
{
    const std::string path = kFixtures + name;
    if (std::getenv("MORVALE_WRITE_FIXTURES")) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(got.data(), 1, got.size(), f);
        std::fclose(f);
        return;
    }
    // Binary mode keeps line endings as they are stored, so a change from one kind to the other
    // shows as a difference.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    std::string want;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        want.append(buffer, n);
    std::fclose(f);
    EXPECT_EQ(got, want) << name;
}

// Lets the export code write real files in the test's folder while the other services are faked.
// The three catalogues are globals that a test may replace, so they are saved before the body and
// put back after it.
class ExpExportTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // Local dates of the fixtures are UTC dates.
        FakeEngineSetHandler(EC_SYS_GET_LOCAL_DATE, [](const FakeCall* c) {
            // Slot 0 points at the time, slots 1 to 3 take year, month and day. tm_year counts
            // from 1900 and tm_mon from 0: 1700000000 gives 123 and 10, stored as 2023 and 11,
            // with day 14.
            const time_t t = *static_cast<const int*>(c->slots[0].p);
            std::tm tm{};
            // gmtime_r ignores the machine's time zone, so the dates in the stored documents match
            // wherever the tests run.
            gmtime_r(&t, &tm);
            *static_cast<int*>(Out(c, 1)) = tm.tm_year + 1900;
            *static_cast<int*>(Out(c, 2)) = tm.tm_mon + 1;
            *static_cast<int*>(Out(c, 3)) = tm.tm_mday;
            return 0;
        });
        gGameFolders.userDir[0] = '\0';
        savedTracks_ = gTracks;
        savedBikes_ = gBikes;
        savedCategories_ = gBikeCategories;
        // The request is a global too; a fresh one keeps the rider, folder and category of an
        // earlier test out of this one.
        gExportRequest = ExportRequest{};
    }
    void TearDown() override
    {
        // Cleared first, and here as well as in the tests, because a test that stops at a failed
        // ASSERT would leave its hook to fail file operations of the next one.
        PlatFileSetFailHook(nullptr);
        // The best-laps test points the catalogues at arrays local to its body, which are gone by
        // now; the globals must not keep those addresses.
        gTracks = savedTracks_;
        gBikes = savedBikes_;
        gBikeCategories = savedCategories_;
        FakeEngineStop();
        TempFolderTest::TearDown();
    }

    CatArray<TrackInfo> savedTracks_{};
    CatArray<BikeInfo> savedBikes_{};
    CatArray<BikeCategory> savedCategories_{};
};

// ---- Best laps ---------------------------------------------------------------------

TEST(ExpParseLapRecord, ReadsTimeAndCalendarTimeOrNothing)
{
    // Signs, an exponent, leading blanks and trailing text are accepted. A missing time stamp, a
    // decimal comma, "nan" and a stamp beyond the range of int (99999999999 against 2147483647)
    // are refused.
    const struct {
        const char* text;
        int ok;
        float seconds;
        int when;
    } cases[] = {
        {"97.5 1781449445", 1, 97.5f, 1781449445},
        {" \t61.25\t17 trailing", 1, 61.25f, 17},
        {"+1e2 +3", 1, 100.0f, 3},
        {"97.5", 0, 0.0f, 0},
        {"97,5 3", 0, 0.0f, 0},
        {"abc 5", 0, 0.0f, 0},
        {"nan 5", 0, 0.0f, 0},
        {"97.5 99999999999", 0, 0.0f, 0},
        {"", 0, 0.0f, 0},
    };
    for (const auto& c : cases) {
        // Both start at -1, a value no case expects, so the zeros of the refused cases prove that
        // the parser sets its outputs on failure too.
        float seconds = -1.0f;
        int when = -1;
        EXPECT_EQ(ExpParseLapRecord(c.text, &seconds, &when), c.ok) << c.text;
        EXPECT_EQ(seconds, c.seconds) << c.text;
        EXPECT_EQ(when, c.when) << c.text;
    }
}

// Three layouts (one without any record), three bikes of two categories: a
// tie on the ring, a value that does not parse on the short ring.
TEST_F(ExpExportTest, BestLapsOverallAndOneCategory)
{
    TrackInfo tracks[3] = {};
    // Id, layout and name. The first two share an id and differ by layout, which the records file
    // tells apart as the sections [ring] and [ring/short]; hill has no section at all.
    const char* ids[3][3] = {{"ring", "", "Ring"}, {"ring", "short", "Ring Short"}, {"hill", "", "Hill & Dale"}};
    for (int i = 0; i < 3; ++i) {
        StrCopy(tracks[i].id, sizeof tracks[i].id, ids[i][0]);
        StrCopy(tracks[i].layout, sizeof tracks[i].layout, ids[i][1]);
        StrCopy(tracks[i].name, sizeof tracks[i].name, ids[i][2]);
    }
    BikeInfo bikes[3] = {};
    // Folder, name and category. The folder is the key in the records file; the angle brackets in
    // the second name must reach the page escaped.
    const char* bikeTexts[3][3] = {
        {"b1", "Alpha 600", "Supersport"}, {"b2", "Beta <1000>", "Superbike"}, {"b3", "Gamma 1000", "Superbike"}};
    for (int i = 0; i < 3; ++i) {
        StrCopy(bikes[i].folder, sizeof bikes[i].folder, bikeTexts[i][0]);
        StrCopy(bikes[i].name, sizeof bikes[i].name, bikeTexts[i][1]);
        StrCopy(bikes[i].categories[0], sizeof bikes[i].categories[0], bikeTexts[i][2]);
        bikes[i].categoryCount = 1;
    }
    // The order here gives bestLapsBike its meaning: 0 is every bike, 1 is the first entry,
    // Superbike. With two entries, 3 lies past the end.
    BikeCategory categories[2] = {{"Superbike"}, {"Supersport"}};
    gTracks = {tracks, 3, 3};
    gBikes = {bikes, 3, 3};
    gBikeCategories = {categories, 2, 2};
    fs::create_directories("profiles/Pro");
    // On the ring b1 and b2 both have 97.5 seconds, written differently and with different time
    // stamps. Superbike leaves b1 out, so b2 at 97.5 stands against b3 at 99.0 with no tie. On the
    // short ring "fast" is no time, which leaves b3 with 61.25.
    Write("profiles/Pro/records.ini", "[ring]\n"
                                      "b1=97.5 1781449445\n"
                                      "b2=97.500 1781300000\n"
                                      "b3=99.0 1781000000\n"
                                      "[ring/short]\n"
                                      "b2=fast 1781000000\n"
                                      "b3=61.25 1700000000\n");
    gExportRequest.kind = EXPORT_DOC_BEST_LAPS;
    StrCopy(gExportRequest.riderName, sizeof gExportRequest.riderName, "Ann & <Bee>");
    StrCopy(gExportRequest.profileFolder, sizeof gExportRequest.profileFolder, "Pro");
    ASSERT_EQ(ExpHtmlWrite(EXPORT_DOC_BEST_LAPS, 7, "overall", 1), 0);
    ExpectFixture("bestlaps-overall.html", Read("exports/overall.html"));
    gExportRequest.bestLapsBike = 1;
    ASSERT_EQ(ExpHtmlWrite(EXPORT_DOC_BEST_LAPS, 7, "superbike", 1), 0);
    ExpectFixture("bestlaps-superbike.html", Read("exports/superbike.html"));
    // A category beyond the catalogue's reads as every bike; no records
    // file leaves every row with its name alone.
    gExportRequest.bestLapsBike = 3;
    ASSERT_EQ(ExpHtmlWrite(EXPORT_DOC_BEST_LAPS, 7, "beyond", 1), 0);
    // Compared with the page written at the start of this test, so that write must come first and
    // its file must stay untouched until here.
    EXPECT_EQ(Read("exports/beyond.html"), Read("exports/overall.html"));
    StrCopy(gExportRequest.profileFolder, sizeof gExportRequest.profileFolder, "Nobody");
    // Back to every bike, so the missing records file is the one thing that differs from the first
    // page.
    gExportRequest.bestLapsBike = 0;
    ASSERT_EQ(ExpHtmlWrite(EXPORT_DOC_BEST_LAPS, 7, "none", 1), 0);
    const std::string none = Read("exports/none.html");
    // 97.5 seconds would be shown as one minute and 37.5 seconds. Its absence shows that no record
    // of the earlier profile is left over, while the track's name is still there.
    EXPECT_EQ(none.find("1'37.500"), std::string::npos);
    EXPECT_NE(none.find("Hill &amp; Dale"), std::string::npos);
    // Texts that fill their fields whole are read no further (the writer
    // cuts the caption to its own field).
    std::memset(gExportRequest.riderName, 'R', sizeof gExportRequest.riderName);
    // Neither field has a terminator now, so code that looks for one would run on into whatever
    // follows the field.
    std::memset(gExportRequest.profileFolder, 'P', sizeof gExportRequest.profileFolder);
    ASSERT_EQ(ExpHtmlWrite(EXPORT_DOC_BEST_LAPS, 7, "full", 1), 0);
    // The caption is matched from its opening bracket to its closing tag, so exactly 99 letters
    // must stand between them; one more or one fewer fails.
    EXPECT_NE(Read("exports/full.html").find(">" + std::string(99, 'R') + "</CAPTION>"), std::string::npos);
}

TEST_F(ExpExportTest, WriteRefusesKindsNamesAndFailedDocuments)
{
    for (int kind : {-1, 9})
        EXPECT_EQ(ExpHtmlWrite(kind, 1, "x", 0), 1) << kind;
    // An empty name, the parent folder, both path separators and a wildcard: none may become a
    // file name.
    for (const char* name : {"", "..", "a/b", "a\\b", "*x"})
        EXPECT_EQ(ExpHtmlWrite(EXPORT_DOC_ENTRY_LIST, 1, name, 0), 1) << name;
    EXPECT_FALSE(fs::exists("exports/.html"));
    // Fails the write operation and lets the opening pass, so the export has already begun when it
    // fails. The check below then shows that no partial page is left under the final name.
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_WRITE ? 1 : 0; });
    EXPECT_EQ(ExpHtmlWrite(EXPORT_DOC_ENTRY_LIST, 1, "full", 0), 1) << "a disk that fills";
    PlatFileSetFailHook(nullptr);
    EXPECT_FALSE(fs::exists("exports/full.html"));
    // The same kind of document succeeds once the hook is gone, so the refusal above came from the
    // failed write and not from the request.
    EXPECT_EQ(ExpHtmlWrite(EXPORT_DOC_ENTRY_LIST, 1, "entries", 0), 0);
    EXPECT_TRUE(fs::exists("exports/entries.html"));
}

// ---- Dialogs -----------------------------------------------------------------------

// What the dialog runtime holds of the two dialogs: which are shown, the
// name box, the list's rows and selection, the error line.
struct Screen {
    // Keyed by dialog handle; a dialog never shown reads as false.
    std::map<int, bool> shown;
    std::vector<int> activations; // shown since the last message
    // What the export code reads back as the name box's text. Tests set it directly to stand for
    // typing, while nameBox holds the last text the code itself put there.
    std::string typed;
    std::vector<std::string> rows;
    // Row index, -1 for no selection.
    int selected = -1;
    std::string nameBox;
    std::string error;
};
// Global because the handlers below are lambdas without captures and have no other way to reach
// the test's state.
Screen gScreen;

// Items get handles from their names, as the runtime gives each its own.
std::vector<std::string> gItems;

// Turns a handle back into the item's name: the handle less the base is an index into gItems, so
// 0x30000002 is the third name looked up. A handle outside the list gives an empty name.
std::string ItemName(int item)
{
    const int index = item - 0x30000000;
    return index >= 0 && index < static_cast<int>(gItems.size()) ? gItems[index] : "";
}

// Plays the dialog runtime around the two real handlers. A test sets gScreen as a user would and
// calls Send; the handler's engine calls change gScreen, which the test then checks. Showing a
// dialog queues an activation, and Pump delivers it after the handler has returned.
class ExpDialogTest : public ExpExportTest {
protected:
    void SetUp() override
    {
        // The base starts the fake engine, so it must run before the handlers below are installed.
        ExpExportTest::SetUp();
        gScreen = Screen{};
        gItems.clear();
        FakeEngineSetHandler(EC_GUI_FIND_ITEM, [](const FakeCall* c) {
            // The first lookup of a name adds it and later ones find the same index, so an item
            // keeps its handle throughout a test. The dialog in slot 0 is not looked at: equal
            // names in both dialogs share a handle, and a name that no dialog has is still found.
            const std::string name = static_cast<const char*>(c->slots[1].p);
            int index = 0;
            while (index < static_cast<int>(gItems.size()) && gItems[index] != name)
                ++index;
            if (index == static_cast<int>(gItems.size()))
                gItems.push_back(name);
            *static_cast<int*>(Out(c, 2)) = 0x30000000 + index;
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_DIALOG_SHOW, [](const FakeCall* c) {
            gScreen.shown[c->slots[0].i] = true;
            // Queued, not delivered here: calling the dialog's handler from inside this call would
            // run it in the middle of the handler that asked for the show.
            gScreen.activations.push_back(c->slots[0].i);
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_DIALOG_HIDE, [](const FakeCall* c) {
            gScreen.shown[c->slots[0].i] = false;
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_EDIT_GET_TEXT, [](const FakeCall* c) {
            StrCopy(static_cast<char*>(Out(c, 2)), c->slots[1].i, gScreen.typed.c_str());
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT, [](const FakeCall* c) {
            // Setting the name box replaces what was typed as well, as in a real edit box. Texts
            // set on other items, apart from the error line, are dropped.
            const std::string item = ItemName(c->slots[0].i);
            const char* text = static_cast<const char*>(c->slots[1].p);
            if (item == "ID_EXPORTNAME")
                gScreen.nameBox = gScreen.typed = text;
            else if (item == "ID_ERROR")
                gScreen.error = text;
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT_ID, [](const FakeCall* c) {
            // The id is kept untranslated, so tests compare the error line with names such as
            // "export_error_write".
            if (ItemName(c->slots[0].i) == "ID_ERROR")
                gScreen.error = static_cast<const char*>(c->slots[1].p);
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_LIST_TRUNCATE, [](const FakeCall* c) {
            // Slot 1 is the number of rows to keep; 0 empties the list.
            gScreen.rows.resize(static_cast<size_t>(c->slots[1].i));
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_LIST_ADD_ROW, [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 1)) = static_cast<int>(gScreen.rows.size());
            // The row's index was taken from the size before this line, so the first row gets 0.
            gScreen.rows.emplace_back(static_cast<const char*>(c->slots[2].p));
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_LIST_GET_SELECTION, [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 1)) = gScreen.selected;
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_LIST_GET_CELL_TEXT, [](const FakeCall* c) {
            // A row outside the list, such as the -1 of no selection, reads as an empty text.
            const int row = c->slots[1].i;
            StrCopy(static_cast<char*>(Out(c, 4)), c->slots[3].i,
                    row >= 0 && row < static_cast<int>(gScreen.rows.size()) ? gScreen.rows[row].c_str() : "");
            return 0;
        });
        gExportRequest.kind = EXPORT_DOC_ENTRY_LIST;
        gExportRequest.session = 1;
        fs::create_directories("exports");
        // The content "old" marks a page that has not been replaced. The upper-case extension must
        // still count as a page and the .txt file must not.
        Write("exports/race.html", "old");
        Write("exports/Old.HTML", "old");
        Write("exports/notes.txt", "not a page");
        // Opened as a results page opens it when it is entered.
        ASSERT_EQ(GamOpenDialog(&save_, "idd_export_save", ExpExportDialogProc), 0);
        ASSERT_NE(save_, 0);
        // The fake engine does not call dialog handlers itself, so the open message is sent by
        // hand. The export dialog answers it by opening the question dialog, whose handle is then
        // read through the address passed in that last open call.
        Send(save_, GUI_MSG_OPEN);
        overwrite_ = *static_cast<const int*>(FakeEngineLastCall(EC_GUI_DIALOG_OPEN)->slots[0].p);
        // Fails if the last open call was still the export dialog's own, which would mean that no
        // question dialog was opened.
        ASSERT_NE(overwrite_, save_);
        // The page's export button.
        EngGuiDialogShow(save_, 1, 0);
        // The show above did not go through Send, so its activation has to be delivered here.
        Pump();
    }
    void TearDown() override
    {
        GamCloseDialog(save_);
        // Sent by hand like the open message, and it makes the handler close the question dialog.
        // It must come before the base stops the fake engine.
        Send(save_, GUI_MSG_CLOSE);
        ExpExportTest::TearDown();
    }

    // A message to the handler of its dialog, then the activations the
    // runtime posts to dialogs that were shown meanwhile.
    int Send(int dialog, int message, int arg = 0, const char* control = "")
    {
        // A handle other than the export dialog's goes to the question's handler.
        const int consumed = dialog == save_ ? ExpExportDialogProc(dialog, message, arg, control)
                                             : ExpConfirmOverwriteProc(dialog, message, arg, control);
        // By the time Send returns, dialogs the handler showed have been activated as well. The
        // result is still that of the message sent, not of the activations.
        Pump();
        return consumed;
    }
    void Pump()
    {
        std::vector<int> shown;
        // The queue is emptied before the loop because Send may show further dialogs, which adds
        // to the queue and pumps it again; looping over the queue itself would break as it
        // changed.
        shown.swap(gScreen.activations);
        for (int d : shown)
            Send(d, GUI_MSG_ACTIVATE);
    }
    bool Shown(int dialog) { return gScreen.shown[dialog]; }
    // A page that does not exist reads as "<missing>", so a test can check for absence and content
    // in the same way.
    static std::string Page(const char* name) { return Read(std::string("exports/") + name + ".html"); }

    int save_ = 0;
    int overwrite_ = 0;
};

TEST_F(ExpDialogTest, ActivationEmptiesTheNameAndListsThePages)
{
    EXPECT_TRUE(Shown(save_));
    EXPECT_EQ(gScreen.nameBox, "");
    EXPECT_EQ(gScreen.error, "");
    EXPECT_EQ(gScreen.rows, (std::vector<std::string>{"Old", "race"}));
    // Looks at the last item state set, so another state call after the name box's during
    // activation would fail this.
    const FakeCall* state = FakeEngineLastCall(EC_GUI_SET_ITEM_STATE);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(ItemName(state->slots[0].i), "ID_EXPORTNAME");
    EXPECT_EQ(state->slots[1].i, 1);
}

TEST_F(ExpDialogTest, EnterAndOkWriteANewName)
{
    // For the edit message, argument 1 is Enter; the 3 sent further down is ordinary typing, which
    // the handler leaves unconsumed.
    const struct {
        int message;
        int arg;
        const char* control;
    } ways[] = {{GUI_MSG_CLICK, 0, "ID_OK"}, {GUI_MSG_EDIT, 1, "ID_EXPORTNAME"}};
    // The results bar that says where each page went.
    int bar = 0;
    ASSERT_EQ(GamOpenDialog(&bar, "idd_race_results", [](int, int, int, const char*) { return 0; }), 0);
    int n = 0;
    for (const auto& w : ways) {
        const std::string name = "weekend" + std::to_string(++n);
        EngGuiDialogShow(save_, 1, 0);
        Pump();
        // Set after the pump, since activation empties the name box and would take the typed name
        // with it.
        gScreen.typed = name;
        EXPECT_EQ(Send(save_, GUI_MSG_EDIT, 3, "ID_EXPORTNAME"), 0) << "typing is not Enter";
        EXPECT_EQ(Page(name.c_str()), "<missing>");
        int seen = -1;
        // Called once before the write, so that the next call with the same seen has just this
        // page to report.
        ExpShowWritten(bar, &seen);
        EXPECT_EQ(Send(save_, w.message, w.arg, w.control), 1);
        EXPECT_NE(Page(name.c_str()).find("<B>Entry List</B>"), std::string::npos) << name;
        EXPECT_FALSE(Shown(save_));
        EXPECT_FALSE(Shown(overwrite_));
        // The page that asked says where it went, once.
        static std::string said;
        said.clear();
        // Replaces the fixture's handler for the rest of the test. In the second round the
        // activation therefore no longer clears gScreen.typed, which does not matter as the name
        // is set anew each time. The string is static so that the lambda can use it without a
        // capture.
        FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT, [](const FakeCall* c) {
            said = static_cast<const char*>(c->slots[1].p);
            return 0;
        });
        ExpShowWritten(bar, &seen);
        EXPECT_NE(said.find(" exports/" + name + ".html"), std::string::npos) << said;
        const int count = FakeEngineCountOf(EC_GUI_SET_ITEM_TEXT);
        ExpShowWritten(bar, &seen);
        EXPECT_EQ(FakeEngineCountOf(EC_GUI_SET_ITEM_TEXT), count) << "nothing new to say";
    }
    // A name refused writes nothing and says nothing.
    const int written = ExpWrittenCount();
    EngGuiDialogShow(save_, 1, 0);
    Pump();
    gScreen.typed = "../out";
    EXPECT_EQ(Send(save_, GUI_MSG_CLICK, 0, "ID_OK"), 1);
    EXPECT_EQ(ExpWrittenCount(), written);
    GamCloseDialog(bar);
}

// "Race" finds race.html as the file layer finds names: the question comes;
// "Yes" replaces the page under the name the file already has.
TEST_F(ExpDialogTest, ExistingNameAsksAndYesReplaces)
{
    // Case is ignored in the name and in the extension: "RACE" finds race.html, "old" finds
    // Old.HTML. The last name would lead to an existing page but is refused for its path.
    EXPECT_EQ(ExpHtmlFileExists("RACE"), 1);
    EXPECT_EQ(ExpHtmlFileExists("old"), 1);
    EXPECT_EQ(ExpHtmlFileExists("notes"), 0);
    EXPECT_EQ(ExpHtmlFileExists("../exports/race"), 0);
    gScreen.typed = "Race";
    EXPECT_EQ(Send(save_, GUI_MSG_CLICK, 0, "ID_OK"), 1);
    EXPECT_FALSE(Shown(save_));
    EXPECT_TRUE(Shown(overwrite_));
    // Asking alone must not touch the page; it changes after "Yes".
    EXPECT_EQ(Page("race"), "old");
    EXPECT_EQ(Send(overwrite_, GUI_MSG_CLICK, 0, "ID_YES"), 1);
    EXPECT_FALSE(Shown(overwrite_));
    EXPECT_FALSE(Shown(save_));
    EXPECT_NE(Page("race").find("Entry List"), std::string::npos);
    // Where the disk tells case apart, writing under the typed spelling would have left this
    // second page beside the first.
    EXPECT_FALSE(fs::exists("exports/Race.html"));
}

TEST_F(ExpDialogTest, ClickFillsDoubleClickAsksNoRestores)
{
    EXPECT_EQ(Send(save_, GUI_MSG_LIST_SELECT, 0, "ID_LIST"), 1) << "no selection";
    EXPECT_EQ(gScreen.nameBox, "");
    // Argument 0 is a single click: it copies row 1, "race", to the name box and the dialog stays.
    // Argument 1 below is the double click, which goes on to the question.
    gScreen.selected = 1;
    EXPECT_EQ(Send(save_, GUI_MSG_LIST_SELECT, 0, "ID_LIST"), 1);
    EXPECT_EQ(gScreen.nameBox, "race");
    EXPECT_TRUE(Shown(save_));
    const int tests = FakeEngineCountOf(EC_SYS_FILE_EXISTS);
    gScreen.selected = 0;
    EXPECT_EQ(Send(save_, GUI_MSG_LIST_SELECT, 1, "ID_LIST"), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_SYS_FILE_EXISTS), tests) << "a listed name is not tested";
    EXPECT_FALSE(Shown(save_));
    EXPECT_TRUE(Shown(overwrite_));
    // "No": the export dialog again, its name box emptied and its list
    // read again (a page written meanwhile shows).
    Write("exports/new.html", "x");
    EXPECT_EQ(Send(overwrite_, GUI_MSG_CLICK, 0, "ID_NO"), 1);
    EXPECT_FALSE(Shown(overwrite_));
    EXPECT_TRUE(Shown(save_));
    EXPECT_EQ(gScreen.nameBox, "");
    // Sorted without regard to case; by byte value "Old" would come before "new".
    EXPECT_EQ(gScreen.rows, (std::vector<std::string>{"new", "Old", "race"}));
    // Escape answers "No" too; other controls and messages pass.
    gScreen.selected = 2;
    Send(save_, GUI_MSG_LIST_SELECT, 1, "ID_LIST");
    EXPECT_EQ(Send(overwrite_, GUI_MSG_CLICK, 0, "ID_QUESTION"), 0);
    EXPECT_EQ(Send(overwrite_, GUI_MSG_DRAW), 0);
    EXPECT_EQ(Send(overwrite_, GUI_MSG_ESCAPE), 1);
    EXPECT_TRUE(Shown(save_));
    EXPECT_EQ(Read("exports/race.html"), "old");
}

TEST_F(ExpDialogTest, CancelAndEscapeWriteNothing)
{
    gScreen.typed = "weekend";
    EXPECT_EQ(Send(save_, GUI_MSG_CLICK, 0, "ID_CANCEL"), 1);
    EXPECT_FALSE(Shown(save_));
    EngGuiDialogShow(save_, 1, 0);
    Pump();
    // Typed again because the activation has just emptied it; otherwise Escape would be tested
    // with nothing to write.
    gScreen.typed = "weekend";
    EXPECT_EQ(Send(save_, GUI_MSG_ESCAPE), 1);
    EXPECT_FALSE(Shown(save_));
    EXPECT_EQ(Send(save_, GUI_MSG_CLICK, 0, "ID_TITLE"), 0);
    EXPECT_EQ(Send(save_, GUI_MSG_DRAW), 0);
    EXPECT_FALSE(fs::exists("exports/weekend.html"));
    EXPECT_FALSE(Shown(overwrite_));
}

// Names the rules refuse, typed or picked, write nothing and leave the
// dialog up with its error line; the next activation clears it.
TEST_F(ExpDialogTest, RefusedNamesKeepTheDialogWithItsError)
{
    const std::string tooLong(100, 'a');
    for (const std::string& name : {std::string(""), std::string("a/b"), std::string("a\\b"), std::string(".."),
                                    std::string("x\x01y"), tooLong, std::string("*x")}) {
        // Cleared so that each name has to raise the error itself and cannot pass on the one
        // before it.
        gScreen.error.clear();
        gScreen.typed = name;
        EXPECT_EQ(Send(save_, GUI_MSG_CLICK, 0, "ID_OK"), 1) << name;
        EXPECT_TRUE(Shown(save_)) << name;
        EXPECT_FALSE(Shown(overwrite_)) << name;
        EXPECT_EQ(gScreen.error, "export_error_name") << name;
    }
    size_t files = 0;
    // Counts through the subfolders too, so a page that "a/b" had put somewhere other than exports
    // would be noticed.
    for (const auto& e : fs::recursive_directory_iterator("."))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u) << "the three files of the fixture only";
    // Put straight into the list, as no file name can contain a slash. A picked name skips the
    // test for an existing file but must still pass the rules for names.
    gScreen.rows.push_back("../escape");
    gScreen.selected = static_cast<int>(gScreen.rows.size()) - 1;
    EXPECT_EQ(Send(save_, GUI_MSG_LIST_SELECT, 1, "ID_LIST"), 1);
    EXPECT_TRUE(Shown(save_));
    EXPECT_FALSE(Shown(overwrite_));
    EngGuiDialogHide(save_);
    EngGuiDialogShow(save_, 1, 0);
    Pump();
    EXPECT_EQ(gScreen.error, "");
}

// A document the file layer refuses is no success: OK keeps the dialog up;
// "Yes" brings it back with the name and the error.
TEST_F(ExpDialogTest, RefusedWritesKeepTheDialogWithItsError)
{
    // Fails opening for writing as well as renaming, for paths that mention exports, so the page
    // cannot appear by either step. Other file operations work, which still lets the list be read.
    PlatFileSetFailHook([](int op, const char* path) {
        return (op == PLAT_FILE_OPEN_WRITE || op == PLAT_FILE_RENAME) && std::strstr(path, "exports") ? 1 : 0;
    });
    gScreen.typed = "weekend";
    EXPECT_EQ(Send(save_, GUI_MSG_EDIT, 1, "ID_EXPORTNAME"), 1);
    EXPECT_TRUE(Shown(save_));
    EXPECT_EQ(gScreen.error, "export_error_write");
    EXPECT_FALSE(fs::exists("exports/weekend.html"));
    gScreen.selected = 1;
    Send(save_, GUI_MSG_LIST_SELECT, 1, "ID_LIST");
    // The handler shows the export dialog again and Send then delivers its activation. An ordinary
    // activation empties the name and the error line, so both checks below depend on this one
    // keeping them.
    EXPECT_EQ(Send(overwrite_, GUI_MSG_CLICK, 0, "ID_YES"), 1);
    EXPECT_FALSE(Shown(overwrite_));
    EXPECT_TRUE(Shown(save_));
    EXPECT_EQ(gScreen.nameBox, "race");
    EXPECT_EQ(gScreen.error, "export_error_write");
    EXPECT_EQ(Read("exports/race.html"), "old");
}

TEST_F(ExpDialogTest, ClosingTheExportClosesTheQuestion)
{
    const int closes = FakeEngineCountOf(EC_GUI_DIALOG_CLOSE);
    Send(save_, GUI_MSG_CLOSE);
    // Exactly one more close call: the question's. Sending the message to the handler does not
    // close the export dialog itself.
    ASSERT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_CLOSE), closes + 1);
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_DIALOG_CLOSE)->slots[0].i, overwrite_);
    Send(save_, GUI_MSG_OPEN); // as the page opens it again for TearDown
}

} // namespace
