// The layout reader: the uidef's aspect and styles, the item blocks and their
// values, the reader's habits that layouts rely on, and bad files that are
// logged while what loaded stays.
#include "tests/engine/gui/gui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// An empty subclass gives these tests their own suite name while the set-up and helpers come from
// GuiTest. The tests below use LoadMenu with the menu text first and, as an optional second
// argument, further text for the uidef.
class GuiLayoutTest : public GuiTest {};

// The height of the pixel grid stays 900 and the width is 900 times the aspect: 16:9 gives 1600,
// 5:4 gives 1125. A ratio that is absent or unusable falls back to 4:3, so 1200, but only the
// unusable one is logged. 2000000000:1 would give a width of 1.8e12, which doesn't fit an int; the
// width stops at 1000000000 while the aspect itself stays 2e9.
TEST_F(GuiLayoutTest, RatioSetsTheAspectAndThePixelGrid)
{
    struct Case {
        const char* ratio;
        int width;
        float aspect;
        bool logged;
    };
    const Case cases[] = {
        {"ratio 16:9", 1600, 16.0f / 9.0f, false}, {"", 1200, 4.0f / 3.0f, false},
        {"RATIO 5:4", 1125, 1.25f, false},         {"ratio 16:0", 1200, 4.0f / 3.0f, true},
        {"ratio 16", 1200, 4.0f / 3.0f, true},     {"ratio -16:9", 1200, 4.0f / 3.0f, true},
        {"ratio wide", 1200, 4.0f / 3.0f, true},   {"ratio 2000000000:1", 1000000000, 2e9f, false},
    };
    for (const Case& c : cases) {
        // Each case needs an empty log: four cases log a bad ratio, and their lines would
        // otherwise make the last case, which expects none, fail.
        gui_fixture::gLog.clear();
        ASSERT_EQ(LoadMenu("", c.ratio), 0) << c.ratio;
        float aspect = 0;
        EXPECT_EQ(GuiGetUiAspect(&aspect), 0);
        EXPECT_FLOAT_EQ(aspect, c.aspect) << c.ratio;
        EXPECT_EQ(gUi.pixelWidth, c.width) << c.ratio;
        EXPECT_EQ(gUi.pixelHeight, 900);
        EXPECT_EQ(Logged("ratio"), c.logged) << c.ratio;
    }
}

// A uidef that can't be opened still clears what was loaded before it. A caller that ignores the
// result 1 is left with no dialogs and a zero pixel width, not with the old screens.
TEST_F(GuiLayoutTest, MissingUidefLeavesTheGuiEmpty)
{
    ASSERT_EQ(LoadMenu("dialog { name idd_a }\n"), 0);
    EXPECT_EQ(GuiLoadUidef("ui/none.ui", "english", nullptr), 1);
    // The start value 1 shows that the call writes its output: with nothing loaded it still
    // returns 0 and stores an aspect of 0, so a caller that divides by the aspect has to check for
    // zero itself.
    float aspect = 1;
    EXPECT_EQ(GuiGetUiAspect(&aspect), 0);
    EXPECT_EQ(aspect, 0.0f);
    EXPECT_EQ(gUi.pixelWidth, 0);
    EXPECT_EQ(GuiFindDialog("idd_a", nullptr, nullptr), 1);
}

// The four words fill the colour from the top byte down, so "1 2 3 ..." begins 0x010203. A word
// above 255 is held at 255, not wrapped: 300 gives 0xff, where keeping its low byte would give
// 0x2c. A negative word gives 0xff too, and a word that is no number gives 0.
TEST_F(GuiLayoutTest, ColoursAreAlphaBlueGreenRedWithNegativesOpaque)
{
    struct Case {
        const char* words;
        UiColor color;
    };
    const Case cases[] = {
        {"255 0 0 255", 0xff0000ffu}, {"128 0 0 0", 0x80000000u},         {"-1 0 0 0", 0xff000000u},
        {"300 x 7 1", 0xff000701u},   {"1 2 3 99999999999", 0x010203ffu},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(
            LoadMenu(std::string("dialog { name d item_darkbox { name box rect 0 0 1 1 color ") + c.words + " } }\n"),
            0);
        const DarkboxItem* box = State<DarkboxItem>("d", "box");
        ASSERT_NE(box, nullptr) << c.words;
        EXPECT_EQ(box->color, c.color) << c.words;
    }
}

// The layout writes x1 y1 x2 y2, but the record keeps the two x values together and then the two y
// values. The four numbers differ, so a reader that fills the fields in written order would swap
// 0.2 and 0.3 and fail here.
TEST_F(GuiLayoutTest, RectIsWrittenCornersAndStoredXxYy)
{
    ASSERT_EQ(LoadMenu("dialog { name d item_bitmap { name b rect 0.1 0.2 0.3 0.4 sprite logo.tga } }\n"), 0);
    const BitmapItem* b = State<BitmapItem>("d", "b");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->rect.x1, 0.1f);
    EXPECT_FLOAT_EQ(b->rect.x2, 0.3f);
    EXPECT_FLOAT_EQ(b->rect.y1, 0.2f);
    EXPECT_FLOAT_EQ(b->rect.y2, 0.4f);
    EXPECT_STREQ(b->sprite, "logo.tga");
}

// Right is stored as 1 and center as 2. Everything else, such as "middle", an explicit left or no
// align at all, ends as 0, so an unknown word can't be told from left afterwards.
TEST_F(GuiLayoutTest, TextBlockAlignment)
{
    struct Case {
        const char* words;
        int align;
    };
    const Case cases[] = {{"align right", 1},  {"ALIGN RIGHT", 1}, {"align center", 2},
                          {"align middle", 0}, {"align left", 0},  {"", 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(LoadMenu(std::string("dialog { name d item_text { name t rect 0 0 1 1 text { font f.fnt "
                                       "fontsize 0.03 pos 0.01 0.02 ") +
                           c.words + " } } }\n"),
                  0);
        const TextItem* t = State<TextItem>("d", "t");
        ASSERT_NE(t, nullptr) << c.words;
        EXPECT_EQ(t->text.align, c.align) << c.words;
        EXPECT_STREQ(t->text.font, "f.fnt");
        EXPECT_FLOAT_EQ(t->text.fontSize, 0.03f);
        EXPECT_FLOAT_EQ(t->text.posY, 0.02f);
    }
}

// The invalid handles in the loop near the end each break one part: 0x201001 names menu 2, which
// isn't loaded, and 0x103001 an empty third dialog. 0x1a1001 asks for dialog 26 where a menu holds
// 25, and 0x101065 for item 101 where a dialog holds 100. 0x101000 is a good dialog handle but has
// no item part.
TEST_F(GuiLayoutTest, HandlesPackMenuDialogAndItemSlots)
{
    ASSERT_EQ(LoadMenu("dialog { name d1 item_darkbox { name a rect 0 0 1 1 } }\n"
                       "dialog { name d2 item_darkbox { name x rect 0 0 1 1 } item_darkbox { name DUP rect 0 0 1 1 }"
                       " item_darkbox { name dup rect 0 0 1 1 } }\n"),
              0);
    Dialog* d = nullptr;
    int handle = 0;
    ASSERT_EQ(GuiFindDialog("D1", &d, &handle), 0);
    // Slots count from 1 in a handle. The item takes the low 12 bits, the dialog the next 8 and
    // the menu the bits above, so 0x101000 is menu 1, dialog 1 and no item, and 0x101001 is the
    // first item of that dialog.
    EXPECT_EQ(handle, 0x101000);
    int item = 0;
    ASSERT_EQ(GuiFindItem(handle, &item, "A"), 0);
    EXPECT_EQ(item, 0x101001);
    EXPECT_EQ(GuiItemFromHandle(item)->dialogHandle, 0x101000);
    // An item handle names its dialog.
    EXPECT_EQ(GuiDialogFromHandle(item), d);
    // Two items of one name: the lower slot.
    ASSERT_EQ(GuiFindDialog("d2", nullptr, &handle), 0);
    EXPECT_EQ(handle, 0x102000);
    ASSERT_EQ(GuiFindItem(handle, &item, "dup"), 0);
    EXPECT_EQ(item, 0x102002);
    // A failed search also sets the output to 0, so the handle left in item by the search before
    // it can't be used by mistake.
    EXPECT_EQ(GuiFindItem(handle, &item, "none"), 1);
    EXPECT_EQ(item, 0);
    // Parts out of range or naming empty slots resolve to nothing.
    for (int bad : {0, 0x100000, 0x001001, 0x101000, 0x103001, 0x201001, 0x33101001 & 0xfffffff, 0x1a1001, 0x101065,
                    0x101fff, -1})
        EXPECT_EQ(GuiItemFromHandle(bad), nullptr) << std::hex << bad;
    // The search checks the dialog part before it looks at names: 0x333000 asks for menu 3, dialog
    // 51, and -1 has every bit set. Both fail like an unknown name.
    EXPECT_EQ(GuiFindItem(0x333000, &item, "a"), 1);
    EXPECT_EQ(GuiFindItem(-1, &item, "a"), 1);
}

// A callback that records what it receives.
std::vector<std::string> gMessages;
// Each message becomes one string of dialog handle, code, argument and item name, with "-" when no
// item came with it. The list is global and outlives a test, so a test clears it before counting.
int RecordMessage(int dialog, int code, int arg, const char* item)
{
    gMessages.push_back(std::to_string(dialog) + " " + std::to_string(code) + " " + std::to_string(arg) + " " +
                        (item != nullptr ? item : "-"));
    return 0;
}

// Messages for a busy dialog wait in its queue and the callback isn't called. Once five wait, the
// next one is refused with 1 and the waiting ones stay as they are, so it is the newest message
// that is lost.
TEST_F(GuiLayoutTest, TheQueueKeepsFiveMessagesOfABusyDialog)
{
    ASSERT_EQ(LoadMenu("dialog { name d item_darkbox { name box rect 0 0 1 1 } }\n"), 0);
    Dialog* d = nullptr;
    int handle = 0;
    ASSERT_EQ(GuiFindDialog("d", &d, &handle), 0);
    Control* box = Item("d", "box");
    d->callback = RecordMessage;
    gMessages.clear();
    // Not busy: straight to the callback, with the dialog handle first even
    // when given an item handle.
    EXPECT_EQ(GuiPostMessage(handle | 1, GUI_MSG_CLICK, 0, box), 0);
    EXPECT_EQ(gMessages, (std::vector<std::string>{std::to_string(handle) + " 9 0 box"}));
    // Setting the flag by hand stands for a dialog in the middle of its own work; the posts that
    // follow must take the queue path.
    d->busy = 1;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(GuiPostMessage(handle, GUI_MSG_SPIN, i, box), 0);
    EXPECT_EQ(GuiPostMessage(handle, GUI_MSG_ENTER, 0, nullptr), 1);
    EXPECT_EQ(d->queuedCount, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(d->queue[i].arg, i);
    // The one entry is the click sent before the dialog was busy: none of the queued spins has
    // reached the callback.
    EXPECT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(GuiPostMessage(0x505000, GUI_MSG_CLICK, 0, nullptr), 1);
}

// One dialog holds nine kinds of item, so a key read by the wrong kind or stored in the wrong
// record shows up here. Control keeps the shared values, such as kind, tooltip and guide, and its
// state points to the record of that kind, which is why State needs the right type for each name.
TEST_F(GuiLayoutTest, ItemBlocksFillTheirKindsRecords)
{
    ASSERT_EQ(LoadMenu(R"(
dialog
{
  name idd_all
  item_button { name b tooltip tt_b guide gd_b textid ID_OK
    button { rect 0.1 0.1 0.2 0.2 sprite1 n.tga sprite2 h.tga sprite3 p.tga sample1 in.wav sample2 click.wav }
    text { font f.fnt } color1 255 1 2 3 color3 255 4 5 6 }
  item_tab { name tab group 2 rect 0 0 1 1 sprite1 a.tga sprite2 b.tga textid T color2 255 0 0 0 }
  item_spin { name s rect 0 0 1 1 spin { buttonssize 0.02 type 1 button2 { rect 0.5 0 1 1 } } color 1 1 1 1 }
  item_slider { name sl readonly 1 slider { rect 0 0 1 1 size 0.05 button0 { rect 0 0 .1 1 } button1 { rect .9 0 1 1 } sample drag.wav } }
  item_radio { name r group 3 rect 0 0 1 1 spritesizex 0.02 guide gd_r textid R }
  item_checkbox { name c rect 0 0 1 1 guide gd_c sprite2 on.tga }
  item_editbox { name e rect 0 0 1 1 editbox { password 1 text { font e.fnt } color2 255 9 9 9 spacing 0.03 }
    slider { rect 0.9 0 1 1 } sliderwidth 0.02 }
  item_list { name l list { rect 0 0 1 1 numcolumns 3 columnsize2 0.4 columntype1 1 columnsize19 0.1
    columntextid0 col_name sortbar 1 sortbartext { align right } sort 1 } }
  item_pull { name p rect 0 0 .5 .1 noselection 1 visiblerows 8 sample open.wav spin { button1 { rect 0 0 .1 .1 } } }
}
)"),
              0);
    const Control* b = Item("idd_all", "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, WIDGET_BUTTON);
    EXPECT_STREQ(b->tooltip, "tt_b");
    EXPECT_STREQ(b->guide, "gd_b");
    const ButtonItem* button = static_cast<ButtonItem*>(b->state);
    EXPECT_STREQ(button->textId, "ID_OK");
    EXPECT_STREQ(button->face.sprite3, "p.tga");
    EXPECT_STREQ(button->face.sample2, "click.wav");
    EXPECT_FLOAT_EQ(button->face.rect.x2, 0.2f);
    EXPECT_EQ(button->color1, 0xff010203u);
    EXPECT_EQ(button->color3, 0xff040506u);
    // A handle other than 0 means that the sample was taken up during the load; 0 stands for no
    // resource.
    EXPECT_NE(button->face.sample1Handle, 0);

    EXPECT_EQ(State<TabItem>("idd_all", "tab")->group, 2);
    const SpinItem* spin = State<SpinItem>("idd_all", "s");
    EXPECT_EQ(spin->spin.type, 1);
    EXPECT_FLOAT_EQ(spin->spin.buttonsSize, 0.02f);
    EXPECT_FLOAT_EQ(spin->spin.button2.rect.x1, 0.5f);
    const SliderItem* slider = State<SliderItem>("idd_all", "sl");
    EXPECT_EQ(slider->readonly, 1);
    // No key in the layout sets hasButtons: it comes from button0 and button1 both being given.
    EXPECT_EQ(slider->slider.hasButtons, 1);
    EXPECT_EQ(slider->slider.vertical, 0);
    EXPECT_FLOAT_EQ(slider->slider.thumbSize, 0.05f);
    EXPECT_NE(slider->slider.sampleHandle, 0);
    // A radio takes a group but no guide; a checkbox the other way round.
    EXPECT_EQ(Item("idd_all", "r")->kind, WIDGET_RADIO);
    // Radios and checkboxes share the CheckItem record, so kind is what tells them apart.
    EXPECT_EQ(State<CheckItem>("idd_all", "r")->group, 3);
    EXPECT_STREQ(Item("idd_all", "r")->guide, "");
    EXPECT_STREQ(Item("idd_all", "c")->guide, "gd_c");
    EXPECT_STREQ(State<CheckItem>("idd_all", "c")->sprite2, "on.tga");
    const EditboxItem* edit = State<EditboxItem>("idd_all", "e");
    EXPECT_EQ(edit->edit.password, 1);
    EXPECT_STREQ(edit->edit.style.font, "e.fnt");
    EXPECT_EQ(edit->edit.color2, 0xff090909u);
    EXPECT_EQ(edit->hasSlider, 1);
    // No key asks for a vertical slider. This one is 0.1 wide and 1 high and comes out as 1, while
    // the square one of the slider item comes out as 0.
    EXPECT_EQ(edit->slider.vertical, 1);
    const ListItem* list = State<ListItem>("idd_all", "l");
    EXPECT_EQ(list->list.numColumns, 3);
    // The number in a column key is the index, counted from 0. columnsize19 is stored although
    // numcolumns is 3, so a size beyond the count is kept and not refused.
    EXPECT_FLOAT_EQ(list->list.columnSize[2], 0.4f);
    EXPECT_FLOAT_EQ(list->list.columnSize[19], 0.1f);
    EXPECT_EQ(list->list.columnType[1], 1);
    ASSERT_NE(list->list.columnTextIds, nullptr);
    EXPECT_STREQ(list->list.columnTextIds[0], "col_name");
    EXPECT_EQ(list->list.sortBarText.align, 1);
    const PullItem* pull = State<PullItem>("idd_all", "p");
    EXPECT_EQ(pull->noSelection, 1);
    EXPECT_EQ(pull->visibleRows, 8);
    // A pull's spin counts as present with only button1 given, unlike the buttons of a slider,
    // which need both.
    EXPECT_EQ(pull->hasSpin, 1);
    EXPECT_FLOAT_EQ(pull->spin.button1.rect.x2, 0.1f);
    EXPECT_NE(pull->sampleHandle, 0);
}

// An unknown key doesn't take its value along, because the reader can't know how many words belong
// to it. A value that happens to be spelled like a key is then read as that key.
TEST_F(GuiLayoutTest, TokensThatAreNoKeyAreSkippedOneByOne)
{
    // "guide" is no key of a spin, so it is skipped and "rect" after it is
    // read; the value after a second "guide" is no key and is skipped too.
    ASSERT_EQ(LoadMenu("dialog { name d comment words\n"
                       "item_spin { name s guide rect 0.1 0.2 0.3 0.4 guide gd_s }\n"
                       "item_button { name b guide gd_b }\n"
                       // The spin block needs no "{": its keys run to "}".
                       "item_spin { name s2 spin type 1 } rect 0 0 .5 .5 } }\n"),
              0);
    const SpinItem* spin = State<SpinItem>("d", "s");
    ASSERT_NE(spin, nullptr);
    EXPECT_FLOAT_EQ(spin->rect.x2, 0.3f);
    EXPECT_STREQ(Item("d", "s")->guide, "");
    EXPECT_STREQ(Item("d", "b")->guide, "gd_b");
    const SpinItem* spin2 = State<SpinItem>("d", "s2");
    ASSERT_NE(spin2, nullptr);
    EXPECT_EQ(spin2->spin.type, 1);
    // The first "}" closed the spin block, so the rect after it belongs to the item. Had the
    // missing "{" left the nesting one short, that brace would have ended the item before its
    // rect.
    EXPECT_FLOAT_EQ(spin2->rect.x2, 0.5f);
}

// How far a failed block reaches depends on the item and on the block, so one missing "{" can cost
// nothing, or the rest of the file. What was read before the failure stays loaded in each case.
TEST_F(GuiLayoutTest, FailedBlockReadsEndAnItemADialogOrTheFile)
{
    // A text item's "text" without "{" ends the menu file; a button's is
    // ignored and leaves an empty text block.
    ASSERT_EQ(LoadMenu("dialog { name d1 item_button { name b text oops color1 255 0 0 1 } }\n"
                       "dialog { name d2 item_text { name t text oops } item_darkbox { name x rect 0 0 1 1 } }\n"
                       "dialog { name d3 }\n"),
              0);
    const ButtonItem* b = State<ButtonItem>("d1", "b");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->text.font, "");
    // The colour after the bad text block shows that the button's reading went on: "oops" was used
    // up and color1 was still found as a key.
    EXPECT_EQ(b->color1, 0xff000001u);
    EXPECT_NE(Item("d2", "t"), nullptr);
    EXPECT_EQ(Item("d2", "x"), nullptr);
    EXPECT_EQ(GuiFindDialog("d3", nullptr, nullptr), 1);

    // An item block without "{" leaves an item of kind 0; a failed tab read
    // is ignored, a failed bitmap read ends the dialog.
    ASSERT_EQ(LoadMenu("dialog { name d1 item_tab name t1 item_darkbox { name x rect 0 0 1 1 } }\n"
                       "dialog { name d2 item_bitmap name b2 item_darkbox { name y rect 0 0 1 1 } }\n"
                       "dialog { name d3 }\n"),
              0);
    int d1 = 0;
    ASSERT_EQ(GuiFindDialog("d1", nullptr, &d1), 0);
    // The item is fetched by slot and not by name. The low 12 bits of a dialog handle are 0, so
    // setting bit 0 names its first item.
    const Control* kindless = GuiItemFromHandle(d1 | 1);
    ASSERT_NE(kindless, nullptr);
    EXPECT_EQ(kindless->kind, 0);
    // Code that walks a dialog's items has to allow for such an entry: the control exists, but it
    // has no record behind it.
    EXPECT_EQ(kindless->state, nullptr);
    EXPECT_NE(Item("d1", "x"), nullptr);
    EXPECT_EQ(Item("d2", "y"), nullptr);
    EXPECT_EQ(GuiFindDialog("d3", nullptr, nullptr), 1);
}

// A slider with one button face is treated as having none. In the second slider button1 comes
// first, so the check has to wait for the end of the block and can't rely on the order of the
// keys.
TEST_F(GuiLayoutTest, SliderButtonsNeedBothFaces)
{
    ASSERT_EQ(LoadMenu("dialog { name d item_slider { name one slider { rect 0 0 1 1 button0 { rect 0 0 1 1 } } }\n"
                       "item_slider { name two slider { rect 0 0 1 1 button1 { rect 0 0 1 1 } button0 { rect 0 0 1 "
                       "1 } } } }\n"),
              0);
    EXPECT_EQ(State<SliderItem>("d", "one")->slider.hasButtons, 0);
    EXPECT_EQ(State<SliderItem>("d", "two")->slider.hasButtons, 1);
}

// The missing newline after the last brace is the point here: a byte after it would let the reader
// take the brace as a token and finish the block normally.
TEST_F(GuiLayoutTest, AClosingBraceAsTheLastByteIsNeverSeen)
{
    // The dialog's "}" ends the file: the dialog and its item stay, the
    // reading of the file stops there.
    ASSERT_EQ(LoadMenu("dialog { name d item_darkbox { name x rect 0 0 1 1 color 255 0 0 255 } }"), 0);
    EXPECT_EQ(State<DarkboxItem>("d", "x")->color, 0xff0000ffu);
    // The uidef block's own "}" as the last byte: its menus are read, the
    // rest of the uidef is not.
    Write("ui/m.mnu", "dialog { name d }\n");
    Write("ui/ui.ui", "uidef { addmenu m.mnu }");
    ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", nullptr), 0);
    EXPECT_EQ(GuiFindDialog("d", nullptr, nullptr), 0);
}

// Item i100 takes the last slot. i101 and the text item after it are still read to their closing
// braces and then dropped; if they were not, their braces would end the dialog early and "next"
// would be lost.
TEST_F(GuiLayoutTest, ADialogKeepsItsFirstHundredItems)
{
    std::string body = "dialog { name d\n";
    for (int i = 1; i <= 101; i++)
        body += "item_darkbox { name i" + std::to_string(i) + " rect 0 0 1 1 }\n";
    body += "item_text { name after rect 0 0 1 1 }\n}\ndialog { name next }\n";
    ASSERT_EQ(LoadMenu(body), 0);
    EXPECT_NE(Item("d", "i100"), nullptr);
    EXPECT_EQ(Item("d", "i101"), nullptr);
    EXPECT_EQ(Item("d", "after"), nullptr);
    // The file goes on in step after the dropped items.
    EXPECT_EQ(GuiFindDialog("next", nullptr, nullptr), 0);
    EXPECT_TRUE(Logged("ui/m.mnu"));
}

// A menu holds 25 dialogs and a uidef 50 menus. What comes beyond is read through, dropped and
// logged with the file that holds it.
TEST_F(GuiLayoutTest, DialogsAndMenusBeyondTheirSlotsAreReadAndDropped)
{
    std::string body;
    for (int i = 1; i <= 27; i++)
        body += "dialog { name d" + std::to_string(i) + " item_darkbox { name x rect 0 0 1 1 } }\n";
    ASSERT_EQ(LoadMenu(body), 0);
    EXPECT_EQ(GuiFindDialog("d25", nullptr, nullptr), 0);
    EXPECT_EQ(GuiFindDialog("d26", nullptr, nullptr), 1);
    EXPECT_TRUE(Logged("ui/m.mnu"));

    std::string uidef = "uidef {\n";
    for (int i = 1; i <= 51; i++) {
        Write("ui/m" + std::to_string(i) + ".mnu", "dialog { name m" + std::to_string(i) + " }\n");
        uidef += "addmenu m" + std::to_string(i) + ".mnu\n";
    }
    Write("ui/ui.ui", uidef + "}\nratio 16:9\n");
    // The first half has logged too, so the log is emptied to make the line about ui/ui.ui come
    // from the second load.
    gui_fixture::gLog.clear();
    ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", nullptr), 0);
    EXPECT_EQ(GuiFindDialog("m50", nullptr, nullptr), 0);
    EXPECT_EQ(GuiFindDialog("m51", nullptr, nullptr), 1);
    EXPECT_TRUE(Logged("ui/ui.ui"));
    // The ratio stands after the uidef block, so 16 here shows that the reader got past the
    // dropped menu and its closing brace.
    EXPECT_EQ(gUi.ratioWidth, 16);
}

// The missing file still takes a slot, so the menus after it keep the numbers their place in the
// uidef gives them: b.mnu is second and its dialog gets 0x201000. Handles count menus from 1,
// gUi.menus from 0.
TEST_F(GuiLayoutTest, AMissingMenuFileLeavesItsMenuEmptyAndTheNextOnesLoad)
{
    Write("ui/b.mnu", "dialog { name idd_b }\n");
    Write("ui/ui.ui", "uidef { addmenu missing.mnu addmenu b.mnu }\nratio 16:9\n");
    ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", nullptr), 0);
    ASSERT_NE(gUi.menus[0], nullptr);
    EXPECT_EQ(gUi.menus[0]->dialogs[0], nullptr);
    int handle = 0;
    EXPECT_EQ(GuiFindDialog("idd_b", nullptr, &handle), 0);
    EXPECT_EQ(handle, 0x201000);
    EXPECT_STREQ(gUi.menus[1]->fileName, "b.mnu");
    EXPECT_TRUE(Logged("ui/missing.mnu"));
    EXPECT_EQ(gUi.ratioWidth, 16);
}

// The names are made to sit on both sides of the limits: 55 characters fit a dialog's name and 56
// don't, 51 fit an item's name and 52 don't. A sprite name of 32 is also too long. The item or
// dialog itself is kept; only the value is left out.
TEST_F(GuiLayoutTest, OverlongTokensAndValuesAreCutOrLeftOut)
{
    // A 111-character token whose tail reads "dialog": cut, the tail is not
    // read as a token of its own.
    const std::string longToken = std::string(111, 'a') + "dialog";
    const std::string name55(55, 'n'), name56(56, 'm'), item51(51, 'i'), item52(52, 'i');
    ASSERT_EQ(LoadMenu(longToken + " { name ghost }\n" + "dialog { name " + name55 + " item_darkbox { name " + item51 +
                       " rect 0 0 1 1 } item_darkbox { name " + item52 +
                       " rect 0 0 1 1 } item_bitmap { name sprites rect 0 0 1 1 sprite " + std::string(32, 's') +
                       " } }\ndialog { name " + name56 + " }\n"),
              0);
    EXPECT_EQ(GuiFindDialog("ghost", nullptr, nullptr), 1);
    EXPECT_TRUE(Logged("cut"));
    EXPECT_NE(Item(name55.c_str(), item51.c_str()), nullptr);
    int d = 0;
    ASSERT_EQ(GuiFindDialog(name55.c_str(), nullptr, &d), 0);
    // Too long for its field: left empty, never a cut name.
    EXPECT_STREQ(GuiItemFromHandle(d | 2)->name, "");
    EXPECT_STREQ(State<BitmapItem>(name55.c_str(), "sprites")->sprite, "");
    // The search uses the first 55 characters of the name, which is what a cut copy would hold,
    // and must find nothing. The dialog still has its slot, as the next lines show.
    EXPECT_EQ(GuiFindDialog(name56.substr(0, 55).c_str(), nullptr, nullptr), 1);
    ASSERT_NE(gUi.menus[0]->dialogs[1], nullptr);
    EXPECT_STREQ(gUi.menus[0]->dialogs[1]->name, "");
}

// The count is held between 0 and 20, so 25 becomes 20 and -3 becomes 0. Sizes have the indexes 0
// to 19; columnsize20 is one past the end and must not be written.
TEST_F(GuiLayoutTest, ListColumnsAreClampedToTwenty)
{
    ASSERT_EQ(LoadMenu("dialog { name d item_list { name many list { rect 0 0 1 1 numcolumns 25 } }\n"
                       "item_list { name none list { rect 0 0 1 1 numcolumns -3 columnsize20 5 } } }\n"),
              0);
    EXPECT_EQ(State<ListItem>("d", "many")->list.numColumns, 20);
    EXPECT_EQ(State<ListItem>("d", "none")->list.numColumns, 0);
    EXPECT_TRUE(Logged("numcolumns"));
}

// The sample names of the two buttons differ only in case, which must not load the sound twice.
TEST_F(GuiLayoutTest, UidefStylesPointerAndSamples)
{
    Write("ui/m.mnu", "dialog { name d item_button { name b1 button { rect 0 0 1 1 sample2 Click.wav } }\n"
                      "item_button { name b2 button { rect 0 0 1 1 sample2 click.WAV sample1 in.wav } } }\n");
    Write("ui/ui.ui", R"(ratio 16:9
volume_attenuation 0.25
pointer { normal { sprite ptr.tga shadow shadow.tga sizex 0.02 sizey 0.03 } }
tooltip { font tip.fnt fontsize 0.02 fontcolor 255 255 255 255 backcolor 200 0 0 0 }
guide { font guide.fnt arrow_tl tl.tga arrow_br br.tga bordercolor 255 0 255 0 }
uidef { addmenu m.mnu }
)");
    ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", nullptr), 0);
    EXPECT_FLOAT_EQ(gUi.volumeAttenuation, 0.25f);
    EXPECT_FLOAT_EQ(gUi.pointer.sizeY, 0.03f);
    EXPECT_NE(gUi.pointer.spriteHandle, 0);
    EXPECT_NE(gUi.pointer.shadowHandle, 0);
    // The alpha word 200 is 0xc8.
    EXPECT_EQ(gUi.tooltip.backColor, 0xc8000000u);
    EXPECT_NE(gUi.tooltip.fontHandle, 0);
    EXPECT_EQ(gUi.guide.borderColor, 0xff00ff00u);
    // The arrows have fixed places: tl is 0 and br is 3. A corner the layout doesn't give stays 0
    // and the others don't move up.
    EXPECT_NE(gUi.guide.arrowSprites[0], 0);
    EXPECT_EQ(gUi.guide.arrowSprites[1], 0);
    EXPECT_NE(gUi.guide.arrowSprites[3], 0);
    EXPECT_FLOAT_EQ(gUi.soundVolume, 1.0f);
    // Paths are the uidef's folder and the names as written; the two
    // buttons share one sample.
    const std::vector<std::string>& calls = gui_fixture::gCalls;
    for (const char* call :
         {"font ui/tip.fnt", "font ui/guide.fnt", "sprite ui/tl.tga", "sprite ui/ptr.tga", "sprite ui/shadow.tga"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
    const ButtonItem* b1 = State<ButtonItem>("d", "b1");
    const ButtonItem* b2 = State<ButtonItem>("d", "b2");
    EXPECT_EQ(b1->face.sample2Handle, b2->face.sample2Handle);
    EXPECT_NE(b2->face.sample1Handle, b1->face.sample2Handle);
    // A sample handle is its index plus 1, which leaves 0 free for "none". Two buttons use the
    // click, so it counts 2 and may only be freed when both have let go.
    EXPECT_EQ(gUi.samples[b1->face.sample2Handle - 1]->refCount, 2);
    // The shutdown gives back every font, sprite, voice and sample.
    gui_fixture::gCalls.clear();
    GuiShutdown();
    // calls refers to the log itself and is no copy, so after the clear it holds just what the
    // shutdown did.
    int releases = 0;
    for (const std::string& call : calls)
        releases += call.find("release") != std::string::npos || call.find("delete") != std::string::npos;
    // Two fonts, two pointer sprites and two arrow sprites make 6. The two samples give back a
    // voice and a sample each, which makes 10; the shared click counts once.
    EXPECT_EQ(releases, 2 + 2 + 2 + 2 * 2);
}

// The list has a column text id because those are held through a pointer, which the second load
// has to free with the rest of the first.
TEST_F(GuiLayoutTest, ASecondLoadWithoutShutdownFreesTheFirst)
{
    Write("ui/ui.ui", "tooltip { font tip.fnt }\nuidef { addmenu m.mnu }\n");
    Write("ui/m.mnu", "dialog { name d item_list { name l list { columntextid3 k } } }\n");
    ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", nullptr), 0);
    ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", nullptr), 0);
    // The first load's font was given back (the leak check sees the rest).
    EXPECT_EQ(std::count(gui_fixture::gCalls.begin(), gui_fixture::gCalls.end(), "font release 1"), 1);
    EXPECT_NE(Item("d", "l"), nullptr);
}

// The hooks must be set before the load, since fonts, sprites and samples are fetched while the
// layout is read. Without resources the load still succeeds, and the handles of sprites and fonts
// are 0.
TEST_F(GuiLayoutTest, ResourcesCanBeSkippedAltogether)
{
    GuiSetResourceHooks(GuiNoResources());
    ASSERT_EQ(LoadMenu("dialog { name d item_button { name b button { rect 0 0 1 1 sample1 a.wav } } }\n",
                       "pointer { normal { sprite p.tga } } tooltip { font f.fnt }"),
              0);
    EXPECT_EQ(gUi.pointer.spriteHandle, 0);
    EXPECT_EQ(gUi.tooltip.fontHandle, 0);
    // The registry still counts the sample by name.
    EXPECT_EQ(State<ButtonItem>("d", "b")->face.sample1Handle, 1);
}

} // namespace
