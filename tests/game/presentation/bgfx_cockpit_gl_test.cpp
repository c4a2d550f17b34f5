// The demo bike's cockpit instruments through the real engine: the steering
// part with its instrument panel loaded from the generated model, the
// display stamped from the generated glyph strips and read back from the
// editable texture, and the rev and shift lamps' frames.
#include "engine/render/img_file.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_materials.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/mdl_texture.h"
#include "game/presentation/bgfx_cockpit.h"
#include "interface/engine_call.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/presentation/bgfx_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class CockpitPicture : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        Open(64, 64);
        MdlInit();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        for (int op = EC_MDL_CREATE_FROM_FILE_SIMPLE; op <= EC_SHW_SINGLE_ADD_CASTER_ANIMATED; op++)
            FakeEnginePassThroughUnrecorded(op);
        bgfxfix::MakeDemoTree();
        ASSERT_EQ(EngMdlCreateFromFile(&parts_.steer, "bikes\\demo1000\\demo1000.edf", "steer_cockpit", "", 0), 0)
            << "build the modelgen_content target";
        int cfg = 0;
        ASSERT_EQ(EngCfgOpen(&cfg, "bikes\\demo1000\\gfx.cfg"), 0);
        BgfxLoadCockpit(&inst_, &parts_, cfg, "cockpit/", "bikes\\demo1000");
        EngCfgClose(cfg);
    }
    void TearDown() override
    {
        FakeEngineStop();
        MdlShutdown();
        GlLayerTest::TearDown();
    }
    BgfxParts parts_ = {};
    BgfxInstruments inst_ = {};
};

// The working pixel at picture (x, y) of an editable texture, and what a
// cell of a strip laid over the clean base there gives (opaque texels of
// the glyph replace the colour, the base keeps its alpha).
uint32_t Work(const TextureEntry* e, int x, int y)
{
    return e->workPixels[(e->height - 1 - y) * e->width + x];
}
uint32_t Expected(const TextureEntry* e, const StampImage& s, int cell, int x, int y, int cx, int cy)
{
    const uint32_t base = e->basePixels[(e->height - 1 - y) * e->width + x];
    const uint32_t src =
        reinterpret_cast<const uint32_t*>(s.data)[(s.height - 1 - cy) * s.width + cell * s.frameWidth + cx];
    return (src >> 24) >= 128 ? (src & 0xFFFFFFu) | (base & 0xFF000000u) : base;
}

TEST_F(CockpitPicture, DisplayHoldsTheGearAndSpeedGlyphsAndTheRevRowLights)
{
    ASSERT_EQ(inst_.displayCount, 1);
    const BgfxLcd& lcd = inst_.displays[0];
    ASSERT_EQ(lcd.screenCount, 4);
    ASSERT_NE(lcd.material, 0);
    const BgfxLcdScreen& screen = lcd.screens[0];
    ASSERT_GE(screen.gear.stamp, 0) << "build the fontgen_strips target";
    ASSERT_GE(screen.speed.stamp, 0);
    EXPECT_EQ(inst_.revCount, 8);
    const TextureEntry* e = MdlSlotOf(parts_.steer, lcd.material)->texture;
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->workPixels, nullptr);

    BikeTelemetry t = {};
    t.gear = 3;
    t.speed = 50.0f;                  // 180 km/h
    t.engineSpeed = 12600.0f / 60.0f; // past every rev light, short of the shift lamp
    t.waterTemperature = 80.0f;
    DashboardData d = {};
    ASSERT_EQ(BgfxDrawCockpitDisplay(&inst_, &t, &d), 0);

    // Gear "3" in its one cell; speed "180" right-aligned in three.
    struct Cell {
        const BgfxDigitalField* field;
        int slot; // cell position in the field
        char c;
    };
    const Cell cells[] = {
        {&screen.gear, 0, '3'}, {&screen.speed, 0, '1'}, {&screen.speed, 1, '8'}, {&screen.speed, 2, '0'}};
    for (const Cell& c : cells) {
        const StampImage& s = e->stamps[c.field->stamp];
        const int cell = static_cast<int>(std::strchr(c.field->fontString, c.c) - c.field->fontString);
        const int x0 = c.field->x + c.slot * c.field->spacing, y0 = c.field->y;
        int differs = 0, ink = 0;
        for (int cy = 0; cy < s.height; ++cy) {
            for (int cx = 0; cx < s.frameWidth; ++cx) {
                const uint32_t want = Expected(e, s, cell, x0 + cx, y0 + cy, cx, cy);
                differs += Work(e, x0 + cx, y0 + cy) != want;
                ink += want != e->basePixels[(e->height - 1 - (y0 + cy)) * e->width + x0 + cx];
            }
        }
        EXPECT_EQ(differs, 0) << c.c;
        EXPECT_GT(ink, 10) << c.c << ": the glyph left its mark";
    }
    // Every rev light lit (frame 1 and glowing), the shift lamp dark.
    for (int i = 0; i < inst_.revCount; ++i) {
        const MaterialSlot* slot = MdlSlotOf(parts_.steer, inst_.revMaterials[i]);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot->frame, 1) << i;
        EXPECT_EQ(slot->emission[0], 1.0f) << i;
    }
    EXPECT_EQ(MdlSlotOf(parts_.steer, inst_.shift.material)->frame, 0);

    // Lower revs: the ninth-tenths of the row goes dark from light 5 on.
    t.engineSpeed = 10900.0f / 60.0f;
    BgfxDrawCockpitDisplay(&inst_, &t, &d);
    for (int i = 0; i < inst_.revCount; ++i)
        EXPECT_EQ(MdlSlotOf(parts_.steer, inst_.revMaterials[i])->frame, i < 4 ? 1 : 0) << i;

    // Keep the picture for a look: the display texture as a TGA.
    std::vector<uint8_t> rgba(static_cast<size_t>(e->width) * e->height * 4);
    std::memcpy(rgba.data(), e->workPixels, rgba.size());
    ImgWrite(MORVALE_BINARY_DIR "/cockpit_lcd.tga", IMG_WRITE_TGA, 32, rgba.data(), e->width, e->height, 0,
             IMG_ORDER_RGBA, 2);
}

// Paging through the display (E on track) leaves only the page on show:
// after each change the texture is exactly what that page draws on the
// clean texture, with no cell of the page before it left behind.
TEST_F(CockpitPicture, ChangingThePageLeavesOnlyThePageOnShow)
{
    BgfxLcd& lcd = inst_.displays[0];
    ASSERT_GE(lcd.screenCount, 2);
    ASSERT_GE(lcd.screens[0].rpm.stamp, 0) << "build the fontgen_strips target";
    TextureEntry* e = MdlSlotOf(parts_.steer, lcd.material)->texture;
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->workPixels, nullptr);
    const size_t pixels = static_cast<size_t>(e->width) * e->height;

    BikeTelemetry t = {};
    t.gear = 4;
    t.speed = 50.0f; // 180 km/h: "180" and "kph" where the lap page has its last lap
    t.engineSpeed = 13000.0f / 60.0f;
    t.waterTemperature = 88.0f;
    t.ecuPage = 1;
    t.tcsLevel = 3;
    DashboardData d = {};
    d.laps = 2;
    d.lastLap = 61.5f; // "1:01.50"
    d.bestLap = 60.25f;

    // What a page draws on the clean texture, drawn as the page already shown.
    const auto alone = [&](int screen) {
        std::memcpy(e->workPixels, e->basePixels, pixels * 4);
        lcd.shownScreen = screen + 1;
        d.screen = screen;
        BgfxDrawCockpitDisplay(&inst_, &t, &d);
        return std::vector<uint32_t>(e->workPixels, e->workPixels + pixels);
    };
    const std::vector<uint32_t> page0 = alone(0), page1 = alone(1);
    int ink0 = 0, ink1 = 0;
    for (size_t i = 0; i < pixels; ++i) {
        ink0 += page0[i] != e->basePixels[i];
        ink1 += page1[i] != e->basePixels[i];
    }
    ASSERT_GT(ink0, 100);
    ASSERT_GT(ink1, 100);

    // Page 0, then 1, then 0 again, as the rider pages.
    std::memcpy(e->workPixels, e->basePixels, pixels * 4);
    lcd.shownScreen = 0;
    const int pages[] = {0, 1, 0, 1};
    for (int frame = 0; frame < 4; ++frame) {
        d.screen = pages[frame];
        ASSERT_EQ(BgfxDrawCockpitDisplay(&inst_, &t, &d), 0);
        const std::vector<uint32_t>& want = pages[frame] == 0 ? page0 : page1;
        int left = 0;
        for (size_t i = 0; i < pixels; ++i)
            left += e->workPixels[i] != want[i];
        EXPECT_EQ(left, 0) << "frame " << frame << ": pixels that page " << pages[frame] << " does not draw";
        if (frame == 2) {
            std::vector<uint8_t> rgba(pixels * 4);
            std::memcpy(rgba.data(), e->workPixels, rgba.size());
            ImgWrite(MORVALE_BINARY_DIR "/cockpit_lcd_paged.tga", IMG_WRITE_TGA, 32, rgba.data(), e->width, e->height,
                     0, IMG_ORDER_RGBA, 2);
        }
    }
}

// The engine-control page shows "EM:" and the map's short name: every
// letter of it, for each of the demo bike's maps, leaves ink in its cell.
TEST_F(CockpitPicture, EngineMapFieldShowsEachMapsName)
{
    const BgfxLcd& lcd = inst_.displays[0];
    const BgfxDigitalField& f = lcd.screens[0].ecu;
    ASSERT_GE(f.stamp, 0) << "build the fontgen_strips target";
    ASSERT_GE(f.stamp2, 0);
    const TextureEntry* e = MdlSlotOf(parts_.steer, lcd.material)->texture;
    ASSERT_NE(e, nullptr);
    for (const char* name : {"F", "R"}) { // demo1000.cfg engine/mapping0, mapping1
        BikeTelemetry t = {};
        t.ecuPage = 0;
        std::memcpy(t.engineMapShortName, name, std::strlen(name) + 1);
        DashboardData d = {};
        ASSERT_EQ(BgfxDrawCockpitDisplay(&inst_, &t, &d), 0);
        const std::string text = std::string("EM:") + name;
        for (size_t i = 0; i < text.size(); ++i) {
            const int x0 = f.x + static_cast<int>(i) * f.spacing;
            int ink = 0;
            for (int y = f.y; y < f.y + 12; ++y)
                for (int x = x0; x < x0 + f.spacing; ++x)
                    ink += Work(e, x, y) != e->basePixels[(e->height - 1 - y) * e->width + x];
            EXPECT_GT(ink, 4) << text << ": '" << text[i] << "' left no mark";
        }
    }
}

} // namespace
