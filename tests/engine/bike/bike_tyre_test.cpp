// Tyre files and tyre lists: coefficients by name, compounds with their caps
// and defaults, tread zones, pressure and warmer, and the checks that end a
// wheel's list of tyre kinds.
#include "engine/bike/bike_tyre.h"

#include "tests/engine/bike/bike_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test writes small config files, loads them through the tyre reader and checks the fields of
// the resulting record. Load clears the record first, so a non-zero value afterwards came from the
// file or from a default set by the loader, and a zero can show that a field was left alone. The
// id is the one thing put in beforehand, because the loader compares it with the id in the file.
// The last test goes one level up and reads a wheel's list of tyre files through an open config
// handle.
class BikeTyreTest : public BikeFileTest {
protected:
    int Load(TyreData* tyre, const CfgLines& lines, const char* id = "t1")
    {
        // The same file is rewritten on every call, so a test can load several variants in turn.
        Write("tyre.cfg", CfgText(lines));
        std::memset(tyre, 0, sizeof(*tyre));
        // This must follow the memset, which would wipe the id. The copy is unbounded, so the id
        // has to fit the field; the longest one used here has 31 characters.
        std::strcpy(tyre->id, id);
        return BikeLoadTyre(tyre, "tyre.cfg");
    }
    TyreData tyre_;
};

TEST_F(BikeTyreTest, CoefficientsLandInTheirFields)
{
    // Type and id differ in case from "bike" and "t1", so a result of 0 also shows that both are
    // matched without regard to case.
    ASSERT_EQ(Load(&tyre_, {"type = Bike",        "id = T1",
                            "Fz0 = 1500",         "p_Hx2 = 2",
                            "r_Bx1 = 3",          "p_Cy2 = 4",
                            "p_Ky6 = 5",          "r_Hy1 = 6",
                            "q_Dz1 = 7",          "q_sy1 = 8",
                            "Mass = 7.5",         "Inertia = 0.4, 0.2, 0.25",
                            "Radius = 0.3",       "TorusRadius = 0.06",
                            "Width = 58",         "RadiusRPS = 0.0001",
                            "SpringBase = 60000", "SpringFactor = 500",
                            "Damper = 400",       "MaxDrainage = 0.3",
                            "KnobsFactor = 2",    "OptimalPressure = 230"}),
              0);
    const TyreMfParams& mf = tyre_.mf;
    EXPECT_EQ(mf.Fz0, 1500.0f);
    EXPECT_EQ(mf.p_Hx2, 2.0f);
    EXPECT_EQ(mf.r_Bx1, 3.0f);
    EXPECT_EQ(mf.p_Cy2, 4.0f);
    EXPECT_EQ(mf.p_Ky6, 5.0f);
    EXPECT_EQ(mf.r_Hy1, 6.0f);
    EXPECT_EQ(mf.q_Dz1, 7.0f);
    EXPECT_EQ(mf.q_sy1, 8.0f);
    // Coefficients absent from the file stay at zero, while the scales below are set to 1 although
    // the file doesn't mention them.
    EXPECT_EQ(mf.p_Dx1, 0.0f);
    EXPECT_EQ(mf.mu_scale_x, 1.0f);
    EXPECT_EQ(mf.mu_scale_y, 1.0f);
    EXPECT_EQ(mf.shape_scale_y, 1.0f);
    EXPECT_EQ(mf.rolling_scale, 1.0f);
    EXPECT_EQ(mf.stiffness_scale_x, 0.0f);
    EXPECT_DOUBLE_EQ(tyre_.mass, 7.5);
    EXPECT_EQ(tyre_.inertia.z, 0.25f);
    // 0.06 has no exact binary form, so the check leaves room for single-precision rounding;
    // values such as 7.5 are exact and need none.
    EXPECT_NEAR(tyre_.torusRadius, 0.06, 1e-7);
    EXPECT_EQ(tyre_.width, 58.0);
    EXPECT_DOUBLE_EQ(tyre_.damper, 400.0);
    EXPECT_EQ(tyre_.knobsFactor, 2.0);
    EXPECT_EQ(tyre_.optimalPressure, 230.0f);
    EXPECT_EQ(tyre_.compoundCount, 0);
    EXPECT_EQ(tyre_.heater, 0);
}

TEST_F(BikeTyreTest, CompoundsKeepTheirCapsAndDefaults)
{
    CfgLines lines = {"type = bike", "id = t1"};
    for (int c = 0; c < 7; c++)
        lines.push_back("Compound" + std::to_string(c) + "/Name = C" + std::to_string(c));
    lines.insert(lines.end(), {
                                  "Compound0/grass/dry_grip = 0.45",
                                  "Compound0/grass/long_stiffness = 0.6",
                                  "Compound0/grass/bulldozing_factor = 0.5",
                                  "Compound0/artificial turf/wet_grip = 0.35",
                                  "Compound0/rock/resistance_wet = 1.5",
                                  "Compound0/OptTemperature = 90",
                                  "Compound0/WearRate = 0.0005",
                                  "Compound0/NumKeys = 8",
                                  "Compound0/Key0 = 0, 1",
                                  "Compound0/Key4 = 1, 0.7",
                                  "Compound0/Key5 = 2, 0.1",
                                  "Compound1/NumKeys = -3",
                              });
    ASSERT_EQ(Load(&tyre_, lines), 0);
    EXPECT_EQ(tyre_.compoundCount, 6); // a seventh is never read
    const TyreCompound& c0 = tyre_.compounds[0];
    EXPECT_STREQ(c0.name, "C0");
    // Surfaces are stored by class index: grass is 4, artificial turf 9 and rock 13.
    const TyreSurfaceParams& grass = c0.surfaces[4];
    EXPECT_FLOAT_EQ(grass.dry_grip, 0.45f);
    EXPECT_FLOAT_EQ(grass.long_stiffness, 0.6f);
    EXPECT_EQ(grass.lat_stiffness, 1.0f);
    // The file's factor is scaled by 10000 on loading: 0.5 becomes 5000.
    EXPECT_FLOAT_EQ(grass.bulldozing_factor, 5000.0f);
    EXPECT_FLOAT_EQ(c0.surfaces[9].wet_grip, 0.35f);
    EXPECT_FLOAT_EQ(c0.surfaces[13].resistance_wet, 1.5f);
    EXPECT_EQ(c0.surfaces[14].lat_stiffness, 0.0f); // the fifteenth class is never read
    // A surface with no keys in the file still gets stiffness 1, which is why the 0 at index 14
    // shows that entry was passed over.
    EXPECT_EQ(c0.surfaces[0].long_stiffness, 1.0f);
    EXPECT_DOUBLE_EQ(c0.optTemperature, 90.0);
    EXPECT_NEAR(c0.wearRate, 0.0005, 1e-9);
    // The requested 8 keys are cut to 5, so Key4 is the last one kept and Key5 is dropped. A
    // negative count, as in the second compound, ends as 0.
    EXPECT_EQ(c0.keyCount, 5);
    EXPECT_FLOAT_EQ(c0.keys[4][1], 0.7f);
    EXPECT_EQ(tyre_.compounds[1].keyCount, 0);
}

TEST_F(BikeTyreTest, ZonesNameCompoundsOrKeepTheirValue)
{
    // "Compound0" serves both as a section holding a name and as a plain key for a tread zone. The
    // zone's value is looked up among the compound names, ignoring case, and stored as an index:
    // "soft" gives 1.
    ASSERT_EQ(Load(&tyre_, {"type = bike", "id = t1", "Compound0/Name = Medium", "Compound1/Name = Soft",
                            "Compound0 = soft", "Compound1 = Wet", "Compound2 = SOFT"}),
              0);
    EXPECT_EQ(tyre_.zoneCompound[0], 1);
    EXPECT_EQ(tyre_.zoneCompound[1], 0); // no compound called Wet: unchanged
    EXPECT_EQ(tyre_.zoneCompound[2], 1);
}

TEST_F(BikeTyreTest, PressureRangeAndWarmer)
{
    ASSERT_EQ(Load(&tyre_, {"type = bike", "id = t1", "pressure/range = 190, 5, 260", "pressure/Setting = 6",
                            "tyreHeaterTemperature = 80"}),
              0);
    // The count is the number of steps, not of positions: (260 - 190) / 5 = 14. Position 6 is
    // therefore 190 + 6 * 5 = 220.
    EXPECT_EQ(tyre_.pressure.count, 14);
    EXPECT_EQ(tyre_.pressure.defaultPos, 6);
    EXPECT_FLOAT_EQ(VehRangeValue(&tyre_.pressure, 6), 220.0f);
    // Giving a heater temperature is enough to switch the warmer on; without that key the flag
    // stays 0.
    EXPECT_EQ(tyre_.heater, 1);
    EXPECT_EQ(tyre_.heaterTemperature, 80.0f);
}

TEST_F(BikeTyreTest, WrongTypeOrIdIsRefusedWithTheFileClosed)
{
    // Cut to 31 characters, this id loads, and it matches its upper-case twin.
    const std::string longId(40, 'a');
    const struct {
        CfgLines lines;
        const char* id;
        int result;
    } cases[] = {
        {{"id = t1"}, "t1", 1},
        {{"type = car", "id = t1"}, "t1", 1},
        {{"type = bike", "id = t2"}, "t1", 1},
        {{"type = bike"}, "t1", 1},
        {{"type = bike", "id = " + longId}, "t1", 1},
        {{"type = bike", "id = " + longId.substr(0, 31)}, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(&tyre_, c.lines, c.id), c.result) << c.lines.back();
        // Checked after every case, since a refusal that returned early without closing its file
        // would keep a config slot occupied.
        EXPECT_TRUE(AllCfgSlotsFree());
    }
    std::strcpy(tyre_.id, "t1");
    // Called directly because Load always writes and reads tyre.cfg; a file that can't be opened
    // also gives 1.
    EXPECT_EQ(BikeLoadTyre(&tyre_, "missing.cfg"), 1);
}

TEST_F(BikeTyreTest, ListEndsAtAMissingIdOrAnUnreadableTyre)
{
    Write("tyres/a.cfg", CfgText({"type = bike", "id = a", "Radius = 0.3"}));
    Write("tyres/b.cfg", CfgText({"type = bike", "id = other"}));
    // Both wheels have a valid kind 2 after the bad or absent kind 1, so a reader that skipped the
    // gap instead of stopping would count 2.
    Write("tyres/list.cfg",
          CfgText({"wheel0/tyre0/id = a", "wheel0/tyre0/params = a.cfg", "wheel0/tyre1/id = b",
                   "wheel0/tyre1/params = b.cfg", "wheel0/tyre2/id = a", "wheel0/tyre2/params = a.cfg",
                   "wheel1/tyre0/id = a", "wheel1/tyre0/params = a.cfg", "wheel1/tyre2/id = a",
                   "wheel1/tyre2/params = a.cfg"}));
    int h = 0;
    ASSERT_EQ(CfgOpen(&h, "tyres/list.cfg"), 0);
    static TyreData tyres[TYRE_MAX_KINDS];
    int count = -1;
    // An early end of the list isn't an error: the call returns 0 and only the count tells how
    // many kinds were read. The folder argument is put before each params name.
    EXPECT_EQ(BikeReadTyreList(h, "tyres/", 0, tyres, &count), 0);
    EXPECT_EQ(count, 1); // kind 1's file names another id
    EXPECT_NEAR(tyres[0].radius, 0.3, 1e-7);
    // Clears what wheel 0 left, so the second read also starts from empty records.
    std::memset(tyres, 0, sizeof(tyres));
    EXPECT_EQ(BikeReadTyreList(h, "tyres/", 1, tyres, &count), 0);
    EXPECT_EQ(count, 1); // kind 1 missing
    // The list stays open across both reads and holds a slot itself, so it must be closed before
    // the slots are checked.
    CfgClose(h);
    EXPECT_TRUE(AllCfgSlotsFree());
}

} // namespace
