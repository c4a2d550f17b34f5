// Spins and sliders on a real window: held buttons and their auto-repeat,
// drags and the thumb's step, ranges and the order of the slider services.
#include "tests/engine/gui/gui_input_fixture.h"

#include <climits>

namespace {

using gui_input::gMessages;

// The slider's usable track runs from 0.25 to 0.75 (thumb 0.1 on 0.2..0.8).
const char* kMenu = R"(dialog { name d
  item_spin { name ID_SPIN rect 0.2 0.05 0.6 0.1
    spin buttonssize 0.03 type 0 button1 { rect 0 0 0 0 } button2 { rect 0 0 0 0 } }
    text { font f.fnt fontsize 0.04 pos 0.1 0 } color 255 255 255 255 }
  item_slider { name ID_SL slider { rect 0.2 0.5 0.8 0.55 size 0.1 sprite1 w.tga sprite2 g.tga } tooltip tip }
  item_slider { name ID_RO readonly 1 slider { rect 0.2 0.6 0.8 0.65 size 0.1 } tooltip tip }
  item_slider { name ID_FAT slider { rect 0.2 0.7 0.3 0.75 size 0.2 } }
  item_slider { name ID_BTN slider { rect 0.2 0.8 0.8 0.85 size 0.05 buttonssize 0.05
    button0 { rect 0 0 0 0 } button1 { rect 0 0 0 0 } } }
  item_text { name ID_TXT rect 0 0 0.1 0.1 color 0 0 0 0 backcolor 0 0 0 0 text { font f.fnt fontsize 0.04 } }
}
)";

class SliderGl : public GuiInputTest {
protected:
    void SetUp() override
    {
        GuiInputTest::SetUp();
        WriteSolidTga("ui/g.tga", 8, 8, 0x404040ff);
        Load(kMenu, "tip\nT\n");
        OpenShow("d");
        gMessages.clear();
    }
    static int Value(const char* item)
    {
        int v = -1;
        EXPECT_EQ(GuiSliderGetValue(ItemHandle("d", item), &v), 0);
        return v;
    }
    void Drag(const char* item, float fromX, float toX, float y)
    {
        (void)item;
        Move(fromX, y);
        Press();
        Move(toX, y);
    }
};

TEST_F(SliderGl, SpinButtonsLieSideBySideAndAHeldButtonRepeatsWithoutAClickOnRelease)
{
    const SpinItem* s = State<SpinItem>("d", "ID_SPIN");
    EXPECT_FLOAT_EQ(s->spin.button1.rect.x1, 0.2f);
    EXPECT_FLOAT_EQ(s->spin.button1.rect.x2, 0.23f);
    EXPECT_FLOAT_EQ(s->spin.button2.rect.x1, 0.23f);
    EXPECT_FLOAT_EQ(s->spin.button2.rect.x2, 0.26f);
    EXPECT_STREQ(s->text.text, "?????");
    // The game writes the value; a spin has no state to set.
    const int spin = ItemHandle("d", "ID_SPIN");
    EXPECT_EQ(GuiSetItemInt(spin, -3), 0);
    EXPECT_STREQ(s->text.text, "-3");
    EXPECT_EQ(GuiSetItemState(spin, 1), 1);

    Click(0.21f, 0.07f);
    EXPECT_EQ(gMessages, (Log{"11 0 ID_SPIN"}));
    gMessages.clear();
    Move(0.245f, 0.07f);
    Press();
    for (int i = 0; i < 10; i++)
        Frame(100); // held 1 s
    EXPECT_EQ(gMessages, Log(11, "11 1 ID_SPIN"));
    Release();
    EXPECT_EQ(gMessages.size(), 11u);
}

TEST_F(SliderGl, ADragSetsTheValueAndTheThumbSitsOnItsStep)
{
    const int sl = ItemHandle("d", "ID_SL");
    ASSERT_EQ(GuiSliderSetSteps(sl, 10), 0);
    Drag("ID_SL", 0.3f, 0.52f, 0.52f);
    EXPECT_EQ(Value("ID_SL"), 5);
    // The thumb is drawn at the fifth step (0.45..0.55), not at the pointer.
    const auto px = Drawn();
    int left = -1, right = -1;
    for (int x = 0; x < 640; x++) {
        if (At(px, x, 254) == 0xffffff) {
            right = x + 1;
            if (left < 0)
                left = x;
        }
    }
    EXPECT_NEAR(left, 288, 1);
    EXPECT_NEAR(right, 352, 1);
    // While dragging every frame says so; op 299 is refused meanwhile but
    // still reported; the release ends the drag.
    gMessages.clear();
    EXPECT_EQ(GuiSliderSetValue(sl, 9), 0);
    EXPECT_EQ(Value("ID_SL"), 5);
    Move(0.5f, 0.52f); // the middle
    Release();
    EXPECT_EQ(gMessages, (Log{"12 0 ID_SL", "12 1 ID_SL", "12 2 ID_SL"}));
    // More steps keep the thumb's place.
    EXPECT_EQ(GuiSliderSetSteps(sl, 20), 0);
    EXPECT_EQ(Value("ID_SL"), 10);
}

TEST_F(SliderGl, TheRangeLimitsDragsAndValuesInTheGamesOrderOfCalls)
{
    const int sl = ItemHandle("d", "ID_SL");
    // Steps, then range, then value.
    ASSERT_EQ(GuiSliderSetSteps(sl, 10), 0);
    const int range[2] = {2, 8};
    ASSERT_EQ(GuiSliderSetRange(sl, range), 0);
    ASSERT_EQ(GuiSliderSetValue(sl, 9), 0);
    EXPECT_EQ(Value("ID_SL"), 8);
    ASSERT_EQ(GuiSliderSetValue(sl, 0), 0);
    EXPECT_EQ(Value("ID_SL"), 2);
    Drag("ID_SL", 0.5f, 0.21f, 0.52f);
    EXPECT_EQ(Value("ID_SL"), 2);
    Release();

    // A new range leaves a value outside it where it is.
    const int full[2] = {0, 10};
    ASSERT_EQ(GuiSliderSetRange(sl, full), 0);
    ASSERT_EQ(GuiSliderSetValue(sl, 9), 0);
    ASSERT_EQ(GuiSliderSetRange(sl, range), 0);
    Frame();
    EXPECT_EQ(Value("ID_SL"), 9);

    // Without steps the range is not touched; no range pointer is refused.
    ASSERT_EQ(GuiSliderSetSteps(sl, 0), 0);
    EXPECT_EQ(Value("ID_SL"), 0);
    const int other[2] = {5, 5};
    EXPECT_EQ(GuiSliderSetRange(sl, other), 0);
    EXPECT_FLOAT_EQ(State<SliderItem>("d", "ID_SL")->slider.rangeLow, 0.2f);
    EXPECT_EQ(GuiSliderSetRange(sl, nullptr), 1);

    // Step counts and values at the ends of int stay in range.
    ASSERT_EQ(GuiSliderSetSteps(sl, INT_MAX), 0);
    const int whole[2] = {0, INT_MAX};
    ASSERT_EQ(GuiSliderSetRange(sl, whole), 0);
    ASSERT_EQ(GuiSliderSetValue(sl, INT_MAX), 0);
    EXPECT_EQ(Value("ID_SL"), INT_MAX);
    ASSERT_EQ(GuiSliderSetValue(sl, INT_MIN), 0);
    EXPECT_EQ(Value("ID_SL"), 0);

    // Only sliders take the services.
    int v = 7;
    const int text = ItemHandle("d", "ID_TXT");
    EXPECT_EQ(GuiSliderSetValue(text, 1), 1);
    EXPECT_EQ(GuiSliderGetValue(text, &v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(GuiSliderSetSteps(text, 1), 1);
    EXPECT_EQ(GuiSliderSetRange(text, range), 1);
}

TEST_F(SliderGl, AHeldEndButtonStepsOncePerFrameUntilTheLastStep)
{
    const int sl = ItemHandle("d", "ID_BTN");
    ASSERT_EQ(GuiSliderSetSteps(sl, 3), 0);
    gMessages.clear();
    Move(0.78f, 0.82f); // the up button
    Press();
    for (int i = 0; i < 20; i++)
        Frame(100);
    Release();
    EXPECT_EQ(Value("ID_BTN"), 3);
    ASSERT_FALSE(gMessages.empty());
    EXPECT_LE(gMessages.size(), 22u);
    for (const std::string& m : gMessages)
        EXPECT_EQ(m, "12 0 ID_BTN");
    // The down button, clicked once.
    Click(0.22f, 0.82f);
    EXPECT_EQ(Value("ID_BTN"), 2);
}

TEST_F(SliderGl, AThumbAsLongAsItsTrackStaysAtZeroAndAReadOnlySliderOnlyHovers)
{
    Drag("ID_FAT", 0.22f, 0.28f, 0.72f);
    EXPECT_EQ(Value("ID_FAT"), 0);
    Release();

    gMessages.clear();
    Drag("ID_RO", 0.3f, 0.7f, 0.62f);
    EXPECT_EQ(gGuiFrame.tooltipItem, GuiItemFromHandle(ItemHandle("d", "ID_RO")));
    Release();
    EXPECT_EQ(Value("ID_RO"), 0);
    EXPECT_EQ(gMessages, Log{});
}

} // namespace
