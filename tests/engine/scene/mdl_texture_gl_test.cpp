// Registered textures reach GL at the size the budget gives them.
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_texture.h"
#include "tests/engine/render/gl_fixture.h"
#include "tools/modelgen/seeds.h"

#include <cstring>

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

} // namespace
