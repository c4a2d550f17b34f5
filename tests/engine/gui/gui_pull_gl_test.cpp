// Pull-downs on a real window: choosing from the open list, the menu-button
// mode, the search field's filter, a click outside, sorting, the spin
// buttons, where a long list opens, and what hiding the dialog does.
#include "engine/core/str.h"
#include "tests/engine/gui/gui_input_fixture.h"

#include <cstring>

namespace {

using gui_input::gActions;
using gui_input::gMessages;

// ID_P: text area 0.15..0.5, its list below from y 0.15 in rows of 0.05.
const char* kMenu = R"(dialog { name d
  item_pull { name ID_P rect 0.1 0.1 0.5 0.15 switchsize 0.05 visiblerows 4 spacing 0.05
    text { font f.fnt fontsize 0.04 } textcolor 255 255 255 255 pullbackcolor 255 40 40 40
    pulltextcolor1 255 200 200 200 pulltextcolor2 255 255 255 255 }
  item_pull { name ID_S rect 0.55 0.1 0.95 0.15 search 1 switchsize 0.05 visiblerows 4 spacing 0.05
    editbox { text { font f.fnt fontsize 0.04 } color1 255 200 200 200 color2 255 255 255 255 backcolor 0 0 0 0 } }
  item_pull { name ID_M rect 0.1 0.5 0.2 0.55 noselection 1 pullwidth 0.3 visiblerows 4 spacing 0.05
    text { font f.fnt fontsize 0.04 } }
  item_pull { name ID_SPIN rect 0.55 0.5 0.95 0.55 search 1 switchsize 0.05 visiblerows 4 spacing 0.05
    editbox { text { font f.fnt fontsize 0.04 } color1 255 200 200 200 color2 255 255 255 255 backcolor 0 0 0 0 }
    spin buttonssize 0.03 type 1 button1 { rect 0 0 0 0 } button2 { rect 0 0 0 0 } } }
  item_button { name ID_OUT button { rect 0.6 0.3 0.9 0.35 } }
  item_pull { name ID_LONG rect 0.1 0.7 0.5 0.75 switchsize 0.05 visiblerows 10 spacing 0.02
    slider { rect 0 0 0 0 size 0.02 } sliderwidth 0.02 }
}
dialog { name closed item_pull { name ID_C rect 0 0 1 1 } }
dialog { name edge
  item_pull { name ID_LOW rect 0.1 0.9 0.5 0.95 switchsize 0.05 visiblerows 4 spacing 0.05
    text { font f.fnt fontsize 0.04 } pullbackcolor 255 40 40 40 }
  item_pull { name ID_TALL rect 0.55 0.4 0.95 0.45 switchsize 0.05 visiblerows 30 spacing 0.05
    text { font f.fnt fontsize 0.04 } slider { rect 0 0 0 0 size 0.02 } sliderwidth 0.02 } }
dialog { name names
  item_pull { name ID_NARROW rect 0.1 0.1 0.3 0.15 switchsize 0.05 visiblerows 4 spacing 0.05
    text { font f.fnt fontsize 0.04 pos 0.01 0 } pullbackcolor 255 40 40 40
    pulltextcolor1 255 200 200 200 pulltextcolor2 255 255 255 255 }
  item_pull { name ID_RIGHTMOST rect 0.7 0.3 0.95 0.35 switchsize 0.05 visiblerows 4 spacing 0.05
    text { font f.fnt fontsize 0.04 pos 0.01 0 } pullbackcolor 255 40 40 40 pulltextcolor1 255 200 200 200 }
  item_pull { name ID_MARKS rect 0.1 0.5 0.3 0.55 switchsize 0.05 visiblerows 4 spacing 0.05
    text { font f.fnt fontsize 0.04 } pullbackcolor 255 40 40 40 pulltextcolor1 255 200 200 200 } }
)";

class PullGl : public GuiInputTest {
protected:
    void SetUp() override
    {
        GuiInputTest::SetUp();
        Load(kMenu);
        dialog_ = OpenShow("d");
        gMessages.clear();
    }
    static PullItem* Pull(const char* item, const char* dialog = "d") { return State<PullItem>(dialog, item); }
    static void Add(const char* item, const std::vector<std::string>& texts, const char* dialog = "d")
    {
        for (const std::string& t : texts)
            ASSERT_EQ(GuiPullAddItem(ItemHandle(dialog, item), t.c_str()), 0);
    }
    // The dialog "edge" alone on screen: ID_LOW stands at the window's foot
    // with room for one row under it; ID_TALL has more rows than the window
    // holds, 11 of them fit under it and 8 above.
    void ShowEdge() { ShowAlone("edge"); }
    void ShowAlone(const char* name)
    {
        ASSERT_EQ(GuiDialogHide(dialog_), 0);
        OpenShow(name);
        gMessages.clear();
    }
    static std::string Chosen(int item)
    {
        char text[8000] = "untouched";
        EXPECT_EQ(GuiPullGetText(item, text), 0);
        return text;
    }
    // The open list's entries in order.
    static std::string Visible(const char* item)
    {
        const PullItem* p = Pull(item);
        std::string s;
        for (int i = 0; i < p->visibleCount; i++)
            s += (i ? "," : "") +
                 std::string(reinterpret_cast<const char*>(p->entryBytes + p->entryOffset[p->visible[i]] + 4));
        return s;
    }
    static float RowY(int row) { return 0.15f + 0.05f * static_cast<float>(row) + 0.025f; }
    int dialog_ = 0;
};

TEST_F(PullGl, ChoosingAnotherEntrySendsItsIndexAndTheSelectedOneNothing)
{
    const int p = ItemHandle("d", "ID_P");
    Add("ID_P", {"A", "B", "C"});
    EXPECT_STREQ(Pull("ID_P")->text.text, "?????");
    ASSERT_EQ(GuiPullSelectText(p, "b"), 0);
    EXPECT_STREQ(Pull("ID_P")->text.text, "B");
    Click(0.3f, 0.12f);
    ASSERT_EQ(gGuiFrame.openPull, GuiItemFromHandle(p));
    Click(0.3f, RowY(1));
    EXPECT_EQ(gGuiFrame.openPull, nullptr);
    EXPECT_EQ(gMessages, Log{});
    Click(0.12f, 0.12f); // the opening button
    Click(0.3f, RowY(2));
    EXPECT_EQ(gMessages, Log{"18 2 ID_P"});
    EXPECT_EQ(Chosen(p), "C");
    EXPECT_STREQ(Pull("ID_P")->text.text, "C");
}

TEST_F(PullGl, AClickOutsideClosesTheListAndReachesNothingElse)
{
    Add("ID_P", {"A", "B"});
    Click(0.3f, 0.12f);
    Click(0.7f, 0.32f); // on ID_OUT
    EXPECT_EQ(gGuiFrame.openPull, nullptr);
    EXPECT_EQ(gMessages, Log{});
    Click(0.7f, 0.32f);
    EXPECT_EQ(gMessages, Log{"9 0 ID_OUT"});
    // The back action closes it too, and is taken.
    gMessages.clear();
    Click(0.3f, 0.12f);
    gActions[0] = 1;
    Frame();
    gActions[0] = 0;
    EXPECT_EQ(gGuiFrame.openPull, nullptr);
    EXPECT_EQ(gMessages, Log{});
}

TEST_F(PullGl, AMenuButtonSendsTheChosenIndexAndKeepsItsText)
{
    const int m = ItemHandle("d", "ID_M");
    Add("ID_M", {"x", "y"});
    StrCopy(Pull("ID_M")->text.text, GUI_TEXT_SIZE, "Menu");
    for (int i = 0; i < 2; i++) {
        Click(0.15f, 0.52f);
        Click(0.3f, 0.55f + 0.05f + 0.025f); // the second row
    }
    EXPECT_EQ(gMessages, (Log{"18 1 ID_M", "18 1 ID_M"}));
    EXPECT_EQ(Chosen(m), "");
    EXPECT_STREQ(Pull("ID_M")->text.text, "Menu");
    EXPECT_EQ(GuiPullClear(m), 0);
    EXPECT_STREQ(Pull("ID_M")->text.text, "Menu");
}

TEST_F(PullGl, TheSearchFieldFiltersAnywhereIgnoringCaseAndEnterKeepsTheSelection)
{
    const int s = ItemHandle("d", "ID_S");
    Add("ID_S", {"Alpine", "Harbour", "Marsh"});
    ASSERT_EQ(GuiPullSelectText(s, "alpine"), 0);
    EXPECT_STREQ(GuiEditText(&Pull("ID_S")->edit), "Alpine");
    Click(0.8f, 0.12f);
    ASSERT_EQ(gGuiFrame.openPull, GuiItemFromHandle(s));
    EXPECT_STREQ(GuiEditText(&Pull("ID_S")->edit), "");
    Text("ar");
    Frame();
    EXPECT_EQ(Visible("ID_S"), "Harbour,Marsh");
    Key(SDL_SCANCODE_RETURN);
    Frame();
    EXPECT_EQ(gGuiFrame.openPull, nullptr);
    EXPECT_EQ(gMessages, Log{});
    EXPECT_STREQ(GuiEditText(&Pull("ID_S")->edit), "Alpine");

    // Escape discards the filter; a click in the filtered list chooses.
    Click(0.8f, 0.12f);
    Text("MA");
    Frame();
    EXPECT_EQ(Visible("ID_S"), "Marsh");
    Key(SDL_SCANCODE_ESCAPE);
    Frame();
    EXPECT_EQ(gGuiFrame.openPull, nullptr);
    EXPECT_STREQ(GuiEditText(&Pull("ID_S")->edit), "Alpine");
    Click(0.8f, 0.12f);
    Text("ar");
    Frame();
    Click(0.8f, RowY(1));
    EXPECT_EQ(gMessages, Log{"18 2 ID_S"});
    EXPECT_EQ(Chosen(s), "Marsh");
}

TEST_F(PullGl, SortingSkipsALeadingStarOnlyWithFlagOne)
{
    const int p = ItemHandle("d", "ID_P");
    Add("ID_P", {"*Zeta", "Beta", "alpha"});
    ASSERT_EQ(GuiPullSetSorted(p, 1), 0);
    EXPECT_EQ(Visible("ID_P"), "alpha,Beta,*Zeta");
    ASSERT_EQ(GuiPullSetSorted(p, 0), 0);
    EXPECT_EQ(Visible("ID_P"), "*Zeta,alpha,Beta");
    // The list is sorted again when it opens.
    Add("ID_P", {"Aa"});
    Click(0.3f, 0.12f);
    EXPECT_EQ(Visible("ID_P"), "*Zeta,Aa,alpha,Beta");
}

TEST_F(PullGl, SpinButtonsStepThroughTheVisibleEntriesOnly)
{
    const int s = ItemHandle("d", "ID_SPIN");
    Add("ID_SPIN", {"a", "b", "c"});
    ASSERT_EQ(GuiPullSelectText(s, "c"), 0);
    Click(0.94f, 0.52f); // right: c is the last
    EXPECT_EQ(gMessages, Log{});
    Click(0.56f, 0.52f); // left
    EXPECT_EQ(gMessages, Log{"18 1 ID_SPIN"});
    EXPECT_EQ(Chosen(s), "b");

    // A search that left only "a" in view: "c" is not in it.
    gMessages.clear();
    Click(0.7f, 0.52f);
    Text("a");
    Frame();
    EXPECT_EQ(Visible("ID_SPIN"), "a");
    Key(SDL_SCANCODE_ESCAPE);
    Frame();
    ASSERT_EQ(GuiPullSelectText(s, "c"), 0);
    Click(0.56f, 0.52f);
    Click(0.94f, 0.52f);
    EXPECT_EQ(gMessages, Log{});
}

TEST_F(PullGl, ALongListOpensWithTheSelectionAtTheTopOrItsEndInView)
{
    const int l = ItemHandle("d", "ID_LONG");
    for (int i = 1; i <= 40; i++)
        ASSERT_EQ(GuiPullAddItem(l, ("e" + std::to_string(i)).c_str()), 0);
    struct Case {
        const char* selected;
        int firstRow;
    };
    for (const Case& c : {Case{"e30", 29}, Case{"e38", 30}, Case{"e2", 1}}) {
        ASSERT_EQ(GuiPullSelectText(l, c.selected), 0);
        Click(0.3f, 0.72f);
        ASSERT_EQ(gGuiFrame.openPull, GuiItemFromHandle(l));
        EXPECT_EQ(Pull("ID_LONG")->firstRow, c.firstRow) << c.selected;
        EXPECT_EQ(Pull("ID_LONG")->slider.disabled, 0);
        EXPECT_EQ(Pull("ID_LONG")->slider.value, c.firstRow);
        Drawn();
        gActions[0] = 1;
        Frame();
        gActions[0] = 0;
    }
}

TEST_F(PullGl, AListWithoutRoomBelowOpensAboveItsItem)
{
    ShowEdge();
    const int low = ItemHandle("edge", "ID_LOW");
    Add("ID_LOW", {"A", "B", "C"}, "edge");
    ASSERT_EQ(GuiPullSelectText(low, "a"), 0);
    Click(0.3f, 0.92f);
    ASSERT_EQ(gGuiFrame.openPull, GuiItemFromHandle(low));
    // The three rows end at the item's top (the right end of a row holds no
    // text).
    const auto px = Drawn();
    EXPECT_EQ(At(px, 310, static_cast<int>(0.76f * 480)), 0x282828u);
    EXPECT_EQ(At(px, 310, static_cast<int>(0.89f * 480)), 0x282828u);
    EXPECT_EQ(At(px, 310, static_cast<int>(0.74f * 480)), 0u);
    Click(0.3f, 0.75f + 0.05f * 2 + 0.025f); // C's row
    EXPECT_EQ(gMessages, Log{"18 2 ID_LOW"});
}

TEST_F(PullGl, AListLongerThanTheWindowShowsTheRowsThatFitAndScrollsToItsEnd)
{
    ShowEdge();
    const int tall = ItemHandle("edge", "ID_TALL");
    for (int i = 1; i <= 30; i++)
        ASSERT_EQ(GuiPullAddItem(tall, ("e" + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(GuiPullSelectText(tall, "e1"), 0);
    Click(0.75f, 0.42f);
    ASSERT_EQ(gGuiFrame.openPull, GuiItemFromHandle(tall));
    // Below the item, the roomier side: its scroll bar spans the 11 rows
    // shown and steps through the 19 others.
    const SliderState& bar = Pull("ID_TALL", "edge")->slider;
    EXPECT_EQ(bar.disabled, 0);
    EXPECT_EQ(bar.steps, 19);
    EXPECT_NEAR(bar.rect.y1, 0.45f, 1e-5f);
    EXPECT_NEAR(bar.rect.y2, 1.0f, 1e-5f);
    Wheel(-40);
    Click(0.7f, 0.975f); // the last row in the window
    EXPECT_EQ(gMessages, Log{"18 29 ID_TALL"});
}

TEST_F(PullGl, AListRefilledWhileOpenKeepsItsScrollAndHighlightedRow)
{
    ShowEdge();
    const int tall = ItemHandle("edge", "ID_TALL");
    // As the replay bar fills its lists, every frame.
    const auto refill = [&] {
        ASSERT_EQ(GuiPullClear(tall), 0);
        for (int i = 1; i <= 30; i++)
            ASSERT_EQ(GuiPullAddItem(tall, ("e" + std::to_string(i)).c_str()), 0);
        ASSERT_EQ(GuiPullSelectText(tall, "e1"), 0);
    };
    refill();
    Click(0.75f, 0.42f);
    Wheel(-40);
    Move(0.7f, 0.975f); // the last row: e30
    refill();
    Move(0.3f, 0.2f); // off the list
    refill();
    EXPECT_EQ(Pull("ID_TALL", "edge")->firstRow, 19);
    gActions[2] = 1;
    Frame();
    gActions[2] = 0;
    EXPECT_EQ(gMessages, Log{"18 29 ID_TALL"});
}

TEST_F(PullGl, HidingOrClosingTheDialogClosesItsOpenList)
{
    Add("ID_P", {"A"});
    Click(0.3f, 0.12f);
    ASSERT_NE(gGuiFrame.openPull, nullptr);
    ASSERT_EQ(GuiDialogHide(dialog_), 0);
    EXPECT_EQ(gGuiFrame.openPull, nullptr);
    EXPECT_EQ(Pull("ID_P")->open, 0);
    ASSERT_EQ(GuiDialogShow(dialog_, 0, 0), 0);
    Click(0.8f, 0.12f); // the search field types while open
    ASSERT_NE(gGuiFrame.openPull, nullptr);
    ASSERT_EQ(GuiDialogClose(dialog_), 0);
    EXPECT_EQ(gGuiFrame.openPull, nullptr);
    Frame();
    Drawn();
}

TEST_F(PullGl, ServicesRefuseUnknownTextsAndWorkBeforeTheFirstOpen)
{
    const int p = ItemHandle("d", "ID_P");
    Add("ID_P", {"A", std::string(5000, 'L')});
    EXPECT_EQ(GuiPullSelectText(p, "nope"), 1);
    EXPECT_EQ(Chosen(p), "");
    ASSERT_EQ(GuiPullSelectText(p, std::string(5000, 'l').c_str()), 0);
    EXPECT_EQ(Chosen(p), std::string(5000, 'L'));
    ASSERT_EQ(GuiPullClear(p), 0);
    EXPECT_EQ(Chosen(p), "");
    EXPECT_STREQ(Pull("ID_P")->text.text, "?????");
    EXPECT_EQ(GuiPullAddItem(ItemHandle("d", "ID_OUT"), "x"), 0); // another kind
    EXPECT_EQ(GuiPullAddItem(0x101000 | 0xfff, "x"), 1);

    int d = 0, item = 0;
    ASSERT_EQ(GuiFindDialog("closed", nullptr, &d), 0);
    ASSERT_EQ(GuiFindItem(d, &item, "ID_C"), 0);
    EXPECT_EQ(Chosen(item), "");
    ASSERT_EQ(GuiPullAddItem(item, "c"), 0);
    ASSERT_EQ(GuiPullSelectText(item, "c"), 0);
    EXPECT_EQ(Chosen(item), "c");
}

// Two names that differ at their end must both read whole in the open list:
// it grows past its narrow item, and leftwards where the window ends.
TEST_F(PullGl, AnOpenListShowsEachNameWhole)
{
    ShowAlone("names");
    const int narrow = ItemHandle("names", "ID_NARROW");
    // 17 and 16 glyphs of 0.03 across, behind a margin of 0.01.
    for (const char* item : {"ID_NARROW", "ID_RIGHTMOST"})
        Add(item, {"Morvale Demo 1000", "Morvale Demo 600"}, "names");
    ASSERT_EQ(GuiPullSelectText(narrow, "Morvale Demo 1000"), 0);
    Click(0.2f, 0.12f);
    ASSERT_EQ(gGuiFrame.openPull, GuiItemFromHandle(narrow));
    Rect area = GuiPullListArea(Pull("ID_NARROW", "names"));
    EXPECT_NEAR(area.x1, 0.15f, 1e-5f);
    EXPECT_NEAR(area.x2, 0.68f, 1e-4f);
    auto px = Drawn();
    EXPECT_EQ(At(px, 419, 81), 0xffffffu);  // the last 0 of the first row, the chosen one
    EXPECT_EQ(At(px, 400, 105), 0xc8c8c8u); // and of the second
    Click(0.9f, 0.9f);
    Click(0.85f, 0.32f);
    ASSERT_EQ(gGuiFrame.openPull, GuiItemFromHandle(ItemHandle("names", "ID_RIGHTMOST")));
    area = GuiPullListArea(Pull("ID_RIGHTMOST", "names"));
    EXPECT_NEAR(area.x2, 1.0f, 1e-5f);
    EXPECT_NEAR(area.x1, 0.47f, 1e-4f);
    px = Drawn();
    EXPECT_EQ(At(px, 624, 177), 0xc8c8c8u);
}

// Without a scroll bar, a list longer than its rows shows an arrow at the end
// that goes on: down first, up once scrolled to the end; none when all fit.
TEST_F(PullGl, AListWithoutAScrollBarMarksTheEndsThatGoOn)
{
    ShowAlone("names");
    const int marks = ItemHandle("names", "ID_MARKS");
    Add("ID_MARKS", {"a", "b", "c", "d", "e", "f"}, "names");
    Click(0.2f, 0.52f);
    ASSERT_EQ(gGuiFrame.openPull, GuiItemFromHandle(marks));
    // The marks' column ends the rows at x 0.3: its middle is pixel 180, the
    // middle of the first row 276, of the fourth 348.
    auto px = Drawn();
    EXPECT_EQ(At(px, 180, 348), 0xc8c8c8u);
    EXPECT_EQ(At(px, 180, 276), 0x282828u);
    Wheel(-5);
    px = Drawn();
    EXPECT_EQ(At(px, 180, 348), 0x282828u);
    EXPECT_EQ(At(px, 180, 276), 0xc8c8c8u);
    Click(0.9f, 0.9f);
    ASSERT_EQ(GuiPullClear(marks), 0);
    Add("ID_MARKS", {"a", "b", "c", "d"}, "names");
    Click(0.2f, 0.52f);
    px = Drawn();
    EXPECT_EQ(At(px, 180, 348), 0x282828u);
    EXPECT_EQ(At(px, 180, 276), 0x282828u);
}

} // namespace
