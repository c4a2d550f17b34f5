// The garage through the interface: the program in this process starts a
// testing day on Morvale Park, opens the garage over the pit as the pit's
// Garage button does, changes the suspension with its spins, saves the
// setup under a typed name and leaves with it on the rider's bike.
#include "tests/support/ui_drive.h"

#include "game/menus/garage.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <filesystem>

namespace {

class GarageUiTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    // Clicks the right (raising) button of a spin.
    bool SpinRight(const std::string& dialog, const std::string& item)
    {
        const int handle = UiItem(dialog, item);
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        if (handle == 0 || GuiGetItemRect(handle, &x1, &x2, &y1, &y2) != 0)
            return false;
        int x = 0, y = 0;
        UiToWindow(x2 - 0.01f, (y1 + y2) / 2, &x, &y);
        UiPressAt(&ui_, x, y);
        return true;
    }
    UiDrive ui_;
};

TEST_F(GarageUiTest, SpinsMoveTheSagSaveAsWritesAndDoneCommits)
{
    MakeFolder(Game());
    std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/testing.ini", Game() + "/testing.ini");
    UiStart(&ui_, Game(), UiDefaultProfile(), "-testing -log");
    ASSERT_FALSE(HasFatalFailure());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (UiTopScreen() != "time_trial" && std::chrono::steady_clock::now() < end)
        ASSERT_TRUE(UiStep(&ui_)) << ReadLog(Game());
    ASSERT_EQ(UiTopScreen(), "time_trial") << ReadLog(Game());

    GamScreenGoTo("pit/setup", 0);
    ASSERT_TRUE(UiWaitScreen(&ui_, "setup"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_garage"));
    const std::string suspensions =
        gGarageSetupRanges.rearFastCompressionCount ? "idd_garage_suspensions2" : "idd_garage_suspensions";

    // Each tab's frame against its golden picture: the settings of the tab
    // and the gear graph (x 0.04..0.665, y 0.19..0.607 of the 1280 x 720
    // window), not the readouts of the held bike below them.
    const struct {
        const char* tab;
        const char* golden;
    } tabs[] = {{"ID_GENERAL_TAB", "garage_general"},
                {"ID_SUSPENSIONS_TAB", "garage_suspensions"},
                {"ID_DRIVETRAIN_TAB", "garage_drivetrain"},
                {"ID_OTHERS_TAB", "garage_others"},
                {"ID_ECU_TAB", "garage_ecu"}};
    for (const auto& t : tabs) {
        ASSERT_TRUE(UiClick(&ui_, "idd_garage", t.tab)) << t.tab;
        UiStep(&ui_, 3);
        UiCompareRect(&ui_, 51, 137, 800, 300, t.golden);
    }

    // The suspension tab: stiffer springs and more preload move the sag of
    // the preview bike.
    ASSERT_TRUE(UiClick(&ui_, "idd_garage", "ID_SUSPENSIONS_TAB"));
    UiStep(&ui_, 10);
    ASSERT_TRUE(UiVisible(suspensions));
    const std::string before = UiItemText(suspensions, "ID_FRONTSAG");
    const std::string rearBefore = UiItemText(suspensions, "ID_REARSAG");
    const int preload = gGarageSetup.setup.frontPreload;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(SpinRight(suspensions, "ID_FRONTPRELOAD"));
        ASSERT_TRUE(SpinRight(suspensions, "ID_FRONTSPRINGLEFT"));
        ASSERT_TRUE(SpinRight(suspensions, "ID_FRONTSPRINGRIGHT"));
        ASSERT_TRUE(SpinRight(suspensions, "ID_REARPRELOAD"));
    }
    UiStep(&ui_, 20);
    EXPECT_GT(gGarageSetup.setup.frontPreload, preload);
    EXPECT_NE(UiItemText(suspensions, "ID_FRONTSAG"), before);
    // The rear sag is the wheel's travel at rest, which the preload moves, not
    // the whole stroke.
    EXPECT_NE(UiItemText(suspensions, "ID_REARSAG"), rearBefore);
    EXPECT_EQ(gGarageDirty, 1);

    // Save as a typed name: the file of this track and bike.
    ASSERT_TRUE(UiClick(&ui_, "idd_garage", "ID_SAVEAS"));
    ASSERT_TRUE(UiVisible("idd_setup_save"));
    UiText(&ui_, "hillclimb");
    ASSERT_TRUE(UiClick(&ui_, "idd_setup_save", "ID_OK"));
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiVisible("idd_setup_save"));
    EXPECT_STREQ(gGarageSetup.name, "hillclimb");
    bool written = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Game() + "/profiles/Tester"))
        written |= e.path().filename() == "hillclimb.stp";
    EXPECT_TRUE(written);

    // Done: the rider's bike carries the setup.
    const BikeSetup saved = gGarageSetup.setup;
    ASSERT_TRUE(UiClick(&ui_, "idd_garage", "ID_DONE"));
    UiStep(&ui_, 5);
    EXPECT_NE(UiTopScreen(), "setup");
    EXPECT_STREQ(gLocalSetup.name, "hillclimb");
    BikeSetup onBike{};
    ASSERT_EQ(EngBikeGetSetup(gLocalSetup.bike, &onBike), 0);
    EXPECT_EQ(onBike.frontPreload, saved.frontPreload);
    EXPECT_EQ(onBike.frontSpringLeft, saved.frontSpringLeft);
}

} // namespace
