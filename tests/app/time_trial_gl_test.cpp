// Laps ridden in the time-trial pit: the program started with "-testing" on
// the demo circuit, on a clock of the test's own (30 ms a frame, as fast as
// the machine draws), goes to the track from the pit's Start, and the
// headless pilot rides the local bike two timed laps. Back in the pit, the
// laps table holds them with the best marked, the trainer tab saves the best
// lap under a name, and leaving writes the lap record. A second run adds the
// saved trainer and removes it again.
#include "tests/support/ui_drive.h"

#include "engine/bike/bike_place.h"
#include "engine/record/trn_recording.h"
#include "game/race/race_event.h"
#include "game/shell/time_text.h"
#include "interface/game_entry.h"
#include "interface/worlds.h"
#include "tests/support/temp_folder.h"
#include "tools/pilot/pilot.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

Pilot sPilot;
int sPiloting;

// The profile's rider aids, then the pilot's inputs over the player's.
int PilotedAids(int a, int)
{
    CliApplyRiderAids(a);
    if (sPiloting)
        PilotTick(&sPilot);
    return 0;
}

std::string LapText(float seconds)
{
    char text[TXT_TIME_TEXT_SIZE] = "";
    TxtFormatLapTime(text, seconds);
    return text;
}

class TimeTrialLapsTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        sPiloting = 0;
        PilotStop(&sPilot);
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    // The program with "-testing" and the trainer on, in its time-trial pit.
    void StartInPit()
    {
        ui_ = UiDrive{};
        ui_.frameMs = 30;
        // The trainer on, and the aids the pilot rides with (the others'
        // defaults are its own).
        UiStart(&ui_, Game(), UiDefaultProfile() + "[testing]\ntrainer=1\n[aids]\nbrakehelp=0\nleanhelp=0\n",
                "-testing -log");
        ASSERT_FALSE(HasFatalFailure());
        GameEntryBind(GE_CLI_RIDER_AIDS, PilotedAids);
        ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 20000)) << ReadLog(Game());
        UiStep(&ui_, 5);
        ASSERT_TRUE(UiVisible("testing_pit"));
    }
    // Rides laps timed laps from the pit's Start: the local bike put on the
    // main straight 640 m short of the finish line, so that the first timed
    // lap begins at speed; back in the pit afterwards.
    void RideLaps(int laps)
    {
        ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_START"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "mtrack", 30));
        const RiderSlot* local = CliLocalSlot();
        ASSERT_NE(local, nullptr);
        ASSERT_EQ(BikeRespawn(local->physicsBike, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        ASSERT_EQ(
            PilotStart(&sPilot, CLIENT_WORLD, local->physicsBike, "tracks/morvalepark/bestline.tl", PilotLimits{}), 0);
        sPiloting = 1;
        int done = 0;
        for (int frame = 0; frame < 12000 && done < laps; ++frame) {
            ASSERT_TRUE(UiStep(&ui_));
            RaceCliGetLapCount(local->raceNumber, RACE_SESSION_PRACTICE, &done);
        }
        sPiloting = 0;
        PilotStop(&sPilot);
        ASSERT_EQ(done, laps) << ReadLog(Game());
        GamScreenBack();
        ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 30));
        UiStep(&ui_, 3);
    }
    // The row of a list whose first cell is text, -1 when none.
    static int RowOf(const std::string& dialog, const std::string& list, const std::string& text)
    {
        const ListState* l = UiList(dialog, list);
        for (int row = 0; l && row < l->rowCount; ++row)
            if (UiCell(dialog, list, row, 0) == text)
                return row;
        return -1;
    }
    UiDrive ui_;
};

TEST_F(TimeTrialLapsTest, RiddenLapsFillTheTableAndSaveAsATrainerAndALapRecord)
{
    MakeFolder(Game());
    std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/testing.ini", Game() + "/testing.ini");
    // A small window: its frames are drawn on the processor.
    std::string ini = ReadFile(Game() + "/morvale.ini");
    const size_t mode = ini.find("\nx=1280\ny=720\n");
    ASSERT_NE(mode, std::string::npos) << ini;
    ini.replace(mode, 16, "\nx=320\ny=180\n");
    std::ofstream(Game() + "/morvale.ini") << ini;
    StartInPit();
    if (HasFatalFailure())
        return;
    RideLaps(2);
    if (HasFatalFailure())
        return;
    const RiderSlot* local = CliLocalSlot();
    ASSERT_NE(local, nullptr);
    const int number = local->raceNumber;
    LapRecord best{};
    int bestNumber = 0;
    ASSERT_EQ(RaceCliGetBestLap(number, RACE_SESSION_PRACTICE, &best, &bestNumber), 0);
    ASSERT_TRUE(bestNumber == 1 || bestNumber == 2) << bestNumber;
    printf("best lap %d: %.3f s\n", bestNumber, static_cast<double>(best.lapTime));

    // The laps table: a row a lap with the race copy's times, the best lap's
    // time drawn in the list's mark colour and the other's not.
    ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_LAPS"));
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_laps"));
    const ListState* table = UiList("idd_laps", "ID_LAPSTABLE");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount, 2);
    ASSERT_NE(table->color1, table->color2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        LapRecord lap{};
        int marks[RACE_LAP_MARKS] = {};
        ASSERT_EQ(RaceCliGetLap(number, RACE_SESSION_PRACTICE, row, &lap, marks), 0);
        EXPECT_GT(lap.lapTime, 60.0f);
        EXPECT_LT(lap.lapTime, 120.0f);
        EXPECT_EQ(UiCell("idd_laps", "ID_LAPSTABLE", row, 0), std::to_string(row + 1));
        EXPECT_EQ(UiCell("idd_laps", "ID_LAPSTABLE", row, 1), LapText(lap.lapTime));
        EXPECT_EQ(UiCell("idd_laps", "ID_LAPSTABLE", row, 5), LapText(lap.lapTime - lap.split[2]));
        EXPECT_EQ(UiCellColour("idd_laps", "ID_LAPSTABLE", row, 1),
                  row + 1 == bestNumber ? table->color2 : table->color1);
    }
    EXPECT_NE(UiItemText("idd_laps", "ID_IDEALLAPTIME"), "--");

    // The trainer tab offers the best lap; Save writes it under a name.
    ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_TRAINER"));
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_trainer"));
    EXPECT_EQ(UiItemText("idd_trainer", "ID_TEXT"), LapText(best.lapTime));
    ASSERT_TRUE(UiClick(&ui_, "idd_trainer", "ID_SAVE"));
    ASSERT_TRUE(UiVisible("idd_trainer_save"));
    ASSERT_TRUE(UiClick(&ui_, "idd_trainer_save", "ID_TRAINERNAME"));
    UiText(&ui_, "mine");
    ASSERT_TRUE(UiClick(&ui_, "idd_trainer_save", "ID_OK"));
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiVisible("idd_trainer_save"));
    static TrainerHeader header;
    ASSERT_EQ(TrnReadHeader((Game() + "/trainers/mine.trn").c_str(), TRR_TAG, TRR_DATA_VERSION, &header,
                            static_cast<int>(sizeof header)),
              0);
    EXPECT_EQ(header.lapTime, best.lapTime);
    EXPECT_STREQ(header.track, "morvalepark");

    // Escape then Enter: the best lap becomes the record of this track and
    // bike, and the event is left.
    const std::string bike = local->bikeId;
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_testingexit"));
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    for (int frame = 0; frame < 600 && UiTopScreen() == "time_trial"; ++frame)
        UiStep(&ui_);
    EXPECT_NE(UiTopScreen(), "time_trial");
    const std::string records = ReadFile(Game() + "/profiles/Tester/records.ini");
    const size_t section = records.find("[morvalepark");
    ASSERT_NE(section, std::string::npos) << records;
    const size_t key = records.find("\n" + bike + "=", section);
    ASSERT_NE(key, std::string::npos) << records;
    EXPECT_NEAR(std::strtod(records.c_str() + key + bike.size() + 2, nullptr), best.lapTime, 1e-5) << records;
    UiStop(&ui_);

    // A second run: Add lists the saved trainer with its time and loads it
    // into a slot; Remove frees the slot again.
    StartInPit();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_TRAINER"));
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_trainer"));
    ASSERT_TRUE(UiClick(&ui_, "idd_trainer", "ID_ADD"));
    ASSERT_TRUE(UiVisible("idd_trainer_add"));
    const int offered = RowOf("idd_trainer_add", "ID_LIST", "mine");
    ASSERT_GE(offered, 0);
    EXPECT_EQ(UiCell("idd_trainer_add", "ID_LIST", offered, 1), LapText(best.lapTime));
    ASSERT_TRUE(UiClickRow(&ui_, "idd_trainer_add", "ID_LIST", offered));
    ASSERT_TRUE(UiClick(&ui_, "idd_trainer_add", "ID_OK"));
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiVisible("idd_trainer_add"));
    const int shown = RowOf("idd_trainer", "ID_LIST", "mine");
    ASSERT_GE(shown, 0);
    EXPECT_EQ(UiCell("idd_trainer", "ID_LIST", shown, 1), LapText(best.lapTime));
    int slot = -1;
    ASSERT_EQ(GuiListGetRowData(UiItem("idd_trainer", "ID_LIST"), shown, &slot), 0);
    ASSERT_TRUE(slot >= 0 && slot < TRR_SLOTS) << slot;
    EXPECT_EQ(gTrainerSlots[slot].inUse, 1);
    EXPECT_STREQ(gTrainerSlots[slot].name, "mine");
    EXPECT_EQ(gTrainerSlots[slot].lapTime, best.lapTime);

    ASSERT_TRUE(UiClickRow(&ui_, "idd_trainer", "ID_LIST", shown));
    ASSERT_TRUE(UiClick(&ui_, "idd_trainer", "ID_REMOVE"));
    UiStep(&ui_, 3);
    EXPECT_EQ(RowOf("idd_trainer", "ID_LIST", "mine"), -1);
    EXPECT_EQ(gTrainerSlots[slot].inUse, 0);

    // Settings opens over the pit's view and Done returns to the pit. The
    // window's size is no display mode, yet nothing was changed: Done asks
    // nothing.
    ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_SETTINGS"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "settings", 30)) << UiTopScreen();
    UiStep(&ui_, 3);
    EXPECT_TRUE(UiVisible("idd_options"));
    EXPECT_FALSE(UiVisible("testing_pit"));
    ASSERT_TRUE(UiClick(&ui_, "idd_options", "ID_DONE"));
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiVisible("idd_switch"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 30)) << UiTopScreen();
    UiStep(&ui_, 3);
    EXPECT_TRUE(UiVisible("testing_pit"));
}

} // namespace
