// The garage's setup dialogs on the demo bike in a temporary user folder:
// save under a name and overwrite, delete, copy from another track, notes,
// export, shared setups, and the names they refuse.
#include "tests/game/menus/garage_screen_fixture.h"

using namespace garage_test;

namespace {

// Compares every byte, including padding and what follows the terminator in the texts. Setups
// expected to be equal should therefore come from copies of the same base, as those from Tuned do.
bool Same(const BikeSetup& a, const BikeSetup& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives a setup that differs from base in fuel and notes, with the step telling one from another.
// Fuel goes down where that leaves more than zero and up otherwise: 10 with step 1 gives 9, while
// 2 with step 3 gives 5.
BikeSetup Tuned(const BikeSetup& base, int step)
{
    BikeSetup s = base;
    s.fuel = base.fuel > step ? base.fuel - step : base.fuel + step;
    std::snprintf(s.notes, sizeof s.notes, "tuned %d", step);
    return s;
}

class GarDialogsTest : public GarageScreenTest {
protected:
    void SetUp() override
    {
        GarageScreenTest::SetUp();
        Enter();
    }
    // Fills a slot directly, as if the setup had already arrived. row is the slot's index, which
    // need not be its row in the dialog because unused and refused slots are not listed.
    void Share(int row, const char* name, const char* from, const BikeSetup& setup)
    {
        SharedSetupSlot& s = gSharedSetups[row];
        s.inUse = 1;
        s.setup = setup;
        StrCopy(s.setupName, sizeof s.setupName, name);
        StrCopy(s.senderName, sizeof s.senderName, from);
    }
};

TEST_F(GarDialogsTest, ADoubleClickAsksToOverwriteAndNoReturnsToTheSaveDialog)
{
    // Both files exist before the dialog opens, so its list has them. They differ in content,
    // which lets the last check see which setup was written.
    SaveFile("fast.stp", Tuned(defaults_, 1));
    SaveFile("slow.stp", defaults_);
    Click("idd_garage", "ID_SAVEAS");
    ASSERT_EQ(Top(), "idd_setup_save");
    const Control& list = Ctl("idd_setup_save", "ID_LIST");
    // A folder listing has no fixed order, so a sorted copy is compared and the list itself stays
    // as it is.
    std::vector<std::string> rows = list.entries;
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"fast", "slow"}));
    EXPECT_EQ(TheScreen().state[HandleOf("idd_setup_save", "ID_SETUPNAME")], 1);

    SelectRow("idd_setup_save", "ID_LIST", "fast");
    // The number sent with the message tells the clicks apart: 1 is a double click and 0 a single
    // one. The double click goes straight to the question and leaves the name field empty.
    Send("idd_setup_save", GUI_MSG_LIST_SELECT, 1, "ID_LIST");
    EXPECT_EQ(Top(), "idd_setup_overwrite");
    EXPECT_EQ(Ctl("idd_setup_save", "ID_SETUPNAME").text, "");
    Click("idd_setup_overwrite", "ID_NO");
    EXPECT_EQ(Top(), "idd_setup_save");
    // A single click fills the name; OK on an existing name asks; Yes writes.
    Send("idd_setup_save", GUI_MSG_LIST_SELECT, 0, "ID_LIST");
    EXPECT_EQ(Ctl("idd_setup_save", "ID_SETUPNAME").text, "fast");
    // An edit message with 1 confirms the field, as OK would.
    Send("idd_setup_save", GUI_MSG_EDIT, 1, "ID_SETUPNAME");
    EXPECT_EQ(Top(), "idd_setup_overwrite");
    Click("idd_setup_overwrite", "ID_YES");
    EXPECT_EQ(Top(), "idd_garage");
    // The file held Tuned(defaults_, 1) until now, so finding the defaults proves that Yes wrote
    // the working setup over it.
    EXPECT_TRUE(Same(Load(Folder() + "/fast.stp"), defaults_));
    EXPECT_STREQ(gGarageSetup.name, "fast");
}

TEST_F(GarDialogsTest, NamesTheFilesOrPullDownsWouldMisreadAreRefusedNotCut)
{
    Click("idd_garage", "ID_SAVEAS");
    // One character more than the longest accepted name, which the end of this test saves with 99.
    const std::string longName(100, 'a');
    for (const std::string& name : {longName, std::string("-Default-"), std::string("-none-"), std::string("--------"),
                                    std::string("<factory>"), std::string("a/b"), std::string("*temp")}) {
        Type("idd_setup_save", "ID_SETUPNAME", name);
        Click("idd_setup_save", "ID_OK");
        EXPECT_EQ(Top(), "idd_setup_save") << name;
        EXPECT_EQ(Error("idd_setup_save"), "#gar_error_name") << name;
    }
    // Not even the setup folder was made, so the refusal comes before anything touches the disk.
    EXPECT_FALSE(std::filesystem::exists(Folder()));
    // An empty name is ignored; Cancel drops the pending action.
    Type("idd_setup_save", "ID_SETUPNAME", "");
    Click("idd_setup_save", "ID_OK");
    EXPECT_EQ(Top(), "idd_setup_save");
    // Were the save still pending after Cancel, the next visit to the dialog could carry out the
    // wrong action.
    Click("idd_setup_save", "ID_CANCEL");
    EXPECT_EQ(Top(), "idd_garage");
    // 99 characters are a name.
    Click("idd_garage", "ID_SAVEAS");
    Type("idd_setup_save", "ID_SETUPNAME", std::string(99, 'b'));
    Click("idd_setup_save", "ID_OK");
    EXPECT_TRUE(Exists(Folder() + "/" + std::string(99, 'b') + ".stp"));
}

TEST_F(GarDialogsTest, SavingANewNameBeforeChoosingAnotherSetupThenLoadsIt)
{
    SaveFile("fast.stp", Tuned(defaults_, 2));
    // The file was written after the garage was entered, so the pull-downs have to be filled again
    // before "fast" can be picked.
    GarFillSetupCombos();
    // The working setup now differs from the one loaded, which is why picking another leads to the
    // question whether to save first.
    gGarageSetup.setup = Tuned(defaults_, 1);
    Frame();
    Pick("idd_garage", "ID_CURSETUP", "fast");
    Click("idd_setup_saveconfirm", "ID_YES");
    ASSERT_EQ(Top(), "idd_setup_save");
    Type("idd_setup_save", "ID_SETUPNAME", "mine");
    Click("idd_setup_save", "ID_OK");
    // Two actions hang on one OK: the altered setup (step 1) goes into mine.stp, and then the
    // setup picked earlier (step 2) is loaded. The different steps show that neither took the
    // other's place.
    EXPECT_TRUE(Same(Load(Folder() + "/mine.stp"), Tuned(defaults_, 1)));
    EXPECT_STREQ(gGarageSetup.name, "fast");
    EXPECT_TRUE(Same(gGarageSetup.setup, Tuned(defaults_, 2)));
}

TEST_F(GarDialogsTest, DeleteRemovesBothFilesAndLoadsTheDefaults)
{
    // The same name exists with both extensions and with different contents, and one deletion has
    // to remove the pair.
    SaveFile("fast.stp", Tuned(defaults_, 1));
    SaveFile("fast.stt", Tuned(defaults_, 2));
    GarFillSetupCombos();
    Pick("idd_garage", "ID_CURSETUP", "fast");
    Click("idd_garage", "ID_DELETE");
    EXPECT_EQ(Top(), "idd_setup_delete");
    Click("idd_setup_delete", "ID_NO");
    EXPECT_TRUE(Exists(Folder() + "/fast.stp"));
    Click("idd_garage", "ID_DELETE");
    Click("idd_setup_delete", "ID_YES");
    EXPECT_FALSE(Exists(Folder() + "/fast.stp"));
    EXPECT_FALSE(Exists(Folder() + "/fast.stt"));
    // An empty name stands for the default setup, which the pull-down shows as "-Default-".
    EXPECT_STREQ(gGarageSetup.name, "");
    EXPECT_TRUE(Same(gGarageSetup.setup, defaults_));
    EXPECT_EQ(Selected(Ctl("idd_garage", "ID_CURSETUP")), "-Default-");
    // The default setup has nothing to delete.
    Click("idd_garage", "ID_DELETE");
    EXPECT_EQ(Top(), "idd_garage");
}

TEST_F(GarDialogsTest, CopyFromAnotherTrackWithAndWithoutAClash)
{
    // A second track's folder for the same bike, written directly because SaveFile is used for
    // this track's own folder.
    const std::string hillside = "user/profiles/rider/setups/hillside/demo1000";
    std::filesystem::create_directories(hillside);
    const BikeSetup dry = Tuned(defaults_, 3), fast = Tuned(defaults_, 4);
    ASSERT_EQ(EngBikeSaveSetup(bike_, &dry, (dir_ + "/" + hillside + "/dry.stp").c_str()), 0);
    ASSERT_EQ(EngBikeSaveSetup(bike_, &fast, (dir_ + "/" + hillside + "/fast.stp").c_str()), 0);
    // The same name as one of Hillside's setups but with other contents, so the second copy
    // clashes and a wrong overwrite would show.
    SaveFile("fast.stp", defaults_);

    Click("idd_garage", "ID_COPYFROM");
    ASSERT_EQ(Top(), "idd_setup_copyfrom");
    // Every track but this one (this one has no layout).
    EXPECT_EQ(Ctl("idd_setup_copyfrom", "ID_TRACKSLIST").entries,
              (std::vector<std::string>{"Morvale Park Club", "Hillside"}));
    SelectRow("idd_setup_copyfrom", "ID_TRACKSLIST", "Hillside");
    // A single click on a track fills the second list with that track's setups.
    Send("idd_setup_copyfrom", GUI_MSG_LIST_SELECT, 0, "ID_TRACKSLIST");
    std::vector<std::string> rows = Ctl("idd_setup_copyfrom", "ID_SETUPSLIST").entries;
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"dry", "fast"}));

    SelectRow("idd_setup_copyfrom", "ID_SETUPSLIST", "dry");
    // "dry" is free on this track, so the double click copies and loads it without asking for a
    // name.
    Send("idd_setup_copyfrom", GUI_MSG_LIST_SELECT, 1, "ID_SETUPSLIST");
    EXPECT_EQ(Top(), "idd_garage");
    EXPECT_TRUE(Same(Load(Folder() + "/dry.stp"), Tuned(defaults_, 3)));
    EXPECT_STREQ(gGarageSetup.name, "dry");
    EXPECT_TRUE(Same(gGarageSetup.setup, Tuned(defaults_, 3)));

    // A clash asks for another name; the copy then becomes the working setup.
    Click("idd_garage", "ID_COPYFROM");
    SelectRow("idd_setup_copyfrom", "ID_TRACKSLIST", "Hillside");
    Send("idd_setup_copyfrom", GUI_MSG_LIST_SELECT, 0, "ID_TRACKSLIST");
    SelectRow("idd_setup_copyfrom", "ID_SETUPSLIST", "fast");
    Click("idd_setup_copyfrom", "ID_OK");
    EXPECT_EQ(Top(), "idd_setup_save");
    Type("idd_setup_save", "ID_SETUPNAME", "fast hillside");
    Click("idd_setup_save", "ID_OK");
    // Hillside's "fast" (step 4) arrived under the new name, while this track's own "fast" still
    // holds the defaults.
    EXPECT_TRUE(Same(Load(Folder() + "/fast hillside.stp"), Tuned(defaults_, 4)));
    EXPECT_TRUE(Same(Load(Folder() + "/fast.stp"), defaults_));
    EXPECT_STREQ(gGarageSetup.name, "fast hillside");
    // The working setup equals the file just written, so there is nothing unsaved.
    EXPECT_EQ(gGarageDirty, 0);
}

TEST_F(GarDialogsTest, TheNotesStopAt499Characters)
{
    Click("idd_garage", "ID_NOTES");
    EXPECT_EQ(TheScreen().editSize[HandleOf("idd_setup_notes", "ID_EDIT")], 501);
    // Of the 600 characters typed 499 are kept, which with the terminator takes 500 bytes. Unlike
    // a setup's name, a long note is cut and not refused.
    Type("idd_setup_notes", "ID_EDIT", std::string(600, 'n'));
    Click("idd_setup_notes", "ID_OK");
    EXPECT_EQ(std::string(gGarageSetup.setup.notes), std::string(499, 'n'));
    // Cancel keeps them; the box shows them when it opens again.
    Click("idd_garage", "ID_NOTES");
    EXPECT_EQ(Ctl("idd_setup_notes", "ID_EDIT").text, std::string(499, 'n'));
    Type("idd_setup_notes", "ID_EDIT", "other");
    // Leaves by the dialog's Escape message, which has to drop the typed text just as a Cancel
    // would.
    Send("idd_setup_notes", GUI_MSG_ESCAPE);
    EXPECT_EQ(std::string(gGarageSetup.setup.notes), std::string(499, 'n'));
}

TEST_F(GarDialogsTest, ExportAsksBeforeReplacingAPage)
{
    Click("idd_garage", "ID_EXPORT");
    Type("idd_setup_export", "ID_EXPORTNAME", "mine");
    Click("idd_setup_export", "ID_OK");
    EXPECT_EQ(Top(), "idd_garage");
    ASSERT_TRUE(Exists("user/exports/mine.html"));
    // Replaces the page with a marker: as long as it reads "old", nothing has been exported over
    // it.
    Write("user/exports/mine.html", "old");

    Click("idd_garage", "ID_EXPORT");
    // The list shows the page's name without its extension.
    EXPECT_EQ(Ctl("idd_setup_export", "ID_LIST").entries, std::vector<std::string>{"mine"});
    SelectRow("idd_setup_export", "ID_LIST", "mine");
    Send("idd_setup_export", GUI_MSG_LIST_SELECT, 1, "ID_LIST");
    EXPECT_EQ(Top(), "idd_setup_export_overwrite");
    Click("idd_setup_export_overwrite", "ID_NO");
    EXPECT_EQ(Top(), "idd_setup_export");
    EXPECT_EQ(Read("user/exports/mine.html"), "old");
    Type("idd_setup_export", "ID_EXPORTNAME", "mine");
    Send("idd_setup_export", GUI_MSG_EDIT, 1, "ID_EXPORTNAME");
    Click("idd_setup_export_overwrite", "ID_YES");
    EXPECT_EQ(Top(), "idd_garage");
    // The new page contains the name of the default setup, which the marker text did not, so Yes
    // really wrote it.
    EXPECT_NE(Read("user/exports/mine.html").find("-Default-"), std::string::npos);
    // A name the page writer refuses keeps the dialog with its error.
    Click("idd_garage", "ID_EXPORT");
    // As a path this would lead out of the exports folder.
    Type("idd_setup_export", "ID_EXPORTNAME", "../out");
    Click("idd_setup_export", "ID_OK");
    EXPECT_EQ(Top(), "idd_setup_export");
    EXPECT_EQ(Error("idd_setup_export"), "#gar_error_export");
    // Leaving the garage closes the export's own overwrite dialog.
    GarSetupScreenLeave();
    // Lets the work left over from leaving run before the dialog's handle is checked; 0 means that
    // it is closed.
    Pump();
    EXPECT_EQ(gGarageExportOverwrite, 0);
}

// Both name dialogs type into their field from the start: Escape there is
// the field's, and leaves the dialog as the dialog's own Escape does.
TEST_F(GarDialogsTest, EscapeInTheNameFieldLeavesTheNameDialogs)
{
    struct Named {
        const char *button, *dialog, *field;
    };
    // The button, dialog and field differ, but the steps are the same, so each check that could
    // fail for either prints the dialog's name.
    for (const Named& n : {Named{"ID_SAVEAS", "idd_setup_save", "ID_SETUPNAME"},
                           Named{"ID_EXPORT", "idd_setup_export", "ID_EXPORTNAME"}}) {
        Click("idd_garage", n.button);
        ASSERT_EQ(Top(), n.dialog);
        EXPECT_EQ(TheScreen().state[HandleOf(n.dialog, n.field)], 1) << n.dialog;
        Type(n.dialog, n.field, "half");
        // 2 is Escape typed in the field, where 1 confirms it. The result of 1 says that the
        // dialog took the message.
        EXPECT_EQ(Send(n.dialog, GUI_MSG_EDIT, 2, n.field), 1);
        EXPECT_EQ(Top(), "idd_garage") << n.dialog;
    }
    // The text "half" was already in the field, so a file of that name would mean that leaving had
    // saved it.
    EXPECT_FALSE(Exists(Folder() + "/half.stp"));
    EXPECT_FALSE(Exists("user/exports/half.html"));
    EXPECT_EQ(gGaragePending, GARAGE_PENDING_NONE);
}

// An empty list says that nobody shared one, and Keep has nothing to keep;
// a setup shared since brings the list and Keep back.
TEST_F(GarDialogsTest, NoSharedSetupSaysSoAndKeepIsOff)
{
    BikeSetup wild = defaults_;
    // One more than the number of spring steps, so it lies outside the range whatever the bike's
    // data says.
    wild.frontSpringLeft = gGarageSetupRanges.frontSpring.count + 1;
    Share(5, "wild", "Eve", wild); // not one this bike can take
    Click("idd_garage", "ID_SHARED");
    EXPECT_TRUE(Ctl("idd_setup_shared", "ID_LIST").entries.empty());
    EXPECT_EQ(Ctl("idd_setup_shared", "ID_ERROR").text, "#gar_shared_none");
    // Slot 5 is in use all the same, so both the message and the button follow the rows listed,
    // not the slots filled.
    EXPECT_EQ(TheScreen().enabled[HandleOf("idd_setup_shared", "ID_SAVE")], 0);
    Click("idd_setup_shared", "ID_CANCEL");

    Share(0, "quick", "Ann", Tuned(defaults_, 1));
    Click("idd_garage", "ID_SHARED");
    // The refused setup still sits in slot 5, yet only the new one is listed.
    EXPECT_EQ(Ctl("idd_setup_shared", "ID_LIST").entries, std::vector<std::string>{"quick"});
    EXPECT_EQ(Ctl("idd_setup_shared", "ID_ERROR").text, "");
    EXPECT_EQ(TheScreen().enabled[HandleOf("idd_setup_shared", "ID_SAVE")], 1);
}

TEST_F(GarDialogsTest, SharedSetupsTakenUnderTheirNameLeaveTheList)
{
    BikeSetup wild = defaults_;
    wild.frontSpringLeft = gGarageSetupRanges.frontSpring.count + 1;
    BikeSetup unterminated = defaults_;
    // Fills the whole array and leaves no terminator, so reading the notes as a string would run
    // past their end. The name in slot 8 below is made the same way.
    std::memset(unterminated.notes, 'x', sizeof unterminated.notes);
    // Slot 1 stays unused, so rows and slots part ways: row 0 is slot 0 but row 1 is slot 2.
    // Taking the row number for the slot would fail the checks below.
    Share(0, "quick", "Ann", Tuned(defaults_, 1));
    Share(2, "fast", "Bob", Tuned(defaults_, 2));
    Share(3, "../evil", "Eve", defaults_);
    Share(4, "-Default-", "Eve", defaults_);
    Share(5, "wild", "Eve", wild);
    Share(6, "notes", "Eve", unterminated);
    Share(7, "*temp", "Eve", defaults_);
    std::memset(gSharedSetups[8].setupName, 'y', sizeof gSharedSetups[8].setupName);
    gSharedSetups[8].inUse = 1;
    // Takes the name "fast" on this track, so Bob's setup cannot be kept under its own name.
    SaveFile("fast.stp", defaults_);

    Click("idd_garage", "ID_SHARED");
    const Control& list = Ctl("idd_setup_shared", "ID_LIST");
    EXPECT_EQ(list.entries, (std::vector<std::string>{"quick", "fast"}));
    // Row 1, column 1: the second listed setup's sender.
    EXPECT_EQ(TheScreen().cells[HandleOf("idd_setup_shared", "ID_LIST")][1][1], "Bob");
    // Nothing selected: nothing happens.
    Click("idd_setup_shared", "ID_SAVE");
    EXPECT_EQ(Top(), "idd_setup_shared");

    SelectRow("idd_setup_shared", "ID_LIST", "quick");
    Send("idd_setup_shared", GUI_MSG_LIST_SELECT, 1, "ID_LIST");
    // No setup here is called "quick", so the double click saves and loads it without a name
    // dialog, and its slot is given up.
    EXPECT_EQ(Top(), "idd_garage");
    EXPECT_TRUE(Same(Load(Folder() + "/quick.stp"), Tuned(defaults_, 1)));
    EXPECT_STREQ(gGarageSetup.name, "quick");
    EXPECT_EQ(gSharedSetups[0].inUse, 0);

    // Its name is taken here: saved under another name, it stays listed.
    Click("idd_garage", "ID_SHARED");
    // list still refers to the same control, which was filled again when the dialog reopened.
    EXPECT_EQ(list.entries, std::vector<std::string>{"fast"});
    SelectRow("idd_setup_shared", "ID_LIST", "fast");
    Click("idd_setup_shared", "ID_SAVE");
    EXPECT_EQ(Top(), "idd_setup_save");
    Type("idd_setup_save", "ID_SETUPNAME", "bobs");
    Click("idd_setup_save", "ID_OK");
    EXPECT_TRUE(Same(Load(Folder() + "/bobs.stp"), Tuned(defaults_, 2)));
    EXPECT_TRUE(Same(gGarageSetup.setup, Tuned(defaults_, 2)));
    // The slot is given up only when the setup is kept under the name it was shared with, and
    // "bobs" is not that name.
    EXPECT_EQ(gSharedSetups[2].inUse, 1);
    // No hostile row became a file.
    for (const char* name : {"wild.stp", "notes.stp", "temp.stt", "-Default-.stp"})
        EXPECT_FALSE(Exists(Folder() + "/" + name)) << name;
    // From the bike's folder "../evil" points one level up, into the track's folder, so that is
    // where such a file would have appeared.
    EXPECT_FALSE(Exists("user/profiles/rider/setups/morvalepark/evil.stp"));
}

} // namespace
