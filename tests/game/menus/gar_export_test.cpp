// The setup page: the demo bike's default setup, metric and US, byte for
// byte against pages checked by hand, the sections that depend on the
// bike's equipment from edited ranges records, and exports that fail.
#include "tests/game/menus/garage_fixture.h"

#include <fstream>
#include <sstream>

using namespace garage_test;

namespace {

const std::string kFixtures = MORVALE_SOURCE_DIR "/tests/fixtures/setups/";

class GarExportTest : public GarageTest {
protected:
    // The page of the working setup under stored as text; "" when none.
    std::string Page(const char* stored)
    {
        std::filesystem::remove("page.html");
        if (GarWriteSetupHtml(&gGarageSetup.setup, stored, (dir_ + "/page.html").c_str()) != 0)
            return "";
        return Read("page.html");
    }
    // The texts between each open tag (up to its '>') and close tag of a
    // piece of the page, in order.
    static std::vector<std::string> Texts(const std::string& page, const std::string& open, const std::string& close)
    {
        std::vector<std::string> out;
        for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
            const size_t start = page.find('>', at) + 1;
            out.push_back(page.substr(start, page.find(close, start) - start));
        }
        return out;
    }
    static std::vector<std::string> Captions(const std::string& page) { return Texts(page, "<CAPTION", "</CAPTION>"); }
    // The cells of the table under caption, one text per cell in order.
    static std::vector<std::string> Cells(const std::string& page, const std::string& caption)
    {
        const size_t at = page.find(">" + caption + "</CAPTION>");
        if (at == std::string::npos)
            return {};
        return Texts(page.substr(at, page.find("</TABLE>", at) - at), "<TD", "</TD>");
    }
    static std::string Fixture(const std::string& name)
    {
        std::ifstream in(kFixtures + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(GarExportTest, TheDemoBikesDefaultSetupMetricAndUs)
{
    for (const auto& [units, fixture] :
         {std::pair<int, const char*>{0, "demo1000-metric.html"}, {1, "demo1000-us.html"}}) {
        gProfileSettings.units = units;
        const std::string page = Page("");
        if (std::getenv("MORVALE_UPDATE_GOLDEN"))
            Write(kFixtures + fixture, page);
        EXPECT_EQ(page, Fixture(fixture)) << fixture;
    }
}

TEST_F(GarExportTest, SectionsFollowTheBikesEquipment)
{
    BikeSetupRanges& r = gGarageSetupRanges;
    const std::vector<std::string> full = {"Fuel",
                                           "Tyres",
                                           "Tyres Pressure",
                                           "Brakes",
                                           "Front Suspension",
                                           "Rear Suspension",
                                           "Primary Ratio",
                                           "Gears",
                                           "Final Drive Ratio",
                                           "Slipper Clutch",
                                           "Geometry",
                                           "Steer Damper",
                                           "ECU"};
    EXPECT_EQ(Captions(Page("fast")), full);
    // A separate fast compression moves rebound and preload to rows 3 and 4.
    EXPECT_EQ(Cells(Page("fast"), "Rear Suspension")[6], "Rebound");
    EXPECT_EQ(Cells(Page("fast"), "Rear Suspension")[4], "High speed Compression");

    // Electric, no gearbox but the slipper, no fast compression, no damper,
    // no electronics, a rod.
    r.electric = 1;
    r.gearCount = 0;
    r.rearFastCompressionCount = 0;
    r.steerDamperCount = 0;
    r.ecuValid = 0;
    r.engineMapCount = 1;
    r.rodBaseLength = 0.3f;
    r.rodLength = SettingRange{0.0f, 0.001f, 10, 0};
    gGarageSetup.setup.rodLength = 4;
    const std::string page = Page("*fast");
    EXPECT_EQ(Captions(page),
              (std::vector<std::string>{"Tyres", "Tyres Pressure", "Brakes", "Front Suspension", "Rear Suspension",
                                        "Primary Ratio", "Final Drive Ratio", "Slipper Clutch", "Geometry"}));
    const std::vector<std::string> rear = Cells(page, "Rear Suspension");
    ASSERT_EQ(rear.size(), 8u);
    EXPECT_EQ(rear[2], "Compression");
    EXPECT_EQ(rear[4], "Rebound");
    EXPECT_EQ(rear[6], "Preload");
    const std::vector<std::string> geometry = Cells(page, "Geometry");
    ASSERT_EQ(geometry.size(), 16u);
    EXPECT_EQ(geometry[14], "Rod Length");
    EXPECT_EQ(geometry[15], "304 mm");
    EXPECT_NE(page.find("<p style=\"font-size : 100%\">*fast</p>"), std::string::npos) << page.substr(0, 800);

    // Electronics shown by the map count alone, the counts' "-" and UK units.
    r.engineMapCount = 2;
    r.tcsCount = 0;
    r.engineBrakingCount = 0;
    r.antiWheelingCount = 0;
    r.launchRpm.count = 0;
    gGarageSetup.setup.frontCompound = 7; // another rider's: outside the list
    gProfileSettings.units = 2;
    const std::string uk = Page("\\factory");
    EXPECT_EQ(Cells(uk, "ECU"),
              (std::vector<std::string>{"Engine Mapping", "Full", "TCS", "-", "Engine Braking", "-", "Anti-wheeling",
                                        "-", "LC RPM", "-", "LC Disable Gear", "-"}));
    EXPECT_EQ(Cells(uk, "Tyres")[1], "-");
    EXPECT_NE(Cells(uk, "Tyres Pressure")[1].find(" psi"), std::string::npos);
    EXPECT_NE(Cells(uk, "Front Suspension")[1].find(" N/mm"), std::string::npos);
    EXPECT_NE(uk.find(">\\factory</p>"), std::string::npos);
}

TEST_F(GarExportTest, AnExportThatCannotBeWrittenKeepsTheOldPage)
{
    EXPECT_EQ(GarExportSetup(&gGarageSetup.setup, "", "mine"), 0);
    const std::string first = Read("user/exports/mine.html");
    EXPECT_NE(first.find("-Default-"), std::string::npos);
    // A page that cannot be written leaves the old one whole.
    std::filesystem::create_directories("user/exports/mine.html.tmp");
    EXPECT_EQ(GarExportSetup(&gGarageSetup.setup, "fast", "mine"), 1);
    EXPECT_EQ(Read("user/exports/mine.html"), first);
    // No exports folder can be made where a file stands.
    std::filesystem::remove_all("user/exports");
    Touch("user/exports");
    EXPECT_EQ(GarExportSetup(&gGarageSetup.setup, "fast", "mine"), 1);
    EXPECT_EQ(Read("user/exports"), "x");
}

} // namespace
