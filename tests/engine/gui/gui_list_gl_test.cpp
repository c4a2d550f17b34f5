// Lists on a real window: the second click within 300 ms of GUI time, the
// title bar, the exchange sort by text and by value, ids after a delete, the
// follow flag, cell colours as drawn, and bad row, column and size inputs.
#include "tests/engine/gui/gui_input_fixture.h"

#include <cstring>

namespace {

using gui_input::gMessages;

// ID_L: titles 0.2..0.25, rows from 0.25 (7 fit), columns 0.1..0.4..0.7.
const char* kMenu = R"(dialog { name d
  item_list { name ID_L list { rect 0.1 0.2 0.7 0.6 spacing 0.05 selectable 1 numcolumns 2
    columnsize0 0.3 columnsize1 0.3 sortbar 1 sortbarheight 0.05 columntextid0 t0 columntextid1 t1 sort 1
    text { font f.fnt fontsize 0.04 } sortbartext { font f.fnt fontsize 0.04 }
    color1 255 200 200 200 color2 255 255 255 255 color3 255 0 255 0 backcolor 0 0 0 0 } tooltip tip }
  item_list { name ID_PLAIN list { rect 0.1 0.65 0.7 0.75 spacing 0.05 numcolumns 2 columnsize0 0.2 columnsize1 0.2
    columntype1 1 text { font f.fnt fontsize 0.04 } color1 255 255 0 0 color2 255 0 255 0 color3 255 0 0 255
    backcolor 0 0 0 0 } }
}
dialog { name closed item_list { name ID_C list { rect 0 1 0 1 spacing 0 numcolumns 1 } } }
dialog { name cells
  item_list { name ID_CELLS list { rect 0.1 0.8 0.7 0.9 spacing 0.05 numcolumns 2 columnsize0 0.2 columnsize1 0.3
    sortbar 1 sortbarheight 0.05 columntextid0 c0 sortbartext { font f.fnt fontsize 0.04 pos 0.01 0 }
    text { font f.fnt fontsize 0.04 pos 0.01 0 } color1 255 255 255 255 backcolor 0 0 0 0 } } }
)";

class ListGl : public GuiInputTest {
protected:
    void SetUp() override
    {
        GuiInputTest::SetUp();
        Load(kMenu, "t0\nW\nt1\nWW\ntip\nT\nc0\nWWWWWWWWWWWW\n");
        OpenShow("d");
        list_ = ItemHandle("d", "ID_L");
        gMessages.clear();
    }
    void AddRows(const std::vector<std::string>& texts)
    {
        for (const std::string& t : texts) {
            int id = -1;
            ASSERT_EQ(GuiListAddRow(list_, &id, t.c_str()), 0);
        }
    }
    static std::string Cell(int item, int row, int column = 0)
    {
        char text[8000] = "untouched";
        GuiListGetCellText(item, row, column, sizeof(text), text);
        return text;
    }
    // The first column's texts in display order.
    std::string Shown()
    {
        const ListState& l = State<ListItem>("d", "ID_L")->list;
        std::string s;
        for (int p = 0; p < l.rowCount; p++)
            s += (p ? "," : "") + Cell(list_, l.order[p]);
        return s;
    }
    static float RowY(int position) { return 0.25f + 0.05f * static_cast<float>(position) + 0.025f; }
    int Selection()
    {
        int row = 99;
        EXPECT_EQ(GuiListGetSelection(list_, &row), 0);
        return row;
    }
    int list_ = 0;
};

TEST_F(ListGl, ASecondClickCountsOnlyOnTheSameRowWithin300Ms)
{
    AddRows({"r0", "r1", "r2", "r3", "r4"});
    Move(0.3f, RowY(1));
    Press();
    Release();
    Frame(218);
    Press(); // 250 ms after the first press
    Release();
    Press(); // right after a double click: a first click again
    Release();
    Frame(318);
    Press(); // 350 ms later
    Release();
    EXPECT_EQ(gMessages, (Log{"15 0 ID_L", "15 1 ID_L", "15 0 ID_L", "15 0 ID_L"}));
    EXPECT_EQ(Selection(), 1);

    // Another row in between makes the next click a first click.
    gMessages.clear();
    Frame(400);
    Press();
    Release();
    Move(0.3f, RowY(2));
    Press();
    Release();
    Move(0.3f, RowY(1));
    Press();
    Release();
    EXPECT_EQ(gMessages, (Log{"15 0 ID_L", "15 0 ID_L", "15 0 ID_L"}));
    // Below the last row nothing is selected; outside the rows neither.
    gMessages.clear();
    Click(0.3f, RowY(6));
    Click(0.3f, 0.9f);
    EXPECT_EQ(gMessages, Log{});
    EXPECT_EQ(Selection(), 1);
}

TEST_F(ListGl, TitlesClickOnReleaseOverTheSameTitleAndShowTheirTooltip)
{
    AddRows({"a"});
    Move(0.2f, 0.22f);
    EXPECT_EQ(gGuiFrame.tooltipItem, GuiItemFromHandle(list_));
    Press();
    Move(0.5f, 0.22f);
    Release();
    EXPECT_EQ(gMessages, Log{});
    Press();
    Release();
    EXPECT_EQ(gMessages, Log{"16 1 ID_L"});
    // Over the rows the list takes the pointer but shows no tooltip.
    Move(0.2f, RowY(0));
    EXPECT_EQ(gGuiFrame.tooltipItem, nullptr);
}

TEST_F(ListGl, SortsByTextIgnoringCaseAndByValueBothWaysKeepingTheSelection)
{
    AddRows({"b", "abc", "ABD"});
    for (int id = 0; id < 3; id++)
        ASSERT_EQ(GuiListSetCellData(list_, id, 0, 10 - id * 4), 0); // 10, 6, 2
    ASSERT_EQ(GuiListSetSelection(list_, 0), 0);
    struct Case {
        int column, descending, byValue;
        const char* shown;
    };
    const Case cases[] = {
        {0, 0, 0, "abc,ABD,b"}, {0, 1, 0, "b,ABD,abc"},  {0, 0, 1, "ABD,abc,b"},
        {0, 1, 1, "b,abc,ABD"}, {-1, 0, 0, "b,abc,ABD"}, // off: the order stays as it is
        {0, 0, 0, "abc,ABD,b"}, {2, 0, 0, "abc,ABD,b"},  // a column the list lacks: off
    };
    for (const Case& c : cases) {
        ASSERT_EQ(GuiListSetSort(list_, c.column, c.descending, c.byValue), 0);
        EXPECT_EQ(Shown(), c.shown) << c.column << c.descending << c.byValue;
        EXPECT_EQ(Selection(), 0);
    }
    // The sort holds every frame: a new row takes its place when drawn.
    ASSERT_EQ(GuiListSetSort(list_, 0, 0, 0), 0);
    AddRows({"aa"});
    Drawn();
    EXPECT_EQ(Shown(), "aa,abc,ABD,b");
}

// Equal keys stand in the order their rows were added, either way and after
// any earlier order: sorted again every frame, ties must not trade places.
TEST_F(ListGl, TiesKeepTheOrderTheRowsWereAddedIn)
{
    AddRows({"x", "B", "a", "b", "A", "c"});
    for (const int descending : {0, 1, 0}) {
        ASSERT_EQ(GuiListSetSort(list_, 0, descending, 0), 0);
        Drawn();
        Drawn();
        EXPECT_EQ(Shown(), descending ? "x,c,B,b,a,A" : "a,A,B,b,c,x") << descending;
    }
}

TEST_F(ListGl, DeletingARowLowersTheIdsAboveItAndTheSelectionFollows)
{
    AddRows({"r0", "r1", "r2", "r3", "r4"});
    ASSERT_EQ(GuiListSetSelection(list_, 3), 0);
    ASSERT_EQ(GuiListDeleteRow(list_, 2), 0);
    EXPECT_EQ(Cell(list_, 2), "r3");
    EXPECT_EQ(Cell(list_, 3), "r4");
    EXPECT_EQ(Selection(), 2);
    EXPECT_EQ(GuiListDeleteRow(list_, 4), 1);
    ASSERT_EQ(GuiListDeleteRow(list_, 2), 0); // the selected row
    EXPECT_EQ(Selection(), -1);

    // Op 279 one past the end adds a row; further is refused.
    ASSERT_EQ(GuiListSetCellText(list_, 3, 1, "new"), 0);
    EXPECT_EQ(Cell(list_, 3, 0), "");
    EXPECT_EQ(Cell(list_, 3, 1), "new");
    EXPECT_EQ(GuiListSetCellText(list_, 5, 0, "x"), 1);

    EXPECT_EQ(GuiListTruncate(list_, -1), 1);
    ASSERT_EQ(GuiListTruncate(list_, 2), 0);
    EXPECT_EQ(State<ListItem>("d", "ID_L")->list.rowCount, 2);
    EXPECT_EQ(Cell(list_, 1), "r1");
    ASSERT_EQ(GuiListTruncate(list_, 0), 0);
    EXPECT_EQ(State<ListItem>("d", "ID_L")->list.rowCount, 0);
}

TEST_F(ListGl, FollowKeepsTheNewestRowInViewUnlessScrolledUp)
{
    ASSERT_EQ(GuiListSetFlag(list_, 1), 0);
    const ListState& l = State<ListItem>("d", "ID_L")->list;
    for (int i = 0; i < 10; i++)
        AddRows({"r" + std::to_string(i)});
    EXPECT_EQ(l.firstRow, 3);
    Move(0.3f, RowY(2));
    Wheel(2);
    EXPECT_EQ(l.firstRow, 1);
    AddRows({"more"});
    EXPECT_EQ(l.firstRow, 1);
    Wheel(-5);
    EXPECT_EQ(l.firstRow, 4);
}

TEST_F(ListGl, CellColoursByIndexAreDrawnInTheirColours)
{
    const int plain = ItemHandle("d", "ID_PLAIN");
    int id = -1;
    ASSERT_EQ(GuiListAddRow(plain, &id, "W"), 0);
    ASSERT_EQ(GuiListAddRow(plain, &id, "W"), 0);
    ASSERT_EQ(GuiListSetCellColorIndex(plain, 0, 0, 7), 0);
    ASSERT_EQ(GuiListSetCellColorIndex(plain, 1, 0, -3), 0);
    const auto px = Drawn();
    EXPECT_EQ(At(px, 70, 316), 0xff0000u); // color3
    EXPECT_EQ(At(px, 70, 340), 0x0000ffu); // color1
}

// A cell or a title wider than its column is fitted to it as a text item is:
// smaller and whole down to six tenths of its size, cut with "..." beyond;
// never drawn into the next column.
TEST_F(ListGl, ACellWiderThanItsColumnStaysInIt)
{
    OpenShow("cells");
    const int cells = ItemHandle("cells", "ID_CELLS");
    Move(0.9f, 0.1f);
    // Each character is 19.2 px at size 0.04; column 0 spans 64..192 px, its
    // room within the margins of 0.01 either side 115 px (six characters).
    struct Case {
        int glyphs;
        int width;  // drawn whole: the text's width, px; 0 when cut
        int height; // px
    };
    const Case cases[] = {{5, 96, 19}, {8, 115, 14}, {20, 0, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyphs);
        ASSERT_EQ(GuiListSetCellText(cells, 0, 0, std::string(static_cast<size_t>(c.glyphs), 'W').c_str()), 0);
        const auto px = Drawn();
        // The title (twelve characters, cut) in the bar at 384..408 px, the
        // row at 408..432 px; column 1 is empty.
        for (const int top : {384, 408}) {
            GuiBox lit{640, 480, 0, 0};
            for (int y = top; y < top + 24; y++)
                for (int x = 0; x < 640; x++)
                    if (At(px, x, y) != 0)
                        lit = {std::min(lit.x1, x), std::min(lit.y1, y), std::max(lit.x2, x + 1),
                               std::max(lit.y2, y + 1)};
            SCOPED_TRACE(top);
            EXPECT_GE(lit.x1, 70);
            EXPECT_LE(lit.x2, 186);
            if (top == 408) {
                EXPECT_NEAR(lit.y2 - lit.y1, c.height, 1);
                if (c.width > 0) {
                    EXPECT_NEAR(lit.x2 - lit.x1, c.width, 2);
                }
            }
        }
    }
}

TEST_F(ListGl, BadRowsColumnsAndKindsAreRefusedAndChangeNothing)
{
    const int plain = ItemHandle("d", "ID_PLAIN"); // column 1 holds images
    int id = -1;
    ASSERT_EQ(GuiListAddRow(plain, &id, "a"), 0);
    int v = 0;
    char text[4];
    struct Case {
        const char* what;
        int result;
    };
    const Case cases[] = {
        {"279 column 2", GuiListSetCellText(plain, 0, 2, "x")},
        {"279 column -1", GuiListSetCellText(plain, 0, -1, "x")},
        {"279 image column", GuiListSetCellText(plain, 0, 1, "x")},
        {"280 image column", GuiListGetCellText(plain, 0, 1, 4, text)},
        {"280 row 1", GuiListGetCellText(plain, 1, 0, 4, text)},
        {"280 max 0", GuiListGetCellText(plain, 0, 0, 0, text)},
        {"281 row 1", GuiListSetRowData(plain, 1, 5)},
        {"282 row -1", GuiListGetRowData(plain, -1, &v)},
        {"283 column 2", GuiListSetCellData(plain, 0, 2, 5)},
        {"285 image column", GuiListSetCellColor(plain, 0, 1, 0xffffffffu)},
        {"286 image column", GuiListSetCellColorIndex(plain, 0, 1, 1)},
        {"287 text column", GuiListSetCellImage(plain, 0, 0, 3)},
        {"287 row 2", GuiListSetCellImage(plain, 2, 1, 3)},
        {"288 row 1", GuiListSetSelection(plain, 1)},
        {"290 row 1", GuiListDeleteRow(plain, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, 1) << c.what;
    EXPECT_EQ(Cell(plain, 0), "a");
    EXPECT_EQ(State<ListItem>("d", "ID_PLAIN")->list.rowCount, 1);
    // Images go into image columns, one past the end adding a row.
    ASSERT_EQ(GuiListSetCellImage(plain, 1, 1, 3), 0);
    ASSERT_EQ(GuiListGetCellData(plain, 1, 1, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(GuiListDeleteRow(0x101000 | 0xfff, 0), 1); // no item
}

TEST_F(ListGl, LongCellsGrowTheStorageAndAListNeverOpenedActsOnEmptyRows)
{
    AddRows({"first", "second"});
    const std::string big(5000, 'x');
    ASSERT_EQ(GuiListSetCellText(list_, 0, 1, big.c_str()), 0);
    AddRows({"third"});
    EXPECT_EQ(Cell(list_, 0, 1), big);
    EXPECT_EQ(Cell(list_, 1), "second");
    EXPECT_EQ(Cell(list_, 2), "third");
    int id = -1;
    ASSERT_EQ(GuiListAddRow(list_, &id, big.c_str()), 0);
    EXPECT_EQ(Cell(list_, id), big);
    Drawn();

    int d = 0, item = 0;
    ASSERT_EQ(GuiFindDialog("closed", nullptr, &d), 0);
    ASSERT_EQ(GuiFindItem(d, &item, "ID_C"), 0);
    int row = 0;
    EXPECT_EQ(GuiListGetSelection(item, &row), 0);
    EXPECT_EQ(row, -1);
    ASSERT_EQ(GuiListAddRow(item, &id, "c"), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Cell(item, 0), "c");
}

} // namespace
