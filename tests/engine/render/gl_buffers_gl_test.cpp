// Mesh buffers on a real context: the layout table, one quad per layout
// drawn from every storage form giving the same picture, partial updates
// and mapping showing in the picture, index widths and addresses, the
// recorded bindings, and the texture-unit set-up against GL's own state.
#include "engine/render/gl_buffers.h"
#include "engine/render/shd_programs.h"
#include "tests/engine/render/gl_fixture.h"

#include <cstring>

namespace {

constexpr int kSize = 32;

struct Call {
    long offset, size;
};
// Uploads seen by RecordSubData, in call order. Tests clear it just before the call they want to
// measure.
std::vector<Call> gSubData;
decltype(GlExtProcs::glBufferSubDataARB) gRealSubData;
// Notes the range and passes the call on, so the buffer really changes and later pictures show it.
// gRealSubData must be set before this is hooked in. The fixture's TearDown puts the original
// entry point back.
void RecordSubData(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data)
{
    gSubData.push_back({static_cast<long>(offset), static_cast<long>(size)});
    gRealSubData(target, offset, size, data);
}

uintptr_t gDrawnAt;
GLuint gDrawnEnd;
// Stands in for the draw call and draws nothing, so a mesh without buffers or vertices will do.
// With an index buffer, GL's index pointer is a byte offset, hence the integer.
void RecordDrawRange(GLenum, GLuint, GLuint end, GLsizei, GLenum, const void* indices)
{
    gDrawnAt = reinterpret_cast<uintptr_t>(indices);
    gDrawnEnd = end;
}

// A quad over the whole target, corners counter-clockwise from lower left.
const float kPos[4][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}, {-1, 1, 0.5f}};
// The UVs run from 0 to 1 once, so each texel of the 2 x 2 checker covers a quarter of the target.
const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};

// Writes element i of one array. A null array is one the layout lacks and is skipped. Stride 0
// means tightly packed, so the element's own size is the step.
void Put(uint8_t* array, int i, int stride, int size, const void* v)
{
    if (array)
        std::memcpy(array + static_cast<size_t>(i) * (stride ? stride : size), v, size);
}

// Writes the quad's vertices into the block through the mesh's arrays.
void Fill(MeshBuffer& m, uint8_t* block, const uint8_t colours[4][4])
{
    // This leaves the mesh's pointers aimed into the block. A mesh drawn from a vertex buffer
    // needs GlPointArrays with null afterwards to turn them back into offsets.
    GlPointArrays(&m, block);
    const float normal[3] = {0, 0, 1}, tangent[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; i++) {
        const float coord[3] = {kUv[i][0], kUv[i][1], 0};
        Put(m.positions, i, m.stride, 12, kPos[i]);
        for (uint8_t* uv : m.uv)
            Put(uv, i, m.stride, 8, kUv[i]);
        Put(m.colours, i, m.stride, 4, colours[i]);
        Put(m.normals, i, m.stride, 12, normal);
        Put(m.tangents, i, m.stride, 16, tangent);
        Put(m.coords, i, m.stride, 12, coord);
    }
}

// Red, green, blue and white, in the corner order of kPos.
const uint8_t kCorners[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

} // namespace

class Buffers : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        Open(kSize, kSize);
        // A 2 x 2 checker of grey and white, nearest.
        const uint8_t texels[16] = {128, 128, 128, 255, 255, 255, 255, 255, 255, 255, 255, 255, 128, 128, 128, 255};
        gGlProcs.glGenTextures(1, &tex_);
        gGlProcs.glBindTexture(GL_TEXTURE_2D, tex_);
        gGlProcs.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        // GL's default minifying filter wants mipmaps. This texture has a single level, so it
        // would be incomplete and not sampled without this line.
        gGlProcs.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGlProcs.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The raw bind above went past the layer, so its record of unit 0 is brought into line by
        // hand.
        gGlState->units[0].bound2d = tex_;
    }
    void TearDown() override
    {
        for (auto& b : blocks_)
            b.clear();
        GlLayerTest::TearDown();
    }
    // A quad in the layout and form asked; the block stays alive in the
    // fixture for client arrays and updates.
    MeshBuffer Make(int layout, int interleaved, int padded, int vbo, int dynamic = 0)
    {
        MeshBuffer m{};
        m.layout = layout;
        m.vertexCount = 4;
        m.vertexSize = padded ? GlLayoutPaddedSize(layout) : GlLayoutSize(layout);
        // Stride 0 stands for separate arrays, one after another in the block.
        m.stride = interleaved ? m.vertexSize : 0;
        m.dynamic = dynamic;
        m.indices16 = 1;
        m.triangleCount = 2;
        // When the outer vector grows, the inner ones are moved and keep their storage, so
        // clientBlock pointers of earlier meshes stay valid.
        blocks_.emplace_back(static_cast<size_t>(m.vertexSize) * 4, 0);
        m.clientBlock = blocks_.back().data();
        Fill(m, m.clientBlock, kCorners);
        // The cast is there because the field is not const. All meshes share kIndices, so nothing
        // may write through it.
        m.indexData = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(kIndices));
        if (vbo) {
            int keep = -1;
            EXPECT_EQ(GlCreateVertexBuffer(&m, &keep), 0);
            // A dynamic mesh has to keep its client copy, as later updates are uploaded from it; a
            // static one need not.
            EXPECT_EQ(keep, dynamic ? 1 : 0);
            // A null base turns the array pointers into byte offsets inside the buffer just made.
            // Left as client addresses, they would be read as huge offsets.
            GlPointArrays(&m, nullptr);
            GLuint ib = 0;
            EXPECT_EQ(GlCreateIndexBuffer(&ib, sizeof(kIndices), kIndices), 0);
            m.indexBuffer = ib;
            m.indexData = nullptr;
        }
        return m;
    }
    // Draws the quad with the fixed-function pipeline and reads the target back, bottom row first.
    // Depth test and lighting are off, so a pixel is the texel times the vertex colour.
    std::vector<Rgba> Draw(const MeshBuffer& m)
    {
        gGlProcs.glClearColor(0, 0, 0, 1);
        gGlProcs.glClear(GL_COLOR_BUFFER_BIT);
        GlSetDepthTestOff(1);
        GlSetLighting(0);
        // Layouts without colours take the current colour. A draw with a colour array leaves that
        // undefined, so it is set to white for each draw.
        gGlProcs.glColor3f(1, 1, 1);
        TexUnitSetup s{};
        s.units[0] = TexUnitDesc{1, tex_, 0, 1};
        GlSetupVertexArrays(&m, 0);
        GlSetupTexUnits(&m, &s);
        GlDrawIndexed(&m, 0, 2, 0, 4);
        return ReadBytes(kSize, kSize);
    }
    // Client-array meshes have buffer name 0; the deletes refuse that with a return value, which
    // is ignored here.
    void Free(MeshBuffer& m)
    {
        GlDeleteVertexBuffer(m.vertexBuffer);
        GlDeleteIndexBuffer(m.indexBuffer);
    }
    GLuint tex_ = 0;
    std::vector<std::vector<uint8_t>> blocks_;
};

TEST_F(Buffers, LayoutTable)
{
    // Offsets are per vertex. Layout 3 has positions at 0, UVs at 12 and colours at 20; with ten
    // vertices in separate arrays these become 0, 120 and 200, while interleaved they stay 0, 12
    // and 20.
    const struct {
        int size, padded;
        int separate[9]; // offsets in multiples of N
    } kLayouts[] = {
        {60, 64, {0, 12, 20, 28, 32, 44}},
        {20, 32, {0, 12}},
        {48, 48, {0, 12, 20, 24, 36}},
        {24, 24, {0, 12, 20}},
        {36, 36, {0, 12, 20, 24}},
        {68, 96, {0, 12, 20, 28, 36, 40, 52}},
        {76, 96, {0, 12, 20, 28, 36, 44, 48, 60}},
        {20, 20, {0, 12}},
    };
    for (int l = 0; l < VERTEX_LAYOUT_COUNT; l++) {
        EXPECT_EQ(GlLayoutSize(l), kLayouts[l].size) << l;
        EXPECT_EQ(GlLayoutPaddedSize(l), kLayouts[l].padded) << l;
        for (int interleaved : {0, 1}) {
            MeshBuffer m{};
            m.layout = l;
            m.vertexCount = 10;
            m.stride = interleaved ? GlLayoutSize(l) : 0;
            // With a null base the pointers are plain offsets and compare directly with the table.
            ASSERT_EQ(GlPointArrays(&m, nullptr), 0);
            // Arrays in block order.
            std::vector<uint8_t*> arrays = {m.positions, m.uv[0],   m.uv[1],    m.uv[2], m.uv[3],
                                            m.colours,   m.normals, m.tangents, m.coords};
            // Maps the k-th array in the block to its place in the list above: {0, 1, 5} is
            // positions, first UV set, colours.
            const int order[9][9] = {{0, 1, 2, 5, 6, 7},
                                     {0, 1},
                                     {0, 1, 5, 6, 8},
                                     {0, 1, 5},
                                     {0, 1, 5, 6},
                                     {0, 1, 2, 3, 5, 6, 7},
                                     {0, 1, 2, 3, 4, 5, 6, 7},
                                     {0, 1},
                                     {}};
            // How many entries of each row count. Unused ones are 0, which would otherwise read as
            // the positions array.
            const int count = l == 0 ? 6 : l == 2 ? 5 : l == 3 ? 3 : l == 4 ? 4 : l == 5 ? 7 : l == 6 ? 8 : 2;
            for (int k = 0; k < count; k++)
                EXPECT_EQ(reinterpret_cast<uintptr_t>(arrays[order[l][k]]),
                          static_cast<uintptr_t>(kLayouts[l].separate[k] * (interleaved ? 1 : 10)))
                    << l << " " << k << " " << interleaved;
        }
    }
    MeshBuffer bad{};
    // The valid layouts are 0 to 7, so this is the first one past the end.
    bad.layout = 8;
    EXPECT_EQ(GlPointArrays(&bad, nullptr), 1);
    EXPECT_EQ(GlLayoutSize(-1), 0);
}

TEST_F(Buffers, EveryFormDrawsTheSamePicture)
{
    // Without buffer support the vbo forms below could not be created.
    ASSERT_TRUE(gGlCaps.vbo);
    for (int l = 0; l < VERTEX_LAYOUT_COUNT; l++) {
        // The reference picture comes from separate, unpadded client arrays; the other forms must
        // match it pixel for pixel.
        MeshBuffer ref = Make(l, 0, 0, 0);
        const std::vector<Rgba> want = Draw(ref);
        // Not blank, and shaded by the checker (and the corners where the
        // layout has colours).
        EXPECT_NE(want[0], want[kSize - 1]) << l;
        const int padded = GlLayoutPaddedSize(l) != GlLayoutSize(l);
        const struct {
            int interleaved, padded, vbo;
        } kForms[] = {{0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
        for (const auto& f : kForms) {
            // Where padding adds nothing, the padded forms would repeat the plain ones.
            if (f.padded && !padded)
                continue;
            MeshBuffer m = Make(l, f.interleaved, f.padded, f.vbo);
            EXPECT_TRUE(Draw(m) == want) << "layout " << l << " form " << f.interleaved << f.padded << f.vbo;
            Free(m);
        }
    }
}

TEST_F(Buffers, NoVboSupportFallsBackToClientArrays)
{
    // Acts as a driver without buffer objects. The fixture restores the saved caps afterwards.
    gGlCaps.vbo = 0;
    MeshBuffer m = Make(3, 0, 0, 0);
    // Starts at a value no success or failure gives, so the 0 below proves the call wrote it. The
    // index buffer name starts at 5 for the same reason.
    int keep = 7;
    EXPECT_EQ(GlCreateVertexBuffer(&m, &keep), 1);
    EXPECT_EQ(keep, 0);
    EXPECT_EQ(m.vertexBuffer, 0u);
    GLuint ib = 5;
    EXPECT_EQ(GlCreateIndexBuffer(&ib, 12, kIndices), 1);
    EXPECT_EQ(ib, 0u);
    EXPECT_EQ(GlMapVertexBuffer(&m), nullptr);
    EXPECT_EQ(GlUnmapVertexBuffer(&m, 0, 4), 1);
    EXPECT_EQ(GlDeleteVertexBuffer(3), 1);
    // Updates go to client memory and show.
    const std::vector<Rgba> before = Draw(m);
    const uint8_t red[4][4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    // Client arrays are read at draw time, so writing the block is enough and no upload follows.
    Fill(m, m.clientBlock, red);
    EXPECT_FALSE(Draw(m) == before);
}

TEST_F(Buffers, PartialUpdatesAndMappingShow)
{
    MeshBuffer m = Make(3, 0, 0, 1, 1);
    // Saved before the hook goes in. The other way round, RecordSubData would call itself without
    // end.
    gRealSubData = gGlProcs.glBufferSubDataARB;
    gGlProcs.glBufferSubDataARB = RecordSubData;
    // Whole block: one call.
    const uint8_t red[4][4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    Fill(m, m.clientBlock, red);
    // Fill aimed the arrays at client memory; the draw needs buffer offsets again.
    GlPointArrays(&m, nullptr);
    ASSERT_NE(GlMapVertexBuffer(&m), nullptr);
    gSubData.clear();
    // Layout 3 takes 24 bytes a vertex, so four vertices make the 96 bytes expected in a single
    // upload.
    ASSERT_EQ(GlUnmapVertexBuffer(&m, 0, 4), 0);
    ASSERT_EQ(gSubData.size(), 1u);
    EXPECT_EQ(gSubData[0].offset, 0);
    EXPECT_EQ(gSubData[0].size, 96);
    std::vector<Rgba> px = Draw(m);
    EXPECT_EQ(px[kSize * kSize / 2 + kSize / 2].g, 0);
    // Vertices 2 and 3 turn green: one piece per array, positions first.
    const uint8_t green[4][4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}};
    Fill(m, m.clientBlock, green);
    GlPointArrays(&m, nullptr);
    gSubData.clear();
    ASSERT_EQ(GlUnmapVertexBuffer(&m, 2, 2), 0);
    // Positions: 2 * 12 = 24, size 24. UVs start at 4 * 12 = 48 and skip 2 * 8 = 16. Colours start
    // at 4 * 20 = 80 and skip 2 * 4 = 8. Each size is two elements.
    const std::vector<Call> want = {{24, 24}, {48 + 16, 16}, {80 + 8, 8}};
    ASSERT_EQ(gSubData.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(gSubData[i].offset, want[i].offset) << i;
        EXPECT_EQ(gSubData[i].size, want[i].size) << i;
    }
    // Vertices 3 and 4 are asked for, but 3 is the last, so the whole range is refused.
    EXPECT_EQ(GlUnmapVertexBuffer(&m, 3, 2), 1);
    px = Draw(m);
    // This corner falls on a white texel, so the green comes through at nearly full strength.
    EXPECT_GT(px[(kSize - 1) * kSize].g, 200); // top left: vertex 3
    EXPECT_LT(px[0].g, 16);                    // bottom left: vertex 0
    // With "mapvb" the buffer is orphaned and written in place.
    gRendererSettings.mapvb = 1;
    uint8_t* mapped = static_cast<uint8_t*>(GlMapVertexBuffer(&m));
    ASSERT_NE(mapped, nullptr);
    // Fill redirects the pointers of the mesh it is given. Working on a copy leaves m with the
    // buffer offsets that the draw below needs.
    MeshBuffer view = m;
    const uint8_t blue[4][4] = {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
    Fill(view, mapped, blue);
    // The buffer must be unmapped before drawing, as GL does not allow drawing from a mapped one.
    ASSERT_EQ(GlUnmapVertexBuffer(&m, 0, 4), 0);
    px = Draw(m);
    EXPECT_EQ(px[kSize * kSize / 2 + kSize / 2].r, 0);
    // The centre pixel falls on a grey texel, so full blue comes out near 128, not 255.
    EXPECT_GT(px[kSize * kSize / 2 + kSize / 2].b, 100);
    Free(m);
}

TEST_F(Buffers, SkinnedArraysUpdateAtTheirOffsets)
{
    MeshBuffer m = Make(0, 0, 0, 1, 1);
    gRealSubData = gGlProcs.glBufferSubDataARB;
    gGlProcs.glBufferSubDataARB = RecordSubData;
    // Eight floats are 32 bytes, enough for the largest update here: two tangents of 16 bytes.
    const float v[8] = {};
    const struct {
        int (*fn)(MeshBuffer*, int, int, const void*);
        // Each case updates vertices 1 and 2 of four. Normals start at 32 * 4 = 128 and tangents
        // at 44 * 4 = 176; one element is skipped in each, 12 and 16 bytes.
        long offset, size;
    } kCases[] = {{GlUpdatePositions, 12, 24}, {GlUpdateNormals, 32 * 4 + 12, 24}, {GlUpdateTangents, 44 * 4 + 16, 32}};
    for (const auto& c : kCases) {
        gSubData.clear();
        EXPECT_EQ(c.fn(&m, 1, 2, v), 0);
        ASSERT_EQ(gSubData.size(), 1u);
        EXPECT_EQ(gSubData[0].offset, c.offset);
        EXPECT_EQ(gSubData[0].size, c.size);
        // The update must leave no array buffer bound, or client pointers set later would be taken
        // as offsets.
        EXPECT_EQ(gGlState->arrayBuffer, 0u);
        EXPECT_EQ(c.fn(&m, 3, 2, v), 1); // past the last vertex
    }
    Free(m);
}

TEST_F(Buffers, IndexWidthsAndAddresses)
{
    EXPECT_EQ(GlUse16BitIndices(60000), 1);
    // 65535 is the largest value a 16-bit index can hold.
    EXPECT_EQ(GlUse16BitIndices(65535), 1);
    EXPECT_EQ(GlUse16BitIndices(70000), 0);
    gRendererSettings.force32ib = 1;
    EXPECT_EQ(GlUse16BitIndices(60000), 0);
    // Checked before the hook, since afterwards the pointer is set whatever the driver offers.
    ASSERT_NE(gGlProcs.glDrawRangeElementsEXT, nullptr);
    gGlProcs.glDrawRangeElementsEXT = RecordDrawRange;
    MeshBuffer m{};
    for (int sixteen : {1, 0}) {
        m.indices16 = sixteen;
        GlDrawIndexed(&m, 5, 1, 10, 20);
        // The first triangle is 5, so the draw starts at index 15: byte 30 with 2-byte indices, 60
        // with 4-byte ones. The vertex range ends at 10 + 20 = 30.
        EXPECT_EQ(gDrawnAt, sixteen ? 30u : 60u);
        EXPECT_EQ(gDrawnEnd, 30u);
    }
}

TEST_F(Buffers, BindingsAndArraysAreRecorded)
{
    MeshBuffer m = Make(3, 0, 0, 1);
    GlSetupVertexArrays(&m, 0);
    EXPECT_EQ(gGlState->arrayBuffer, m.vertexBuffer);
    EXPECT_EQ(gGlState->elementBuffer, m.indexBuffer);
    // Layout 3: colours but never normals.
    EXPECT_EQ(gGlState->colorArray, 1);
    EXPECT_EQ(gGlState->normalArray, 0);
    // Asks GL itself, so the record is compared with the real state and not just with itself.
    EXPECT_TRUE(gGlProcs.glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(gGlProcs.glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_EQ(gGlState->colorPointerValid, 1);
    // Deleting the bound buffer forgets the binding, so a recycled name is
    // bound again.
    const GLuint name = m.vertexBuffer;
    EXPECT_EQ(GlDeleteVertexBuffer(name), 0);
    EXPECT_EQ(gGlState->arrayBuffer, 0u);
    // The colour pointer referred to the deleted buffer, so it must be set anew before the next
    // use.
    EXPECT_EQ(gGlState->colorPointerValid, 0);
    EXPECT_EQ(GlDeleteVertexBuffer(0), 1);
    EXPECT_EQ(GlDeleteIndexBuffer(m.indexBuffer), 0);
    EXPECT_EQ(gGlState->elementBuffer, 0u);
    MeshBuffer again = Make(3, 0, 0, 1);
    GlBindArrayBuffer(&again);
    GLint bound = 0;
    // GL may hand out the freed name again. A stale record would then skip the bind, and this
    // query would show it.
    gGlProcs.glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), again.vertexBuffer);
    Free(again);
}

TEST_F(Buffers, TexUnitSetupAgreesWithGl)
{
    MeshBuffer m = Make(2, 0, 0, 0);
    // Program -1 keeps the program and enables no fixed-function target.
    GlUseProgram(static_cast<int>(PrgTrack.gl.program));
    TexUnitSetup keep{};
    keep.program = -1;
    keep.units[0] = TexUnitDesc{1, tex_, 0, 1};
    GlSetupTexUnits(&m, &keep);
    EXPECT_EQ(gGlState->program, static_cast<int>(PrgTrack.gl.program));
    GLint current = 0;
    gGlProcs.glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), PrgTrack.gl.program);
    // The texture is bound for the program, but the 2D enable matters to fixed function alone and
    // stays off.
    EXPECT_EQ(gGlState->units[0].texture2d, 0);
    // Back to fixed function, whose enables the rest of the test examines.
    GlUseProgram(0);

    GLuint cube = 0;
    // Nothing is drawn with the cube map, so a name without images is enough.
    gGlProcs.glGenTextures(1, &cube);
    const struct {
        int source;
        bool s, t, r, q;
    } kGen[] = {{6, true, true, false, true}, {7, true, true, true, false}, {8, true, true, false, false}};
    // The rounds share GL state on purpose: going from source 6 to 7 has to switch Q off and R on,
    // and 8 has to switch R off again.
    for (const auto& g : kGen) {
        TexUnitSetup s{};
        s.units[0] = TexUnitDesc{1, tex_, 0, 1};
        s.units[1] = TexUnitDesc{1, cube, 1, 5};
        s.units[2] = TexUnitDesc{1, tex_, 0, g.source};
        GlSetupTexUnits(&m, &s);
        EXPECT_EQ(gGlState->units[1].cubeMap, 1);
        EXPECT_EQ(gGlState->units[1].texture2d, 0);
        EXPECT_EQ(gGlState->units[1].coordArray, 1);
        EXPECT_EQ(gGlState->units[2].texGen, 1);
        EXPECT_EQ(gGlState->units[2].coordArray, 0);
        // glIsEnabled answers for the active unit, so each unit is selected before it is asked
        // about.
        gGlProcs.glActiveTextureARB(GL_TEXTURE1_ARB);
        EXPECT_TRUE(gGlProcs.glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
        EXPECT_FALSE(gGlProcs.glIsEnabled(GL_TEXTURE_2D));
        gGlProcs.glActiveTextureARB(GL_TEXTURE2_ARB);
        EXPECT_EQ(gGlProcs.glIsEnabled(GL_TEXTURE_GEN_S) != 0, g.s) << g.source;
        EXPECT_EQ(gGlProcs.glIsEnabled(GL_TEXTURE_GEN_T) != 0, g.t) << g.source;
        EXPECT_EQ(gGlProcs.glIsEnabled(GL_TEXTURE_GEN_R) != 0, g.r) << g.source;
        EXPECT_EQ(gGlProcs.glIsEnabled(GL_TEXTURE_GEN_Q) != 0, g.q) << g.source;
        // Coordinate arrays follow the client's active unit, a selector separate from the one
        // above.
        gGlProcs.glClientActiveTextureARB(GL_TEXTURE2_ARB);
        EXPECT_FALSE(gGlProcs.glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    }
    // Back to a UV set: generation off; an unused unit loses its targets.
    TexUnitSetup plain{};
    // Units 0 and 1 stay zeroed in this set-up, which is what makes unit 1 drop its cube map.
    plain.units[2] = TexUnitDesc{1, tex_, 0, 1};
    GlSetupTexUnits(&m, &plain);
    EXPECT_EQ(gGlState->units[2].texGen, 0);
    EXPECT_EQ(gGlState->units[1].cubeMap, 0);
    gGlProcs.glActiveTextureARB(GL_TEXTURE2_ARB);
    EXPECT_FALSE(gGlProcs.glIsEnabled(GL_TEXTURE_GEN_S));
    gGlProcs.glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(gGlProcs.glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
    // Leaves unit 0 active after the raw switches above.
    gGlProcs.glActiveTextureARB(GL_TEXTURE0_ARB);
    gGlProcs.glDeleteTextures(1, &cube);
}
