// A window with the renderer started on it, for the tests of the GL layer:
// caps, entry points, settings and options are put back after each test.
#pragma once

#include "engine/render/dsp_display.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_target.h"
#include "tests/engine/render/test_window.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

class GlLayerTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        GlRendererInit(nullptr);
        settings_ = gRendererSettings;
        options_ = gRenderOptions;
    }
    // Opens the window; glow asks for the chain through options word 15.
    void Open(int width, int height, int glow = 0)
    {
        gRenderOptions.words[15].i = glow;
        ASSERT_EQ(DspInit(0, ""), 0);
        ASSERT_EQ(DspCreateWindow(width, height, 32, WINDOW_MODE_WINDOWED, 0, 0, TestCreateWindow), 0);
        caps_ = gGlCaps;
        procs_ = gGlProcs;
        open_ = true;
    }
    void TearDown() override
    {
        if (open_) {
            gGlCaps = caps_;
            gGlProcs = procs_;
            DspDestroyWindow(TestDestroyWindow);
        }
        GlRendererShutdown();
        gRendererSettings = settings_;
        gRenderOptions = options_;
        TempFolderTest::TearDown();
    }
    // The current target's lower-left pixels as floats (RGBA).
    static std::vector<float> ReadFloats(int width, int height)
    {
        std::vector<float> px(static_cast<size_t>(width) * height * 4);
        gGlProcs.glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, px.data());
        return px;
    }
    static std::vector<Rgba> ReadBytes(int width, int height)
    {
        std::vector<Rgba> px(static_cast<size_t>(width) * height);
        gGlProcs.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // A texture of RGBA floats, nearest-sampled.
    static GLuint FloatTexture(int width, int height, const float* rgba)
    {
        GLuint t = 0;
        gGlProcs.glGenTextures(1, &t);
        gGlProcs.glBindTexture(GL_TEXTURE_2D, t);
        gGlProcs.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F_ARB, width, height, 0, GL_RGBA, GL_FLOAT, rgba);
        gGlProcs.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGlProcs.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gGlProcs.glBindTexture(GL_TEXTURE_2D, 0);
        gGlState->units[0].bound2d = 0;
        return t;
    }
    GlCaps caps_{};
    GlExtProcs procs_{};
    RendererSettings settings_{};
    RenderOptions options_{};
    bool open_ = false;
};
