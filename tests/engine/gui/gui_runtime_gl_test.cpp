// The dialog runtime on a real window (Xvfb): SDL mouse events through the
// platform pump and the input module, a recording dialog callback and a
// scripted action query; pictures read back from the frame.
#include "tests/engine/gui/gui_input_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gMessages;
int gActions[4]; // back, back passes, accept, alternate
// What a dialog's callback answers for the back, accept and alternate
// actions, by dialog name; and an action run inside the callback.
std::string gConsumes;
void (*gOnMessage)(int dialog, int code, int arg, const char* item);

std::string DialogName(int handle)
{
    const Dialog* d = GuiDialogFromHandle(handle);
    return d != nullptr ? d->name : "?";
}

int Record(int dialog, int code, int arg, const char* item)
{
    if (code != GUI_MSG_DRAW || gConsumes == "draws")
        gMessages.push_back(DialogName(dialog) + " " + std::to_string(code) + " " + std::to_string(arg) +
                            (item != nullptr ? std::string(" ") + item : ""));
    if (gOnMessage != nullptr)
        gOnMessage(dialog, code, arg, item);
    return code >= GUI_MSG_ESCAPE && code <= GUI_MSG_SPACE && gConsumes == DialogName(dialog) ? 1 : 0;
}

int Query(int* back, int* backPass, int* accept, int* alternate)
{
    *back = gActions[0];
    *backPass = gActions[1];
    *accept = gActions[2];
    *alternate = gActions[3];
    return 0;
}

const char* kUi = R"(ratio 4:3
tooltip { font f.fnt fontsize 0.05 fontcolor 255 255 255 255 backcolor 255 0 0 200 bordercolor 255 0 0 200 }
guide { font f.fnt fontsize 0.05 fontcolor 255 255 255 255 backcolor 255 0 200 0 bordercolor 255 0 200 0
  arrow_tl tl.tga arrow_tr tr.tga arrow_bl bl.tga arrow_br br.tga }
uidef { addmenu m.mnu }
)";

const char* kMenu = R"(dialog { name d1
  item_button { name ID_A tooltip tip guide guide button { rect 0.1 0.1 0.3 0.2 }
    text { font f.fnt fontsize 0.05 pos 0 0 align left } color1 255 255 255 255 color2 255 255 255 255 color3 255 255 255 255 }
  item_button { name ID_B button { rect 0.2 0.1 0.4 0.2 }
    text { font f.fnt fontsize 0.05 pos 0 0 align left } color1 255 255 255 255 color2 255 255 255 255 color3 255 255 255 255 }
  item_tab { name ID_T1 group 1 rect 0.1 0.3 0.2 0.4 }
  item_tab { name ID_T2 group 1 rect 0.2 0.3 0.3 0.4 }
  item_tab { name ID_T3 group 1 rect 0.3 0.3 0.4 0.4 }
  item_checkbox { name ID_C rect 0.1 0.5 0.4 0.6 sprite1 box.tga sprite2 box.tga spriteposx 0 spriteposy 0
    spritesizex 0.05 spritesizey 0.1 text { font f.fnt fontsize 0.05 pos 0.1 0 align left } color 255 255 255 255 }
  item_radio { name ID_R1 group 2 rect 0.5 0.5 0.6 0.6 }
  item_radio { name ID_R2 group 2 rect 0.6 0.5 0.7 0.6 }
  item_text { name ID_TXT rect 0.5 0.1 0.6 0.2 color 255 255 255 255 backcolor 0 0 0 0 text { font f.fnt fontsize 0.05 pos 0 0 } tooltip tip }
  item_bitmap { name ID_BMP rect 0.7 0.1 0.8 0.2 }
  item_darkbox { name ID_DARK rect 0.7 0.3 0.8 0.4 color 255 0 0 0 }
}
dialog { name d2 item_button { name ID_X button { rect 0.0 0.0 0.01 0.01 } } }
dialog { name d3 item_button { name ID_X button { rect 0.0 0.0 0.01 0.01 } } }
dialog { name d4 item_button { name ID_X button { rect 0.0 0.0 0.01 0.01 } } }
dialog { name tips
  item_text { name ID_TIP rect 0 0 1 1 color 0 0 0 0 backcolor 0 0 0 0 text { font f.fnt fontsize 0.05 pos 0 0 } tooltip tip } }
dialog { name guides
  item_button { name ID_G guide guide button { rect 0.1 0.1 0.3 0.2 } } }
dialog { name column
  item_button { name ID_G guide guide button { rect 0.1 0.1 0.3 0.2 } }
  item_button { name ID_NEXT button { rect 0.1 0.21 0.3 0.31 } }
  item_button { name ID_BESIDE button { rect 0.35 0.1 0.5 0.2 } } }
dialog { name page item_darkbox { name ID_PANEL rect 0 0 1 1 color 255 50 50 50 } }
dialog { name over item_darkbox { name ID_PANEL rect 0.25 0.25 0.75 0.75 color 255 50 50 50 } }
dialog { name fit
  item_text { name ID_LEFT rect 0.1 0.1 0.4 0.2 color 255 255 255 255 backcolor 0 0 0 0
    text { font f.fnt fontsize 0.05 pos 0.01 0 align left } }
  item_text { name ID_RIGHT rect 0.1 0.5 0.4 0.6 color 255 255 255 255 backcolor 0 0 0 0
    text { font f.fnt fontsize 0.05 pos 0.01 0 align right } }
  item_text { name ID_CENTRE rect 0.1 0.7 0.4 0.8 color 255 255 255 255 backcolor 0 0 0 0
    text { font f.fnt fontsize 0.05 pos 0.15 0 align center } }
  item_text { name ID_NOROOM rect 0.1 0.3 0.12 0.4 color 255 255 255 255 backcolor 0 0 0 0
    text { font f.fnt fontsize 0.05 pos 0.01 0 align left } } }
dialog { name beside
  item_darkbox { name ID_PANEL rect 0.05 0.05 0.95 0.95 color 255 0 0 0 }
  item_text { name ID_VALUE rect 0.1 0.1 0.7 0.2 color 255 255 255 255 backcolor 0 0 0 0
    text { font f.fnt fontsize 0.05 pos 0.01 0 align left } }
  item_bitmap { name ID_MAP rect 0.4 0.05 0.9 0.6 }
  item_text { name ID_BELOW rect 0.1 0.7 0.7 0.8 color 255 255 255 255 backcolor 0 0 0 0
    text { font f.fnt fontsize 0.05 pos 0.01 0 align left } }
  item_text { name ID_EMPTY rect 0.3 0.7 0.5 0.8 color 255 255 255 255 backcolor 0 0 0 0
    text { font f.fnt fontsize 0.05 pos 0.01 0 align left } }
  item_bitmap { name ID_ABOVE rect 0.35 0.65 0.5 0.72 } }
)";

class GuiRuntimeGl : public GuiInputTest {
protected:
    void SetUp() override
    {
        GuiInputTest::SetUp();
        gMessages.clear();
        gConsumes.clear();
        gOnMessage = nullptr;
        for (int& a : gActions)
            a = 0;
        mkdir("ui", 0755);
        Write("ui/f.fnt", SquareFont().Bytes());
        WriteSolidTga("ui/box.tga", 8, 8, 0xffffffff);
        const uint32_t arrows[4] = {0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffff00ff};
        const char* names[4] = {"ui/tl.tga", "ui/tr.tga", "ui/bl.tga", "ui/br.tga"};
        for (int i = 0; i < 4; i++)
            WriteSolidTga(names[i], 8, 8, arrows[i]);
        Write("ui/english.str", "tip\nW\ntip2\nW/rW/r\nguide\nWW\n");
        Write("ui/m.mnu", kMenu);
        Write("ui/ui.ui", kUi);
        ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", Query), 0);
        Frame(0);
    }
    int OpenShow(const char* name, int flags = 0, int topmost = 0)
    {
        int h = 0;
        EXPECT_EQ(GuiDialogOpen(&h, name, Record), 0) << name;
        EXPECT_EQ(GuiDialogShow(h, flags, topmost), 0) << name;
        return h;
    }
};

TEST_F(GuiRuntimeGl, AButtonClicksOnReleaseAndADragOffCancels)
{
    OpenShow("d1");
    gMessages.clear();
    Move(0.15f, 0.15f);
    Press();
    EXPECT_EQ(gMessages, Log{}); // not on the press
    Release();
    EXPECT_EQ(gMessages, Log{"d1 9 0 ID_A"});

    gMessages.clear();
    Press();
    Move(0.15f, 0.5f);
    Release();
    EXPECT_EQ(gMessages, Log{}); // dragged off: cancelled
    Move(0.15f, 0.15f);
    Press();
    Move(0.15f, 0.5f);
    Move(0.15f, 0.15f);
    Release();
    EXPECT_EQ(gMessages, Log{"d1 9 0 ID_A"}); // back on before the release
}

TEST_F(GuiRuntimeGl, OfTwoOverlappingButtonsTheHigherSlotTakesThePointer)
{
    OpenShow("d1");
    gMessages.clear();
    Click(0.25f, 0.15f);
    EXPECT_EQ(gMessages, Log{"d1 9 0 ID_B"});
    int hovered = 0;
    EXPECT_EQ(GuiItemIsHovered(ItemHandle("d1", "ID_B"), &hovered), 0);
    EXPECT_EQ(hovered, 1);
    EXPECT_EQ(GuiItemIsHovered(ItemHandle("d1", "ID_A"), &hovered), 0);
    EXPECT_EQ(hovered, 0);
    // Op 269 takes buttons and bitmaps only.
    Move(0.55f, 0.15f);
    hovered = 7;
    EXPECT_EQ(GuiItemIsHovered(ItemHandle("d1", "ID_TXT"), &hovered), 1);
    EXPECT_EQ(hovered, 0);
}

TEST_F(GuiRuntimeGl, TabsCheckboxesAndRadiosFollowTheirGroupRules)
{
    OpenShow("d1");
    gMessages.clear();
    gActions[2] = 1; // Enter pending: its message comes after the items'
    Click(0.15f, 0.35f);
    gActions[2] = 0;
    Click(0.25f, 0.35f);
    Click(0.25f, 0.35f); // a selected tab: nothing
    EXPECT_EQ(gMessages, (Log{"d1 7 0", "d1 10 0 ID_T1", "d1 7 0", "d1 7 0", "d1 10 1 ID_T1", "d1 10 0 ID_T2"}));

    gMessages.clear();
    Click(0.2f, 0.55f);
    Click(0.2f, 0.55f);
    EXPECT_EQ(gMessages, (Log{"d1 13 1 ID_C", "d1 13 0 ID_C"}));
    int state = 7;
    EXPECT_EQ(GuiCheckboxGetState(ItemHandle("d1", "ID_C"), &state), 0);
    EXPECT_EQ(state, 0);

    gMessages.clear();
    Click(0.55f, 0.55f);
    Click(0.55f, 0.55f); // checked already: nothing
    Click(0.65f, 0.55f);
    EXPECT_EQ(gMessages, (Log{"d1 14 0 ID_R1", "d1 14 0 ID_R2"}));
    const CheckItem* r1 = static_cast<CheckItem*>(GuiItemFromHandle(ItemHandle("d1", "ID_R1"))->state);
    EXPECT_EQ(r1->checked, 0);
    EXPECT_EQ(r1->active, 0);
}

TEST_F(GuiRuntimeGl, SetItemStateByKind)
{
    OpenShow("d1");
    struct Case {
        const char* item;
        int state, result;
        Log messages;
    };
    const Case cases[] = {
        {"ID_A", 1, 0, {}},
        {"ID_A", 0, 0, {}},
        {"ID_T1", 0, 1, {}},
        {"ID_T1", 1, 0, {"d1 10 0 ID_T1"}},
        {"ID_T1", 1, 0, {"d1 10 1 ID_T1", "d1 10 0 ID_T1"}}, // selected already
        {"ID_T3", 1, 0, {"d1 10 1 ID_T1", "d1 10 0 ID_T3"}},
        {"ID_C", 1, 0, {}},
        {"ID_R1", 1, 0, {}},
        {"ID_R2", 1, 0, {}},
        {"ID_R2", 0, 1, {}},
        {"ID_TXT", 1, 1, {}},
        {"ID_BMP", 1, 1, {}},
        {"ID_DARK", 1, 1, {}},
    };
    for (const Case& c : cases) {
        gMessages.clear();
        EXPECT_EQ(GuiSetItemState(ItemHandle("d1", c.item), c.state), c.result) << c.item << " " << c.state;
        EXPECT_EQ(gMessages, c.messages) << c.item << " " << c.state;
    }
    EXPECT_EQ(static_cast<ButtonItem*>(GuiItemFromHandle(ItemHandle("d1", "ID_A"))->state)->face.down, 0);
    int state = 0;
    GuiCheckboxGetState(ItemHandle("d1", "ID_C"), &state);
    EXPECT_EQ(state, 1);
    const CheckItem* r1 = static_cast<CheckItem*>(GuiItemFromHandle(ItemHandle("d1", "ID_R1"))->state);
    const CheckItem* r2 = static_cast<CheckItem*>(GuiItemFromHandle(ItemHandle("d1", "ID_R2"))->state);
    EXPECT_EQ(r1->checked + r1->active, 0);
    EXPECT_EQ(r2->checked + r2->active, 2);
    EXPECT_EQ(GuiSetItemState(0x101000 | 0xfff, 1), 1);
}

TEST_F(GuiRuntimeGl, ShowAndHideWithTopmostModalAndCoveringEntries)
{
    const int d1 = OpenShow("d1");
    const int d2 = OpenShow("d2", 0, 1); // topmost
    gMessages.clear();
    const int d3 = OpenShow("d3"); // goes below the topmost one
    EXPECT_EQ(gMessages, (Log{"d3 1 0", "d3 3 0"}));
    gConsumes = "draws";
    gMessages.clear();
    GuiDraw();
    EXPECT_EQ(gMessages, (Log{"d1 5 0", "d3 5 0", "d2 5 0"}));
    gConsumes.clear();
    gMessages.clear();
    gActions[2] = 1;
    Frame();
    EXPECT_EQ(gMessages, (Log{"d2 7 0", "d3 7 0", "d1 7 0"})); // updated top down
    gActions[2] = 0;

    // A modal dialog suspends the input of all below; hiding it gives it back.
    EXPECT_EQ(GuiDialogHide(d2), 0);
    gMessages.clear();
    const int d4 = OpenShow("d4", 1);
    gActions[2] = 1;
    Frame();
    EXPECT_EQ(gMessages, (Log{"d4 1 0", "d4 3 0", "d4 7 0"}));
    gMessages.clear();
    EXPECT_EQ(GuiDialogHide(d4), 0);
    Frame();
    EXPECT_EQ(gMessages, (Log{"d4 4 0", "d3 7 0", "d1 7 0"}));
    gActions[2] = 0;

    // Covering over two: both deactivated and not drawn; a second covering
    // one above it, hidden, wakes only the first covering one.
    gMessages.clear();
    EXPECT_EQ(GuiDialogShow(d2, 2, 0), 0);
    EXPECT_EQ(gMessages, (Log{"d1 4 1", "d3 4 1", "d2 3 0"}));
    gMessages.clear();
    EXPECT_EQ(GuiDialogShow(d4, 2, 0), 0);
    EXPECT_EQ(gMessages, (Log{"d1 4 1", "d3 4 1", "d2 4 1", "d4 3 0"}));
    gConsumes = "draws";
    gMessages.clear();
    GuiDraw();
    EXPECT_EQ(gMessages, Log{"d4 5 0"});
    gConsumes.clear();
    gMessages.clear();
    EXPECT_EQ(GuiDialogHide(d4), 0);
    EXPECT_EQ(gMessages, (Log{"d4 4 0", "d2 3 1"}));
    gMessages.clear();
    EXPECT_EQ(GuiDialogHide(d2), 0);
    EXPECT_EQ(gMessages, (Log{"d2 4 0", "d3 3 1", "d1 3 1"}));
    gMessages.clear();
    EXPECT_EQ(GuiDialogHide(d2), 1);       // not shown
    EXPECT_EQ(GuiDialogShow(d3, 0, 0), 1); // shown already
    EXPECT_EQ(gMessages, Log{});

    // Closing: a dialog open but not shown gets only its closing message; one
    // not open is refused and releases nothing.
    gMessages.clear();
    EXPECT_EQ(GuiDialogClose(d2), 0);
    EXPECT_EQ(GuiDialogClose(d2), 1);
    EXPECT_EQ(GuiDialogShow(d2, 0, 0), 1);
    int again = 0;
    EXPECT_EQ(GuiDialogOpen(&again, "d1", Record), 1); // open already
    EXPECT_EQ(again, 0);
    EXPECT_EQ(gMessages, Log{"d2 2 0"});
    gMessages.clear();
    EXPECT_EQ(GuiDialogClose(d3), 0);
    EXPECT_EQ(gMessages, (Log{"d3 4 0", "d3 2 0"}));
    (void)d1;
}

TEST_F(GuiRuntimeGl, SpaceEnterEscapeComeLastAndAConsumedOneStaysHigh)
{
    OpenShow("d2");
    OpenShow("d3");
    for (int consumed : {0, 1}) {
        gConsumes = consumed ? "d3" : "";
        gMessages.clear();
        gActions[0] = gActions[2] = gActions[3] = 1;
        Frame();
        gActions[0] = gActions[2] = gActions[3] = 0;
        const Log top = {"d3 8 0", "d3 7 0", "d3 6 0"};
        Log all = top;
        for (const char* m : {"d2 8 0", "d2 7 0", "d2 6 0"})
            all.push_back(m);
        EXPECT_EQ(gMessages, consumed ? top : all);
    }
}

TEST_F(GuiRuntimeGl, TheSixthMessageOfAnUpdateIsLost)
{
    OpenShow("d1");
    static int t1, t2, t3;
    t1 = ItemHandle("d1", "ID_T1");
    t2 = ItemHandle("d1", "ID_T2");
    t3 = ItemHandle("d1", "ID_T3");
    GuiSetItemState(t1, 1);
    gMessages.clear();
    // Each selection inside the drain queues two more messages.
    gOnMessage = [](int, int code, int arg, const char* item) {
        if (code == GUI_MSG_TAB && arg == 0 && std::string(item) == "ID_T2") {
            EXPECT_EQ(GuiSetItemState(t3, 1), 0);
        }
        if (code == GUI_MSG_TAB && arg == 0 && std::string(item) == "ID_T3")
            GuiSetItemState(t1, 1);
    };
    gActions[2] = 1;
    Click(0.25f, 0.35f); // the press frame has Enter too
    gOnMessage = nullptr;
    gActions[2] = 0;
    EXPECT_EQ(gMessages,
              (Log{"d1 7 0", "d1 10 1 ID_T1", "d1 10 0 ID_T2", "d1 7 0", "d1 10 1 ID_T2", "d1 10 0 ID_T3", "d1 7 0"}));
    (void)t2;
}

TEST_F(GuiRuntimeGl, TooltipTiming)
{
    OpenShow("d1");
    const GuiFrameState& f = gGuiFrame;
    Move(0.55f, 0.15f); // the text item, which has a tooltip
    int rested = 0;
    while (!f.tooltipVisible && rested < 3000) {
        Frame(100);
        rested += 100;
    }
    EXPECT_EQ(rested, 1100); // the frame in which the rest passes 1000 ms
    Press();
    EXPECT_EQ(f.tooltipVisible, 0); // left held
    Release();
    Move(0.15f, 0.15f); // another item: gone at once
    EXPECT_EQ(f.tooltipVisible, 0);
    Frame(100);
    EXPECT_EQ(f.tooltipVisible, 0);
    Press(SDL_BUTTON_RIGHT); // at once on a right click
    EXPECT_EQ(f.tooltipVisible, 1);
    EXPECT_EQ(f.tooltipLastItem, GuiItemFromHandle(ItemHandle("d1", "ID_A")));
    Release(SDL_BUTTON_RIGHT);
    Move(0.5f, 0.9f); // nothing there
    EXPECT_EQ(f.tooltipVisible, 0);
}

TEST_F(GuiRuntimeGl, TooltipBoxShiftsAtTheEdges)
{
    OpenShow("tips");
    // "W" at 0.05 is 0.0375 wide: the box 0.0475 x (0.05 + 0.01 x 4/3), its
    // outline one pixel out to the left.
    struct Case {
        float x, y;
        GuiBox box;
    };
    const Case cases[] = {
        {0.5f, 0.5f, {319, 261, 351, 293}},  // below and right of the pointer
        {0.99f, 0.5f, {605, 261, 637, 293}}, // right edge at 0.994
        {0.5f, 0.95f, {319, 423, 351, 454}}, // above the pointer
    };
    for (const Case& c : cases) {
        Move(c.x, c.y);
        Press(SDL_BUTTON_RIGHT);
        Release(SDL_BUTTON_RIGHT);
        EXPECT_EQ(Lit(Drawn()), c.box) << c.x << "," << c.y;
    }
    // "/r" splits lines; an empty last piece is none.
    Control* tip = GuiItemFromHandle(ItemHandle("tips", "ID_TIP"));
    std::snprintf(tip->tooltip, sizeof(tip->tooltip), "tip2");
    Move(0.5f, 0.5f);
    Press(SDL_BUTTON_RIGHT);
    Release(SDL_BUTTON_RIGHT);
    const GuiBox two = Lit(Drawn());
    EXPECT_EQ(two.y2 - two.y1, 32 + 28); // one more line of 0.05 + 0.01
}

TEST_F(GuiRuntimeGl, GuideBoxSideAndArrowPerQuadrant)
{
    const int d = OpenShow("guides");
    const int g = ItemHandle("guides", "ID_G");
    ButtonFace* face = &static_cast<ButtonItem*>(GuiItemFromHandle(g)->state)->face;
    ASSERT_EQ(GuiSetFocusItem(g), 0);
    struct Case {
        Rect rect;
        uint32_t arrow;     // colour at the arrow
        int arrowX, arrowY; // pixel inside the arrow
        bool right, below;  // side of the box from the centre
    };
    // Button 0.2 x 0.1 centred at (0.2, 0.15) or mirrored.
    const Case cases[] = {
        {{0.1f, 0.3f, 0.1f, 0.2f}, 0xff0000, 134, 102, true, true},
        {{0.7f, 0.9f, 0.1f, 0.2f}, 0x00ff00, 506, 102, false, true},
        {{0.1f, 0.3f, 0.8f, 0.9f}, 0x0000ff, 134, 377, true, false},
        {{0.7f, 0.9f, 0.8f, 0.9f}, 0xffff00, 506, 377, false, false},
    };
    for (const Case& c : cases) {
        face->rect = c.rect;
        const auto px = Drawn();
        EXPECT_EQ(At(px, c.arrowX, c.arrowY), c.arrow) << c.rect.x1 << "," << c.rect.y1;
        const GuiBox box = Lit(px);
        const float cx = (c.rect.x1 + c.rect.x2) / 2 * 640;
        EXPECT_NEAR(c.right ? box.x1 : box.x2, cx, 1) << c.rect.x1 << "," << c.rect.y1;
        // The arrow spans 0.005 to 0.025 from the item's edge.
        EXPECT_NEAR(c.below ? box.y1 : box.y2, c.below ? c.rect.y2 * 480 + 2.4 : c.rect.y1 * 480 - 2.4, 1)
            << c.rect.x1 << "," << c.rect.y1;
    }
    // A click in the box is the guide's, not the button's under it.
    face->rect = {0.1f, 0.3f, 0.1f, 0.2f};
    gMessages.clear();
    Click(0.25f, 0.26f);
    EXPECT_EQ(gMessages, Log{"guides 20 0 ID_G"});
    // Hiding the dialog forgets the focus.
    GuiDialogHide(d);
    EXPECT_EQ(gGuiFrame.focusItem, nullptr);
}

TEST_F(GuiRuntimeGl, AGuideOverAnotherButtonStandsOnItsRowWhereNothingLies)
{
    OpenShow("column");
    const int beside = ItemHandle("column", "ID_BESIDE");
    ASSERT_EQ(GuiSetFocusItem(ItemHandle("column", "ID_G")), 0);
    // Under the guide's first place lies ID_NEXT; past its item's right edge
    // nothing, while ID_BESIDE is hidden. The guide then stands on its item's
    // row, the box's span around the item's centre line and within the row,
    // so that it reads as its own item's and not as ID_NEXT's.
    ASSERT_EQ(GuiHideItem(beside), 0);
    const GuiBox aside = Lit(Drawn());
    EXPECT_NEAR(aside.x1, 0.3 * 640, 1) << aside; // the arrow at the item's edge
    EXPECT_LT(aside.y1, 0.15 * 480) << aside;
    EXPECT_GT(aside.y2, 0.15 * 480) << aside;
    EXPECT_GE(aside.y1, 0.1 * 480) << aside;
    EXPECT_LE(aside.y2, 0.2 * 480) << aside;
    gMessages.clear();
    Click(0.25f, 0.26f);
    EXPECT_EQ(gMessages, Log{"column 9 0 ID_NEXT"});
    // With ID_BESIDE there as well the guide keeps its first place.
    ASSERT_EQ(GuiShowItem(beside), 0);
    EXPECT_NEAR(Lit(Drawn()).x1, 0.2 * 640, 1);
}

TEST_F(GuiRuntimeGl, WithThePointerOffNothingIsHoveredOrClicked)
{
    OpenShow("d1");
    GuiShowPointer(0);
    gMessages.clear();
    Click(0.15f, 0.15f);
    Press(SDL_BUTTON_RIGHT);
    Release(SDL_BUTTON_RIGHT);
    EXPECT_EQ(gMessages, Log{});
    EXPECT_EQ(gGuiFrame.tooltipVisible, 0);
    int hovered = 1;
    GuiItemIsHovered(ItemHandle("d1", "ID_A"), &hovered);
    EXPECT_EQ(hovered, 0);
}

TEST_F(GuiRuntimeGl, DisabledItemsGreyTheirTextButNotTheBox)
{
    OpenShow("d1");
    for (const char* item : {"ID_A", "ID_B"})
        GuiSetItemText(ItemHandle("d1", item), "W");
    ASSERT_EQ(GuiSetItemText(ItemHandle("d1", "ID_C"), "W"), 1); // checkboxes take no text
    CheckItem* box = static_cast<CheckItem*>(GuiItemFromHandle(ItemHandle("d1", "ID_C"))->state);
    std::snprintf(box->text.text, sizeof(box->text.text), "W");
    Move(0.5f, 0.9f);
    auto px = Drawn();
    EXPECT_EQ(At(px, 70, 52), 0xffffffu); // button text
    GuiEnableItem(ItemHandle("d1", "ID_A"), 0);
    GuiEnableItem(ItemHandle("d1", "ID_C"), 0);
    Frame();
    px = Drawn();
    EXPECT_EQ(At(px, 70, 52), 0x7f7f7fu);
    EXPECT_EQ(At(px, 80, 260), 0xffffffu);  // the box sprite
    EXPECT_EQ(At(px, 140, 252), 0x7f7f7fu); // the checkbox's text
    // A disabled item is drawn but takes no input.
    gMessages.clear();
    Click(0.15f, 0.15f);
    EXPECT_EQ(gMessages, Log{});
}

TEST_F(GuiRuntimeGl, TextServicesCutAtNinetyNineBytesAndRectsSnapToThePixelGrid)
{
    OpenShow("d1");
    const int text = ItemHandle("d1", "ID_TXT");
    const TextItem* t = static_cast<TextItem*>(GuiItemFromHandle(text)->state);
    EXPECT_STREQ(t->text.text, "?????"); // no key
    const std::string longText(150, 'x');
    EXPECT_EQ(GuiSetItemText(text, longText.c_str()), 0);
    EXPECT_EQ(std::string(t->text.text), longText.substr(0, 99));
    EXPECT_EQ(GuiSetItemInt(text, -12), 0);
    EXPECT_STREQ(t->text.text, "-12");
    EXPECT_EQ(GuiSetItemTextId(text, "missing"), 1);
    EXPECT_STREQ(t->text.text, "-12");
    EXPECT_EQ(GuiSetItemTextId(text, "guide"), 0);
    EXPECT_STREQ(t->text.text, "WW");
    EXPECT_EQ(GuiTextSetColor(text, 0xff00ff00), 0);
    EXPECT_EQ(GuiTextSetColor(ItemHandle("d1", "ID_A"), 0xff00ff00), 1);
    // Op 266: a missing image says so and leaves the bitmap empty.
    EXPECT_EQ(GuiBitmapSetImage(ItemHandle("d1", "ID_BMP"), "nothing.tga", ""), 1);
    EXPECT_EQ(GuiBitmapSetImage(ItemHandle("d1", "ID_BMP"), "ui/box.tga", ""), 0);

    // 4:3 is 1200 x 900 UI pixels: 0.10003 snaps to 120 / 1200.
    ButtonFace* face = &static_cast<ButtonItem*>(GuiItemFromHandle(ItemHandle("d1", "ID_A"))->state)->face;
    face->rect = {0.10003f, 0.29996f, 0.1f, 0.2f};
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    EXPECT_EQ(GuiGetItemRect(ItemHandle("d1", "ID_A"), &x1, &x2, &y1, &y2), 0);
    EXPECT_FLOAT_EQ(x1, 0.1f);
    EXPECT_FLOAT_EQ(x2, 0.3f);
    EXPECT_EQ(GuiGetItemRect(0x101000, &x1, &x2, &y1, &y2), 1); // a dialog handle
}

TEST_F(GuiRuntimeGl, AHeldFaceRepeatsAlongTheCurveWithoutAClick)
{
    ButtonFace f{};
    f.rect = {0.1f, 0.3f, 0.1f, 0.2f};
    Move(0.15f, 0.15f);
    PushMouse(SDL_MOUSEBUTTONDOWN);
    Frame(0);
    gGuiFrame.hoverClaim = nullptr;
    int total = GuiFaceUpdate(&f, true);
    EXPECT_EQ(total, 0);
    int held = 0;
    for (int at : {250, 1000, 2000}) {
        while (held < at) {
            Frame(10);
            held += 10;
            gGuiFrame.hoverClaim = nullptr;
            total += GuiFaceUpdate(&f, true);
        }
        EXPECT_EQ(total, at == 250 ? 2 : at == 1000 ? 11 : 28) << at;
    }
    PushMouse(SDL_MOUSEBUTTONUP);
    Frame(10);
    gGuiFrame.hoverClaim = nullptr;
    EXPECT_EQ(GuiFaceUpdate(&f, true), 0); // no click on release
}

// A modal dialog in its page's own colours: the page under it is dimmed and
// a frame sets it apart, so that the page's items do not seem cut at its
// edges; shown plainly it has neither.
TEST_F(GuiRuntimeGl, AModalDialogStandsApartFromThePageUnderIt)
{
    const uint32_t page = 0x323232;
    OpenShow("page");
    int over = 0;
    ASSERT_EQ(GuiDialogOpen(&over, "over", Record), 0);
    for (int flags : {1, 0}) {
        ASSERT_EQ(GuiDialogShow(over, flags, 0), 0);
        Move(0.02f, 0.02f);
        const auto px = Drawn();
        // The dialog spans 160..480 x 120..360.
        const std::pair<int, int> edges[4] = {{480, 240}, {159, 240}, {320, 119}, {320, 360}};
        for (const auto& [x, y] : edges) {
            if (flags == 1) {
                EXPECT_NE(At(px, x, y), page) << x << "," << y;
                EXPECT_GT(At(px, x, y) & 0xff, 0x60u) << x << "," << y; // lighter than the panels
            } else {
                EXPECT_EQ(At(px, x, y), page) << x << "," << y;
            }
        }
        EXPECT_EQ(At(px, 320, 240), page);
        for (const auto& [x, y] : {std::pair{40, 40}, std::pair{600, 440}}) {
            if (flags == 1) { // under half as bright, in every channel
                for (int shift : {0, 8, 16})
                    EXPECT_NEAR(static_cast<int>(At(px, x, y) >> shift & 0xff), 0x16, 4) << x << "," << y;
            } else {
                EXPECT_EQ(At(px, x, y), page) << x << "," << y;
            }
        }
        ASSERT_EQ(GuiDialogHide(over), 0);
    }
}

// A text wider than its item is drawn inside the item: smaller and whole
// while it fits at six tenths of its size, cut beyond that; right-aligned
// and centred text likewise. A text that fits keeps its size: a centred
// one's x position (half the item's width, as the layouts give it) is no
// margin. An item with no room within its margins shows nothing.
TEST_F(GuiRuntimeGl, ATextWiderThanItsItemStaysInsideIt)
{
    OpenShow("fit");
    Move(0.9f, 0.9f);
    struct Case {
        const char* item;
        int glyphs;
        int top;   // the item's top, px
        int width; // drawn whole: the text's width, px; 0 when cut, -1 not drawn
    };
    // Each W is 24 px at size 0.05; the item is 192 px wide, the room within
    // the margins of 0.01 either side 179 px.
    const Case cases[] = {{"ID_LEFT", 10, 48, 179},  {"ID_LEFT", 30, 48, 0},    {"ID_RIGHT", 10, 240, 179},
                          {"ID_RIGHT", 30, 240, 0},  {"ID_CENTRE", 2, 336, 48}, {"ID_CENTRE", 10, 336, 192},
                          {"ID_CENTRE", 30, 336, 0}, {"ID_NOROOM", 4, 144, -1}};
    for (const Case& c : cases) {
        for (const char* item : {"ID_LEFT", "ID_RIGHT", "ID_CENTRE", "ID_NOROOM"})
            GuiSetItemText(ItemHandle("fit", item), "");
        GuiSetItemText(ItemHandle("fit", c.item), std::string(static_cast<size_t>(c.glyphs), 'W').c_str());
        const GuiBox lit = Lit(Drawn());
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.glyphs));
        if (c.width < 0) {
            EXPECT_EQ(lit, GuiBox{});
            continue;
        }
        EXPECT_GE(lit.x1, 64);
        EXPECT_LE(lit.x2, 256);
        EXPECT_GE(lit.y1, c.top);
        EXPECT_LE(lit.y2, c.top + 48);
        if (c.width > 0)
            EXPECT_NEAR(lit.x2 - lit.x1, c.width, 2);
        else
            EXPECT_LE(lit.x2 - lit.x1, 192);
    }
}

// A text item keeps out of a shown item that begins inside it on its right
// on the same rows (a map beside a long value): its text is fitted to the
// room left of it. The panel under it, an empty text beside it, an item that
// reaches only the edge of its rows from the row above and a hidden item
// leave it its whole rectangle.
TEST_F(GuiRuntimeGl, ATextStopsWhereTheItemBesideItBegins)
{
    OpenShow("beside");
    Move(0.99f, 0.99f);
    const std::string longText(30, 'W');
    GuiSetItemText(ItemHandle("beside", "ID_EMPTY"), "");
    struct Case {
        const char* item;
        bool mapShown;
        int top, right; // the item's top, px; where its text must end, px
    };
    // 640 px across: the map begins at 256, the items end at 448.
    const Case cases[] = {{"ID_VALUE", true, 48, 256}, {"ID_VALUE", false, 48, 448}, {"ID_BELOW", true, 336, 448}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.mapShown ? " beside the map" : " alone"));
        for (const char* item : {"ID_VALUE", "ID_BELOW"})
            GuiSetItemText(ItemHandle("beside", item), item == std::string(c.item) ? longText.c_str() : "");
        if (c.mapShown)
            GuiShowItem(ItemHandle("beside", "ID_MAP"));
        else
            GuiHideItem(ItemHandle("beside", "ID_MAP"));
        const GuiBox lit = Lit(Drawn());
        EXPECT_GE(lit.x1, 64);
        EXPECT_LE(lit.x2, c.right);
        EXPECT_GT(lit.x2, c.right - 48); // it uses the room it has
        EXPECT_GE(lit.y1, c.top);
        EXPECT_LE(lit.y2, c.top + 48);
    }
}

} // namespace
