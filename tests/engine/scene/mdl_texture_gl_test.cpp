// Registered textures reach GL at the size the budget gives them.
#include "engine/render/tex_object.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_texture.h"
#include "tests/engine/render/gl_fixture.h"
#include "tools/modelgen/seeds.h"

#include <cstring>
#include <vector>

namespace {

class MdlUploadTest : public GlLayerTest {};

TEST_F(MdlUploadTest, BudgetHalvesAndUploads)
{
    Open(64, 64);
    MdlInit();
    std::string error;
    ASSERT_EQ(MdgWriteSeeds("seeds", &error), 0) << error;
    Write("m.edf", Read("seeds/edf/modelgen_scenes"));
    ModelInstance inst;
    std::memset(&inst, 0, sizeof(inst));
    ASSERT_EQ(MdlLoadFile(&inst, "m.edf", "", nullptr, 0), 0);
    gRenderOptions.words[1].i = 0;
    MdlTexUploadAll();
    for (TextureEntry* e = MdlTexFirst(); e; e = e->next) {
        EXPECT_EQ(e->uploaded, 1) << e->name;
        EXPECT_NE(e->gl.texture, 0u) << e->name;
        EXPECT_EQ(e->budgetWidth, e->width) << e->name;
    }
    // Every texture reduced to a pixel: re-made at the new size.
    gRenderOptions.words[1].i = 200;
    MdlTexUploadAll();
    for (TextureEntry* e = MdlTexFirst(); e; e = e->next) {
        EXPECT_EQ(e->budgetWidth, 1) << e->name;
        EXPECT_NE(e->gl.texture, 0u) << e->name;
    }
    MdlFreeModel(&inst);
    EXPECT_EQ(MdlTexCount(), 0);
}

// An editable texture's working pixels reach GL when they differ from what
// was last sent, and again whenever its GL texture was made anew.
TEST_F(MdlUploadTest, EditablePixelsAreSentWhenTheyDiffer)
{
    Open(64, 64);
    MdlInit();
    TextureDesc d{};
    std::strcpy(d.name, "w_board");
    d.width = 4;
    d.height = 2;
    TextureEntry* e = nullptr;
    ASSERT_EQ(MdlTexRegister(&e, &d), 0);
    ASSERT_TRUE(e->gl.flags & MDL_TEX_EDITABLE);
    const std::vector<uint8_t> black(4 * 2 * 4, 0);
    auto make = [&] { ASSERT_EQ(TexCreateAuto(&e->gl.texture, 4, 2, black.data(), 0, 1), 0); };
    auto shown = [&] {
        std::vector<uint32_t> px(8);
        gGlProcs.glBindTexture(GL_TEXTURE_2D, e->gl.texture);
        gGlState->units[0].bound2d = e->gl.texture;
        gGlProcs.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px[5];
    };
    make();
    const uint32_t red = 0xff0000ffu, blue = 0xffff0000u;
    const struct {
        uint32_t fill;
        int sent;
    } kSteps[] = {{red, 1}, {red, 0}, {blue, 1}, {red, 1}, {red, 0}};
    for (const auto& k : kSteps) {
        std::fill_n(e->workPixels, 8, k.fill);
        EXPECT_EQ(MdlTexSendWork(e), k.sent) << std::hex << k.fill;
        EXPECT_EQ(shown(), k.fill);
    }
    // The context made again: a new texture holds the base pixels until the
    // same working pixels are sent once more.
    MdlTexDeleteGl(e);
    EXPECT_EQ(MdlTexSendWork(e), 0);
    make();
    EXPECT_EQ(MdlTexSendWork(e), 1);
    EXPECT_EQ(shown(), red);
    MdlTexRelease(e);
    EXPECT_EQ(MdlTexCount(), 0);
}

} // namespace
