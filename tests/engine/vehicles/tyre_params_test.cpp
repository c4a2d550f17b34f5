// Tyre parameter files: the demo tyres as written, the defaults of a bare
// file, and the files the loader refuses, each leaving the record as it was
// with every file closed.
#include "engine/vehicles/tyre_params.h"

#include "engine/core/str.h"
#include "tests/engine/vehicles/tyre_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The macro has to expand to a string literal, because the compiler joins it to "/data/". The
// trailing slash lets a test append a relative path such as "karts/demo125/tyres/slick_rear.cfg"
// directly.
const std::string kData = std::string(MORVALE_SOURCE_DIR "/data/");

using TyreParamsTest = TyreFileTest;

// Builds a zeroed record that holds only an id. The id must be set before a load, since the loader
// refuses a file whose own id differs from it. The zeroes make the starting value of the other
// fields known, which the checks on unread fields rely on.
TyreParams Named(const char* id)
{
    TyreParams t = {};
    StrCopy(t.id, sizeof(t.id), id);
    return t;
}

TEST_F(TyreParamsTest, DemoTyresLoadAsWritten)
{
    // One row per demo file: the id the record must carry for the load to be accepted, then the
    // values expected back from the file.
    struct Case {
        const char* file;
        const char* id;
        float Fz0, radius, mass;
        const char* compound;
        int heater;
    };
    const Case cases[] = {
        {"karts/demo125/tyres/slick_front.cfg", "kslick_f", 360, 0.127f, 1.2f, "Slick", 0},
        {"karts/demo125/tyres/slick_rear.cfg", "kslick_r", 500, 0.14f, 1.7f, "Slick", 0},
        {"karts/demo125/tyres/wet_front.cfg", "kwet_f", 360, 0.127f, 1.15f, "Rain", 0},
        {"karts/demo125/tyres/wet_rear.cfg", "kwet_r", 500, 0.14f, 1.6f, "Rain", 0},
        {"cars/demo2000/tyres/slick_front.cfg", "slick_f", 1800, 0.32f, 18, "Slick", 1},
        {"cars/demo2000/tyres/slick_rear.cfg", "slick_r", 2400, 0.33f, 20, "Slick", 1},
        {"cars/demo2000/tyres/wet.cfg", "wet", 2100, 0.32f, 18, "Rain", 0},
    };
    for (const Case& c : cases) {
        TyreParams t = Named(c.id);
        // A failed load ends the whole test here, because the checks below would otherwise compare
        // fields that were never filled. The path is printed to tell which row failed.
        ASSERT_EQ(CarLoadTyreParams(&t, (kData + c.file).c_str()), 0) << c.file;
        EXPECT_EQ(t.mf.Fz0, c.Fz0) << c.file;
        EXPECT_EQ(t.mf.R0, c.radius) << c.file;
        EXPECT_EQ(t.radius, c.radius) << c.file;
        EXPECT_EQ(t.mass, c.mass) << c.file;
        EXPECT_STREQ(t.compound.name, c.compound) << c.file;
        EXPECT_EQ(t.heater, c.heater) << c.file;
        // Each of these four scales defaults to 1 when its key is missing, unlike the other
        // coefficients, so an unscaled tyre adds up to 1 + 1 + 1 + 1 = 4.
        EXPECT_EQ(t.mf.mu_scale_x + t.mf.mu_scale_y + t.mf.shape_scale_y + t.mf.rolling_scale, 4.0f) << c.file;
        // A plausible tyre: the best asphalt grips fully when dry, the
        // cornering stiffness and the pressure range are usable.
        EXPECT_EQ(t.compound.surfaces[0].dry_grip, std::string(c.compound) == "Slick" ? 1.0f : 0.85f) << c.file;
        EXPECT_GT(t.mf.p_Ky1, 0.0f) << c.file;
        // The default position is a zero-based index into the pressure steps, so it must lie
        // strictly below the count. The rear kart slick has position 4 of 16 steps; an empty list
        // would fail even at position 0.
        EXPECT_GT(t.pressure.count, t.pressure.defaultPos) << c.file;
        // The loader does not read this entry, so it still holds the zero that Named gave it.
        EXPECT_EQ(t.compound.surfaces[14].dry_grip, 0.0f) << c.file;
    }

    // One file by hand, key by key through every group.
    TyreParams t = Named("KSLICK_R");
    // The table above loads this same file with the id in lower case. Accepting it in capitals
    // shows that the id match ignores case, and the check at the end shows that the file's
    // spelling does not replace the caller's.
    ASSERT_EQ(CarLoadTyreParams(&t, (kData + "karts/demo125/tyres/slick_rear.cfg").c_str()), 0);
    EXPECT_EQ(t.mf.V0, 16.7f);
    EXPECT_EQ(t.mf.p_Kx1, 35.0f);
    EXPECT_EQ(t.mf.r_Bx1, 13.0f);
    EXPECT_EQ(t.mf.p_Dy1, 1.7f);
    EXPECT_EQ(t.mf.p_Ey1, -0.5f);
    EXPECT_EQ(t.mf.p_Ky1, 40.0f);
    EXPECT_EQ(t.mf.q_Dz1, 0.09f);
    EXPECT_EQ(t.mf.q_sy1, 0.012f);
    EXPECT_EQ(t.compound.surfaces[12].dry_grip, 0.45f);     // gravel
    EXPECT_EQ(t.compound.surfaces[9].resistance_dry, 3.0f); // artificial turf
    // 55 has an exact value both as float and as double, so plain equality works. The next factor
    // has none, so it is brought back to float before it is compared.
    EXPECT_EQ(t.compound.optTemperature, 55.0);
    EXPECT_FLOAT_EQ(static_cast<float>(t.compound.heatingFactorLat), 0.003f); // read as a float
    EXPECT_EQ(t.compound.keyCount, 4);
    // Keys are pairs counted from 0, so index 3 is the last of the four; [0] and [1] are the first
    // and second number on its line.
    EXPECT_EQ(t.compound.keys[3][0], 1.0f);
    EXPECT_EQ(t.compound.keys[3][1], 0.8f);
    EXPECT_EQ(t.optimalPressure, 90.0f);
    EXPECT_EQ(t.pressure.min, 50.0f);
    EXPECT_EQ(t.pressure.count, 16);
    EXPECT_EQ(t.pressure.defaultPos, 4);
    EXPECT_EQ(t.springBase, 26000.0f);
    EXPECT_EQ(t.inertia, 0.0148f);
    EXPECT_EQ(t.width, 0.18f);
    EXPECT_EQ(t.treadWidth, 0.165f);
    EXPECT_EQ(t.radiusRps, 0.000026f);
    EXPECT_EQ(t.maxDrainage, 0.3f);
    EXPECT_STREQ(t.id, "KSLICK_R"); // the caller's id stays
    EXPECT_TRUE(AllCfgSlotsFree());
}

TEST_F(TyreParamsTest, MissingKeysGiveTheirDefaults)
{
    auto lines = TyreLines("soft");
    lines[0] = "type = CAR"; // the type ignores case
    lines.push_back("Compound/gravel/dry_grip = 0.6");
    // The count is one less than the four key lines that follow, so Key3 with its 9, 9 must be
    // ignored and keys[3] must stay 0.
    lines.push_back("Compound/NumKeys = 3");
    for (const char* key :
         {"Compound/Key0 = 0, 1", "Compound/Key1 = 0.5, 0.9", "Compound/Key2 = 1, 0.7", "Compound/Key3 = 9, 9"})
        lines.push_back(key);
    WriteCfg("soft.cfg", lines);
    TyreParams t = Named("Soft");
    // A value other than 0 shows both mistakes at once: the loader clearing the entry and the
    // loader filling it.
    t.compound.surfaces[14].dry_grip = 0.77f; // never read from a file
    ASSERT_EQ(CarLoadTyreParams(&t, "soft.cfg"), 0);
    EXPECT_EQ(t.compound.surfaces[12].dry_grip, 0.6f);
    EXPECT_EQ(t.compound.surfaces[14].dry_grip, 0.77f);
    EXPECT_EQ(t.compound.surfaces[0].dry_grip, 0.0f);
    EXPECT_EQ(t.compound.keyCount, 3);
    EXPECT_EQ(t.compound.keys[2][1], 0.7f);
    EXPECT_EQ(t.compound.keys[3][0], 0.0f);
    EXPECT_EQ(t.compound.keys[4][0], 0.0f);
    EXPECT_EQ(t.heater, 0);
    EXPECT_EQ(t.heaterTemperature, 0.0f);
    EXPECT_EQ(t.pressure.count, 0);
    EXPECT_EQ(t.compound.wearRate, 0.0);
    // Every coefficient but the four scales is 0.
    const float* mf = &t.mf.Fz0;
    const float* scales[] = {&t.mf.mu_scale_x, &t.mf.mu_scale_y, &t.mf.shape_scale_y, &t.mf.rolling_scale};
    for (size_t k = 1; k < sizeof(CarTyreMfParams) / sizeof(float); k++) {
        const bool scale = std::find(std::begin(scales), std::end(scales), mf + k) != std::end(scales);
        EXPECT_EQ(mf[k], scale ? 1.0f : 0.0f) << "field " << k;
    }
}

TEST_F(TyreParamsTest, HeaterAndKeyCountBounds)
{
    struct Case {
        const char* line;
        int heater;
        int keys;
    };
    // The heater is switched on by the presence of its key, not by its value: a temperature of 0
    // still gives 1, while the rows without the key give 0. A key count out of range is clamped
    // rather than refused, 9 to 5 and -2 to 0.
    const Case cases[] = {
        {"tyreHeaterTemperature = 75", 1, 0},
        {"tyreHeaterTemperature = 0", 1, 0},
        {"Compound/NumKeys = 9", 0, 5},
        {"Compound/NumKeys = -2", 0, 0},
    };
    for (const Case& c : cases) {
        auto lines = TyreLines("t");
        lines.push_back(c.line);
        WriteCfg("t.cfg", lines);
        TyreParams t = Named("t");
        ASSERT_EQ(CarLoadTyreParams(&t, "t.cfg"), 0) << c.line;
        EXPECT_EQ(t.heater, c.heater) << c.line;
        EXPECT_EQ(t.compound.keyCount, c.keys) << c.line;
    }
}

TEST_F(TyreParamsTest, ReloadClearsCoefficientsTheFileOmits)
{
    auto lines = TyreLines("t");
    lines.push_back("q_Bz9 = 5");
    WriteCfg("with.cfg", lines);
    WriteCfg("without.cfg", TyreLines("t"));
    // The same record goes through both loads on purpose. After the first one it holds 5, so a
    // loader that only wrote the keys it found would leave that 5 behind after the second.
    TyreParams t = Named("t");
    ASSERT_EQ(CarLoadTyreParams(&t, "with.cfg"), 0);
    EXPECT_EQ(t.mf.q_Bz9, 5.0f);
    ASSERT_EQ(CarLoadTyreParams(&t, "without.cfg"), 0);
    EXPECT_EQ(t.mf.q_Bz9, 0.0f);
}

TEST_F(TyreParamsTest, RefusedFilesLeaveTheRecordAndCloseEveryFile)
{
    const std::string longId(40, 'x');
    const std::string longName(150, 'n');
    // Each row changes a single line of an otherwise valid file, so the refusal can only come from
    // that line. The record's id is "t" unless the row gives another.
    struct Case {
        const char* name;
        const char* replaceKey; // the line of TyreLines starting with it
        std::string line;       // "" drops it
        const char* recordId = "t";
    };
    // In the row with the overlong id, the record holds a shorter run of the same letter. A loader
    // that cut the file's id to fit could take the two for a match, so the length itself has to be
    // refused.
    const Case cases[] = {
        {"a kart tyre", "type", "type = kart"},
        {"a bike tyre", "type", "type = bike"},
        {"no type", "type", ""},
        {"another id", "id", "id = u"},
        {"an id longer than its field", "id", "id = " + longId, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"no id", "id", ""},
        {"no compound", "Compound/Name", ""},
        {"zero radius", "radius", "radius = 0"},
        {"negative width", "width", "width = -0.2"},
        {"no mass", "mass", ""},
        {"infinite inertia", "inertia", "inertia = inf"},
        {"no nominal load", "Fz0", ""},
        {"not-a-number nominal load", "Fz0", "Fz0 = nan"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (const std::string& l : TyreLines("t")) {
            // Searching backwards from position 0 can match only at the start of the line. The
            // added space ends the key, so "radius" does not also hit a longer key that begins
            // with the same letters.
            if (l.rfind(std::string(c.replaceKey) + " ", 0) != 0)
                lines.push_back(l);
            else if (!c.line.empty())
                lines.push_back(c.line);
        }
        // The file gives 1.5 where the record is preset to 7, so a coefficient written before the
        // refusal would show in the comparison.
        lines.push_back("p_Cx1 = 1.5");
        WriteCfg("bad.cfg", lines);
        TyreParams t = Named(c.recordId);
        t.mf.p_Cx1 = 7.0f;
        t.radius = 0.25f;
        const TyreParams before = t;
        EXPECT_EQ(CarLoadTyreParams(&t, "bad.cfg"), 1) << c.name;
        // Comparing all the bytes covers fields that no check names, so a loader must finish its
        // checks before it writes anything to the caller's record.
        EXPECT_EQ(std::memcmp(&t, &before, sizeof(t)), 0) << c.name;
        EXPECT_TRUE(AllCfgSlotsFree()) << c.name;
    }
    TyreParams t = Named("t");
    EXPECT_EQ(CarLoadTyreParams(&t, "missing.cfg"), 1);

    // The compound name is cut to its field, not refused.
    auto lines = TyreLines("t");
    // Relies on TyreLines putting the compound name third; a change of order there would overwrite
    // another key.
    lines[2] = "Compound/Name = " + longName;
    WriteCfg("long.cfg", lines);
    ASSERT_EQ(CarLoadTyreParams(&t, "long.cfg"), 0);
    // One byte of the field is kept for the terminating zero, so the name holds at most its size
    // less one of the 150 letters.
    EXPECT_EQ(std::string(t.compound.name), longName.substr(0, sizeof(t.compound.name) - 1));
    EXPECT_TRUE(AllCfgSlotsFree());
}

} // namespace
