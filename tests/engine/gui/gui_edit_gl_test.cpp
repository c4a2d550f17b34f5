// Edit boxes on a real window with typed text from SDL: the typing limit,
// pasting, Enter and Escape in normal and keep-active boxes, the password
// caret, word wrap, a chat area that follows its last row, and the services
// on boxes that are not open.
#include "engine/platform/plat_clipboard.h"
#include "tests/engine/gui/gui_input_fixture.h"

#include <cstring>

namespace {

using gui_input::gActions;
using gui_input::gMessages;

// Characters are 0.03 wide at size 0.04; a "*" is half as wide.
const char* kMenu = R"(dialog { name d
  item_editbox { name ID_E rect 0.1 0.1 0.9 0.15 editbox { text { font f.fnt fontsize 0.04 pos 0 0 }
    color1 255 200 200 200 color2 255 255 255 255 backcolor 0 0 0 0 spacing 0.05 } }
  item_editbox { name ID_PW rect 0.1 0.2 0.9 0.25 editbox { password 1 text { font f.fnt fontsize 0.04 pos 0 0 }
    color1 255 200 200 200 color2 255 255 255 255 backcolor 0 0 0 0 spacing 0.05 } }
  item_editbox { name ID_WRAP rect 0.1 0.3 0.3 0.45 editbox { multiline 1 text { font f.fnt fontsize 0.04 pos 0 0 }
    color1 255 200 200 200 color2 255 255 255 255 backcolor 0 0 0 0 spacing 0.05 } }
  item_editbox { name ID_CHAT rect 0.5 0.3 0.9 0.45 editbox { multiline 1 readonly 1
    text { font f.fnt fontsize 0.04 pos 0 0 } color1 255 200 200 200 color2 255 255 255 255 backcolor 0 0 0 0
    spacing 0.05 } slider { rect 0 0 0 0 size 0.02 } sliderwidth 0.02 }
  item_editbox { name ID_FLAT rect 0.1 0.6 0.9 0.7 editbox { multiline 1 text { font f.fnt fontsize 0.04 }
    color1 255 200 200 200 color2 255 255 255 255 backcolor 0 0 0 0 spacing 0 } }
  item_text { name ID_TXT rect 0 0 0.05 0.05 color 0 0 0 0 backcolor 0 0 0 0 text { font f.fnt fontsize 0.04 } }
}
dialog { name closed
  item_editbox { name ID_C rect 0.1 0.1 0.9 0.3 editbox { multiline 1 spacing 0.05 } }
}
)";

class EditGl : public GuiInputTest {
protected:
    void SetUp() override
    {
        GuiInputTest::SetUp();
        FntBuilder font = gui_input::PrintableFont();
        font.Glyph('*', 0, 4, 0, 0);
        Load(kMenu, "", font);
        dialog_ = OpenShow("d");
        gMessages.clear();
    }
    static std::string Text(const char* item, int max = 1000)
    {
        char text[1000] = "untouched";
        EXPECT_EQ(GuiEditGetText(ItemHandle("d", item), max, text), 0);
        return text;
    }
    static EditState* Edit(const char* item) { return &State<EditboxItem>("d", item)->edit; }
    // Types text in frames of at most 30 characters.
    void Type(const std::string& text)
    {
        for (size_t i = 0; i < text.size(); i += 30) {
            GuiInputTest::Text(text.substr(i, 30).c_str());
            Frame();
        }
    }
    int dialog_ = 0;
};

TEST_F(EditGl, TypingStopsAtItsLimitAndPastingIsTypingCharacterByCharacter)
{
    Click(0.5f, 0.12f);
    ASSERT_EQ(Edit("ID_E")->active, 1);
    Type(std::string(120, 'a'));
    EXPECT_EQ(Text("ID_E"), std::string(97, 'a'));

    const int e = ItemHandle("d", "ID_E");
    ASSERT_EQ(GuiSetItemText(e, "xy"), 0); // while typing: also the saved copy
    ASSERT_EQ(GuiEditSetOption(e, 10), 0);
    ASSERT_EQ(PlatClipboardSetText("0123456789"), 0);
    Key(SDL_SCANCODE_V, KMOD_LCTRL);
    Frame();
    EXPECT_EQ(Text("ID_E"), "xy012345");
    EXPECT_EQ(Text("ID_E", 4), "xy0");
    char none[4] = "abc";
    EXPECT_EQ(GuiEditGetText(e, 0, none), 1);
    EXPECT_STREQ(none, "abc");
}

TEST_F(EditGl, EnterAndEscapeEndTypingInsteadOfReachingTheDialog)
{
    const int e = ItemHandle("d", "ID_E");
    ASSERT_EQ(GuiSetItemText(e, "xy"), 0);
    Click(0.5f, 0.12f);
    Type("a");
    gActions[3] = 1; // Space typed is not also the alternate action
    GuiInputTest::Text(" ");
    Frame();
    gActions[3] = 0;
    Key(SDL_SCANCODE_BACKSPACE);
    Type("b");
    gActions[2] = 1; // the game's accept action is pending as well
    Key(SDL_SCANCODE_RETURN);
    Frame();
    gActions[2] = 0;
    EXPECT_EQ(Text("ID_E"), "xyab");
    EXPECT_EQ(Edit("ID_E")->active, 0);
    EXPECT_EQ(gMessages, Log{"edit 1"});

    gMessages.clear();
    ASSERT_EQ(GuiSetItemState(e, 1), 0);
    Type("zz");
    gActions[0] = 1;
    Key(SDL_SCANCODE_ESCAPE);
    Frame();
    gActions[0] = 0;
    EXPECT_EQ(Text("ID_E"), "xyab");
    EXPECT_EQ(Edit("ID_E")->active, 0);
    EXPECT_EQ(gMessages, Log{"edit 2"});

    // A click elsewhere ends typing too.
    gMessages.clear();
    ASSERT_EQ(GuiSetItemState(e, 1), 0);
    Click(0.5f, 0.9f);
    EXPECT_EQ(gMessages, Log{"edit 4"});
    EXPECT_EQ(GuiSetItemState(e, 0), 1);
}

TEST_F(EditGl, AKeepActiveBoxPassesEscapeOnWhenEmptyAndRestoresOtherwise)
{
    const int e = ItemHandle("d", "ID_E");
    ASSERT_EQ(GuiEditSetFlag(e), 0);
    ASSERT_EQ(GuiSetItemState(e, 1), 0);
    gActions[1] = 1; // the game lets Escape pass
    Key(SDL_SCANCODE_ESCAPE);
    Frame();
    EXPECT_EQ(gMessages, (Log{"edit 2", "6 0"}));
    EXPECT_EQ(Edit("ID_E")->active, 1);

    gMessages.clear();
    Type("hi");
    Key(SDL_SCANCODE_RETURN);
    Frame();
    EXPECT_EQ(Edit("ID_E")->active, 1); // Enter keeps typing too
    Type("x");
    Key(SDL_SCANCODE_ESCAPE);
    Frame();
    EXPECT_EQ(Text("ID_E"), "");
    EXPECT_EQ(Edit("ID_E")->active, 1);
    EXPECT_EQ(gMessages, (Log{"edit 1", "edit 2"}));
    // Keep-active outlives a close and an open.
    GuiDialogClose(dialog_);
    OpenShow("d");
    EXPECT_EQ(Edit("ID_E")->keepActive, 1);
}

TEST_F(EditGl, APasswordCaretIsPlacedAndDrawnOnStars)
{
    const int pw = ItemHandle("d", "ID_PW");
    ASSERT_EQ(GuiSetItemText(pw, "aaaa"), 0);
    // Stars are 0.015 wide: the pointer at 2.2 stars puts the caret after
    // the second character (letters would put it after the first).
    Click(0.1f + 0.015f * 2.2f, 0.22f);
    EXPECT_EQ(Edit("ID_PW")->cursor, 2);
    // Below the stars only the caret is drawn, at x 0.13.
    const auto px = Drawn();
    GuiBox caret{640, 0, 0, 0};
    for (int x = 0; x < 640; x++) {
        if (At(px, x, 117) != 0) {
            caret.x1 = std::min(caret.x1, x);
            caret.x2 = x + 1;
        }
    }
    EXPECT_NEAR((caret.x1 + caret.x2) / 2.0, 0.13 * 640, 1.5);
    EXPECT_LE(caret.x2 - caret.x1, 3);
}

TEST_F(EditGl, WordWrapKeepsAWideWordWholeAndTheCaretMovesByRows)
{
    const int w = ItemHandle("d", "ID_WRAP");
    // 0.2 wide: six and a half characters.
    ASSERT_EQ(GuiSetItemText(w, "ab abcdefghijkl cd efg"), 0);
    const EditState* e = Edit("ID_WRAP");
    ASSERT_EQ(e->rowCount, 3);
    EXPECT_EQ(e->rows[0].start, 0);
    EXPECT_EQ(e->rows[1].start, 3);
    EXPECT_EQ(e->rows[2].start, 16);

    ASSERT_EQ(GuiSetItemState(w, 1), 0);
    struct Case {
        SDL_Scancode key;
        int cursor;
    };
    // From the end: Home, Up (to the same x), Up, End, Right (to the next
    // row), Down, Left, Delete.
    const Case cases[] = {{SDL_SCANCODE_HOME, 16}, {SDL_SCANCODE_UP, 3},     {SDL_SCANCODE_UP, 0},
                          {SDL_SCANCODE_END, 2},   {SDL_SCANCODE_RIGHT, 3},  {SDL_SCANCODE_DOWN, 16},
                          {SDL_SCANCODE_LEFT, 15}, {SDL_SCANCODE_DELETE, 15}};
    for (const Case& c : cases) {
        Key(c.key);
        Frame();
        EXPECT_EQ(e->cursor, c.cursor) << SDL_GetScancodeName(c.key);
    }
    Key(SDL_SCANCODE_BACKSPACE);
    Frame();
    EXPECT_EQ(Text("ID_WRAP"), "ab abcdefghijkcd efg");
}

TEST_F(EditGl, AChatAreaFollowsItsLastRowUnlessScrolledUp)
{
    const int chat = ItemHandle("d", "ID_CHAT");
    const EditState* e = Edit("ID_CHAT");
    ASSERT_EQ(e->rowsFloor, 3);
    for (int i = 0; i < 6; i++) {
        ASSERT_EQ(GuiEditAddParagraph(chat, ("line " + std::to_string(i)).c_str(), 0xff0000ffu + i), 0);
        Frame();
        EXPECT_GE(e->firstRow + e->rowsFloor, e->rowCount) << i;
    }
    EXPECT_EQ(e->firstRow, e->rowCount - 3);
    EXPECT_EQ(static_cast<UiColor>(e->rows[e->rowCount - 1].color), 0xff0000ffu + 5);
    Move(0.7f, 0.35f);
    Wheel(2);
    const int scrolled = e->firstRow;
    EXPECT_EQ(scrolled, e->rowCount - 5);
    ASSERT_EQ(GuiEditAddParagraph(chat, "more", 0xff00ff00u), 0);
    Frame();
    EXPECT_EQ(e->firstRow, scrolled);
    // A single-line box, a box that is typing and other kinds take none.
    EXPECT_EQ(GuiEditAddParagraph(ItemHandle("d", "ID_E"), "x", 0), 0);
    EXPECT_EQ(Text("ID_E"), "");
    EXPECT_EQ(GuiEditAddParagraph(ItemHandle("d", "ID_TXT"), "x", 0), 0);
    EXPECT_EQ(GuiEditAddParagraph(0x101000 | 0xfff, "x", 0), 1);
}

TEST_F(EditGl, TypingIntoAppendedParagraphsDrawsThemInTheFirstColour)
{
    const int w = ItemHandle("d", "ID_WRAP");
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(GuiEditAddParagraph(w, "p", 0xff00ff00u), 0);
    Click(0.15f, 0.32f); // the caret at the start of the first row
    Type("z");
    const EditState* e = Edit("ID_WRAP");
    ASSERT_GE(e->rowCount, 4);
    for (int r = 0; r < e->rowCount; r++)
        EXPECT_EQ(static_cast<UiColor>(e->rows[r].color), e->color1) << r;
    Drawn();
}

TEST_F(EditGl, ServicesOnABoxNeverOpenedAndAZeroSpacingAreSafe)
{
    int d = 0, item = 0;
    ASSERT_EQ(GuiFindDialog("closed", nullptr, &d), 0);
    ASSERT_EQ(GuiFindItem(d, &item, "ID_C"), 0);
    char text[8] = "zz";
    EXPECT_EQ(GuiEditGetText(item, sizeof(text), text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(GuiEditAddParagraph(item, std::string(5000, 'q').c_str(), 0xffffffffu), 0);
    EXPECT_EQ(GuiSetItemText(item, "set"), 0);
    EXPECT_EQ(GuiEditGetText(item, sizeof(text), text), 0);
    EXPECT_STREQ(text, "set");

    const EditState* flat = Edit("ID_FLAT");
    EXPECT_EQ(flat->rowsCeil, 1);
    EXPECT_EQ(flat->rowsFloor, 1);
    ASSERT_EQ(GuiEditAddParagraph(ItemHandle("d", "ID_FLAT"), "a", 0xffffffffu), 0);
    Drawn();
}

} // namespace
