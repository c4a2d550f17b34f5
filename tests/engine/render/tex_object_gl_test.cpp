// Texture objects on a real context (Xvfb with Mesa): mip chains read back
// level by level, the quality table and its fallbacks, filters, DXT level
// streams with size limits, packed textures and cube maps, and deletion.
#include "tests/support/gl_window.h"
#include "engine/platform/plat_window.h"
#include "engine/render/dsp_display.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_state.h"
#include "engine/render/tex_object.h"
#include "engine/render/tex_packed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks texture creation against what the driver really holds. The TexGl fixture moves into a
// scratch folder, starts the renderer, opens a 64x64 window and saves the capability flags; tests
// then overwrite gGlCaps and gRenderOptions to force a path, and the teardown puts them back. A
// typical test creates a texture, asks for its sizes, format or pixels through LevelParam and
// ReadLevel, and deletes it. Those two helpers take no texture name, so they depend on the create
// call leaving its new texture bound.
int gWindow;

// Handed to DspCreateWindow as its window callback. A failed open returns 0 and leaves cw and ch
// unwritten; the mode and the rectangle are ignored.
int CreateWindow(int width, int height, int, int* cw, int* ch, const DspRect*)
{
    PlatWindowDesc d{};
    d.title = "tex";
    d.width = width;
    d.height = height;
    gWindow = TestWindowOpen(&d);
    if (gWindow)
        PlatWindowGetClientSize(gWindow, cw, ch);
    return gWindow;
}

void DestroyWindow()
{
    PlatWindowDestroy(gWindow);
    gWindow = 0;
}

// Starts at -1 because a rejected query writes nothing, which keeps a GL error apart from the 0
// that GL reports as the width of a level never specified.
GLint LevelParam(GLenum target, int level, GLenum name)
{
    GLint v = -1;
    gGlProcs.glGetTexLevelParameteriv(target, level, name, &v);
    return v;
}

// w and h must be the level's real size: GL writes the whole level whatever the buffer holds. The
// format asked for is four bytes a texel, so compressed levels are unpacked by the driver on the
// way.
std::vector<uint8_t> ReadLevel(int level, int w, int h)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    // Rows must follow one another without padding. Under an alignment of 8, the 1x4 level of an
    // 8x32 chain would put its 4-byte rows 8 bytes apart and run past its 16-byte buffer.
    gGlProcs.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGlProcs.glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

class TexGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("tex_gl_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        GlRendererInit(nullptr);
        ASSERT_EQ(DspInit(0, ""), 0);
        ASSERT_EQ(DspCreateWindow(64, 64, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow), 0);
        // Taken once the context is up, so that it holds this driver's own answers for the
        // teardown and for tests that fake some flags first.
        caps_ = gGlCaps;
    }
    void TearDown() override
    {
        // The real flags go back before the window and the renderer are shut down, so neither runs
        // on capabilities a test made up.
        gGlCaps = caps_;
        gRenderOptions = RenderOptions{};
        DspDestroyWindow(DestroyWindow);
        GlRendererShutdown();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    GlCaps caps_;
    fs::path old_, dir_;
};

} // namespace

TEST_F(TexGl, WhiteTextureAndDeletionClearsUnits)
{
    ASSERT_NE(gWhiteTexture, 0u);
    GlBindTexture(static_cast<int>(gWhiteTexture));
    EXPECT_EQ(LevelParam(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(ReadLevel(0, 1, 1), (std::vector<uint8_t>{255, 255, 255, 255}));
    // A name recorded on unit 3 is cleared so that a recycled name binds.
    GLuint t = 0;
    const uint8_t px[4] = {1, 2, 3, 4};
    ASSERT_EQ(TexCreateRgbaMipmapped(&t, 1, 1, px, 0, TEX_MIP_NONE), 0);
    // The record is planted by hand, without a GL call, on a unit the test never makes active. A
    // deletion that only looked at the active unit would leave the name here, and a later texture
    // given the same number would be taken as already bound.
    gGlState->units[3].bound2d = t;
    TexDelete(t);
    EXPECT_EQ(gGlState->units[3].bound2d, 0u);
    EXPECT_EQ(gGlState->units[0].bound2d, 0u);
}

TEST_F(TexGl, MipChainsReadBackLevelByLevel)
{
    struct Case {
        int w, h, levels;
    };
    for (Case c : {Case{1, 1, 1}, Case{16, 16, 5}, Case{256, 64, 9}, Case{8, 32, 6}}) {
        std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h * 4);
        // The i / 5 term breaks the 256-byte period of i * 37. A row of the 256x64 picture is 1024
        // bytes, so without it all rows would be equal and a mistake in the vertical filtering
        // would not show.
        for (size_t i = 0; i < px.size(); i++)
            px[i] = static_cast<uint8_t>(i * 37 + i / 5);
        GLuint t = 0;
        ASSERT_EQ(TexCreate2D(&t, c.w, c.h, px.data(), 0, TEX_MIP_CHAIN, TEX_PIXELS_RGBA, TEX_NEVER_COMPRESS), 0);
        // Each level is the box filter of the one before.
        std::vector<uint8_t> want = px;
        int w = c.w, h = c.h;
        for (int k = 0; k < c.levels; k++) {
            ASSERT_EQ(LevelParam(GL_TEXTURE_2D, k, GL_TEXTURE_WIDTH), w) << c.w << "x" << c.h << " level " << k;
            ASSERT_EQ(LevelParam(GL_TEXTURE_2D, k, GL_TEXTURE_HEIGHT), h);
            EXPECT_EQ(ReadLevel(k, w, h), want) << k;
            if (w == 1 && h == 1)
                break;
            // A side that reaches 1 stays there: 256x64 passes through 4x1 and 2x1 to 1x1, which
            // makes 9 levels.
            const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
            std::vector<uint8_t> next(static_cast<size_t>(nw) * nh * 4);
            TexBoxFilter(want.data(), w, h, 4, next.data());
            want.swap(next);
            w = nw, h = nh;
        }
        EXPECT_EQ(LevelParam(GL_TEXTURE_2D, c.levels, GL_TEXTURE_WIDTH), 0);
        TexDelete(t);
    }
}

TEST_F(TexGl, QualityTableAndFallbacks)
{
    struct Case {
        int s3tc, compression, quality, options, type;
        GLenum format;
    };
    // At quality 4 S3TC is preferred, then the driver's generic compression, then an unsized
    // format. TEX_OPAQUE drops alpha and so picks DXT1 over DXT5, a pure alpha texture stays
    // GL_ALPHA8, TEX_NEVER_COMPRESS gives 8 bits a channel, and quality 2 gives 16-bit texels.
    const Case cases[] = {
        {1, 1, 4, 0, TEX_PIXELS_RGBA, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
        {1, 1, 4, TEX_OPAQUE, TEX_PIXELS_RGBA, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {1, 1, 4, 0, TEX_PIXELS_RGB, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {1, 1, 4, 0, TEX_PIXELS_ALPHA, GL_ALPHA8},
        {0, 1, 4, 0, TEX_PIXELS_RGBA, GL_COMPRESSED_RGBA_ARB},
        {0, 0, 4, 0, TEX_PIXELS_RGBA, GL_RGBA},
        {0, 0, 3, TEX_OPAQUE, TEX_PIXELS_RGBA, GL_RGB},
        {1, 1, 4, TEX_NEVER_COMPRESS, TEX_PIXELS_RGBA, GL_RGBA8},
        {1, 1, 4, TEX_NEVER_COMPRESS | TEX_OPAQUE, TEX_PIXELS_RGBA, GL_RGB8},
        {1, 1, 2, 0, TEX_PIXELS_RGBA, GL_RGBA4},
        {1, 1, 2, 0, TEX_PIXELS_RGB, GL_RGB5_A1},
    };
    for (const Case& c : cases) {
        gGlCaps.s3tc = c.s3tc;
        gGlCaps.textureCompression = c.compression;
        EXPECT_EQ(TexInternalFormat(c.type, TexEffectiveQuality(c.quality, c.options), c.options & TEX_OPAQUE),
                  c.format)
            << c.s3tc << c.compression << c.quality << " " << c.options << " " << c.type;
    }
    // The driver gets the program's own DXT5 blocks at quality 4.
    gGlCaps = caps_;
    if (!gGlCaps.s3tc)
        GTEST_SKIP() << "no S3TC";
    gRenderOptions.words[0].i = 4;
    std::vector<uint8_t> px(8 * 8 * 4, 200);
    GLuint t = 0;
    ASSERT_EQ(TexCreate2D(&t, 8, 8, px.data(), 0, TEX_MIP_CHAIN, TEX_PIXELS_RGBA, 0), 0);
    EXPECT_EQ(LevelParam(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    EXPECT_EQ(LevelParam(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH), 1);
    const std::vector<uint8_t> back = ReadLevel(0, 8, 8);
    // DXT endpoints keep 5 bits of red: 200 is nearest to 24 of 31, which comes back as about 197,
    // hence the margin of 4.
    EXPECT_NEAR(back[0], 200, 4);
    TexDelete(t);
}

TEST_F(TexGl, FiltersAndAnisotropy)
{
    // A software rasteriser leaves the extension unused: no texture asks for
    // any anisotropy, whatever the setting.
    const uint8_t px[4] = {};
    const bool listed = GlHasExtension("GL_EXT_texture_filter_anisotropic",
                                       reinterpret_cast<const char*>(gGlProcs.glGetString(GL_EXTENSIONS))) == 0;
    if (!gGlCaps.anisotropy) {
        gRenderOptions.words[3].f = 8;
        GLuint t = 0;
        ASSERT_EQ(TexCreate2D(&t, 1, 1, px, 0, TEX_MIP_CHAIN, TEX_PIXELS_RGBA, 0), 0);
        GLfloat a = 0;
        // Without the extension the parameter name is not valid and the query would raise a GL
        // error.
        if (listed) {
            gGlProcs.glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &a);
            EXPECT_FLOAT_EQ(a, 1);
        }
        TexDelete(t);
        float max = 0;
        EXPECT_EQ(TexGetMaxAnisotropy(&max), 0);
        EXPECT_EQ(max, 1.0f);
    }
    // A graphics card's path, where the driver has the extension at all.
    if (!listed)
        GTEST_SKIP() << "no anisotropic filtering";
    gGlCaps.anisotropy = 1;
    struct Case {
        float asked, driverMax, set;
    };
    // The request is held to the driver's maximum: 16 against 8 sets 8, and 4 against 16 stays 4.
    // A request of 1.5 ends as 1, no anisotropy.
    for (Case c : {Case{1.5f, 8, 1}, Case{16, 8, 8}, Case{4, 16, 4}}) {
        gGlCaps.maxAnisotropy = c.driverMax;
        gRenderOptions.words[3].f = c.asked;
        gRenderOptions.words[2].i = 1;
        GLuint t = 0;
        ASSERT_EQ(TexCreate2D(&t, 1, 1, px, TEX_CLAMP_T, TEX_MIP_CHAIN, TEX_PIXELS_RGBA, 0), 0);
        GLfloat a = 0;
        GLint min = 0, wrapS = 0, wrapT = 0;
        gGlProcs.glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &a);
        gGlProcs.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        gGlProcs.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        gGlProcs.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_FLOAT_EQ(a, c.set) << c.asked;
        EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, gGlCaps.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP);
        TexDelete(t);
    }
    float max = 0;
    // maxAnisotropy is still 16 from the last case, so an answer of 1 shows that the flag decides,
    // not the stored maximum.
    gGlCaps.anisotropy = 0;
    EXPECT_EQ(TexGetMaxAnisotropy(&max), 0);
    EXPECT_EQ(max, 1.0f);
}

TEST_F(TexGl, DxtLevelStreamsAndLimits)
{
    if (!gGlCaps.s3tc)
        GTEST_SKIP() << "no S3TC";
    // A 512x512 DXT1 stream down to 1x1, each level one grey.
    std::vector<uint8_t> stream;
    // Each level is a 4-byte count followed by its blocks, largest level first. The first count is
    // 128 x 128 blocks of 8 bytes, 131072. The loop leaves only after the 1x1 level is appended,
    // and s % 251 gives each level a grey of its own.
    for (int s = 512;; s /= 2) {
        std::vector<uint8_t> px(static_cast<size_t>(s) * s * 4, static_cast<uint8_t>(s % 251));
        const int32_t n = TexDxtLevelBytes(s, s, TEX_DXT1);
        stream.insert(stream.end(), reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 4);
        TexCompressLevel(px.data(), s, s, TEX_PIXELS_RGBA, TEX_DXT1, &stream);
        if (s == 1)
            break;
    }
    struct Case {
        int maxW, maxH, mipmapped, width0, levels;
    };
    // The first level that fits both limits becomes level 0: 512 is over 300, so 256 is used and 9
    // levels remain down to 1. A limit of 0 means none, and without mipmaps just that one level is
    // uploaded.
    for (Case c : {Case{256, 256, 1, 256, 9}, Case{300, 300, 1, 256, 9}, Case{0, 0, 1, 512, 10},
                   Case{256, 256, 0, 256, 1}, Case{0, 0, 0, 512, 1}}) {
        GLuint t = 0;
        ASSERT_EQ(TexCreateDxtLevels(&t, 512, 512, c.maxW, c.maxH, stream.data(), static_cast<int>(stream.size()), 0,
                                     c.mipmapped, TEX_DXT1),
                  0);
        EXPECT_EQ(LevelParam(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), c.width0) << c.maxW << " " << c.mipmapped;
        EXPECT_EQ(LevelParam(GL_TEXTURE_2D, c.levels - 1, GL_TEXTURE_WIDTH), c.levels == 1 ? c.width0 : 1);
        EXPECT_EQ(LevelParam(GL_TEXTURE_2D, c.levels, GL_TEXTURE_WIDTH), 0);
        TexDelete(t);
    }
    // A count that does not fit its level, or a stream cut short: refused.
    std::vector<uint8_t> bad = stream;
    // The first count is 131072, whose low byte is 0; the flip makes it 131073.
    bad[0] ^= 1;
    GLuint t = 7;
    EXPECT_EQ(TexCreateDxtLevels(&t, 512, 512, 0, 0, bad.data(), static_cast<int>(bad.size()), 0, 1, TEX_DXT1), 1);
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(TexCreateDxtLevels(&t, 512, 512, 0, 0, stream.data(), 1000, 0, 1, TEX_DXT1), 1);
}

TEST_F(TexGl, PackedTexturesAndCubeMaps)
{
    std::vector<uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = static_cast<uint8_t>(i * 11);
    std::vector<uint8_t> block;
    ASSERT_EQ(TexWritePackedBlock(px.data(), static_cast<int>(px.size()), TEX_PACKED_RGBA, &block), 0);
    // A block opens with its own length in 4 bytes; the loader takes what follows and its size.
    const uint8_t* data = block.data() + 4;
    const int n = static_cast<int>(block.size()) - 4;
    // Wanted size 0x0 or equal: the pixels unchanged.
    for (int wanted : {0, 4}) {
        GLuint t = 0;
        ASSERT_EQ(TexCreateFromPacked(&t, 4, 4, wanted, wanted, data, n, TEX_KIND_PACKED, 0, 0, 0, 1, 0), 0);
        EXPECT_EQ(ReadLevel(0, 4, 4), px);
        TexDelete(t);
    }
    GLuint t = 0;
    // The chain starts from the wanted 2x2 size, so level 1 is already 1x1.
    ASSERT_EQ(TexCreateFromPacked(&t, 4, 4, 2, 2, data, n, TEX_KIND_PACKED, 0, 1, 0, 1, 0), 0);
    EXPECT_EQ(LevelParam(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(LevelParam(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 1);
    TexDelete(t);
    // Format 3 becomes an alpha texture.
    const std::vector<uint8_t> bytes(16, 90);
    std::vector<uint8_t> one;
    ASSERT_EQ(TexWritePackedBlock(bytes.data(), 16, TEX_PACKED_BYTE, &one), 0);
    ASSERT_EQ(TexCreateFromPacked(&t, 4, 4, 0, 0, one.data() + 4, static_cast<int>(one.size()) - 4, TEX_KIND_PACKED, 0,
                                  0, 0, 1, 0),
              0);
    EXPECT_EQ(LevelParam(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE), 8);
    TexDelete(t);
    // An RGB cube map of edge 64.
    if (!gGlCaps.cubeMap)
        GTEST_SKIP() << "no cube maps";
    const std::vector<uint8_t> faces(64 * 64 * 3 * 6, 120);
    std::vector<uint8_t> cube;
    ASSERT_EQ(TexWritePackedBlock(faces.data(), static_cast<int>(faces.size()), TEX_PACKED_CUBE_RGB, &cube), 0);
    ASSERT_EQ(TexCreateFromPacked(&t, 64, 64, 0, 0, cube.data() + 4, static_cast<int>(cube.size()) - 4, TEX_KIND_PACKED,
                                  0, 1, 0, 0, 0),
              0);
    // GL numbers the six face targets in a row from POSITIVE_X, so adding f visits each face.
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(LevelParam(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(LevelParam(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 6, GL_TEXTURE_WIDTH), 1);
    gGlProcs.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    TexDelete(t);
}
