// The demo content's models as the loaders see them: every engine call made
// to load the demo bike's outside and cockpit sets with rider, helmet and
// riding style, and its paddock stand, against a log reviewed once and kept
// in tests/. MORVALE_UPDATE_GOLDEN=1 writes the log anew on purpose (look at
// the difference before committing it); CI never sets it.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/str.h"
#include "tests/game/presentation/bgfx_fixture.h"

namespace {

using namespace bgfxfix;

constexpr char kGolden[] = MORVALE_SOURCE_DIR "/tests/game/presentation/golden/demo_models.log";

class BgfxDemo : public BgfxTest {};

TEST_F(BgfxDemo, TheDemoModelsLoadAsReviewed)
{
    MakeDemoTree();
    checkFiles_ = true;
    findAll_ = true;
    const int bike = AddBike("demo1000");
    AddTyre("demo_slicks");
    AddRider("demo_racer");
    AddHelmet("demo_helmet");
    AddAnimation("demo_road");
    AddPaint(&gBikePaints, bike, "blue");
    AddPaint(&gHelmetPaints, 0, "silver");
    // The stand's type as its ini gives it (the catalogue's reading).
    int type = 0;
    EngIniReadInt("misc\\stands\\demo_stand\\demo_stand.ini", "data", "type", &type);
    const int stand = AddStand("demo_stand", type);

    // As the instance's creation from files calls the loaders.
    BikeGfx gfx = Owner();
    char paint[260];
    ASSERT_EQ(RdrBikePaintPath(bike, "blue", paint, sizeof paint), 0);
    int cfg = 0;
    ASSERT_EQ(EngCfgOpen(&cfg, "bikes\\demo1000\\gfx.cfg"), 0);
    char tyres[ENG_CFG_TEXT_SIZE] = {};
    EngCfgReadString(cfg, tyres, "tyres");
    log_.push_back("# outside");
    BgfxLoadBikeModel(&gfx, &gfx.external.parts, cfg, "", paint, tyres, "demo_racer", "demo_helmet", "silver", "",
                      "demo_road", "bikes\\demo1000", 0);
    log_.push_back("# cockpit");
    BgfxLoadBikeModel(&gfx, &gfx.cockpit.parts, cfg, "cockpit/", paint, tyres, "demo_racer", "demo_helmet", "silver",
                      "", "demo_road", "bikes\\demo1000", 0);
    EngCfgClose(cfg);
    log_.push_back("# stand");
    StandModel standModel = {};
    BgfxCreateStand(&gfx, bike, "blue", &standModel, stand);

    std::string text;
    for (const std::string& line : log_)
        text += line + "\n";
    const char* rewrite = std::getenv("MORVALE_UPDATE_GOLDEN");
    if (rewrite != nullptr && std::string(rewrite) == "1") {
        std::ofstream(kGolden, std::ios::binary) << text;
        GTEST_SKIP() << "golden log rewritten: " << kGolden;
    }
    std::ifstream in(kGolden, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());

    // What the log must show whatever it holds: every part of both sets,
    // the cockpit's tyres and rider from their own "cockpit/" keys, all found
    // on disk; the cockpit has no helmet, as the eye is inside it.
    const BgfxParts& outside = gfx.external.parts;
    for (int instance : {outside.chassis, outside.wheel[0], outside.wheel[1], outside.tyre[0], outside.tyre[1],
                         outside.steer, outside.frontSusp, outside.rearSusp, outside.rider, outside.helmet})
        EXPECT_NE(instance, 0);
    const BgfxParts& cockpit = gfx.cockpit.parts;
    for (int instance : {cockpit.chassis, cockpit.wheel[0], cockpit.wheel[1], cockpit.tyre[0], cockpit.tyre[1],
                         cockpit.steer, cockpit.frontSusp, cockpit.rearSusp, cockpit.rider})
        EXPECT_NE(instance, 0);
    EXPECT_EQ(cockpit.helmet, 0);
    EXPECT_NE(standModel.model, 0);
    EXPECT_NE(standModel.frontModel, 0);
    const std::string anim = "MdlLoadInstanceAnimations " + std::to_string(outside.rider);
    EXPECT_GE(Count(anim), 1);
    for (const std::string& line : Lines(anim))
        EXPECT_EQ(line.find(" fails"), std::string::npos) << line;
}

} // namespace
