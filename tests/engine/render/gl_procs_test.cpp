#include "engine/render/gl_procs.h"

#include <gtest/gtest.h>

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
