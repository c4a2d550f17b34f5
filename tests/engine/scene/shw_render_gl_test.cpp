// Shadow images on a real context: an image whose casters, light and
// targets are as they were when it was drawn is shown again without drawing,
// and any change among them draws it anew.
#include "engine/render/gl_state.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/shw_shadows.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/engine/scene/mdl_fixture.h"

#include <gtest/gtest.h>

namespace {

// Two flat parts 1 x 1 facing up, the second on a node of its own.
const char kCaster[] = "edf caster.edf\n"
                       "texture skin 8 8 solid 200 200 200\n"
                       "material s skin 1 1 1\n"
                       "scene s\n"
                       "node root - 0 0 0\n"
                       "node part root 1 0 0\n"
                       "quad root s 0 0 0 1 1 -90 0 0\n"
                       "quad part s 0 0 0 1 1 -90 0 0\n";

// Draws are counted by replacing two entries of gGlProcs with functions that add one and pass the
// call on. The counter and the saved entries are file-wide because a GL entry is a plain function
// pointer and carries no object.
int sDraws;
void (*sDrawRange)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*);
void (*sDrawElements)(GLenum, GLsizei, GLenum, const void*);

// The call must still reach the real entry, or the shadow image would stay undrawn while the count
// says otherwise.
void CountRange(GLenum mode, GLuint lo, GLuint hi, GLsizei count, GLenum type, const void* indices)
{
    ++sDraws;
    sDrawRange(mode, lo, hi, count, type, indices);
}

void CountElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    ++sDraws;
    sDrawElements(mode, count, type, indices);
}

class ShadowImageTest : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        MdlInit();
        ShwInit();
        Open(64, 64);
        // The entries are saved after Open, once the context has been set up, and before they are
        // replaced; saving them later would make the wrappers call themselves.
        sDrawRange = gGlProcs.glDrawRangeElementsEXT;
        sDrawElements = gGlProcs.glDrawElements;
        // A null entry stays null, as CountRange would otherwise call through a null pointer.
        if (sDrawRange)
            gGlProcs.glDrawRangeElementsEXT = CountRange;
        gGlProcs.glDrawElements = CountElements;
        Write("caster.edf", MdlFixtureEdf(kCaster));
    }
    void TearDown() override
    {
        int handle = 0;
        // Index 0 is looked up afresh after each delete, so the loop needs no count and ends when
        // the table is empty. Shadows go before the models they name as casters.
        while (HndGetAt(gShadows, 0, &handle))
            ShwDelete(handle);
        HndFreeAll(gShadows);
        MdlShutdown();
        GlLayerTest::TearDown();
    }
    // Both casters come from the same file but are separate instances, so moving or hiding one
    // leaves the other as it was.
    static int Make()
    {
        int h = 0;
        EXPECT_EQ(MdlCreateFromFileSimple(&h, "caster.edf", nullptr, 0), 0);
        return h;
    }
    static void Place(int handle, float x, float z)
    {
        const float m[16] = {1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, z, 0, 0, 0, 1};
        MdlSetMatrix(handle, m);
        // The update follows the new matrix so that the next frame sees the instance at its new
        // place.
        MdlUpdateAllInstances();
    }
    // One frame of the object's image: the draws it took, 0 when shown again.
    static int Frame(ShadowObject* s, const Vec3& light)
    {
        SceneView view{};
        view.frustumBuilt = 1; // no plane leaves anything outside
        ShwUpdate(s, &light);
        // The counter is cleared after ShwUpdate, so only draws made by ShwRender count. Its
        // return value and ShwDrawn are the same for a new and a reused image; the count alone
        // tells them apart.
        sDraws = 0;
        EXPECT_EQ(ShwRender(s, &view), 0);
        EXPECT_TRUE(ShwDrawn(s));
        // The texture on show is the last level's, and this must hold for a reused image too.
        EXPECT_EQ(s->shadowTexture, s->levels[s->levelCount - 1].texture);
        return sDraws;
    }
};

TEST_F(ShadowImageTest, AnImageIsDrawnAgainOnlyWhenWhatItShowsChanged)
{
    const int a = Make(), b = Make();
    // Each caster has parts at x 0 and 1 from its own origin, so a covers 0 and 1 and b covers 2
    // and 3 without overlap.
    Place(a, 0, 0);
    Place(b, 2, 0);
    int h = 0;
    ASSERT_EQ(ShwCreate(&h, 64), 0);
    ASSERT_EQ(ShwAddCaster(h, a, "caster.edf"), 0);
    ASSERT_EQ(ShwAddCaster(h, b, "caster.edf"), 0);
    auto* s = static_cast<ShadowObject*>(HndFind(gShadows, h));
    ASSERT_TRUE(s && s->valid);
    // No frame render runs here to choose the detail, so the test sets it.
    s->detail = 0; // near, as the frame render finds it
    const Vec3 sun = {0.3f, 1, 0.2f}, lower = {0.6f, 1, 0.2f};
    ASSERT_GT(Frame(s, sun), 0) << "the first image is drawn";
    // The order of the cases matters, as each starts from the state the one before left. The light
    // stays at lower once the sun has moved, since going back would be a change of its own. Cases
    // with no change follow drawn ones to show that a redraw settles.
    const struct {
        const char* what;
        void (*change)(ShadowObject* s, int a, int b);
        Vec3 light;
        bool drawn;
    } cases[] = {
        {"nothing changed", [](ShadowObject*, int, int) {}, sun, false},
        {"one caster moved", [](ShadowObject*, int, int b) { Place(b, 2.5f, 0); }, sun, true},
        {"still again", [](ShadowObject*, int, int) {}, sun, false},
        {"a part hidden", [](ShadowObject*, int, int b) { MdlSetNodeHidden(b, 2, 1); }, sun, true},
        {"the sun moved", [](ShadowObject*, int, int) {}, lower, true},
        {"a caster hidden", [](ShadowObject*, int, int b) { MdlSetHidden(b, 1); }, lower, true},
        {"a caster shown again", [](ShadowObject*, int, int b) { MdlSetHidden(b, 0); }, lower, true},
        {"middle detail", [](ShadowObject* s, int, int) { s->detail = 1; }, lower, true},
        {"middle, still", [](ShadowObject*, int, int) {}, lower, false},
        {"targets remade", [](ShadowObject*, int, int) { ShwReleaseAll(), ShwRecreateAll(); }, lower, true},
    };
    for (const auto& c : cases) {
        c.change(s, a, b);
        // A reused image must take exactly 0 draws, while a new one needs only more than 0, since
        // the number varies with what is visible.
        if (c.drawn)
            EXPECT_GT(Frame(s, c.light), 0) << c.what;
        else
            EXPECT_EQ(Frame(s, c.light), 0) << c.what;
    }
}

} // namespace
