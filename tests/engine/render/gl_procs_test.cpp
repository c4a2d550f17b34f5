/*
 * Runs two string checks over tables of cases, with no window or GL context needed. The extension
 * lookup returns 0 for found and 1 for not found, while the rasteriser check returns a plain bool.
 * Both must accept null and empty strings, and each failure message prints the strings of its
 * case.
 */
#include "engine/render/gl_procs.h"

#include <gtest/gtest.h>

// In the first case a longer name that begins with the wanted one comes earlier, so the search has
// to go on past a partial match. A name containing a space is refused even if the list holds that
// very text.
TEST(GlHasExtension, WholeWordsOnly)
{
    struct Case {
        const char* name;
        const char* list;
        int result;
    };
    const Case cases[] = {
        {"GL_ARB_multitexture", "GL_ARB_multitextureX GL_ARB_multitexture", 0},
        {"GL_ARB_multitexture", "GL_ARB_multitextureX", 1},
        {"GL_ARB_multitexture", "GL_ARB_multitexture", 0},
        {"GL_ARB_multitexture", "A GL_ARB_multitexture B", 0},
        {"GL_ARB_multitexture", "XGL_ARB_multitexture", 1},
        {"", "GL_A GL_B", 1},
        {"GL_A GL_B", "GL_A GL_B", 1},
        {"GL_A", nullptr, 1},
        {nullptr, "GL_A", 1},
        {"GL_A", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlHasExtension(c.name, c.list), c.result)
            << (c.name ? c.name : "null") << " in " << (c.list ? c.list : "null");
}

TEST(GlSoftwareRasteriser, NamedByTheRendererString)
{
    struct Case {
        const char* renderer;
        bool software;
    };
    // Case does not matter, and the name may stand anywhere in the string. "llvm" alone must not
    // count, since a hardware driver's string can mention LLVM too.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"SwiftShader Device (Subzero)", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"llvm", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlSoftwareRasteriser(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
}
