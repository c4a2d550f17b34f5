// Material slots without a display: frames, emission into shading records,
// shifts, layers, repainting (editable textures decoded, resource textures
// kept alive), live-screen settings and the wet-track factors.
#include "engine/platform/plat_log.h"
#include "engine/render/gl_log.h"
#include "engine/render/mtl_shading.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_materials.h"
#include "engine/scene/mdl_resource.h"
#include "engine/scene/mdl_texture.h"
#include "tests/engine/scene/mdl_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/model_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Each test starts from one small generated model with three textured boxes, drives the material
// calls through its instance handle, and then reads the slot structures directly to see what
// changed. Files are written into a temporary folder as the test runs, so malformed ones can be
// made by patching bytes of well-formed output. Calls return 0 on success, and refusals are
// checked by their nonzero result. The fixture's teardown shuts the module down and expects no
// texture to remain, so every test also serves as a leak check.
const char* kTextures = "texture rim 4 4 checker 1 1 1 9 9 9 2\n"
                        "frame solid 50 50 50\n"
                        "frame solid 60 60 60\n"
                        "texture lamp 2 2 solid 90 10 10\n"
                        "emission 1 0 0\n"
                        "texture W_num 4 4 solid 1 2 3\n";
// The third material is called num but its texture is W_num, so a lookup can show which of the two
// names is matched. Each material is used by a box of the node.
const char* kBody = "material rim rim 1 1 1\n"
                    "material lamp lamp 1 1 1\n"
                    "material num W_num 1 1 1\n"
                    "scene s\n"
                    "node n - 0 0 0\n"
                    "box n rim 0 0 0 1 1 1\n"
                    "box n lamp 2 0 0 1 1 1\n"
                    "box n num 4 0 0 1 1 1\n";

class MaterialTest : public TempFolderTest {
protected:
    // The base set-up runs first because the model file is written into its folder. The three
    // lookups go by texture name, and "RIM" and "w_num" show that letter case is ignored.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MdlInit();
        Write("m.edf", MdlFixtureEdf(std::string("edf m.edf\n") + kTextures + kBody));
        ASSERT_EQ(MdlCreateFromFileSimple(&h_, "m.edf", nullptr, 0), 0);
        ASSERT_EQ(MdlFindMaterial(&rim_, h_, "RIM"), 0);
        ASSERT_EQ(MdlFindMaterial(&lamp_, h_, "lamp"), 0);
        ASSERT_EQ(MdlFindMaterial(&num_, h_, "w_num"), 0);
    }
    void TearDown() override
    {
        // The shutdown must come before the count, since it releases instances that tests leave
        // open, including h_.
        MdlShutdown();
        EXPECT_EQ(MdlTexCount(), 0);
        TempFolderTest::TearDown();
    }
    // A paint of the model's textures: "paint TEXTURE PATTERN..." lines.
    void WritePaint(const std::string& file, const std::string& lines)
    {
        // A failed assertion in here leaves only this helper, so the calling test carries on and
        // would then fail on the paint it could not write.
        MdgItem item;
        std::string error;
        ASSERT_EQ(MdgParseItem(std::string(kTextures) + "pnt " + file + " m.edf\n" + lines, "", &item, &error), 0)
            << error;
        const std::vector<uint8_t> b = MdgPntBytes("m.edf", item.pnts[0].textures);
        Write(file, std::string(b.begin(), b.end()));
    }
    MaterialSlot* Slot(int s) { return MdlSlotOf(h_, s); }
    int h_ = 0, rim_ = 0, lamp_ = 0, num_ = 0;
};

TEST_F(MaterialTest, FramesClampToTheTexture)
{
    // The count covers only the added frames, not the base picture, so valid frames for the rim
    // run from 0 to 2. Frame 5 therefore becomes 2 on the rim and 0 on the lamp, which has no
    // added frames.
    ASSERT_EQ(Slot(rim_)->texture->gl.frameCount, 2);
    // The all-slot call takes no slot number, so lambdas without captures adapt it to the pointer
    // type that MdlMatSetFrame already fits.
    struct Case {
        const char* what;
        int (*op)(int handle, int slot, int frame);
        int frame, wantRim, wantLamp;
    } cases[] = {
        {"all at -3 behave as 0", [](int h, int, int f) { return MdlSetFrameAll(h, f); }, -3, 0, 0},
        {"all past the frames show the last", [](int h, int, int f) { return MdlSetFrameAll(h, f); }, 5, 2, 0},
        {"one slot keeps -1", MdlMatSetFrame, -1, -1, 0},
        {"one slot past its frames", MdlMatSetFrame, 9, 2, 0},
    };
    for (const Case& c : cases) {
        // Resetting both slots keeps one case's frame from passing as the next one's result, and
        // gives the lamp its expected 0 when only the rim is set.
        MdlSetFrameAll(h_, 0);
        ASSERT_EQ(c.op(h_, rim_, c.frame), 0) << c.what;
        EXPECT_EQ(Slot(rim_)->frame, c.wantRim) << c.what;
        EXPECT_EQ(Slot(lamp_)->frame, c.wantLamp) << c.what;
    }
    // Slot numbers start at 1 and this model has three, so 0 and 4 lie just outside either end.
    EXPECT_EQ(MdlMatSetFrame(h_, 0, 1), 1);
    EXPECT_EQ(MdlMatSetFrame(h_, 4, 1), 1);
    EXPECT_EQ(MdlSetFrameAll(h_ + 1, 1), 1);
    // Starting at 7 proves that a failed lookup writes 0 instead of leaving the caller's value
    // alone.
    int slot = 7;
    EXPECT_EQ(MdlFindMaterial(&slot, h_, "num"), 1) << "material names do not count";
    EXPECT_EQ(slot, 0);
}

TEST_F(MaterialTest, EmissionShiftsAndLayers)
{
    ASSERT_NE(Slot(lamp_)->shading, nullptr);
    ASSERT_TRUE(Slot(lamp_)->shading->flags & SHD_EMISSION);
    ASSERT_EQ(MdlMatSetEmission(h_, lamp_, 0.2f, 0.3f, 0.4f), 0);
    EXPECT_EQ(Slot(lamp_)->emission[1], 0.3f);
    EXPECT_EQ(Slot(lamp_)->shading->emission[2], 0.4f) << "into the shading record";
    ASSERT_EQ(MdlMatSetEmission(h_, rim_, 1, 1, 1), 0);
    EXPECT_EQ(Slot(rim_)->emission[0], 1.0f);
    ASSERT_EQ(MdlMatSetUvOffset(h_, rim_, 0.5f, -0.25f), 0);
    EXPECT_TRUE(Slot(rim_)->uvOffsetOn);
    EXPECT_EQ(Slot(rim_)->uvOffset[1], -0.25f);
    // No slot here has layers: one-slot calls fail, all-slot calls skip.
    EXPECT_EQ(MdlMatLayerSetFrame(h_, rim_, 0, 1), 1);
    EXPECT_EQ(MdlMatSetColour(h_, rim_, 0, 1, 1, 1), 1);
    EXPECT_EQ(MdlMatAllSetFrame(h_, 0, 1), 0);
    EXPECT_EQ(MdlMatAllSetColour(h_, 0, 1, 1, 1), 0);
    // A negative layer is an error even for the all-slot call, unlike a layer that no slot has.
    EXPECT_EQ(MdlMatAllSetFrame(h_, -1, 1), 1);
    EXPECT_EQ(MdlMatAllSetColour(h_ + 1, 0, 1, 1, 1), 1);
    // An instance without live screens only needs a valid handle.
    const float camera[16] = {};
    EXPECT_EQ(MdlSetLiveScreens(h_, 60, camera, 1, 100, 30, 1, 1, 1), 0);
    EXPECT_EQ(MdlSetLiveScreens(h_ + 1, 60, camera, 1, 100, 30, 1, 1, 1), 1);
}

TEST_F(MaterialTest, RepaintingReplacesWhatThePaintHas)
{
    // The old pointers are kept for comparison only. Once a repaint replaces a texture its entry
    // may be gone, so they must not be dereferenced afterwards.
    TextureEntry* rim = Slot(rim_)->texture;
    TextureEntry* lamp = Slot(lamp_)->texture;
    ASSERT_EQ(MdlApplyPaint(h_, ""), 0);
    EXPECT_EQ(Slot(rim_)->texture, rim);
    EXPECT_EQ(Slot(lamp_)->texture, lamp);
    EXPECT_EQ(MdlApplyPaint(h_ + 1, ""), 1);

    WritePaint("p.pnt", "paint lamp solid 10 200 10\npaint W_num solid 200 100 50\n");
    // Paint names are separated by a bar, and one that cannot be found does not fail the call or
    // stop the other from applying.
    ASSERT_EQ(MdlApplyPaint(h_, "missing.pnt|p.pnt"), 0);
    EXPECT_EQ(Slot(rim_)->texture, rim) << "the paint has no rim";
    EXPECT_NE(Slot(lamp_)->texture, lamp);
    EXPECT_EQ(Slot(lamp_)->borrowed, 0);
    const TextureEntry* num = Slot(num_)->texture;
    ASSERT_TRUE(num->gl.flags & MDL_TEX_EDITABLE);
    // Red sits in the lowest byte: 200, 100, 50 are C8, 64, 32 in hex, which with full alpha reads
    // 0xFF3264C8. Index 15 below is the last pixel of the 4x4 picture.
    EXPECT_EQ(num->workPixels[0], 0xFF3264C8u) << "the painted pixels, not black";
    EXPECT_EQ(num->basePixels[15], 0xFF3264C8u);
    EXPECT_EQ(MdlTexCount(), 3) << "the replaced textures were let go";
}

// A paint entry larger than any texture the renderer makes is left out by
// name: the model still loads, or repaints, and that part keeps its own
// texture while the paint's other entries apply.
TEST_F(MaterialTest, APaintEntryTooLargeForTheRendererIsLeftOutByName)
{
    WritePaint("p.pnt", "paint rim solid 10 200 10\npaint lamp solid 10 200 10\n");
    std::string bytes = Read("p.pnt");
    // The explicit length keeps the terminating zero in the search text, so a longer name that
    // merely begins with "rim" cannot match. The sizes patched below lie at fixed distances from
    // the name, and these differ from the distances in a model file.
    const size_t at = bytes.find(std::string("rim\0", 4));
    ASSERT_NE(at, std::string::npos);
    const int32_t width = 8192, height = 65535;
    std::memcpy(&bytes[at + 100], &width, 4);
    std::memcpy(&bytes[at + 104], &height, 4);
    Write("p.pnt", bytes);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    PlatLogSetFile(log);
    int painted = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&painted, "m.edf", "p.pnt", 0), 0);
    TextureEntry* rim = Slot(rim_)->texture;
    const TextureEntry* lamp = Slot(lamp_)->texture;
    ASSERT_EQ(MdlApplyPaint(h_, "p.pnt"), 0);
    // The log is detached before the stream is closed further down, so later messages cannot go to
    // a closed file.
    PlatLogSetFile(nullptr);
    for (int inst : {painted, h_}) {
        int rimSlot = 0, lampSlot = 0;
        ASSERT_EQ(MdlFindMaterial(&rimSlot, inst, "rim"), 0);
        ASSERT_EQ(MdlFindMaterial(&lampSlot, inst, "lamp"), 0);
        EXPECT_EQ(MdlSlotOf(inst, rimSlot)->texture->width, 4) << inst;
        EXPECT_NE(MdlSlotOf(inst, lampSlot)->texture, lamp) << inst << ": the lamp is painted";
    }
    EXPECT_EQ(Slot(rim_)->texture, rim);
    // The stream was last written to, so it has to be repositioned before it can be read.
    std::rewind(log);
    std::string text;
    for (int c; (c = std::fgetc(log)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(log);
    const std::string line = "Paint p.pnt: texture \"rim\" of 8192x65535 is larger than the renderer's largest texture";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // Equal first and last positions mean a single occurrence. The check above is needed too,
    // because both searches would also agree if the line were absent.
    EXPECT_EQ(text.find(line), text.rfind(line)) << "named once for the two reads";
    MdlDelete(painted);
}

TEST_F(MaterialTest, ResourceTexturesOutliveARepaint)
{
    int resource = 0, inst = 0;
    ASSERT_EQ(MdlLoadResourceSimple(&resource, "m.edf", nullptr), 0);
    ASSERT_EQ(MdlCreateFromResource(&inst, resource), 0);
    int lamp = 0;
    ASSERT_EQ(MdlFindMaterial(&lamp, inst, "lamp"), 0);
    MaterialSlot* slot = MdlSlotOf(inst, lamp);
    // The instance holds a reference of its own on the resource's texture.
    TextureEntry* owned = slot->texture;
    // At least two references are required so that the entry outlives the repaint. Only then is it
    // valid to read its count and name afterwards.
    const int refs = owned->refCount;
    ASSERT_GE(refs, 2);
    WritePaint("p.pnt", "paint lamp solid 10 200 10\n");
    ASSERT_EQ(MdlApplyPaint(inst, "p.pnt"), 0);
    EXPECT_NE(slot->texture, owned);
    EXPECT_EQ(slot->borrowed, 0);
    EXPECT_EQ(owned->refCount, refs - 1) << "only the instance's reference is let go";
    EXPECT_EQ(std::string(owned->name), "lamp");
    ASSERT_EQ(MdlDelete(inst), 0);
    ASSERT_EQ(MdlFreeResource(resource), 0);
}

TEST_F(MaterialTest, WetFactorsOnTracksOnly)
{
    // The fixture's model is not a track, so the call is refused. The values used here all differ,
    // so swapped arguments would show up in the fields read below.
    EXPECT_EQ(MdlTrackSetWet(h_, 1, 0.35f, 0.45f, 0.8f), 1);
    Write("t.map", MdlFixtureMap("", ""));
    int track = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&track, "t.map", nullptr, 0), 0);
    ASSERT_EQ(MdlTrackSetWet(track, 1, 0.35f, 0.45f, 0.8f), 0);
    const MtlTrackWet& w = MdlFindInstance(track)->track->wet;
    EXPECT_EQ(w.wetPass, 1);
    EXPECT_EQ(w.refFactor, 0.35f);
    EXPECT_EQ(w.wetFactor, 0.45f);
    EXPECT_EQ(w.wet, 0.8f);
}

// An editable texture claiming more pixels than its file could hold, or
// sides past the renderer's largest, is refused before its pixel copies are
// made, as a model and as a resource; a line names the file.
TEST_F(MaterialTest, AnEditableTextureIsSizedAgainstItsFile)
{
    std::string bytes = MdlFixtureEdf(std::string("edf m.edf\n") + kTextures + kBody);
    const size_t at = bytes.find(std::string("W_num\0", 6));
    ASSERT_NE(at, std::string::npos);
    // 16000x16000 asks for 256 million pixels from a small file while staying within the side
    // limit. 20000x4 is only 80,000 pixels but has one side past that limit, so each case draws
    // its own message.
    const struct {
        int32_t width, height;
        const char* why;
    } cases[] = {
        {4, 4, nullptr},
        {16000, 16000, "is larger than the file can hold"},
        {20000, 4, "is larger than the renderer's largest texture"},
    };
    GlLogOpen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Patching a fresh copy keeps one case's sizes out of the next.
        std::string edf = bytes;
        std::memcpy(&edf[at + 104], &c.width, 4);
        std::memcpy(&edf[at + 108], &c.height, 4);
        Write("big.edf", edf);
        // The fixture's own textures are already counted here. An unchanged total after both
        // refusals means that nothing loaded before the bad texture was left behind.
        const int textures = MdlTexCount();
        int model = 0, resource = 0;
        const int loaded = MdlCreateFromFileSimple(&model, "big.edf", nullptr, 0);
        const int kept = MdlLoadResourceSimple(&resource, "big.edf", nullptr);
        if (!c.why) {
            // The 4x4 pixels fit the header's sizes only as written.
            EXPECT_EQ(loaded, 0);
            EXPECT_EQ(kept, 0);
            MdlDelete(model);
            MdlFreeResource(resource);
            continue;
        }
        EXPECT_NE(loaded, 0);
        EXPECT_NE(kept, 0);
        EXPECT_EQ(MdlTexCount(), textures);
        char line[200];
        // The log stays open across the cases, but the sizes in the text tie each line to its own
        // case.
        snprintf(line, sizeof line, "big.edf: texture \"W_num\" of %dx%d %s", c.width, c.height, c.why);
        EXPECT_NE(Read("e3dlog.txt").find(line), std::string::npos) << line;
    }
    GlLogClose();
}

} // namespace
