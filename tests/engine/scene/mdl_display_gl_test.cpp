// Model GL objects across a display change: every buffer, texture and
// render texture is made again from what the model layer keeps, with the
// same contents, and no model file is opened again.
#include "engine/scene/mdl_buffers.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_texture.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/engine/scene/mdl_fixture.h"
#include "tools/modelgen/seeds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks that the model layer can rebuild its GL objects from memory. The fixture hooks the
// layer's release and recreate functions into the GL layer, so a display change drives them
// through GlReleaseAll and GlUploadAll. The static helpers read buffers and textures back as
// bytes, and Snapshot lines them up in a fixed order, so two snapshots can be compared item by
// item. The helpers need an open window, and the hooks must be set before the first upload.
class ModelDisplayTest : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        MdlInit();
        GlHooks h{};
        h.release[1] = MdlReleaseAll;
        h.upload[1] = MdlRecreateAll;
        GlSetHooks(&h);
    }
    void TearDown() override
    {
        // Models go while the hooks and the base fixture are still up. After the second test this
        // is a second shutdown in a row, on a layer already emptied.
        MdlShutdown();
        GlSetHooks(nullptr);
        GlLayerTest::TearDown();
    }
    // The display change as the engine runs it.
    void ChangeDisplay(int width, int height)
    {
        // Release comes before the window is destroyed, because deleting GL objects needs their
        // context; upload comes last, once a new context exists.
        GlReleaseAll();
        DspDestroyWindow(TestDestroyWindow);
        ASSERT_EQ(gGlState, nullptr);
        ASSERT_EQ(DspCreateWindow(width, height, 32, WINDOW_MODE_WINDOWED, 0, 0, TestCreateWindow), 0);
        DspSetVsync(0);
        GlUploadAll();
    }
    static std::vector<uint8_t> BufferBytes(GLuint buffer, GLenum target, size_t bytes)
    {
        std::vector<uint8_t> out(bytes);
        // Empty means nothing could be read, here for buffer name 0 and below for a failed map.
        if (!buffer)
            return {};
        gGlProcs.glBindBufferARB(target, buffer);
        const void* p = gGlProcs.glMapBufferARB(target, GL_READ_ONLY_ARB);
        if (p)
            std::memcpy(out.data(), p, bytes);
        gGlProcs.glUnmapBufferARB(target);
        gGlProcs.glBindBufferARB(target, 0);
        // The binds above went straight to GL, so the engine's own record of bound buffers is set
        // to match the final unbind.
        gGlState->arrayBuffer = 0;
        gGlState->elementBuffer = 0;
        return p ? out : std::vector<uint8_t>{};
    }
    static std::vector<uint8_t> MeshBytes(const MeshBuffer& b)
    {
        std::vector<uint8_t> v = BufferBytes(b.vertexBuffer, GL_ARRAY_BUFFER_ARB, size_t(b.vertexCount) * b.vertexSize);
        // Three indices per triangle, at 2 or 4 bytes each: 2 triangles take 12 bytes with 16-bit
        // indices and 24 with 32-bit ones.
        const std::vector<uint8_t> i =
            BufferBytes(b.indexBuffer, GL_ELEMENT_ARRAY_BUFFER_ARB, size_t(b.triangleCount) * (b.indices16 ? 6 : 12));
        v.insert(v.end(), i.begin(), i.end());
        return v;
    }
    static std::vector<uint8_t> TextureBytes(GLuint texture)
    {
        if (!texture)
            return {};
        GLint w = 0, h = 0;
        gGlProcs.glBindTexture(GL_TEXTURE_2D, texture);
        gGlProcs.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        gGlProcs.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        // Width and height take the first 8 bytes, so 32 x 16 gives 8 + 2048 bytes and cannot
        // equal a 16 x 32 texture with the same pixels.
        std::vector<uint8_t> px(size_t(w) * h * 4 + 8);
        std::memcpy(px.data(), &w, 4);
        std::memcpy(px.data() + 4, &h, 4);
        gGlProcs.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data() + 8);
        gGlProcs.glBindTexture(GL_TEXTURE_2D, 0);
        // The unbind hit whichever unit was active; clearing the record of every unit avoids
        // having to know which.
        for (GlTexUnitState& u : gGlState->units)
            u.bound2d = 0;
        return px;
    }
    // Everything the models hold in GL, read back.
    std::vector<std::vector<uint8_t>> Snapshot(const std::vector<int>& handles)
    {
        std::vector<std::vector<uint8_t>> s;
        // Items are matched by position, so the texture and mesh lists must keep their order
        // across the change.
        for (TextureEntry* e = MdlTexFirst(); e; e = e->next) {
            s.push_back(TextureBytes(e->gl.texture));
            for (int i = 0; i < e->gl.frameCount; i++)
                s.push_back(TextureBytes(e->frames[i].texture));
        }
        // Dynamic meshes are skipped here; their vertices are read from each level's own buffer
        // below.
        for (MeshData* m = MdlMeshDataFirst(); m; m = m->next)
            if (!m->dynamic)
                s.push_back(MeshBytes(m->buffer));
        for (int h : handles) {
            // The result is used unchecked, so the handles must belong to live models.
            ModelInstance* inst = MdlFindInstance(h);
            for (int n = 0; n < inst->lodCount; n++)
                if (inst->lods[n]->deformBuffer)
                    s.push_back(MeshBytes(inst->lods[n]->ownBuffer));
            for (int i = 0; i < inst->mirrorCount; i++)
                s.push_back(TextureBytes(inst->mirrors[i].target.main.texture));
            for (int i = 0; i < inst->screenCount; i++)
                s.push_back(TextureBytes(inst->screens[i].target.main.texture));
            if (MapTrack* t = inst->track) {
                s.push_back(MeshBytes(t->main.buffer));
                s.push_back(MeshBytes(t->flatBuffer));
                // One byte, present even when the value is 0, so the item is never taken for a
                // failed read.
                s.push_back({static_cast<uint8_t>(t->wet.wetTargets)});
            }
        }
        return s;
    }
};

TEST_F(ModelDisplayTest, DisplayChangeRemakesEverythingWithoutFiles)
{
    Open(64, 64);
    ASSERT_TRUE(gGlCaps.vbo);
    std::string error;
    ASSERT_EQ(MdgWriteSeeds("seeds", &error), 0) << error;
    Write("m.edf", Read("seeds/edf/modelgen_scenes"));
    Write("mirror.edf", MdlFixtureEdf("edf mirror.edf\ntexture mirror 32 16 solid 1 1 1\nmaterial m mirror 1 1 1\n"
                                      "scene s\nnode a - 0 0 0\nquad a m 0 0 0 1 0.5\n"));
    Write("screen.map", MdlFixtureMap("texture screen_live 16 16 solid 1 1 1\nmaterial s screen_live 1 1 1\n",
                                      "site wall 5 3 0\nquad wall s 0 1 0 2 1\n"));
    std::vector<int> handles(5);
    ASSERT_EQ(MdlCreateFromFileSimple(&handles[0], "m.edf", nullptr, 0), 0);
    ASSERT_EQ(MdlCreateFromFileSimple(&handles[1], "m.edf", nullptr, 0), 0);
    ASSERT_EQ(MdlCreateFromFile(&handles[2], "m.edf", "skinned", nullptr, 0), 0);
    ASSERT_EQ(MdlCreateFromFileSimple(&handles[3], "mirror.edf", nullptr, 0), 0);
    ASSERT_EQ(MdlCreateFromFileSimple(&handles[4], "screen.map", nullptr, 0), 0);

    // Two instances of one pair draw from one buffer; the skinned level has
    // its own.
    const ModelInstance* a = MdlFindInstance(handles[0]);
    const ModelInstance* b = MdlFindInstance(handles[1]);
    const ModelInstance* skinned = MdlFindInstance(handles[2]);
    EXPECT_NE(a->lods[0]->mesh->buffer.vertexBuffer, 0u);
    // Compares addresses across the two instances: a's chunk must point into the very mesh record
    // that b holds.
    EXPECT_EQ(a->lods[0]->nodes[0].chunks[0].draw.buffer, &b->lods[0]->mesh->buffer);
    EXPECT_TRUE(skinned->draw.flags & MTL_INST_SKINNED);
    EXPECT_TRUE(skinned->lods[0]->mesh->dynamic);
    EXPECT_NE(skinned->lods[0]->ownBuffer.vertexBuffer, 0u);
    const ModelInstance* mirror = MdlFindInstance(handles[3]);
    ASSERT_EQ(mirror->mirrorCount, 1);
    // Slot numbers start at 1, so slot 1 is slots[0].
    const TextureEntry* mirrorTex = mirror->slots[mirror->mirrors[0].slot - 1].texture;
    EXPECT_NE(mirrorTex->gl.texture, 0u);
    EXPECT_EQ(mirrorTex->gl.texture, mirror->mirrors[0].target.main.texture);
    const ModelInstance* track = MdlFindInstance(handles[4]);
    ASSERT_EQ(track->screenCount, 1);
    EXPECT_EQ(track->screens[0].rectCount, 1);
    EXPECT_EQ(track->track->wet.wetTargets, 1);
    EXPECT_NE(track->track->flatBuffer.vertexBuffer, 0u);

    const auto before = Snapshot(handles);
    // Two failed reads would compare equal and prove nothing, so each item must hold bytes first.
    for (const auto& item : before)
        ASSERT_FALSE(item.empty());
    // No file may be read again.
    for (const char* f : {"m.edf", "mirror.edf", "screen.map"})
        ASSERT_EQ(std::remove(f), 0);
    ChangeDisplay(80, 60);
    const auto after = Snapshot(handles);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++)
        EXPECT_EQ(after[i], before[i]) << "object " << i;
    // The pointers taken before the change still hold; the slot's texture must now name the newly
    // made mirror target, not the old one.
    EXPECT_EQ(mirrorTex->gl.texture, mirror->mirrors[0].target.main.texture);
    EXPECT_NE(mirrorTex->gl.texture, 0u);

    // Deleting one sharer keeps the buffer; the last frees the record.
    const int meshes = MdlMeshDataCount();
    ASSERT_EQ(MdlDelete(handles[0]), 0);
    EXPECT_EQ(MdlMeshDataCount(), meshes);
    EXPECT_NE(b->lods[0]->mesh->buffer.vertexBuffer, 0u);
    ASSERT_EQ(MdlDelete(handles[1]), 0);
    // Only the shared record goes; the skinned scene has its own.
    EXPECT_EQ(MdlMeshDataCount(), meshes - 1);
}

TEST_F(ModelDisplayTest, ModelsLoadedBeforeTheFirstWindowGetTheirObjectsThen)
{
    // No window yet: loading makes no GL object.
    std::string error;
    ASSERT_EQ(MdgWriteSeeds("seeds", &error), 0) << error;
    Write("m.edf", Read("seeds/edf/modelgen_scenes"));
    int h = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&h, "m.edf", nullptr, 0), 0);
    const ModelInstance* inst = MdlFindInstance(h);
    // GL never hands out 0 as an object name, so 0 means not made yet.
    EXPECT_EQ(inst->lods[0]->mesh->buffer.vertexBuffer, 0u);
    EXPECT_EQ(inst->slots[0].texture->gl.texture, 0u);
    Open(64, 64);
    GlUploadAll();
    EXPECT_NE(inst->lods[0]->mesh->buffer.vertexBuffer, 0u);
    EXPECT_NE(inst->slots[0].texture->gl.texture, 0u);
    EXPECT_EQ(inst->lods[0]->mesh->created, 1);
    // The program's end: the window goes first, taking every GL object;
    // freeing the models afterwards makes no GL call.
    DspDestroyWindow(TestDestroyWindow);
    open_ = false;
    // The fixture's saved values go back before the shutdown, so it does not run with those of the
    // destroyed window.
    gGlCaps = caps_;
    gGlProcs = procs_;
    // The model was never deleted by handle, so the shutdown itself must free it; inst is not to
    // be used afterwards.
    MdlShutdown();
    EXPECT_EQ(MdlInstanceCount(), 0);
    EXPECT_EQ(MdlTexCount(), 0);
    EXPECT_EQ(MdlMeshDataCount(), 0);
}

} // namespace
