/*
 * Checks the best laps page and the bike info page by calling their enter, leave and callback
 * functions directly and reading the texts they put in the controls. BestLapsTest sets up tracks
 * and a records file first and enters the page afterwards, then its tests spin the filter, refill
 * the table or click export. BikeInfoTest changes the bike and profile globals and enters the page
 * anew for each setting, because the texts are checked right after entry.
 */
#include "tests/game/menus/front_fixture.h"

#include "game/results/exp_results.h"

namespace front_test {
namespace {

// 2026-03-04 as the fixture's calendar reads it.
constexpr int kMarch4 = 20516 * 86400;

class BestLapsTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        AddTrack("morvalepark", "", "Morvale");
        AddTrack("morvalepark", "club", "Club");
        AddTrack("hillside", "", "Hillside");
        // The stamp is days times seconds per day, 1772582400, which still fits a 32-bit int.
        const std::string when = " " + std::to_string(kMarch4) + "\n";
        // Gamma is written before alpha although alpha comes first in the catalogue, so taking the
        // first line of the file would fail the tie check.
        Write("user/profiles/rider/records.ini",
              // A tie: the bike first in the catalogue shows.
              "[morvalepark]\ngamma=95.5" + when + "alpha=95.5" + when + "beta=97.25" + when +
                  // A value that is not a time counts for nothing.
                  "[morvalepark/club]\nalpha=fast" + when + "beta=61.125" + when);
        MenuBestLapsScreenEnter(0);
        // Both handles exist only once entering the page has opened the dialogs.
        frame_ = DialogOf("idd_bestlaps");
        table_ = DialogOf("idd_bestoverall");
        MenuBestLapsProc(frame_, GUI_MSG_ACTIVATE, 0, "");
    }
    void TearDown() override
    {
        MenuBestLapsScreenLeave();
        FrontTest::TearDown();
    }
    // Row r of the table as "track|time|date|bike".
    static std::string Row(int r)
    {
        const garage_test::Control& t = Ctl("idd_bestoverall", "ID_TABLE");
        return CellText(t, r, 0) + "|" + CellText(t, r, 1) + "|" + CellText(t, r, 2) + "|" + CellText(t, r, 3);
    }
    int frame_ = 0, table_ = 0;
};

TEST_F(BestLapsTest, EachLayoutShowsItsBestOverTheFilteredBikes)
{
    EXPECT_EQ(Ctl("idd_bestlaps", "ID_CURBIKE").text, "#CC_Overall");
    ASSERT_EQ(Ctl("idd_bestoverall", "ID_TABLE").entries.size(), 3u);
    // 95.5 seconds is one minute and 35.5, and 61.125 keeps its zero as 01.125. Hillside has no
    // records but still gets a row with empty cells.
    EXPECT_EQ(Row(0), "Morvale|1'35.500|3/4/2026|Alpha 1000");
    EXPECT_EQ(Row(1), "Club|1'01.125|3/4/2026|Beta 600");
    EXPECT_EQ(Row(2), "Hillside|||");

    // Supersport: beta and gamma.
    MenuBestLapsProc(frame_, GUI_MSG_SPIN, 1, "ID_CURBIKE");
    // Filter 0 is the overall view, so the second spin reaches category 2. Alpha drops out there,
    // and gamma's 95.5 beats beta's 97.25.
    MenuBestLapsProc(frame_, GUI_MSG_SPIN, 1, "ID_CURBIKE");
    EXPECT_EQ(gBestLapsFilter, 2);
    EXPECT_EQ(Ctl("idd_bestlaps", "ID_CURBIKE").text, "Supersport");
    EXPECT_EQ(Row(0), "Morvale|1'35.500|3/4/2026|Gamma 750");
    // The spin stops at the last category and at the overall view.
    MenuBestLapsProc(frame_, GUI_MSG_SPIN, 1, "ID_CURBIKE");
    EXPECT_EQ(gBestLapsFilter, 2);
    // From 2 the filter goes 1, 0 and stays at 0, so the third spin tests the lower stop.
    for (int i = 0; i < 3; ++i)
        MenuBestLapsProc(frame_, GUI_MSG_SPIN, 0, "ID_CURBIKE");
    EXPECT_EQ(gBestLapsFilter, 0);
}

TEST_F(BestLapsTest, DatesFollowTheProfileOrder)
{
    struct Case {
        int order;
        const char* date;
    };
    // An order outside 0..2 reads as year/month/day.
    for (Case c : {Case{0, "3/4/2026"}, Case{1, "4/3/2026"}, Case{2, "2026/3/4"}, Case{7, "2026/3/4"}}) {
        gProfileSettings.date = c.order;
        // Refills the open table directly, so each order is checked without entering the page
        // again.
        MenuBestLapsFill(frame_, 0, table_);
        EXPECT_EQ(CellText(Ctl("idd_bestoverall", "ID_TABLE"), 0, 2), c.date) << c.order;
    }
}

TEST_F(BestLapsTest, ExportHandsTheFilterAndProfileToTheExportDialog)
{
    MenuBestLapsProc(frame_, GUI_MSG_SPIN, 1, "ID_CURBIKE");
    gExportRequest = ExportRequest{};
    // Starts from another kind, so the check below passes only if the click sets it.
    gExportRequest.kind = EXPORT_DOC_PENALTIES;
    EXPECT_EQ(MenuBestLapsProc(frame_, GUI_MSG_CLICK, 0, "ID_EXPORT"), 1);
    EXPECT_EQ(gExportRequest.kind, EXPORT_DOC_BEST_LAPS);
    EXPECT_EQ(gExportRequest.bestLapsBike, 1);
    EXPECT_STREQ(gExportRequest.riderName, "Ann");
    EXPECT_STREQ(gExportRequest.profileFolder, "rider");
    EXPECT_EQ(TheExtra().shown[DialogOf("idd_export_save")], 1);
}

class BikeInfoTest : public FrontTest {};

TEST_F(BikeInfoTest, DataShowInTheProfileUnits)
{
    gBikes.items[1].maxPower = 150.0f;
    gBikes.items[1].weight = 180.0f;
    gBikes.items[1].engineDisplacement = 599;
    StrCopy(gBikes.items[1].engineType, sizeof gBikes.items[1].engineType, "Inline four");
    StrCopy(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, "beta");
    struct Case {
        int units;
        const char* power;
        const char* weight;
    };
    // 150 kW is about 203.9 metric or 201.2 imperial horsepower, and 180 kg about 396.8 lb. The
    // expected 203, 201 and 396 show that the fraction is dropped, not rounded.
    for (Case c : {Case{0, "203 hp", "180.0 kg"}, Case{1, "203 hp", "396 lb"}, Case{2, "201 bhp", "180.0 kg"}}) {
        gProfileSettings.units = c.units;
        MenuBikeInfoScreenEnter(0);
        EXPECT_EQ(Ctl("idd_bikeinfo", "ID_MAXPOWER").text, c.power) << c.units;
        EXPECT_EQ(Ctl("idd_bikeinfo", "ID_WEIGHT").text, c.weight) << c.units;
        EXPECT_EQ(Ctl("idd_bikeinfo", "ID_ENGINEDISPLACEMENT").text, "599 cc");
        EXPECT_EQ(Ctl("idd_bikeinfo", "ID_ENGINETYPE").text, "Inline four");
        MenuBikeInfoScreenLeave();
    }
    // The logo, with the paint's file when the paint is the bike's.
    StrCopy(gProfileSettings.bikePaint, sizeof gProfileSettings.bikePaint, "white");
    MenuBikeInfoScreenEnter(0);
    EXPECT_EQ(TheExtra().image, "root/bikes\\beta\\logo.tga");
    EXPECT_EQ(TheExtra().imageExtra, "root/bikes\\beta\\paints\\white.pnt");
    MenuBikeInfoScreenLeave();
}

} // namespace
} // namespace front_test
