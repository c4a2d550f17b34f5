// A plug-in's quads and text through the GUI the runtime gives the host,
// read back as pixels on a real context.
#include "engine/record/plg_host.h"
#include "engine/runtime/sys_main.h"
#include "tests/engine/gui/fnt_fixture.h"
#include "tests/engine/gui/gui_gl_fixture.h"
#include "tests/engine/gui/spr_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

namespace {

class PlgHostGl : public GuiGlTest {
protected:
    void TearDown() override
    {
        PlgUnloadAll();
        if (lib_)
            dlclose(lib_);
        PlgBindGui(nullptr);
        GuiGlTest::TearDown();
    }
    template <class F> F Fn(const char* name) { return reinterpret_cast<F>(dlsym(lib_, name)); }
    void* lib_ = nullptr;
};

TEST_F(PlgHostGl, QuadsSpritesAndACentredTextReachTheScreen)
{
    Open(640, 480);
    std::filesystem::create_directories(dir_ + "/plugins");
    Write(dir_ + "/plugins/square.fnt", SquareFont().Bytes());
    const std::string plugin = dir_ + "/plugins/draw.dlo";
    std::filesystem::copy_file(MORVALE_BINARY_DIR "/test_dlo/full.dlo", plugin);
    lib_ = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    Fn<void (*)()>("TestReset")();
    ASSERT_EQ(WriteSolidTga(dir_ + "/plugins/green.tga", 8, 8, 0x00ff00ffu), 0);
    static char sprites[] = "green.tga";
    static char fonts[] = "square.fnt";
    Fn<void (*)(int, int, char*, int, char*)>("TestSetDrawInit")(0, 1, sprites, 1, fonts);
    // Corners in the GUI's own order: top left, bottom left, bottom right,
    // top right.
    static PluginDrawQuad quad = {{{0.25f, 0.5f}, {0.25f, 0.75f}, {0.5f, 0.75f}, {0.5f, 0.5f}}, 0, 0xff0000ffu};
    static PluginDrawText text = {"WW", 0.5f, 0.25f, 1, 0.1f, 1, 0xffffffffu};
    SysBindPluginGui();
    PlgLoadAll((dir_ + "/plugins").c_str(), PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, dir_.c_str());
    ASSERT_EQ(PlgCount(), 1);

    Fn<void (*)(int, void*, int, void*, int)>("TestSetDraw")(1, &quad, 0, nullptr, 0);
    Clear();
    PlgDraw(0);
    auto px = Grab();
    EXPECT_EQ(Lit(px), (GuiBox{160, 240, 320, 360}));
    EXPECT_EQ(At(px, 200, 300), 0xff0000u);

    // "WW" at size 0.1 is 96 pixels wide on 640, centred on x 0.5.
    Fn<void (*)(int, void*, int, void*, int)>("TestSetDraw")(0, nullptr, 1, &text, 0);
    Clear();
    PlgDraw(0);
    px = Grab();
    EXPECT_EQ(Lit(px), (GuiBox{272, 120, 368, 168}));

    // The plug-in's first sprite on the same quad, in white.
    static PluginDrawQuad textured = quad;
    textured.sprite = 1;
    textured.colour = 0xffffffffu;
    Fn<void (*)(int, void*, int, void*, int)>("TestSetDraw")(1, &textured, 0, nullptr, 0);
    Clear();
    PlgDraw(2);
    px = Grab();
    EXPECT_EQ(Lit(px), (GuiBox{160, 240, 320, 360}));
    EXPECT_EQ(At(px, 200, 300), 0x00ff00u);
}

} // namespace
