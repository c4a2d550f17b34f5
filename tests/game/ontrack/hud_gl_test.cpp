// The HUD and the pitboard through the real engine: the demo bike's dash
// style drawn at 1280x720 against a stored picture, and the pitboard model's
// editable texture read back after a refresh holds the rows' glyphs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gui/drw_prim.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_materials.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/mdl_texture.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/hud.h"
#include "game/ontrack/pitboard.h"
#include "game/race/race_event.h"
#include "game/race/race_timing.h"
#include "game/shell/cat_bikes.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "tests/support/rider_slots.h"
#include "tests/engine/gui/gui_gl_fixture.h"
#include "tests/engine/scene/golden_fixture.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

constexpr int kW = 1280, kH = 720;
const std::string kGolden = std::string(MORVALE_SOURCE_DIR) + "/tests/game/ontrack/golden/hud_default.tga";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/hud_default_";

// The program folder's content the HUD and the board read, authored and
// generated.
void CopyContent(std::initializer_list<const char*> folders)
{
    namespace fs = std::filesystem;
    // The generated tree is copied after the authored one, so a file present in both ends up as
    // the generated version.
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    const std::string src = MORVALE_SOURCE_DIR "/data/", gen = MORVALE_BINARY_DIR "/generated/";
    for (const char* folder : folders) {
        fs::create_directories(folder);
        for (const std::string& root : {src, gen})
            if (fs::exists(root + folder))
                fs::copy(root + folder, folder, opts);
    }
}

// Puts the fake engine in front of the real GUI and model code: the opcode ranges passed through
// do real work, while the gear count and, in the pitboard test, the track are answered by
// handlers. Each test calls Open itself because the two need different window sizes.
class HudPicture : public GuiGlTest {
protected:
    void SetUp() override
    {
        GuiGlTest::SetUp();
        MdlInit();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // The loops rely on a family's opcodes being numbered in one run: an opcode added inside
        // the range is passed through too, one added outside it is not.
        for (int op = EC_FNT_LOAD; op <= EC_FNT_TEXT_WIDTH; op++)
            FakeEnginePassThrough(op);
        for (int op = EC_SPR_LOAD; op <= EC_DRW_LINE; op++)
            FakeEnginePassThrough(op);
        // The upper end lies eight opcodes past EC_MDL_MAT_SET_TEXTURE, so renumbering the opcodes
        // after that one changes what is passed through.
        for (int op = EC_MDL_CREATE_FROM_FILE_SIMPLE; op <= EC_MDL_MAT_SET_TEXTURE + 8; op++)
            FakeEnginePassThroughUnrecorded(op);
        FakeEnginePassThrough(EC_MDL_GET_PAINT_MODEL);
        FakeEnginePassThrough(EC_GUI_GET_UI_ASPECT);
        FakeEngineSetHandler(EC_BIKE_GET_SETUP_RANGES, [](const FakeCall* c) {
            static_cast<BikeSetupRanges*>(const_cast<void*>(c->slots[2].p))->gearCount = 6;
            return 0;
        });
        CopyContent({"misc/dashes/default", "bikes/demo1000", "misc/pitboard", "misc/hud"});
        // copy_file creates no folders and throws when the target exists, so misc/ must already be
        // there from CopyContent.
        std::filesystem::copy_file(MORVALE_BINARY_DIR "/generated/misc/misc.fnt", "misc/misc.fnt");
        BikeInfo bike = {};
        std::snprintf(bike.folder, sizeof bike.folder, "%s", "demo1000");
        CatArrayAppend(&gBikes, bike);
        CliClearSlots();
        // The local slot number counts from one: 1 means the slot with index 0 that is filled
        // next.
        gLocalRiderSlot = 1;
        EditSlot(0, [](RiderSlot& s) {
            s.inUse = 1;
            s.raceNumber = 7;
            std::snprintf(s.bikeId, sizeof s.bikeId, "%s", "demo1000");
        });
    }
    // The HUD, board and font are released while the engine and the window are still up; the
    // layers below then go down in the reverse order of SetUp.
    void TearDown() override
    {
        HudFree();
        HudFreeMessageFont();
        HudFreeDashList();
        HudFreePitboard();
        RaceCliClear();
        CliClearSlots();
        CatArrayFree(&gBikes);
        FakeEngineStop();
        MdlShutdown();
        GuiGlTest::TearDown();
    }
    // The frame bottom row first, as the stored pictures are.
    std::vector<Rgba> Frame()
    {
        std::vector<uint8_t> raw(static_cast<size_t>(kW) * kH * 4);
        GlReadBackBuffer(kW, kH, raw.data());
        std::vector<Rgba> px(static_cast<size_t>(kW) * kH);
        // The copy relies on Rgba being four plain bytes in the order of the buffer read back.
        std::memcpy(px.data(), raw.data(), raw.size());
        return px;
    }
};

TEST_F(HudPicture, DefaultStyleOfTheDemoBikeMatchesTheStoredPicture)
{
    Open(kW, kH);
    HudBuildDashList();
    ASSERT_EQ(HudLoad(), 0);
    ASSERT_NE(gHud.container, 0) << "build the modelgen_content target";
    ASSERT_NE(gHud.gear.font, 0) << "build the fontgen_hud target";
    ASSERT_EQ(gHud.segments, 2);
    HudLoadMessageFont();

    BikeTelemetry s{};
    s.engineSpeed = 12400.0f / 60.0f; // six shift lights, short of the shift point
    s.gear = 3;
    s.speed = 45.0f;
    s.waterTemperature = 108.0f; // past the warning temperature
    s.ecuPage = 1;
    s.tcsLevel = 3;
    s.pitLimiterOn = 1;
    DashboardData d{};
    d.laps = 5;
    // 92.34 s reads as 1:32.34 and lies 0.44 s above the best lap.
    d.lastLap = 92.34f;
    d.bestLap = 91.9f;
    HudDraw(&s, &d);
    HudDrawResetMessages(1500, 0);
    golden::Compare(Frame(), kW, kH, kGolden, kOut);
    // Gathered into runs, as inside the GUI's frame: the same picture.
    Clear();
    // The frame was emptied first, since pixels left from the first pass would make this
    // comparison pass whatever was drawn now. Batching is switched off again before the frame is
    // read.
    DrwBatchSet(1);
    HudDraw(&s, &d);
    HudDrawResetMessages(1500, 0);
    DrwBatchSet(0);
    golden::Compare(Frame(), kW, kH, kGolden, kOut);
}

TEST_F(HudPicture, PitboardTextureHoldsTheRowsAfterARefresh)
{
    // A small window is enough, because the checks read the texture's pixels in memory and not the
    // screen.
    Open(64, 64);
    // A straight track of 4000 m along +z; the rider rides where he is told.
    static float distance;
    FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, [](const FakeCall* c) {
        *static_cast<float*>(const_cast<void*>(c->slots[1].p)) = 4000.0f;
        return 0;
    });
    // The distance is a static, so this handler can read it without a capture and stay convertible
    // to a plain function pointer.
    FakeEngineSetHandler(EC_PHY_TRACK_CONTACT_QUERY, [](const FakeCall* c) {
        *static_cast<float*>(const_cast<void*>(c->slots[4].p)) = distance;
        return 0;
    });
    FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, [](const FakeCall* c) {
        auto* s = static_cast<SurfaceContact*>(const_cast<void*>(c->slots[4].p));
        *s = SurfaceContact{};
        s->x = c->slots[3].f;
        s->z = c->slots[2].f;
        s->direction[2] = 1.0f;
        return 0;
    });
    RaceCliClear();
    gRaceCli.header.kind = RACE_KIND_TESTING_DAY;
    RaceEntry& e = gRaceCli.entries[gRaceCli.entryCount++];
    e.raceNumber = 7;
    e.pitStall = 0;
    gRaceCli.stallCount = 1;
    gRaceCli.pitBoards[0][0] = 300.0f;
    gRaceCli.pitBoards[0][1] = 4.0f;
    // Three laps give the row "L3"; the last one less the best, 62.4 - 60.0, gives "+2.4".
    for (float lap : {61.3f, 60.0f, 62.4f})
        ASSERT_EQ(RaceAddLap(&gRaceCli, 7, 0, lap, lap, 0), 0);

    ASSERT_EQ(PitboardLoad(0, nullptr), 0);
    ASSERT_NE(gPitboard.model, 0) << "build the modelgen_content target";
    ASSERT_NE(gPitboard.material, 0);
    const TextureEntry* t = MdlSlotOf(gPitboard.model, gPitboard.material)->texture;
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->workPixels, nullptr);
    ASSERT_GT(t->stampCount, gPitboard.stamp) << "build the fontgen_hud target";
    // Taken before the first refresh, this copy is the reference for cells that must stay blank
    // and for telling ink from background.
    const std::vector<uint32_t> clean(t->workPixels, t->workPixels + t->width * t->height);

    HudSetupPitboard();
    // The list is built once before the loop, so refreshPoint is read after HudSetupPitboard and
    // before the first draw. The rider stands at 100 m, then one metre past the refresh point.
    for (float d : {100.0f, gPitboard.refreshPoint + 1.0f}) {
        distance = d;
        ASSERT_EQ(HudDrawPitboard(), 0);
    }
    ASSERT_EQ(gPitboard.showing, 1);
    EXPECT_STREQ(gPitboard.rows[0], "L3");
    EXPECT_STREQ(gPitboard.rows[2], "+2.4");

    // Each cell of a row holds its glyph, copied whole; cells past the text
    // keep the clean face.
    const StampImage& strip = t->stamps[gPitboard.stamp];
    for (int r = 0; r < PITBOARD_ROWS; ++r) {
        const char* row = gPitboard.rows[r];
        for (int i = 0; i < gPitboard.rowLength; ++i) {
            const int x0 = gPitboard.rowPos[r][0] + i * gPitboard.stride, y0 = gPitboard.rowPos[r][1];
            // The length test must come first: strchr given the terminating zero finds the end of
            // fontString and would return a cell that does not exist. A null result means the cell
            // must match the clean face.
            const char* at =
                i < static_cast<int>(std::strlen(row)) ? std::strchr(gPitboard.fontString, row[i]) : nullptr;
            int differs = 0, ink = 0;
            for (int cy = 0; cy < strip.height; ++cy) {
                for (int cx = 0; cx < strip.frameWidth; ++cx) {
                    // Row positions count from the top but the texture is stored bottom row first,
                    // hence the flip: y0 + cy = 0 lands in row height - 1.
                    const size_t p = static_cast<size_t>(t->height - 1 - (y0 + cy)) * t->width + x0 + cx;
                    uint32_t want = clean[p];
                    if (at != nullptr) {
                        const int cell = static_cast<int>(at - gPitboard.fontString);
                        // The strip is bottom row first as well, with its glyphs side by side:
                        // cell 2 starts 2 * frameWidth pixels into each row.
                        want = reinterpret_cast<const uint32_t*>(
                            strip.data)[(strip.height - 1 - cy) * strip.width + cell * strip.frameWidth + cx];
                    }
                    differs += t->workPixels[p] != want;
                    ink += t->workPixels[p] != clean[p];
                }
            }
            EXPECT_EQ(differs, 0) << "row " << r << " cell " << i;
            if (at != nullptr) {
                // Matching the strip alone would also pass for a blank glyph, so some pixels must
                // differ from the clean face.
                EXPECT_GT(ink, 10) << "row " << r << " cell " << i << ": the glyph shows";
            }
        }
    }
}

} // namespace
