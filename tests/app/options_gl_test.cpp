// The graphics, sound and view options driven as a user drives them: the
// whole program in this process, the settings screen opened from the main
// menu. A slider is dragged, a radio and a spin clicked; the window's size
// is no display mode, so the graphics page chose the nearest, and Done
// tries it: the window takes its size and the question
// counts down; No restores it; Done and Yes keep it and save every option.
// The frame and the dialogs match their goldens.
#include "tests/support/ui_drive.h"

#include "engine/audio/snd_internal.h"
#include "engine/audio/sound.h"
#include "engine/core/handle_table.h"
#include "engine/render/gl_front.h"
#include "game/menus/opt_input.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_texts.h"

#include <cmath>
#include <cstdlib>
#include <vector>

// The options screen's own test of a display change; its header brings the
// game's settings, whose render record the renderer's header also names.
int OptDisplayModeChanged();

namespace {

constexpr float kVoiceGain = 0.5f;

class OptionsTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        if (voice_)
            SndDeleteVoices(1, &voice_);
        if (sample_)
            SndDeleteSamples(1, &sample_);
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    // A looping voice of half gain, playing through the sound library.
    void PlayVoice()
    {
        std::vector<int16_t> pcm(22050);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.125));
        ASSERT_EQ(SndCreateSamples(1, &sample_), 0);
        ASSERT_EQ(SndSampleSetData(sample_, 1, 16, pcm.data(), static_cast<int>(pcm.size() * 2), 22050, SND_SAMPLE_2D),
                  0);
        ASSERT_EQ(SndCreateVoices(1, &voice_), 0);
        ASSERT_EQ(SndVoiceSetSample(voice_, sample_), 0);
        ASSERT_EQ(SndVoiceSetLoop(voice_, 1), 0);
        ASSERT_EQ(SndVoiceSetGain(voice_, kVoiceGain), 0);
        ASSERT_EQ(SndVoicePlay(voice_), 0);
        UiStep(&ui_, 2);
    }
    // The gain the sound library holds for the voice's source; -1 while it
    // has none.
    float LibraryGain() const
    {
        const auto* v = static_cast<const SoundVoice*>(HndFind(gSndVoices, voice_));
        if (!v || !v->source)
            return -1.0f;
        float gain = -1.0f;
        gSndAl.alGetSourcef(v->source->source, AL_GAIN, &gain);
        return gain;
    }
    // A UI rectangle against its golden, the pointer moved off it first.
    void CompareUi(float x1, float y1, float x2, float y2, const std::string& name)
    {
        int ax = 0, ay = 0, bx = 0, by = 0;
        UiToWindow(0.99f, 0.99f, &ax, &ay);
        UiPushMouse(SDL_MOUSEMOTION, ax, ay);
        UiStep(&ui_, 2);
        UiToWindow(x1, y1, &ax, &ay);
        UiToWindow(x2, y2, &bx, &by);
        UiCompareRect(&ui_, ax, ay, bx - ax, by - ay, name);
    }
    // A page's panel (UI 0.03..0.97 x 0.055..0.95).
    void ComparePanel(const std::string& name) { CompareUi(0.03f, 0.055f, 0.97f, 0.95f, name); }
    // A tab of the frame clicked, its page shown.
    void ShowTab(const char* tab, const char* page)
    {
        ASSERT_TRUE(UiClick(&ui_, "idd_options", tab));
        UiStep(&ui_, 3);
        ASSERT_TRUE(UiVisible(page));
    }
    std::string Profile() const { return ReadFile(dir_ + "/game/profiles/Tester/profile.ini"); }
    // The number after "key=" in profile.ini's section; NAN when missing.
    double ProfileValue(const std::string& section, const std::string& key) const
    {
        const std::string text = Profile();
        const size_t at = text.find("[" + section + "]");
        if (at == std::string::npos)
            return NAN;
        const size_t end = text.find("\n[", at + 1);
        const size_t line = text.find("\n" + key + "=", at);
        if (line == std::string::npos || (end != std::string::npos && line > end))
            return NAN;
        return std::strtod(text.c_str() + line + key.size() + 2, nullptr);
    }
    static void WindowSize(int* w, int* h) { SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), w, h); }
    UiDrive ui_;
    int sample_ = 0, voice_ = 0;
};

TEST_F(OptionsTest, SliderRadioAndSpinAreAppliedSavedAndTheModeTriedRestoredAndKept)
{
    UiStart(&ui_, dir_ + "/game");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    ASSERT_NE(gSndDevice.device, nullptr) << "no sound device";
    PlayVoice();
    ASSERT_FALSE(HasFatalFailure());
    // The profile's master volume (0.5 by default) on the voice's gain.
    EXPECT_FLOAT_EQ(LibraryGain(), 0.5f * kVoiceGain);
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_SETTINGS"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "settings")) << UiTopScreen();
    const OptionsState& s = gOptionsState;
    UiStep(&ui_, 3);
    // Sound and game: the master volume dragged to 30, the US units chosen.
    ShowTab("ID_MISC_TAB", "idd_misc_options");
    ASSERT_FALSE(HasFatalFailure());
    ComparePanel("options_misc");
    EXPECT_EQ(UiItemText("idd_misc_options", "ID_MASTERVOLUMELABEL"), "50%");
    ASSERT_TRUE(UiDragSlider(&ui_, "idd_misc_options", "ID_MASTERVOLUME", 30));
    EXPECT_EQ(s.masterVolume, 30);
    EXPECT_EQ(UiItemText("idd_misc_options", "ID_MASTERVOLUMELABEL"), "30%");
    ASSERT_TRUE(UiClick(&ui_, "idd_misc_options", "ID_UNITSUS"));
    EXPECT_EQ(s.units, 1);
    EXPECT_FALSE(UiChecked("idd_misc_options", "ID_UNITSMETRIC"));
    EXPECT_TRUE(UiChecked("idd_misc_options", "ID_UNITSUS"));

    // Graphics: the texture filter stepped down to bilinear.
    ShowTab("ID_GFX_TAB", "idd_graphic_options");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(UiVisible("idd_misc_options"));
    ComparePanel("options_graphic");
    ASSERT_GE(s.resolutionCount, 2);
    // The window's 1280 x 720 is no display mode (the display has one), yet
    // the page offers it as it is: Done as it stands would ask for no
    // display change.
    EXPECT_EQ(UiItemText("idd_graphic_options", "ID_RESOLUTION"), "1280x720");
    EXPECT_EQ(OptDisplayModeChanged(), 0);
    EXPECT_EQ(UiItemText("idd_graphic_options", "ID_TEXTUREFILTER"), "Trilinear");
    EXPECT_EQ(gRenderOptions.words[2].i, 1);
    ASSERT_TRUE(UiClickSpin(&ui_, "idd_graphic_options", "ID_TEXTUREFILTER", false));
    EXPECT_EQ(s.textureFilter, 0);
    EXPECT_EQ(UiItemText("idd_graphic_options", "ID_TEXTUREFILTER"), "Bilinear");
    EXPECT_EQ(OptDisplayModeChanged(), 0);
    // The display's own mode, a step away: the mode Done puts on trial.
    const bool up = s.resolutionIndex + 1 < s.resolutionCount;
    ASSERT_TRUE(UiClickSpin(&ui_, "idd_graphic_options", "ID_RESOLUTION", up));
    const OptResolution chosen = s.resolutions[s.resolutionIndex];
    EXPECT_EQ(UiItemText("idd_graphic_options", "ID_RESOLUTION"),
              std::to_string(chosen.width) + "x" + std::to_string(chosen.height));
    EXPECT_EQ(OptDisplayModeChanged(), 1);

    // View and aids, as they open.
    ShowTab("ID_OTHERS_TAB", "idd_others_options");
    ASSERT_FALSE(HasFatalFailure());
    ComparePanel("options_others");

    // Done tries the chosen mode: the window takes its size and the
    // renderer the trial's record; nothing is saved yet, and two frames
    // later the question counts down from 20 seconds.
    int width = 0, height = 0;
    WindowSize(&width, &height);
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    ASSERT_TRUE(chosen.width != 1280 || chosen.height != 720);
    ASSERT_TRUE(UiClick(&ui_, "idd_options", "ID_DONE"));
    UiStep(&ui_, 3);
    WindowSize(&width, &height);
    EXPECT_EQ(width, chosen.width);
    EXPECT_EQ(height, chosen.height);
    EXPECT_EQ(gRenderOptions.words[2].i, 0);
    EXPECT_TRUE(std::isnan(ProfileValue("misc", "units"))) << Profile();
    ASSERT_TRUE(UiVisible("idd_switch"));
    // The count runs on the wall clock: a loaded machine may take seconds
    // over those frames.
    const int seconds = std::stoi(UiItemText("idd_switch", "ID_MESSAGE"));
    EXPECT_GE(seconds, 10);
    EXPECT_LE(seconds, 20);

    // No restores the profile's mode and record; the screen stays.
    ASSERT_TRUE(UiClick(&ui_, "idd_switch", "ID_NO"));
    UiStep(&ui_, 5);
    EXPECT_FALSE(UiVisible("idd_switch"));
    WindowSize(&width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(gRenderOptions.words[2].i, 1);
    EXPECT_EQ(UiTopScreen(), "settings");

    // Done again and Yes: the mode stays, every option is applied and saved.
    ASSERT_TRUE(UiClick(&ui_, "idd_options", "ID_DONE"));
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_switch"));
    CompareUi(0.3f, 0.36f, 0.7f, 0.62f, "options_switch");
    ASSERT_TRUE(UiClick(&ui_, "idd_switch", "ID_YES"));
    EXPECT_STREQ(s.saveMessage, "");
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu", 30));
    UiStep(&ui_, 2);
    WindowSize(&width, &height);
    EXPECT_EQ(width, chosen.width);
    EXPECT_EQ(height, chosen.height);
    EXPECT_NEAR(ProfileValue("sound", "master_volume"), 0.3, 1e-6) << Profile();
    EXPECT_EQ(ProfileValue("misc", "units"), 1.0) << Profile();
    EXPECT_EQ(ProfileValue("gfx", "texturefilter"), 0.0) << Profile();
    EXPECT_EQ(ProfileValue("gfx", "x"), chosen.width) << Profile();
    EXPECT_EQ(ProfileValue("gfx", "y"), chosen.height) << Profile();
    EXPECT_EQ(gRenderOptions.words[2].i, 0);
    EXPECT_FLOAT_EQ(gSndMasterVolume, 0.3f);
    EXPECT_FLOAT_EQ(LibraryGain(), 0.3f * kVoiceGain);
}

// The ten quick-chat lines stand under a heading that says what they are,
// each beside the number key that sends it, and show what the profile holds.
TEST_F(OptionsTest, QuickChatLinesShowTheProfilesTextsBesideTheirKeys)
{
    UiStart(&ui_, dir_ + "/game",
            UiDefaultProfile() + "[autochat]\nautochat_01=Box this lap\nautochat_10=Well ridden\n");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_SETTINGS"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "settings")) << UiTopScreen();
    UiStep(&ui_, 3);
    ShowTab("ID_MISC_TAB", "idd_misc_options");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(UiItemText("idd_misc_options", "ID_AUTOCHAT_TEXT"), "Quick chat: keys 1 to 0 while riding online");
    const struct {
        const char *key, *box, *shown, *text;
    } rows[] = {
        {"ID_AUTOCHAT1_TEXT", "ID_AUTOCHAT1", "1", "Box this lap"},
        {"ID_AUTOCHAT2_TEXT", "ID_AUTOCHAT2", "2", ""},
        {"ID_AUTOCHAT9_TEXT", "ID_AUTOCHAT9", "9", ""},
        {"ID_AUTOCHAT10_TEXT", "ID_AUTOCHAT10", "0", "Well ridden"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(UiItemText("idd_misc_options", r.key), r.shown) << r.key;
        EXPECT_EQ(UiItemText("idd_misc_options", r.box), r.text) << r.box;
    }
    EXPECT_EQ(UiMissingTexts(), "");
    ComparePanel("options_misc_chat");
}

// Each date radio reads the order it sets: dates are written month/day/year
// for 0, day/month/year for 1, year/month/day for 2. A new profile (order 0)
// shows the first one ticked.
TEST_F(OptionsTest, EachDateRadioReadsTheOrderItSets)
{
    UiStart(&ui_, dir_ + "/game");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_SETTINGS"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "settings")) << UiTopScreen();
    UiStep(&ui_, 3);
    ShowTab("ID_MISC_TAB", "idd_misc_options");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(UiChecked("idd_misc_options", "ID_DATE1"));
    const struct {
        const char* radio;
        int order;
        const char* label;
    } radios[] = {
        {"ID_DATE2", 1, "D/M/Y"},
        {"ID_DATE3", 2, "Y/M/D"},
        {"ID_DATE1", 0, "M/D/Y"},
    };
    // The label the radio shows, as its language text gave it.
    const auto label = [](const char* radio) {
        const Control* c = GuiItemFromHandle(UiItem("idd_misc_options", radio));
        return c && c->kind == WIDGET_RADIO && c->state
                   ? std::string(static_cast<const CheckItem*>(c->state)->text.text)
                   : std::string("no radio");
    };
    for (const auto& r : radios) {
        EXPECT_EQ(label(r.radio), r.label) << r.radio;
        ASSERT_TRUE(UiClick(&ui_, "idd_misc_options", r.radio));
        EXPECT_EQ(gOptionsState.dateFormat, r.order) << r.radio;
        EXPECT_TRUE(UiChecked("idd_misc_options", r.radio));
    }
}

} // namespace
