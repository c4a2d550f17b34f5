// The validator on the generated kit: clean as built, and each seeded fault
// named by its file, dialog and item.
#include "tools/uivalidate/uivalidate.h"

#include "engine/gui/gui.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <functional>
#include <set>

namespace {
// Runs the validator over a private copy of the generated kit, first untouched, then with one
// fault at a time put into its files or into the list of uses. SetUp copies the kit to ui, Replace
// edits a file there, and Check sends the folder through three passes that share one problem list.
// Two tests also load the copy through the GUI's own reader and inspect the dialogs it builds,
// then shut the GUI down and drop the hooks. The scan test works on a source string and needs no
// folder.
class UivalidateTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Without the recursive option this takes the files directly in the folder and leaves out
        // subfolders. The seeds edit this copy, so the built kit stays as it is.
        std::filesystem::copy(MORVALE_BINARY_DIR "/generated/ui", "ui");
    }
    // Changes the first match only, so the searched text must be specific enough to hit the
    // intended place. Text that is not found fails the test, so a case cannot run unnoticed on an
    // unchanged kit after the kit is reworded. The ASSERT returns from Replace alone, not from the
    // test that called it.
    static void Replace(const std::string& path, const std::string& from, const std::string& to)
    {
        std::string text = Read(path);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        Write(path, text);
    }
    // Runs all three passes every time, so a case names the problem it expects and not the pass
    // that finds it.
    static std::vector<UivProblem> Check(const std::vector<UivUse>& uses)
    {
        std::vector<UivProblem> problems;
        UivLint("ui/ui.ui", &problems);
        UivCheckUses("ui/ui.ui", uses, &problems);
        UivCheckShown("ui/ui.ui", &problems);
        return problems;
    }
};

// Joins the problems one per line for the failure messages; gtest evaluates the streamed part only
// when a check fails.
std::string All(const std::vector<UivProblem>& problems)
{
    std::string s;
    for (const UivProblem& p : problems)
        s += UivFormat(p) + "\n";
    return s;
}
} // namespace

TEST_F(UivalidateTest, TheKitAsBuiltPassesWithEverythingTheGameUses)
{
    std::vector<UivUse> uses;
    ASSERT_EQ(UivScanFolder(MORVALE_SOURCE_DIR "/game", &uses), 0);
    // The profiles screen's dialogs and items are among the uses found.
    bool dialog = false, item = false;
    // Guards against an empty scan: with no uses found, the check below would pass without having
    // compared any of them with the kit.
    for (const UivUse& u : uses) {
        dialog = dialog || u.dialog == "idd_profiledeleteconfirm";
        item = item || u.item == "ID_GUIDCOPY";
    }
    EXPECT_TRUE(dialog && item);
    const auto problems = Check(uses);
    EXPECT_TRUE(problems.empty()) << All(problems);
    // The gallery shows all twelve kinds, as the GUI itself reads them.
    GuiSetResourceHooks(GuiNoResources());
    ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", nullptr), 0);
    Dialog* gallery = nullptr;
    int handle = 0;
    ASSERT_EQ(GuiFindDialog("idd_gallery", &gallery, &handle), 0);
    std::set<int> kinds;
    // The control table can hold null slots, and the set counts a kind once however many controls
    // share it.
    for (const Control* c : gallery->controls)
        if (c != nullptr)
            kinds.insert(c->kind);
    EXPECT_EQ(kinds.size(), 12u);
    // Twelve distinct values could still include the empty kind, so that is ruled out separately.
    EXPECT_EQ(kinds.count(WIDGET_NONE), 0u);
    // The GUI goes first and the hooks after it, so they stay in place for as long as the GUI has
    // the kit loaded.
    GuiShutdown();
    GuiSetResourceHooks(nullptr);
}

// List column widths are screen units from the list's left edge: the replay
// panels' columns, the rider's name among them, lie within their lists.
TEST_F(UivalidateTest, TheReplayPanelsColumnsFitTheirLists)
{
    GuiSetResourceHooks(GuiNoResources());
    ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", nullptr), 0);
    for (const char* name : {"idd_replay_classification", "idd_replay_name"}) {
        Dialog* dialog = nullptr;
        int handle = 0;
        ASSERT_EQ(GuiFindDialog(name, &dialog, &handle), 0) << name;
        int lists = 0;
        for (const Control* c : dialog->controls) {
            // The kind is tested before the cast below, which treats state as a ListItem.
            if (c == nullptr || c->kind != WIDGET_LIST)
                continue;
            ++lists;
            const ListState& l = static_cast<const ListItem*>(c->state)->list;
            // Starts at the left edge and adds each width, ending at the right edge of the last
            // column: a list from 0.2 with columns of 0.1 and 0.3 reaches 0.6.
            float right = l.area.x1;
            for (int i = 0; i < l.numColumns; ++i) {
                // A column with next to no width would fit any list, so the fit alone proves
                // little.
                EXPECT_GT(l.columnSize[i], 0.01f) << name << " column " << i;
                right += l.columnSize[i];
            }
            // The small allowance absorbs float rounding in the sum, so columns that fill their
            // list exactly still pass.
            EXPECT_LE(right, l.area.x2 + 1e-4f) << name;
        }
        // Without this count, a dialog that had lost its list would pass with nothing measured.
        EXPECT_EQ(lists, 1) << name;
    }
    GuiShutdown();
    GuiSetResourceHooks(nullptr);
}

// Each row seeds one fault and names the problem it must produce. Rows with uses leave the files
// alone and test the match between code and kit; rows that edit the files pass no uses.
TEST_F(UivalidateTest, EachSeededFaultIsNamedWhereItIs)
{
    struct Case {
        const char* what;
        std::function<void()> seed;
        // The values stand in the order op, dialog, item, key, where. The last comes back as the
        // problem's file, which is why these rows expect "rec" or "game.cpp:3" there.
        std::vector<UivUse> uses;
        UivProblem expect; // message: a part of it
    };
    // Sixty characters against the limit of 51 in the expected message. A seed captures this
    // string by reference, so it has to live until the loop below has run.
    const std::string longName(60, 'L');
    const Case cases[] = {
        {"a missing item",
         [] {},
         {{262, "idd_profiles", "ID_MISSING", "", "rec"}},
         {"rec", "idd_profiles", "ID_MISSING", "has no item"}},
        {"a missing dialog", [] {}, {{256, "idd_nothing", "", "", "rec"}}, {"rec", "idd_nothing", "", "no dialog"}},
        {"op 273 on a button",
         [] {},
         {{273, "idd_profiles", "ID_NEW", "", "rec"}},
         {"rec", "idd_profiles", "ID_NEW", "op 273 on a button"}},
        {"op 276 on a one-line edit box",
         [] {},
         {{276, "idd_profilemodify", "ID_NAME", "", "rec"}},
         {"rec", "idd_profilemodify", "ID_NAME", "multi-line"}},
        {"op 287 on a list without an image column",
         [] {},
         {{287, "idd_gallery", "ID_list_table", "", "rec"}},
         {"rec", "idd_gallery", "ID_list_table", "image column"}},
        {"an unknown message key",
         [] {},
         {{253, "", "", "cc_nosuchmessage", "game.cpp:3"}},
         {"game.cpp:3", "", "cc_nosuchmessage", "missing from english.str"}},
        {"a prefix with no entry", [] {}, {{254, "", "", "track_", "rec"}}, {"rec", "", "track_", "begins with"}},
        {"a last-byte brace",
         [] {
             // Dropping the final byte leaves the closing brace as the last one, with no line end
             // after it.
             std::string t = Read("ui/profiles.mnu");
             t.pop_back();
             Write("ui/profiles.mnu", t);
         },
         {},
         {"profiles.mnu", "", "", "last byte"}},
        {"an unknown layout key",
         [] { Replace("ui/profiles.mnu", "name ID_DONE\n", "name ID_DONE colour 1 2 3 4\n"); },
         {},
         {"profiles.mnu", "idd_profiles", "ID_DONE", "\"colour\" is no key"}},
        {"a missing label key",
         [] { Replace("ui/english.str", "btn_done\nDone\n", ""); },
         {},
         {"profiles.mnu", "idd_profiles", "ID_DONE", "\"btn_done\" missing from english.str"}},
        {"a 60-character item name",
         [&] { Replace("ui/profiles.mnu", "name ID_DONE\n", "name " + longName + "\n"); },
         {},
         {"profiles.mnu", "idd_profiles", longName, "longer than 51"}},
        {"a missing sprite",
         [] { std::filesystem::remove("ui/btn_hover.tga"); },
         {},
         {"profiles.mnu", "idd_profiles", "ID_GUIDCOPY", "btn_hover.tga"}},
        {"a colour cut short",
         [] {
             Replace("ui/profiles.mnu", "rect 0.25 0.2 0.75 0.8 color 255 24 18 14",
                     "rect 0.25 0.2 0.75 0.8 color 255 24 18");
         },
         {},
         {"profiles.mnu", "idd_profiles", "ID_BACKGROUND", "takes numbers"}},
        {"an unclosed dialog",
         [] {
             // Takes off the closing brace with its line end and puts the line end back, so the
             // fault is the unclosed dialog and not the file's last byte.
             std::string t = Read("ui/gallery.mnu");
             Write("ui/gallery.mnu", t.substr(0, t.size() - 2) + "\n");
         },
         {},
         {"gallery.mnu", "idd_gallery", "", "not closed"}},
        {"a button without its face",
         [] {
             Replace("ui/profiles.mnu", "name ID_YES\n    textid btn_yes\n    button\n",
                     "name ID_YES\n    textid btn_yes\n    nobutton\n");
         },
         {},
         {"profiles.mnu", "idd_profiledeleteconfirm", "ID_YES", "needs \"button\""}},
        {"a 101st item",
         [] {
             // The 101 items, ID_D0 to ID_D100, exceed the limit of 100 by themselves, however
             // many the gallery already holds.
             std::string items;
             for (int i = 0; i < 101; ++i)
                 items += "item_darkbox { name ID_D" + std::to_string(i) + " rect 0 0 1 1 color 1 1 1 1 }\n";
             Replace("ui/gallery.mnu", "name idd_gallery\n", "name idd_gallery\n" + items);
         },
         {},
         {"gallery.mnu", "idd_gallery", "", "more than 100 items"}},
        {"a 26th dialog",
         [] {
             // Twenty-five dialogs on top of the gallery's own make 26. The problem concerns the
             // file as a whole, so the expected dialog name is empty.
             std::string dialogs;
             for (int i = 0; i < 25; ++i)
                 dialogs += "dialog { name idd_more" + std::to_string(i) + " }\n";
             Write("ui/gallery.mnu", Read("ui/gallery.mnu") + dialogs);
         },
         {},
         {"gallery.mnu", "", "", "more than 25 dialogs"}},
        {"a tooltip key with the tips' prefix",
         [] {
             // The key is renamed in the layout and in the strings alike, so it still resolves and
             // only its prefix is at fault.
             Replace("ui/profiles.mnu", "tooltip tt_new", "tooltip tip_new");
             Replace("ui/english.str", "tt_new\n", "tip_new\n");
         },
         {},
         {"profiles.mnu", "idd_profiles", "ID_NEW", "begins \"tip_\""}},
        // What the player would see go wrong.
        {"a text item without a key",
         [] { Replace("ui/profiles.mnu", " textid profiles_title", ""); },
         {},
         {"profiles.mnu", "idd_profiles", "ID_TITLE", "\"?????\""}},
        {"columns wider than their list",
         [] { Replace("ui/garage.mnu", "numcolumns 1 columnsize0 0.345", "numcolumns 1 columnsize0 0.36"); },
         {},
         {"garage.mnu", "idd_setup_save", "ID_LIST", "run out"}},
        {"a button under the frame counter",
         [] { Replace("ui/profiles.mnu", "rect 0.51 0.62 0.62 0.68", "rect 0.91 0.0 0.99 0.04"); },
         {},
         {"profiles.mnu", "idd_profiles", "ID_DELETE", "frame counter"}},
        {"two buttons in one place",
         [] { Replace("ui/profiles.mnu", "rect 0.51 0.62 0.62 0.68", "rect 0.3 0.63 0.4 0.67"); },
         {},
         {"profiles.mnu", "idd_profiles", "ID_DELETE", "shares its place with ID_NEW"}},
        {"a dialog named twice",
         [] { Replace("ui/gallery.mnu", "name idd_gallery", "name IDD_PROFILES"); },
         {},
         {"gallery.mnu", "IDD_PROFILES", "", "used twice"}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh copy, or the faults of earlier cases would still be there. The
        // old folder has to go first because copy without options reports an error for a file that
        // already exists.
        std::filesystem::remove_all("ui");
        std::filesystem::copy(MORVALE_BINARY_DIR "/generated/ui", "ui");
        c.seed();
        const auto problems = Check(c.uses);
        bool found = false;
        // One fault may cause several problems, so it is enough that the expected one is among
        // them. File, dialog and item must match exactly; for a missing message key the item field
        // holds the key.
        for (const UivProblem& p : problems)
            found = found || (p.file == c.expect.file && p.dialog == c.expect.dialog && p.item == c.expect.item &&
                              p.message.find(c.expect.message) != std::string::npos);
        EXPECT_TRUE(found) << c.what << ":\n" << All(problems);
    }
}

TEST(UivalidateScanTest, LiteralsAndOpenedDialogNamesAreUses)
{
    std::vector<UivUse> uses;
    // Of the five literals three are uses. race_setup has no idd_ prefix and counts because
    // GamOpenDialog receives it; idle lacks the underscore after id, and "id_with space" contains
    // a space.
    UivScanSource("GamOpenDialog(&d, \"race_setup\", Proc);\nFind(d, \"ID_Go\");\n"
                  "Msg(\"CC_Left\"); Log(\"idle\"); x = \"id_with space\";\n",
                  "a.cpp", &uses);
    // An ASSERT, because the lines below index all three entries.
    ASSERT_EQ(uses.size(), 3u);
    EXPECT_EQ(uses[0].dialog, "race_setup");
    EXPECT_EQ(uses[0].where, "a.cpp:1");
    EXPECT_EQ(uses[1].item, "ID_Go");
    // The literal alone does not tell which dialog the item belongs to, so that field stays empty.
    EXPECT_EQ(uses[1].dialog, "");
    EXPECT_EQ(uses[2].op, 253);
    EXPECT_EQ(uses[2].key, "CC_Left");
    EXPECT_EQ(uses[2].where, "a.cpp:3");
}
