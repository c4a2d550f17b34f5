/*
 * Checks the profile screen from both sides: what it does to the folders and ini files on disk,
 * and what it asks of the engine. Two plain tests cover folder names and the text of the rider id.
 * The others send messages to the dialog procedures as the runtime would, with handlers that keep
 * control contents in sGui, where the tests read them back or plant a player's input. A test
 * writes its profiles and sets the current folder name before PrfScreenEnter, since the rows are
 * read there. PrfScreenLeave then applies the chosen row, so the checks on loading and saving
 * follow it.
 */
#include "game/shell/profiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/shell/control_actions.h"
#include "game/shell/dialogs.h"
#include "game/shell/settings.h"
#include "engine/platform/plat_file.h"
#include "interface/engine_call.h"
#include "tests/game/shell/catalogue_fixture.h"

// The profile folders are real, in a fresh user folder; the fake engine plays
// the dialog runtime: dialogs open as 1, 2 and 3 in the order the screen
// opens them, and each control found by name keeps what the screen put into
// it.

namespace {

// ---- Names and the rider id ------------------------------------------------

TEST(ProfileNames, FolderNameReplacesWhatAPathReadsSpecially)
{
    struct Case {
        const char* name;
        const char* folder;
    };
    // Spaces, dots, path signs and control bytes each turn into one underscore, so the length
    // stays the same: ".." gives "__", which no longer names the parent folder. Accented letters,
    // hyphens, brackets and exclamation marks pass through.
    const Case cases[] = {
        {"My Rider 1.0", "My_Rider_1_0"},
        {"unnamedProfile", "unnamedProfile"},
        {"..", "__"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there\x7f\x01", "tab_here__"},
        {"Ünï-cödé_(2)!", "Ünï-cödé_(2)!"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char folder[256];
        // The filler shows up bytes the call left alone. The loop below wants zeros from the end
        // of the name to the end of the field, not just one terminator.
        std::memset(folder, 'z', sizeof(folder));
        EXPECT_EQ(PrfFolderName(folder, c.name), 0);
        EXPECT_STREQ(folder, c.folder) << c.name;
        for (size_t i = std::strlen(c.folder); i < sizeof(folder); i++)
            ASSERT_EQ(folder[i], '\0') << c.name;
    }
    // A name longer than the folder field is cut, never written past it.
    const std::string longName(400, 'n');
    // One byte more than the field, with a marker in it. From 400 characters, 255 and a terminator
    // fill bytes 0 to 255, and byte 256 must still hold the marker.
    char folder[257];
    folder[256] = 'g';
    PrfFolderName(folder, longName.c_str());
    EXPECT_EQ(std::strlen(folder), 255u);
    EXPECT_EQ(folder[256], 'g');
}

TEST(ProfileNames, GuidIsHexFromTheLastByteWithoutLeadingZeros)
{
    struct Case {
        uint8_t id[9];
        const char* text;
    };
    // The bytes are printed from id[8] down to id[0], and zero bytes before the first other one
    // are left out. So 01 AB and seven zeros read "AB01". Only whole bytes are dropped: 05 in the
    // last place keeps its own zero and gives all 18 digits. An id of zeros gives an empty text.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {{0x01, 0xAB, 0, 0, 0, 0, 0, 0, 0}, "AB01"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0x05}, "050000000000000000"},
        {{0xff, 0x10, 0, 0, 0, 0, 0, 0, 0x9c}, "9C00000000000010FF"},
    };
    for (const Case& c : cases) {
        // Nine bytes make at most 18 digits, and one more place is for the terminator.
        char text[19];
        std::memset(text, 'z', sizeof(text));
        EXPECT_EQ(PrfFormatGuid(text, c.id), 0);
        EXPECT_STREQ(text, c.text);
    }
}

// ---- The dialog runtime as the fake engine plays it ------------------------

enum { DLG_PROFILES = 1, DLG_MODIFY = 2, DLG_DELETE = 3 };

// What one control holds. The text set directly and the text set by id are kept apart, and setting
// one does not clear the other, so a test can tell which way the screen used.
struct Control {
    std::vector<std::string> entries;
    std::string selected;
    std::string text;
    std::string textId;
    // Stays -1 until the screen enables or disables the control, so an untouched control is not
    // taken for a disabled one.
    int enabled = -1;
};

// The state behind the fake dialogs: a dialog number and control name lead to a handle, and the
// handle leads to the contents. SetUp replaces it as a whole, so neither handles nor contents pass
// from one test to the next.
struct Gui {
    std::map<std::pair<int, std::string>, int> items;
    std::map<int, Control> controls;
    // The first and last entries differ only in case. That lets a test check that a language
    // chosen with other capitals still counts as a change.
    std::vector<std::string> languages{"english", "deutsch", "English"};
    std::string currentLanguage = "english";
};

Gui sGui;

// The slots hold pointers to const, but for some calls they are the caller's output buffers. The
// cast lets a handler write its answer there.
char* OutText(const FakeCall* call, int slot)
{
    return static_cast<char*>(const_cast<void*>(call->slots[slot].p));
}

int* OutInt(const FakeCall* call, int slot)
{
    return static_cast<int*>(const_cast<void*>(call->slots[slot].p));
}

// A handle seen for the first time gets an empty control here, so handlers need no check for
// unknown ones.
Control& ItemOf(const FakeCall* call)
{
    return sGui.controls[call->slots[0].i];
}

// A name other than the first two counts as the delete dialog, so a misspelt dialog name would
// show up as number 3 and not as an error.
int OpenDialog(const FakeCall* call)
{
    const std::string name = static_cast<const char*>(call->slots[1].p);
    *OutInt(call, 0) = name == "idd_profiles" ? DLG_PROFILES : name == "idd_profilemodify" ? DLG_MODIFY : DLG_DELETE;
    return 0;
}

// Each control gets its own handle the first time it is named.
int ItemHandle(int dialog, const std::string& name)
{
    const auto key = std::make_pair(dialog, name);
    auto found = sGui.items.find(key);
    // The size is taken before the new entry goes in, so the first handle is 100, the next 101 and
    // so on. Entries are not removed during a test, which keeps handles unique, and they stay
    // clear of the dialog numbers 1 to 3.
    if (found == sGui.items.end())
        found = sGui.items.emplace(key, static_cast<int>(sGui.items.size()) + 100).first;
    return found->second;
}

// Looking up a control cannot fail here: an unknown name simply gets a new handle. The dialog is
// part of the key, so equal names in two dialogs are different controls.
int FindItem(const FakeCall* call)
{
    *OutInt(call, 2) = ItemHandle(call->slots[0].i, static_cast<const char*>(call->slots[1].p));
    return 0;
}

// The selection goes with the entries, so after a refill the selected text is one the screen has
// chosen anew.
int PullClear(const FakeCall* call)
{
    ItemOf(call).entries.clear();
    ItemOf(call).selected.clear();
    return 0;
}

int PullAdd(const FakeCall* call)
{
    ItemOf(call).entries.push_back(static_cast<const char*>(call->slots[1].p));
    return 0;
}

// Takes the first entry that matches without regard to case and keeps the entry's own spelling.
// With no match it returns 1 and leaves the earlier selection in place.
int PullSelect(const FakeCall* call)
{
    for (const std::string& entry : ItemOf(call).entries) {
        if (StrICmp1252(entry.c_str(), static_cast<const char*>(call->slots[1].p)) == 0) {
            ItemOf(call).selected = entry;
            return 0;
        }
    }
    return 1;
}

int PullGet(const FakeCall* call)
{
    std::strcpy(OutText(call, 1), ItemOf(call).selected.c_str());
    return 0;
}

int SetText(const FakeCall* call)
{
    ItemOf(call).text = static_cast<const char*>(call->slots[1].p);
    return 0;
}

int SetTextId(const FakeCall* call)
{
    ItemOf(call).textId = static_cast<const char*>(call->slots[1].p);
    return 0;
}

// Slot 1 carries the size of the screen's buffer and bounds the copy, which is how a name too long
// for the field reaches the screen already cut.
int EditGetText(const FakeCall* call)
{
    StrCopy(OutText(call, 2), call->slots[1].i, ItemOf(call).text.c_str());
    return 0;
}

int Enable(const FakeCall* call)
{
    ItemOf(call).enabled = call->slots[1].i;
    return 1;
}

int LanguageCount(const FakeCall* call)
{
    *OutInt(call, 0) = static_cast<int>(sGui.languages.size());
    return 0;
}

int LanguageName(const FakeCall* call)
{
    StrCopy(OutText(call, 1), 100, sGui.languages[static_cast<size_t>(call->slots[0].i)].c_str());
    return 0;
}

int LanguageCurrent(const FakeCall* call)
{
    StrCopy(OutText(call, 0), 100, sGui.currentLanguage.c_str());
    return 0;
}

// What the screen handed over in buffers of its own, taken at the call.
RenderOptions sRenderOptions;
std::map<int, std::string> sTexts; // by opcode, the first slot's text

int SetRenderOptions(const FakeCall* call)
{
    std::memcpy(&sRenderOptions, call->slots[0].p, sizeof(sRenderOptions));
    return 0;
}

// Serves several opcodes, so the text is filed under the opcode of the call. A later call with the
// same opcode replaces the earlier text.
int KeepText(const FakeCall* call)
{
    sTexts[call->opcode] = static_cast<const char*>(call->slots[0].p);
    return 0;
}

// Gives each test clean globals and scripted dialogs, plus helpers that act as the player. The
// helpers change the fake control first and then send the message, because the message itself
// carries only the control's name and not its new contents.
class ProfilesScreen : public CatalogueTest {
protected:
    // The screen works on globals, so what an earlier test left in the settings, the rider id or
    // the fake controls is wiped here. The current profile's folder name is for each test to set
    // before it enters the screen.
    void SetUp() override
    {
        CatalogueTest::SetUp();
        sGui = Gui{};
        sTexts.clear();
        ScriptGui();
        StrCopy(gGameFolders.userDir, sizeof(gGameFolders.userDir), "user/");
        gProfileSettings = ProfileSettings{};
        std::memset(gRiderId, 0, sizeof(gRiderId));
    }
    // The file hook and the folder names outlive the fixture object. Clearing them here also
    // covers a test that ended early on a failed assertion, which would otherwise leave file calls
    // failing for the next one.
    void TearDown() override
    {
        PlatFileSetFailHook(nullptr);
        gGameFolders.userDir[0] = '\0';
        gGameFolders.profileName[0] = '\0';
        CatalogueTest::TearDown();
    }
    static void ScriptGui()
    {
        FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, OpenDialog);
        FakeEngineSetHandler(EC_GUI_FIND_ITEM, FindItem);
        FakeEngineSetHandler(EC_GUI_PULL_CLEAR, PullClear);
        FakeEngineSetHandler(EC_GUI_PULL_ADD_ITEM, PullAdd);
        FakeEngineSetHandler(EC_GUI_PULL_SELECT_TEXT, PullSelect);
        FakeEngineSetHandler(EC_GUI_PULL_GET_TEXT, PullGet);
        FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT, SetText);
        FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT_ID, SetTextId);
        FakeEngineSetHandler(EC_GUI_EDIT_GET_TEXT, EditGetText);
        FakeEngineSetHandler(EC_GUI_ENABLE_ITEM, Enable);
        FakeEngineSetHandler(EC_GUI_LANGUAGE_COUNT, LanguageCount);
        FakeEngineSetHandler(EC_GUI_LANGUAGE_NAME, LanguageName);
        FakeEngineSetHandler(EC_GUI_LANGUAGE_CURRENT, LanguageCurrent);
        FakeEngineSetHandler(EC_GL_SET_RENDER_OPTIONS, SetRenderOptions);
        for (int opcode : {EC_INP_LOAD_CALIBRATION, EC_INP_LOAD_BINDINGS, EC_SYS_CLIPBOARD_SET_TEXT})
            FakeEngineSetHandler(opcode, KeepText);
    }
    // Forgets the calls so far, keeping every script.
    static void ClearCalls()
    {
        // Starting the engine again drops the record, so file calls and dialog handlers are set up
        // once more. Control contents, sTexts and the screen's own state stay. A handler that a
        // test adds for itself belongs after this call, as in the Ctrl+C test.
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        ScriptGui();
    }
    // The extra text follows straight after the guid, so keys in it belong to [info] until it
    // opens a section of its own. The guid is written last byte first and stands for the bytes 01
    // to 08 and then AB.
    static void PutProfile(const std::string& folder, const std::string& name, const std::string& more = "")
    {
        Put("user/profiles/" + folder + "/profile.ini", "[info]\nname=" + name + "\nguid=AB0807060504030201\n" + more);
    }
    // Goes through the same handle table as the screen, so it works whether or not the screen has
    // looked the control up yet.
    static Control& Item(int dialog, const char* name) { return sGui.controls[ItemHandle(dialog, name)]; }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // Chooses a pull-down entry by its text, as the runtime reports it.
    static int Pull(int dialog, const char* control, const std::string& text)
    {
        // Set without checking the list, so a test must pass a text that is really offered. It
        // comes before the message because the procedure can learn the choice only by asking the
        // control.
        Item(dialog, control).selected = text;
        return dialog == DLG_PROFILES ? PrfEditDialogProc(dialog, GUI_MSG_PULL, 0, control)
                                      : PrfNewDialogProc(dialog, GUI_MSG_PULL, 0, control);
    }
    static int Click(int dialog, const char* control)
    {
        switch (dialog) {
        case DLG_PROFILES:
            return PrfEditDialogProc(dialog, GUI_MSG_CLICK, 0, control);
        case DLG_MODIFY:
            return PrfNewDialogProc(dialog, GUI_MSG_CLICK, 0, control);
        default:
            return PrfDeleteDialogProc(dialog, GUI_MSG_CLICK, 0, control);
        }
    }
    // Types a name into "ID_NAME" of the modify dialog.
    static void TypeName(const std::string& name)
    {
        Item(DLG_MODIFY, "ID_NAME").text = name;
        // The number tells what kind of edit it was. 3 is sent while typing; other tests send 1
        // for Enter, 2 for Escape, and 4 for an event the screen has to ignore.
        PrfNewDialogProc(DLG_MODIFY, GUI_MSG_EDIT, 3, "ID_NAME");
    }
    static std::vector<std::string> RowFolders()
    {
        std::vector<std::string> folders;
        for (int i = 0; i < gProfileScreen.entryCount; i++)
            folders.push_back(gProfileScreen.entries[i].folder);
        return folders;
    }
    // Typing was started in the control since the calls were last cleared.
    static bool TypingStarted(int dialog, const char* control)
    {
        const int handle = ItemHandle(dialog, control);
        // The fixture scripts no handler for the item state, so the recorded calls are the only
        // trace of typing being started. State 1 is the one that counts.
        for (int i = 0; i < FakeEngineCallCount(); i++) {
            const FakeCall* call = FakeEngineGetCall(i);
            if (call->opcode == EC_GUI_SET_ITEM_STATE && call->slots[0].i == handle && call->slots[1].i == 1)
                return true;
        }
        return false;
    }
    // How often a dialog was shown (with the flags) or hidden since the start.
    static std::vector<std::string> ShowsAndHides()
    {
        // The calls become short texts in the order they came: "show 2/1" is dialog 2 shown with
        // flag 1, and "hide 2" is the same dialog hidden. One comparison then covers dialog, flag
        // and order.
        std::vector<std::string> seen;
        for (int i = 0; i < FakeEngineCallCount(); i++) {
            const FakeCall* call = FakeEngineGetCall(i);
            if (call->opcode == EC_GUI_DIALOG_SHOW)
                seen.push_back("show " + std::to_string(call->slots[0].i) + "/" + std::to_string(call->slots[1].i));
            if (call->opcode == EC_GUI_DIALOG_HIDE)
                seen.push_back("hide " + std::to_string(call->slots[0].i));
        }
        return seen;
    }
};

TEST_F(ProfilesScreen, EnterListsTwentyNamedProfilesAndSelectsTheCurrentOne)
{
    // Both ends count, so this writes 21 profiles, p00 to p20, one more than the list takes. The
    // last one, p20, has to fall off.
    for (int i = 0; i <= 20; i++) {
        char folder[8];
        std::snprintf(folder, sizeof(folder), "p%02d", i);
        PutProfile(folder, std::string("Rider ") + folder, i == 3 ? "race_number=46\n" : "");
    }
    // A profile file without a name and a folder without a file are both passed over. Their names
    // come before p00 in the alphabet, so a row for either would show up at the top.
    Put("user/profiles/a_nameless/profile.ini", "[info]\nrace_number=5\n");
    MakeFolder("user/profiles/a_empty");
    // The folder on disk is p03; the current one is found without regard to case.
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "P03");

    EXPECT_EQ(PrfScreenEnter(0), 0);
    ASSERT_EQ(gProfileScreen.entryCount, 20);
    EXPECT_STREQ(gProfileScreen.entries[0].folder, "p00");
    EXPECT_STREQ(gProfileScreen.entries[19].folder, "p19");
    EXPECT_STREQ(gProfileScreen.entries[19].name, "Rider p19");
    // Race number 2 stands in when the file has no race_number key.
    EXPECT_EQ(gProfileScreen.entries[0].raceNumber, 2);
    EXPECT_EQ(gProfileScreen.selected, 3);
    EXPECT_EQ(gProfileScreen.entries[3].raceNumber, 46);
    // Only the row of the profile in use starts as loaded. That mark later decides whether leaving
    // the screen has to load the chosen row.
    EXPECT_EQ(gProfileScreen.entries[3].loaded, 1);
    EXPECT_EQ(gProfileScreen.entries[0].loaded, 0);
    EXPECT_EQ(gProfileScreen.profilesDialog, DLG_PROFILES);
    EXPECT_EQ(gProfileScreen.modifyDialog, DLG_MODIFY);
    EXPECT_EQ(gProfileScreen.deleteDialog, DLG_DELETE);
    // All three dialogs are opened on entry, but only the profiles dialog is shown.
    EXPECT_EQ(ShowsAndHides(), std::vector<std::string>{"show 1/0"});
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURPROFILE").entries.size(), 20u);
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURPROFILE").selected, "Rider p03");
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURRACENUM").text, "46");

    // The opening message fills the languages and the rider id.
    gRiderId[0] = 0x01;
    // The id is set after entering, so the line must be made when the opening message comes. The
    // file of p03 holds a guid of its own, and the game's id is still the one shown for the
    // profile in use.
    gRiderId[1] = 0xAB;
    EXPECT_EQ(PrfEditDialogProc(DLG_PROFILES, GUI_MSG_OPEN, 0, ""), 1);
    EXPECT_EQ(Item(DLG_PROFILES, "ID_LANGUAGE").entries, sGui.languages);
    EXPECT_EQ(Item(DLG_PROFILES, "ID_LANGUAGE").selected, "english");
    EXPECT_EQ(Item(DLG_PROFILES, "ID_GUID").text, "AB01");

    // The list is full: no 21st profile is begun.
    EXPECT_EQ(Click(DLG_PROFILES, "ID_NEW"), 1);
    EXPECT_EQ(ShowsAndHides(), std::vector<std::string>{"show 1/0"});
    PrfScreenLeave();
}

TEST_F(ProfilesScreen, EqualNamesSelectTheLaterRow)
{
    PutProfile("a", "Bob", "race_number=11\n");
    PutProfile("b", "Ann");
    PutProfile("c", "bob", "race_number=33\n");
    // Starting on the row between the two matches makes sure the choice below really moves the
    // selection.
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "b");
    PrfScreenEnter(0);
    // The pull-down reports just a text, and without regard to case "Bob" fits both row 0 and row
    // 2. The later row wins, as its race number 33 shows.
    EXPECT_EQ(Pull(DLG_PROFILES, "ID_CURPROFILE", "Bob"), 1);
    EXPECT_EQ(gProfileScreen.selected, 2);
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURRACENUM").text, "33");
    PrfScreenLeave();
}

TEST_F(ProfilesScreen, DeletingMovesTheSelectionAndTheLastOneForcesANewProfile)
{
    for (const char* folder : {"a", "b", "c"})
        PutProfile(folder, folder);
    Put("user/profiles/b/setups/bike/one.stp", "setup");
    Put("user/profiles/b/controls.txt", "x");
    // A link inside a profile is removed, never followed.
    Put("shared/keep.stp", "mine");
    // The target is made absolute because a relative one would be resolved from the folder that
    // holds the link. The file behind the link must outlive the deleted profile.
    std::filesystem::create_directory_symlink(std::filesystem::absolute("shared"), "user/profiles/b/linked");
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "a");
    PrfScreenEnter(0);

    // The middle row: the index now names the next profile. The question
    // names the profile that goes.
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        // Gives the text id back as its own translation, so the expected question shows both which
        // text was looked up and that the profile's name was put behind it.
        std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 64, "%s",
                      static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    Pull(DLG_PROFILES, "ID_CURPROFILE", "b");
    EXPECT_EQ(Click(DLG_PROFILES, "ID_DELETE"), 1);
    EXPECT_EQ(Item(DLG_DELETE, "ID_QUESTION").text, "profiledelete_named \"b\"?");
    EXPECT_EQ(Click(DLG_DELETE, "ID_YES"), 1);
    EXPECT_FALSE(Exists("user/profiles/b"));
    EXPECT_EQ(Read("shared/keep.stp"), "mine");
    EXPECT_EQ(RowFolders(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(gProfileScreen.selected, 1);
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURPROFILE").entries, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURPROFILE").selected, "c");

    // The last row: the row above is selected.
    Click(DLG_PROFILES, "ID_DELETE");
    Click(DLG_DELETE, "ID_YES");
    EXPECT_EQ(RowFolders(), std::vector<std::string>{"a"});
    EXPECT_EQ(gProfileScreen.selected, 0);
    // Neither of the two deletions hides the profiles dialog; the question goes up with flag 1 and
    // comes down again each time.
    EXPECT_EQ(ShowsAndHides(), (std::vector<std::string>{"show 1/0", "show 3/1", "hide 3", "show 3/1", "hide 3"}));

    // The only row: nothing is selected and a new profile must be made.
    Click(DLG_PROFILES, "ID_DELETE");
    Click(DLG_DELETE, "ID_YES");
    EXPECT_EQ(gProfileScreen.entryCount, 0);
    // With no rows left, -1 marks that nothing is chosen. The profiles folder itself has to stay,
    // as the next profile goes into it.
    EXPECT_EQ(gProfileScreen.selected, -1);
    EXPECT_TRUE(Exists("user/profiles"));
    EXPECT_FALSE(Exists("user/profiles/a"));
    EXPECT_EQ(ShowsAndHides().back(), "show 2/1");
    EXPECT_EQ(gProfileScreen.editMode, PRF_EDIT_NEW);
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURRACENUM").text, "");
    // No row to delete or modify now.
    Click(DLG_PROFILES, "ID_DELETE");
    Click(DLG_PROFILES, "ID_MODIFY");
    EXPECT_EQ(ShowsAndHides().back(), "show 2/1");

    // It can be neither cancelled nor escaped, and OK waits for a name.
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(Item(DLG_MODIFY, "ID_CANCEL").enabled, 0);
    EXPECT_EQ(PrfNewDialogProc(DLG_MODIFY, GUI_MSG_ESCAPE, 0, ""), 1);
    // The state of OK is brought up to date by the draw message, so a test sends one before it
    // looks at the button.
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Item(DLG_MODIFY, "ID_OK").enabled, 0);
    // The click is sent although the button is disabled: the procedure has to turn an empty name
    // down by itself.
    EXPECT_EQ(Click(DLG_MODIFY, "ID_OK"), 1);
    EXPECT_EQ(ShowsAndHides().back(), "show 2/1");
    EXPECT_EQ(gProfileScreen.entryCount, 0);
    TypeName("Again");
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Item(DLG_MODIFY, "ID_OK").enabled, 1);
    // Escape in the field takes back what was typed; the dialog stays, typing
    // goes on and OK follows the emptied field.
    ClearCalls();
    // The box has already put the old text back when it reports Escape, so the field is emptied
    // before the message goes out.
    Item(DLG_MODIFY, "ID_NAME").text = "";
    EXPECT_EQ(PrfNewDialogProc(DLG_MODIFY, GUI_MSG_EDIT, 2, "ID_NAME"), 1);
    EXPECT_TRUE(ShowsAndHides().empty());
    EXPECT_TRUE(TypingStarted(DLG_MODIFY, "ID_NAME"));
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Item(DLG_MODIFY, "ID_OK").enabled, 0);
    PrfScreenLeave();
}

// New and Modify both open with typing in the name field, so its Escape is
// the dialog's own.
TEST_F(ProfilesScreen, TheNameDialogTypesIntoItsFieldAtOnceAndEscapeThereHidesIt)
{
    PutProfile("Ann", "Ann");
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "Ann");
    PrfScreenEnter(0);
    for (const char* button : {"ID_NEW", "ID_MODIFY"}) {
        // Each round starts its own record, so the last entry checked below belongs to this button
        // and not to the one before.
        ClearCalls();
        Click(DLG_PROFILES, button);
        PrfNewDialogProc(DLG_MODIFY, GUI_MSG_ACTIVATE, 0, "");
        EXPECT_TRUE(TypingStarted(DLG_MODIFY, "ID_NAME")) << button;
        // Here a profile exists, so Escape may close the dialog. When the last profile has been
        // deleted, the same message keeps it open.
        EXPECT_EQ(PrfNewDialogProc(DLG_MODIFY, GUI_MSG_EDIT, 2, "ID_NAME"), 1);
        EXPECT_EQ(ShowsAndHides().back(), "hide 2") << button;
    }
    EXPECT_EQ(RowFolders(), std::vector<std::string>{"Ann"});
    PrfScreenLeave();
}

TEST_F(ProfilesScreen, CreatesAProfileUnlessItsFolderHoldsAnother)
{
    // The name in this file differs from the one typed below, yet both lead to the folder
    // My_Rider_1_0. The refusal therefore has to come from comparing folders, not names.
    PutProfile("My_Rider_1_0", "My.Rider 1 0", "race_number=9\n[gfx]\nx=1\n");
    PutProfile("z", "Z");
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "z");
    PrfScreenEnter(0);
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_OPEN, 0, "");
    // The numbers on offer run from 1 to 99 and are filled in by the opening message.
    EXPECT_EQ(Item(DLG_MODIFY, "ID_RACENUM").entries.size(), 99u);
    EXPECT_EQ(Item(DLG_MODIFY, "ID_RACENUM").entries.back(), "99");

    EXPECT_EQ(Click(DLG_PROFILES, "ID_NEW"), 1);
    EXPECT_EQ(gProfileScreen.editMode, PRF_EDIT_NEW);
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(Item(DLG_MODIFY, "ID_RACENUM").selected, "2");
    EXPECT_EQ(Item(DLG_MODIFY, "ID_CANCEL").enabled, 1);
    EXPECT_EQ(Pull(DLG_MODIFY, "ID_RACENUM", "7"), 0);
    EXPECT_EQ(gProfileScreen.editRaceNumber, 7);

    // The folder of another profile: refused, the dialog stays.
    TypeName("My Rider 1.0");
    const std::string other = Read("user/profiles/My_Rider_1_0/profile.ini");
    EXPECT_EQ(Click(DLG_MODIFY, "ID_OK"), 1);
    EXPECT_EQ(Read("user/profiles/My_Rider_1_0/profile.ini"), other);
    EXPECT_EQ(gProfileScreen.entryCount, 2);
    EXPECT_EQ(ShowsAndHides().back(), "show 2/1");
    EXPECT_EQ(Item(DLG_MODIFY, "ID_ERROR").textId, "profile_error_taken");

    // Only edits while typing or on Enter count (Enter is OK as well: see
    // below); the box holds 31 characters.
    Item(DLG_MODIFY, "ID_NAME").text = "Ignored";
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_EDIT, 4, "ID_NAME");
    EXPECT_STREQ(gProfileScreen.editName, "My Rider 1.0");
    // The text has 11 and 40 characters, 51 in all, of which 31 are kept.
    Item(DLG_MODIFY, "ID_NAME").text = "New Rider. " + std::string(40, 'x');
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_EDIT, 3, "ID_NAME");
    EXPECT_EQ(std::strlen(gProfileScreen.editName), 31u);
    TypeName("New Rider.");
    EXPECT_EQ(Click(DLG_MODIFY, "ID_OK"), 1);
    EXPECT_EQ(ShowsAndHides().back(), "hide 2");
    // The file is written whole, with the name as typed, while the folder has its space and dot
    // replaced. No random draws are scripted in this test, and the id still does not come out
    // empty: its last byte is 1, which is printed first.
    EXPECT_EQ(Read("user/profiles/New_Rider_/profile.ini"),
              "\n[info]\nname=New Rider.\nrace_number=7\nguid=010000000000000000\n\n[guide]\nprofiles=1\n");
    // The new row goes to the end of the list and is not sorted in.
    EXPECT_EQ(RowFolders(), (std::vector<std::string>{"My_Rider_1_0", "z", "New_Rider_"}));
    EXPECT_EQ(gProfileScreen.selected, 2);
    // A profile just made is selected but not loaded, so leaving the screen with it still has to
    // load it.
    EXPECT_EQ(gProfileScreen.entries[2].loaded, 0);
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURPROFILE").selected, "New Rider.");
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURRACENUM").text, "7");
    PrfScreenLeave();
}

// Enter after the name is the dialog's OK, for a new profile and a renamed
// one alike: the name typed and Enter, with no other event between them (the
// box ends typing there), make the profile; a refused name keeps the dialog
// with its reason, and an empty one does nothing, the field typing again for
// another name either way.
TEST_F(ProfilesScreen, EnterInTheNameFieldIsTheDialogsOk)
{
    PutProfile("Ann", "Ann");
    PutProfile("Bob", "Bob");
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "Ann");
    PrfScreenEnter(0);
    const auto enter = [](const std::string& name) {
        Item(DLG_MODIFY, "ID_NAME").text = name;
        return PrfNewDialogProc(DLG_MODIFY, GUI_MSG_EDIT, 1, "ID_NAME");
    };
    struct Case {
        const char* button;
        const char* name;
        std::vector<std::string> folders;
    };
    // The second round builds on the first: the profile made as "Cy Dee" is the selected one, so
    // Modify renames that row and it keeps its place at the end.
    for (const Case& c :
         {Case{"ID_NEW", "Cy Dee", {"Ann", "Bob", "Cy_Dee"}}, Case{"ID_MODIFY", "Cy Fox", {"Ann", "Bob", "Cy_Fox"}}}) {
        SCOPED_TRACE(c.button);
        Click(DLG_PROFILES, c.button);
        PrfNewDialogProc(DLG_MODIFY, GUI_MSG_ACTIVATE, 0, "");
        // "bob" differs from the existing Bob only in case and still counts as taken.
        for (const char* refused : {"", "bob"}) {
            ClearCalls();
            EXPECT_EQ(enter(refused), 1);
            EXPECT_TRUE(ShowsAndHides().empty());
            EXPECT_TRUE(TypingStarted(DLG_MODIFY, "ID_NAME")) << "'" << refused << "'";
        }
        EXPECT_EQ(Item(DLG_MODIFY, "ID_ERROR").textId, "profile_error_taken");
        EXPECT_EQ(enter(c.name), 1);
        EXPECT_EQ(ShowsAndHides().back(), "hide 2");
        EXPECT_EQ(RowFolders(), c.folders);
        EXPECT_NE(Read("user/profiles/" + c.folders.back() + "/profile.ini").find(std::string("name=") + c.name + "\n"),
                  std::string::npos);
        EXPECT_EQ(Item(DLG_PROFILES, "ID_CURPROFILE").selected, c.name);
    }
    // The rename moved this folder to Cy_Fox, so no copy stays behind under the old name.
    EXPECT_FALSE(Exists("user/profiles/Cy_Dee"));
    PrfScreenLeave();
}

TEST_F(ProfilesScreen, RenamesAProfileUnlessItsNewFolderIsTaken)
{
    PutProfile("Ann", "Ann", "race_number=5\n[gfx]\nx=1024\n");
    PutProfile("Bob", "Bob");
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "Ann");
    PrfScreenEnter(0);

    // Onto another profile's folder: refused, both stay as they were.
    Click(DLG_PROFILES, "ID_MODIFY");
    EXPECT_EQ(gProfileScreen.editMode, PRF_EDIT_MODIFY);
    EXPECT_STREQ(gProfileScreen.editName, "Ann");
    EXPECT_EQ(gProfileScreen.editRaceNumber, 5);
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_ACTIVATE, 0, "");
    TypeName("bob");
    const std::string bob = Read("user/profiles/Bob/profile.ini");
    Click(DLG_MODIFY, "ID_OK");
    EXPECT_EQ(ShowsAndHides().back(), "show 2/1");
    EXPECT_EQ(Read("user/profiles/Bob/profile.ini"), bob);
    EXPECT_TRUE(Exists("user/profiles/Ann/profile.ini"));
    EXPECT_EQ(RowFolders(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_STREQ(gProfileScreen.entries[0].name, "Ann");
    // The dialog says why; shown again, it starts without the reason.
    EXPECT_EQ(Item(DLG_MODIFY, "ID_ERROR").textId, "profile_error_taken");
    PrfNewDialogProc(DLG_MODIFY, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(Item(DLG_MODIFY, "ID_ERROR").text, "");

    // A rename the file system refuses says so.
    FakeEngineSetResult(EC_SYS_RENAME_FILE, 1);
    TypeName("Cy");
    Click(DLG_MODIFY, "ID_OK");
    EXPECT_EQ(Item(DLG_MODIFY, "ID_ERROR").textId, "profile_error_write");
    EXPECT_EQ(RowFolders(), (std::vector<std::string>{"Ann", "Bob"}));
    FakeEnginePassThrough(EC_SYS_RENAME_FILE);

    // A name that cannot be written (a full disk, a folder of another user)
    // says so and changes nothing: a renamed folder goes back, the file and
    // the row stay as they were.
    const std::string ann = Read("user/profiles/Ann/profile.ini");
    // A result of 1 makes the file call fail. Only opening for writing is hit, so reading and
    // renaming still work and the screen gets as far as the write.
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_OPEN_WRITE ? 1 : 0; });
    // The two names take different ways to the same failure. "Cy" needs another folder, so the
    // rename is done and must be undone; "ANN" keeps the folder Ann and fails at the write alone.
    for (const char* name : {"Cy", "ANN"}) {
        SCOPED_TRACE(name);
        // Showing the dialog anew empties the text but not the recorded id, so a reason left from
        // the step before would pass the check below.
        Item(DLG_MODIFY, "ID_ERROR").textId.clear();
        TypeName(name);
        Click(DLG_MODIFY, "ID_OK");
        EXPECT_EQ(Item(DLG_MODIFY, "ID_ERROR").textId, "profile_error_write");
        EXPECT_EQ(ShowsAndHides().back(), "show 2/1");
        EXPECT_EQ(Read("user/profiles/Ann/profile.ini"), ann);
        EXPECT_FALSE(Exists("user/profiles/Cy"));
        EXPECT_EQ(RowFolders(), (std::vector<std::string>{"Ann", "Bob"}));
        EXPECT_STREQ(gProfileScreen.entries[0].name, "Ann");
        EXPECT_EQ(Item(DLG_PROFILES, "ID_CURPROFILE").entries, (std::vector<std::string>{"Ann", "Bob"}));
    }
    PlatFileSetFailHook(nullptr);

    // The same folder: no rename, the keys are written.
    ClearCalls();
    TypeName("ANN");
    Pull(DLG_MODIFY, "ID_RACENUM", "8");
    Click(DLG_MODIFY, "ID_OK");
    // "ANN" and "Ann" name the same folder when case is ignored, so the row keeps the folder as
    // "Ann" and only its name changes.
    EXPECT_EQ(FakeEngineCountOf(EC_SYS_RENAME_FILE), 0);
    EXPECT_EQ(ShowsAndHides().back(), "hide 2");
    // The keys are changed where they stand: race_number goes from 5 to 8 in its old place, while
    // the guid and the [gfx] section keep their values.
    EXPECT_EQ(Read("user/profiles/Ann/profile.ini"),
              "\n[info]\nname=ANN\nguid=AB0807060504030201\nrace_number=8\n\n[gfx]\nx=1024\n");
    EXPECT_STREQ(gProfileScreen.entries[0].folder, "Ann");
    EXPECT_STREQ(gProfileScreen.entries[0].name, "ANN");

    // A new folder: renamed with all it holds.
    Click(DLG_PROFILES, "ID_MODIFY");
    TypeName("Ann Lee");
    Click(DLG_MODIFY, "ID_OK");
    EXPECT_FALSE(Exists("user/profiles/Ann"));
    EXPECT_EQ(Read("user/profiles/Ann_Lee/profile.ini"),
              "\n[info]\nname=Ann Lee\nguid=AB0807060504030201\nrace_number=8\n\n[gfx]\nx=1024\n");
    EXPECT_STREQ(gProfileScreen.entries[0].folder, "Ann_Lee");
    // The loaded mark stays with the row through the rename, which is why leaving below reloads
    // nothing.
    EXPECT_EQ(gProfileScreen.entries[0].loaded, 1);
    EXPECT_EQ(Item(DLG_PROFILES, "ID_CURPROFILE").entries, (std::vector<std::string>{"Ann Lee", "Bob"}));

    // Leaving with the profile of entry reloads nothing, but takes its new
    // folder, name and race number.
    ClearCalls();
    // A value that differs from the 1024 in the file. If the profile were read again on leaving,
    // 640 would be gone.
    gProfileSettings.x = 640;
    PrfScreenLeave();
    EXPECT_STREQ(gGameFolders.profileName, "Ann_Lee");
    EXPECT_STREQ(gProfileSettings.name, "Ann Lee");
    EXPECT_EQ(gProfileSettings.raceNumber, 8);
    EXPECT_EQ(gProfileSettings.x, 640);
    std::vector<int> opcodes;
    for (int i = 0; i < FakeEngineCallCount(); i++)
        opcodes.push_back(FakeEngineGetCall(i)->opcode);
    // Three dialog closes are the whole record, so no control, display or sound call was made.
    EXPECT_EQ(opcodes, (std::vector<int>{EC_GUI_DIALOG_CLOSE, EC_GUI_DIALOG_CLOSE, EC_GUI_DIALOG_CLOSE}));
}

// The rider id line and its copy follow the chosen profile: the game's own
// id for the profile in use, the one its file holds for another (none before
// it was first loaded), and a new profile's own at once.
TEST_F(ProfilesScreen, TheRiderIdFollowsTheChosenProfile)
{
    PutProfile("home", "Home");
    // This file has its id under userid instead of guid, and with the digits the other way round:
    // the first pair is the first byte. So 01 to 08 and FF are shown as "FF0807060504030201".
    Put("user/profiles/old/profile.ini", "[info]\nname=Old\nuserid=0102030405060708FF\n");
    Put("user/profiles/fresh/profile.ini", "[info]\nname=Fresh\n");
    const uint8_t home[9] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xAB};
    std::memcpy(gRiderId, home, sizeof(home));
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "home");
    // Static, so the handler can count without capturing anything. It is set to 0 separately
    // because a static keeps its value when the test runs again in the same process.
    static int sDraws;
    sDraws = 0;
    FakeEngineSetHandler(EC_MTH_RANDOM_NEXT, [](const FakeCall* call) {
        // Each draw supplies three bytes, lowest first: 0x112233 becomes 33 22 11 in id[0] to
        // id[2]. Printed from the last byte, the three draws read 778899, 445566, 112233.
        const int draws[] = {0x112233, 0x445566, 0x778899};
        *OutInt(call, 0) = draws[sDraws++ % 3];
        return 0;
    });
    PrfScreenEnter(0);
    PrfEditDialogProc(DLG_PROFILES, GUI_MSG_OPEN, 0, "");
    const auto shown = [] { return Item(DLG_PROFILES, "ID_GUID").text; };
    EXPECT_EQ(shown(), "AB0807060504030201");
    Pull(DLG_PROFILES, "ID_CURPROFILE", "Old");
    EXPECT_EQ(shown(), "FF0807060504030201");
    Pull(DLG_PROFILES, "ID_CURPROFILE", "Fresh");
    EXPECT_EQ(shown(), "");

    Click(DLG_PROFILES, "ID_NEW");
    TypeName("Newcomer");
    Click(DLG_MODIFY, "ID_OK");
    EXPECT_EQ(shown(), "778899445566112233");
    EXPECT_EQ(Read("user/profiles/Newcomer/profile.ini"),
              "\n[info]\nname=Newcomer\nrace_number=2\nguid=778899445566112233\n\n[guide]\nprofiles=1\n");
    Click(DLG_PROFILES, "ID_GUIDCOPY");
    EXPECT_EQ(sTexts[EC_SYS_CLIPBOARD_SET_TEXT], "778899445566112233");
    Pull(DLG_PROFILES, "ID_CURPROFILE", "Home");
    EXPECT_EQ(shown(), "AB0807060504030201");

    // Chosen and made current, the new profile rides with the id shown.
    Pull(DLG_PROFILES, "ID_CURPROFILE", "Newcomer");
    PrfScreenLeave();
    char id[19];
    PrfFormatGuid(id, gRiderId);
    // The game's id was that of Home until now, so the new value shows that leaving took over the
    // id of the chosen profile.
    EXPECT_STREQ(id, "778899445566112233");
}

TEST_F(ProfilesScreen, LeavingWithAnotherProfileMakesItCurrent)
{
    PutProfile("home", "Home");
    PutProfile("guest", "Guest",
               "race_number=21\n[gfx]\nx=1920\ny=1080\nbpp=32\nfullscreen=0\nrefresh=144\nvsync=1\nmultisample=4\n"
               "display_ratio=2\nanisotropic=1\n[sound]\nmaster_volume=0.25\nui_volume=0.75\n");
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "home");
    PrfScreenEnter(0);
    Pull(DLG_PROFILES, "ID_CURPROFILE", "Guest");
    // Cleared after the choice, so the record holds only what leaving the screen does.
    ClearCalls();
    PrfScreenLeave();

    EXPECT_STREQ(gGameFolders.profileName, "guest");
    EXPECT_STREQ(gProfileSettings.name, "Guest");
    EXPECT_EQ(gProfileSettings.raceNumber, 21);
    // The engine calls of the change, in order, each kind once.
    const int interesting[] = {EC_INP_DELETE_CONTROL,       EC_GL_SET_RENDER_OPTIONS, EC_GL_SET_ASPECT_MODE,
                               EC_SYS_SET_DISPLAY_SETTINGS, EC_INP_LOAD_CALIBRATION,  EC_INP_CREATE_CONTROL,
                               EC_INP_LOAD_BINDINGS,        EC_INP_GET_PROFILE_COUNT, EC_SND_SET_MASTER_VOLUME,
                               EC_GUI_SET_SOUND_VOLUME,     EC_GUI_DIALOG_CLOSE,      EC_INI_WRITE_STRING,
                               EC_GUI_SET_LANGUAGE};
    std::vector<int> order;
    std::vector<const FakeCall*> firsts;
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* call = FakeEngineGetCall(i);
        for (int opcode : interesting) {
            // A run of equal calls counts as one step, so the 49 deleted controls make a single
            // entry. A kind that came back later would be listed again and break the comparison.
            // Language and ini writes are watched too, though they must not turn up.
            if (call->opcode == opcode && (order.empty() || order.back() != opcode)) {
                order.push_back(opcode);
                firsts.push_back(call);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<int>{EC_INP_DELETE_CONTROL, EC_GL_SET_RENDER_OPTIONS, EC_GL_SET_ASPECT_MODE,
                                       EC_SYS_SET_DISPLAY_SETTINGS, EC_INP_LOAD_CALIBRATION, EC_INP_CREATE_CONTROL,
                                       EC_INP_LOAD_BINDINGS, EC_INP_GET_PROFILE_COUNT, EC_SND_SET_MASTER_VOLUME,
                                       EC_GUI_SET_SOUND_VOLUME, EC_GUI_DIALOG_CLOSE}));
    EXPECT_EQ(FakeEngineCountOf(EC_INP_DELETE_CONTROL), 49);
    // The profile is loaded between taking the controls down and the render
    // options.
    EXPECT_EQ(firsts[1]->opcode, EC_GL_SET_RENDER_OPTIONS);
    // The file's anisotropic=1 reaches the engine as a value of 2.0, not as the plain flag.
    EXPECT_FLOAT_EQ(sRenderOptions.anisotropy, 2.0f);
    EXPECT_EQ(firsts[2]->slots[0].i, 2);
    const FakeCall* display = firsts[3];
    // The first six values are the file's x, y, bpp, fullscreen, refresh and vsync, in this order.
    const int expected[] = {1920, 1080, 32, 0, 144, 1, 0};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(display->slots[i].i, expected[i]) << i;
    EXPECT_EQ(sTexts[EC_INP_LOAD_CALIBRATION], "user/profiles/guest/calib.txt");
    EXPECT_EQ(sTexts[EC_INP_LOAD_BINDINGS], "user/profiles/guest/controls.txt");
    // The list of first calls runs in step with the order checked above, so 8 is the master volume
    // and 9 the volume of the dialogs.
    EXPECT_FLOAT_EQ(firsts[8]->slots[0].f, 0.25f);
    EXPECT_FLOAT_EQ(firsts[9]->slots[0].f, 0.75f);
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_CLOSE), 3);
}

TEST_F(ProfilesScreen, OnlyTheListedCurrentProfileCountsAsLoaded)
{
    // The profile in use is not listed: row 0 is chosen but must be loaded.
    PutProfile("other", "Other", "race_number=4\n");
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "vanished");
    PrfScreenEnter(0);
    EXPECT_EQ(gProfileScreen.selected, 0);
    // Chosen only because the profile in use was not found. Without the mark at 0, leaving would
    // keep the settings of a profile that is no longer listed.
    EXPECT_EQ(gProfileScreen.entries[0].loaded, 0);
    PrfScreenLeave();
    EXPECT_STREQ(gGameFolders.profileName, "other");
    EXPECT_EQ(FakeEngineCountOf(EC_INP_CREATE_CONTROL), 49);

    // No profile at all: nothing is chosen and the current one stays.
    std::filesystem::remove_all("user/profiles");
    // The count of created controls starts from zero again, otherwise the 49 from the first half
    // would still be in it.
    ClearCalls();
    PrfScreenEnter(0);
    EXPECT_EQ(gProfileScreen.selected, -1);
    PrfScreenLeave();
    EXPECT_STREQ(gGameFolders.profileName, "other");
    EXPECT_EQ(FakeEngineCountOf(EC_INP_CREATE_CONTROL), 0);
}

TEST_F(ProfilesScreen, LanguageIsSavedOnlyWhenItChanged)
{
    PutProfile("a", "A");
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "a");
    struct Case {
        const char* chosen;
        bool saved;
    };
    // The fake keeps reporting "english" as the current language in each round, since no handler
    // reacts to setting one. "English" differs only in case and still has to be saved.
    for (const Case& c : {Case{"english", false}, Case{"English", true}, Case{"deutsch", true}}) {
        // With the file gone, a round that saves nothing reads as "<missing>" and cannot find the
        // language of the round before.
        std::remove("user/global.ini");
        ClearCalls();
        PrfScreenEnter(0);
        PrfEditDialogProc(DLG_PROFILES, GUI_MSG_OPEN, 0, "");
        EXPECT_EQ(Pull(DLG_PROFILES, "ID_LANGUAGE", c.chosen), 1);
        PrfScreenLeave();
        EXPECT_EQ(FakeEngineCountOf(EC_GUI_SET_LANGUAGE), c.saved ? 1 : 0) << c.chosen;
        EXPECT_EQ(Read("user/global.ini"), c.saved ? "\n[ui]\nlanguage=" + std::string(c.chosen) + "\n" : "<missing>");
    }
}

TEST_F(ProfilesScreen, CtrlCCopiesTheRiderId)
{
    // No profile chosen: the game's own id.
    gProfileScreen.selected = -1;
    gRiderId[8] = 0x12;
    struct Case {
        int leftCtrl, rightCtrl, c;
        bool copied;
    };
    // Either Ctrl key will do, but one must be held down while C is newly pressed. C alone, or
    // both Ctrl keys without it, copies nothing.
    const Case cases[] = {{1, 0, 1, true}, {0, 1, 1, true}, {0, 0, 1, false}, {1, 1, 0, false}};
    for (const Case& k : cases) {
        ClearCalls();
        sTexts.clear();
        // Static, so that the key handlers can read the current case without capturing it.
        static Case sKeys;
        sKeys = k;
        FakeEngineSetHandler(EC_INP_IS_KEY_DOWN, [](const FakeCall* call) {
            return call->slots[0].i == 29 ? sKeys.leftCtrl : call->slots[0].i == 157 ? sKeys.rightCtrl : 0;
        });
        FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED,
                             [](const FakeCall* call) { return call->slots[0].i == 46 ? sKeys.c : 0; });
        EXPECT_EQ(PrfScreenUpdate(), 0);
        // Reading an opcode that has no text yet gives an empty string, which stands for no copy.
        // Otherwise the byte 0x12 at id[8] comes first and the zero bytes after it are printed in
        // full.
        EXPECT_EQ(sTexts[EC_SYS_CLIPBOARD_SET_TEXT], k.copied ? "120000000000000000" : "");
    }
}

} // namespace
