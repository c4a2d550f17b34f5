// Animation of instances without a display: key sampling and the slot
// blend, the setters and their refusals, loading from files and sets,
// skinning by bone matrices and morphing between key shapes.
#include "engine/core/rotation.h"
#include "engine/scene/mdl_animation.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_resource.h"
#include "engine/scene/mdl_texture.h"
#include "tests/engine/scene/mdl_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/model_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Two boxes: "a" at the origin and "b" one metre along x below it.
const char* kPair = "edf t.edf\n"
                    "texture t 2 2 solid 1 2 3\n"
                    "material m t 1 1 1\n"
                    "scene s\n"
                    "node a - 0 0 0\n"
                    "box a m 0 0 0 1 1 1\n"
                    "node b a 1 0 0\n"
                    "box b m 0 0 0 1 1 1\n";

// A track of identity turns moving x through the given values.
MdgTrack Slide(const std::string& node, std::vector<float> xs, float weight = 1)
{
    // Each key pairs a quaternion with a position, and {0, 0, 0, 1} is the identity turn.
    // Slide("a", {0, 10, 20}) thus gives three keys that differ only in x.
    MdgTrack t;
    t.node = node;
    t.weight = weight;
    for (float x : xs)
        t.keys.push_back({{0, 0, 0, 1}, {x, 0, 0}});
    return t;
}

MdgAnimation Anim(const std::string& name, std::vector<MdgTrack> tracks)
{
    MdgAnimation a;
    a.name = name;
    // The frame count comes from the first track, so the tracks of one animation need equally many
    // keys. It has to be read before the move below empties the vector.
    a.frames = static_cast<int32_t>(tracks.empty() ? 0 : tracks[0].keys.size());
    a.tracks = std::move(tracks);
    return a;
}

std::string Bytes(const std::vector<uint8_t>& b)
{
    // Built from a range, not from a C string, because the file contains zero bytes that would
    // otherwise cut it short.
    return std::string(b.begin(), b.end());
}

// Gives each test a fresh model system and one instance of the two-box scene, with its handle in
// h_. Load adds playing animations, the test sets positions, values or slots, and X runs the
// animation step and reads the resulting matrix.
class AnimationTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MdlInit();
        Write("t.edf", MdlFixtureEdf(kPair));
        ASSERT_EQ(MdlCreateFromFileSimple(&h_, "t.edf", nullptr, 0), 0);
    }
    void TearDown() override
    {
        // Shutting down first lets the next check catch any texture that an instance failed to
        // give back, in each test that uses this fixture.
        MdlShutdown();
        EXPECT_EQ(MdlTexCount(), 0);
        TempFolderTest::TearDown();
    }
    // Loads the animations and plays each with value 1.
    void Load(const std::vector<MdgAnimation>& anims)
    {
        Write("a.anm", Bytes(MdgAnmBytes(anims)));
        // Loading appends, so only the indices after the old count are new. The functions count
        // animations from 1, while the anims array counts from 0: index 1 is anims[0].
        const int before = MdlFindInstance(h_)->animCount;
        ASSERT_EQ(MdlLoadInstanceAnimations(h_, "a.anm"), 0);
        for (int i = before + 1; i <= MdlFindInstance(h_)->animCount; i++) {
            ASSERT_EQ(MdlAnimSetState(h_, i, 1), 0);
            ASSERT_EQ(MdlAnimSetValue(h_, i, 1), 0);
        }
    }
    // Takes a 0-based index into the first level's nodes. The public node functions count from 1,
    // so the same node is n + 1 there.
    ModelNode& Node(int n) { return MdlFindInstance(h_)->lods[0]->nodes[n]; }
    // Local x of node n after the animation step.
    float X(int n)
    {
        MdlAnimApply(MdlFindInstance(h_));
        // Element 3 of the matrix holds the x of the translation.
        return Node(n).local.m[3];
    }
    int h_ = 0;
};

TEST_F(AnimationTest, KeySamplingAcrossPositions)
{
    // Positions run from 0 to 1 over the whole animation. Three keys make two spans, so 0.25 is
    // half way through the first and gives 5, and 0.75 gives 15.
    Load({Anim("slide", {Slide("a", {0, 10, 20})}), Anim("still", {Slide("b", {7})})});
    struct Case {
        float position;
        float a, b;
    } cases[] = {{0, 0, 7}, {0.25f, 5, 7}, {0.5f, 10, 7}, {0.75f, 15, 7}, {1, 20, 7}};
    for (const Case& c : cases) {
        ASSERT_EQ(MdlAnimSetPosition(h_, 1, c.position), 0);
        ASSERT_EQ(MdlAnimSetPosition(h_, 2, c.position), 0);
        EXPECT_NEAR(X(0), c.a, 1e-4) << c.position;
        EXPECT_NEAR(X(1), c.b, 1e-4) << "one frame takes its only key at " << c.position;
    }
    EXPECT_TRUE(Node(0).draw.flags & MDL_NODE_ANIMATED);
    // Out of range and not a number: clamped, and NaN reads as the start.
    MdlAnimSetPosition(h_, 1, 7);
    EXPECT_NEAR(X(0), 20, 1e-4);
    MdlAnimSetPosition(h_, 1, std::numeric_limits<float>::quiet_NaN());
    // The setter itself has to replace NaN, since the stored position is checked before any
    // sampling takes place.
    EXPECT_EQ(MdlFindInstance(h_)->anims[0].position, 0.0f);
    EXPECT_NEAR(X(0), 0, 1e-4);
}

TEST_F(AnimationTest, RotationKeysBlendSpherically)
{
    MdgTrack t;
    t.node = "a";
    const float s = std::sin(float(M_PI) / 4), c = std::cos(float(M_PI) / 4);
    // In this engine's convention the negative z part matches a positive angle in Mat4RotateZ,
    // which the comparison below pins down. Half way, the turn has to be 45 degrees and x has to
    // be 1.
    t.keys = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, -s, c}, {2, 0, 0}}}; // 90 degrees about z
    Load({Anim("turn", {t})});
    MdlAnimSetPosition(h_, 1, 0.5f);
    MdlAnimApply(MdlFindInstance(h_));
    Mat4 want;
    Mat4Identity(&want);
    Mat4RotateZ(&want, 45);
    // These nine elements are the rotation part; 3, 7 and 11 hold the translation.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(Node(0).local.m[i], want.m[i], 1e-4) << i;
    EXPECT_NEAR(Node(0).local.m[3], 1, 1e-5);
}

TEST_F(AnimationTest, SlotsBlendHighestFirst)
{
    struct Case {
        const char* what;
        float valueA, valueB;
        int slotA, slotB; // -1: never given a slot
        // Only read when slotA is 0 or more, as no slot weight is set otherwise.
        float slotWeightA;
        float wantA, wantB; // local x of nodes a and b
    } cases[] = {
        // B alone reaches b: the first track at a node is taken whole, even
        // at weight 0.
        {"same slot, values 1 and 1: half and half", 1, 1, -1, -1, 1, 5, 3},
        {"same slot, values 1 and 0: the second adds nothing", 1, 0, -1, -1, 1, 0, 3},
        {"no slots: slot weights are not applied", 0.5f, 1, -1, -1, 1, 10.0f * 1 / 1.5f, 3},
        {"slot 1 leaves nothing to slot 0 where it has a track", 1, 1, 1, 0, 1, 0, 3},
        {"slot weight of the animation's own slot", 1, 1, 1, 0, 0.5f, 5, 3},
    };
    // A holds node a at 0 and B pulls it to 10. Equal values give 10 x 1 / 2 = 5, and values 0.5
    // and 1 give 10 x 1 / 1.5 = 6.67. With A in slot 1 at slot weight 0.5, half is left to slot 0,
    // so a becomes 0.5 x 0 + 0.5 x 10 = 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Slots and their weights stay with an instance, so each case starts from a new one. The
        // model file is still in the temporary folder and need not be written again.
        MdlShutdown();
        MdlInit();
        ASSERT_EQ(MdlCreateFromFileSimple(&h_, "t.edf", nullptr, 0), 0);
        // A has a track on "a" only; B on both nodes.
        Load({Anim("A", {Slide("a", {0})}), Anim("B", {Slide("a", {10}), Slide("b", {3})})});
        // Load has set both values to 1, so the case's values must come after it.
        MdlAnimSetValue(h_, 1, c.valueA);
        MdlAnimSetValue(h_, 2, c.valueB);
        // Even slot 0 would create the slot weights, so -1 skips the call altogether to test an
        // instance that has none.
        if (c.slotA >= 0) {
            ASSERT_EQ(MdlAnimSetSlot(h_, 1, c.slotA), 0);
        }
        if (c.slotB >= 0) {
            ASSERT_EQ(MdlAnimSetSlot(h_, 2, c.slotB), 0);
        }
        // Has to follow the slot calls, because a weight for a slot that does not exist yet is
        // refused.
        if (c.slotA >= 0) {
            ASSERT_EQ(MdlSetSlotWeight(h_, c.slotA, c.slotWeightA), 0);
        }
        EXPECT_NEAR(X(0), c.wantA, 1e-4);
        EXPECT_NEAR(X(1), c.wantB, 1e-4);
    }
}

TEST_F(AnimationTest, SettersRefuseWhatTheyCannotAddress)
{
    EXPECT_EQ(MdlAnimSetState(h_, 1, 1), 1) << "no animations yet";
    Load({Anim("A", {Slide("a", {0, 1})})});
    const int bad = h_ + 50;
    // The calls run in order while the array is being filled, before the loop checks them. The
    // last one relies on the two refused slot calls above it having created no slots.
    struct Case {
        const char* what;
        int result;
    } cases[] = {
        {"state 0", MdlAnimSetState(h_, 1, 0)},
        {"state 6", MdlAnimSetState(h_, 1, 6)},
        {"index 0", MdlAnimSetValue(h_, 0, 1)},
        {"index past the count", MdlAnimStop(h_, 2)},
        {"missing instance", MdlAnimSetPosition(bad, 1, 0.5f)},
        {"negative slot", MdlAnimSetSlot(h_, 1, -1)},
        {"slot beyond any use", MdlAnimSetSlot(h_, 1, 1 << 30)},
        {"slot weight before any slot", MdlSetSlotWeight(h_, 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, 1) << c.what;
    // Using slot 2 creates slots 0 to 2, hence the count of 3. New slots start at weight 1, so
    // assigning a slot does not dim anything by itself.
    ASSERT_EQ(MdlAnimSetSlot(h_, 1, 2), 0);
    const ModelInstance* inst = MdlFindInstance(h_);
    ASSERT_EQ(inst->blendSlotCount, 3);
    EXPECT_EQ(inst->blendWeights[0], 1.0f);
    EXPECT_EQ(MdlSetSlotWeight(h_, 3, 1), 1) << "slot number equal to the count";
    EXPECT_EQ(MdlSetSlotWeight(h_, 2, 0.25f), 0);
    // Stopping keeps position, value and slot.
    MdlAnimSetPosition(h_, 1, 0.5f);
    ASSERT_EQ(MdlAnimStop(h_, 1), 0);
    // Play state 0 is reached by stopping; MdlAnimSetState refuses 0, as the table above shows.
    EXPECT_EQ(inst->anims[0].playState, 0);
    EXPECT_EQ(inst->anims[0].position, 0.5f);
    EXPECT_EQ(inst->anims[0].blendSlot, 2);
}

TEST_F(AnimationTest, LoadingAppendsAndFindsByName)
{
    // The zero bytes are added as a counted string because a literal would end at the first of
    // them.
    Write("bad.anm", "ANX" + std::string(4, '\0'));
    EXPECT_EQ(MdlLoadInstanceAnimations(h_, "bad.anm"), 1);
    EXPECT_EQ(MdlLoadInstanceAnimations(h_, "missing.anm"), 1);
    // A file cut inside its keys is refused whole.
    const std::string full = Bytes(MdgAnmBytes({Anim("A", {Slide("a", {0, 1, 2})})}));
    Write("cut.anm", full.substr(0, full.size() - 20));
    EXPECT_EQ(MdlLoadInstanceAnimations(h_, "cut.anm"), 1);
    // None of the three refused loads may leave a partly read animation on the instance.
    EXPECT_EQ(MdlFindInstance(h_)->animCount, 0);

    // The track for "nobody" does not make the load fail. Its animation still takes index 2, which
    // is why "Brake" is found at 3 below.
    Load({Anim("Lean", {Slide("a", {1})}), Anim("ghost", {Slide("nobody", {4})})});
    int set = 0;
    Write("s.anm", Bytes(MdgAnmBytes({Anim("Brake", {Slide("b", {6})})})));
    ASSERT_EQ(MdlLoadAnimations(&set, "s.anm"), 0);
    ASSERT_EQ(MdlAttachAnimations(h_, set), 0);
    ASSERT_EQ(MdlFreeAnimations(set), 0) << "the instance keeps its own copy";
    EXPECT_EQ(MdlAttachAnimations(h_, set), 1);
    int index = -1;
    // The file spells it "Brake", so the search ignores case. A failed search writes index 0,
    // which is no valid animation.
    EXPECT_EQ(MdlFindAnimation(h_, &index, "BRAKE"), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(MdlFindAnimation(h_, &index, "none"), 1);
    EXPECT_EQ(index, 0);
    // Attaching does not go through Load, so this animation has to be started and given a value
    // here.
    MdlAnimSetState(h_, 3, 1);
    MdlAnimSetValue(h_, 3, 1);
    // 99 is a marker: the 6 expected next can only come from the animation step writing the
    // matrix.
    Node(1).local.m[3] = 99;
    EXPECT_NEAR(X(1), 6, 1e-5) << "the copied keys drive b";
    EXPECT_NEAR(X(0), 1, 1e-5);
    EXPECT_EQ(MdlFindInstance(h_)->anims[1].nodeMap[0], -1) << "a track for no node";
    // A node no playing animation reaches keeps its matrix.
    MdlAnimStop(h_, 3);
    // With animation 3 stopped, "Lean" moves only node a and "ghost" reaches none, so the 42 has
    // to survive exactly.
    Node(1).local.m[3] = 42;
    EXPECT_EQ(X(1), 42);
}

// A skinned tube of two joints, the lower half on "lower".
const char* kSkinned = "edf k.edf\n"
                       "texture t 2 2 solid 1 2 3\n"
                       "material m t 1 1 1\n"
                       "scene s\n"
                       "skin body\n"
                       "joint upper - 0 0 0\n"
                       "joint lower upper 0 -1 0\n"
                       "limb upper m 0 0 0 0 -1 0 0.1 0.1 8\n"
                       "limb lower m 0 0 0 0 -1 0 0.1 0.1 8\n";

TEST_F(AnimationTest, SkinningFollowsTheBonesOncePerFrame)
{
    Write("k.edf", MdlFixtureEdf(kSkinned));
    int k = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&k, "k.edf", nullptr, 0), 0);
    ModelInstance* inst = MdlFindInstance(k);
    ASSERT_TRUE(inst->draw.flags & MTL_INST_SKINNED);
    ModelLod* lod = inst->lods[0];
    MeshData* mesh = lod->mesh;
    int body = -1;
    for (int i = 0; i < lod->nodeCount; i++)
        if (lod->nodes[i].draw.flags & MDL_NODE_SKINNED)
            body = i;
    ASSERT_GE(body, 0);
    const ModelNode& skin = lod->nodes[body];
    ASSERT_GT(skin.deformCount, 0);
    // The skinned vertices of the level's nodes share one buffer, and skinStarts gives the node's
    // first vertex in it, three floats each. The rest positions are found through deformFirst in
    // the mesh's own array. Both pointers are taken once and read after each frame, so the buffers
    // must stay in place.
    const float* out = mesh->skinPositions + size_t(mesh->skinStarts[body]) * 3;
    const float* rest = mesh->positions + size_t(skin.deformFirst) * 3;
    // Stands for one drawn frame. The done marks are cleared first because a level already marked
    // is skipped, then the node matrices are updated before the skinning that reads them. Flag 1
    // asks for positions without normals.
    auto frame = [&](int flags) {
        lod->matricesDone = lod->skinnedDone = 0;
        MdlUpdateAllInstances();
        MdlSkinVertices(inst, flags);
    };
    // At rest the skin lies where the file put it.
    frame(0);
    for (int v = 0; v < skin.deformCount * 3; v++)
        ASSERT_NEAR(out[v], rest[v], 1e-4) << v;
    // Moving the instance moves every vertex in world space.
    ASSERT_EQ(MdlSetPosition(k, 1, 2, 3), 0);
    frame(0);
    for (int v = 0; v < skin.deformCount; v++)
        ASSERT_NEAR(out[v * 3 + 1], rest[v * 3 + 1] + 2, 1e-4) << v;
    // Turning the lower joint half a turn about z mirrors the vertices that
    // follow it alone across its joint; the top of the upper limb stays.
    ASSERT_EQ(MdlSetPosition(k, 0, 0, 0), 0);
    int lower = 0;
    ASSERT_EQ(MdlFindNode(&lower, k, "lower"), 0);
    // lower counts from 1, as the setters expect, while the indices inside the skin vertices count
    // from 0; hence the lower - 1 below.
    ASSERT_EQ(MdlSetNodeRotation(k, lower, 0, 0, 180), 0);
    frame(0);
    int moved = 0, kept = 0;
    for (int v = 0; v < skin.deformCount; v++) {
        const SkinVertex& s = skin.skin[v];
        if (s.influences == 1 && s.node[0] == lower - 1) {
            // The joint lies at y = -1. A vertex resting at -1.5 is 0.5 below it and has to end
            // 0.5 above: -1 - (-1.5 + 1) = -0.5.
            EXPECT_NEAR(out[v * 3 + 1], -1 - (rest[v * 3 + 1] + 1), 1e-4);
            moved++;
        }
        if (rest[v * 3 + 1] > -1e-4f && s.influences == 1) {
            EXPECT_NEAR(out[v * 3 + 1], rest[v * 3 + 1], 1e-4);
            kept++;
        }
    }
    // Without these counts the test would pass even if no vertex met either condition.
    EXPECT_GT(moved, 0);
    EXPECT_GT(kept, 0);
    // Once per level and frame; positions only leaves normals alone.
    float* normals = mesh->skinNormals + size_t(mesh->skinStarts[body]) * 3;
    // 123 cannot occur in a unit normal, so it shows whether the normals were written. The direct
    // call leaves skinnedDone set and must do nothing, frame(1) must skip the normals, and
    // frame(0) must replace the marker.
    normals[0] = 123;
    MdlSkinVertices(inst, 0);
    EXPECT_EQ(normals[0], 123) << "already skinned this frame";
    frame(1);
    EXPECT_EQ(normals[0], 123);
    frame(0);
    EXPECT_NE(normals[0], 123);
}

// A cloth waving with four keys at 0, 0.25, 0.5 and 0.75.
const char* kFlag = "edf f.edf\n"
                    "texture t 2 2 solid 1 2 3\n"
                    "material m t 1 1 1\n"
                    "scene s\n"
                    "node flag - 0 0 0\n"
                    "cloth flag m 0 0 0 1 1 2 2\n"
                    "wave flag 4 0.2 1\n";

TEST_F(AnimationTest, MorphKeysWrapOnlyWhenCyclic)
{
    Write("f.edf", MdlFixtureEdf(kFlag));
    int f = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&f, "f.edf", nullptr, 0), 0);
    // h_ is the plain two-box model, so both morph setters have to refuse it.
    EXPECT_EQ(MdlSetMorphWeight(h_, 0, 1), 1) << "no morph targets";
    EXPECT_EQ(MdlSetMorphCyclic(h_), 1);
    ModelInstance* inst = MdlFindInstance(f);
    ModelLod* lod = inst->lods[0];
    ModelNode& n = lod->nodes[0];
    ASSERT_TRUE(n.draw.flags & MDL_NODE_MORPH);
    const MorphTarget& t = n.morphs[0];
    ASSERT_EQ(t.keyCount, 4);
    ASSERT_NEAR(t.times[3], 0.75f, 1e-6);
    const int d = n.deformCount;
    const float* out = lod->mesh->morphPositions + size_t(lod->mesh->morphStarts[0]) * 3;
    // Expects key c blended towards key b by fr. The keys lie one after another, d vertices of
    // three floats each, so key c starts at c * d * 3. fr may exceed 1: at 1.6 the blend is -0.6
    // of c plus 1.6 of b.
    auto expectBlend = [&](int c, int b, float fr) {
        for (int e = 0; e < d * 3; e++)
            ASSERT_NEAR(out[e], (1 - fr) * t.positions[c * d * 3 + e] + fr * t.positions[b * d * 3 + e], 1e-4)
                << c << " to " << b << " by " << fr;
    };
    // Keys are 0.25 apart, so 0.1 gives 0.1 / 0.25 = 0.4, and 0.9 without wrapping gives (0.9 -
    // 0.5) / 0.25 = 1.6. A cyclic target goes from key 3 at 0.75 back to key 0 at 1, so 0.9 gives
    // 0.6. A value exactly on a key, 0.5, ends the span before it with 1.0.
    struct Case {
        bool cyclic;
        float value;
        int c, b;
        float f;
    } cases[] = {{false, 0.1f, 0, 1, 0.4f},
                 {false, 0.9f, 2, 3, 1.6f}, // extrapolated past the last key
                 {true, 0.9f, 3, 0, 0.6f},
                 {true, 0.5f, 1, 2, 1.0f}};
    // The cases that do not wrap must stay first: cyclic is switched on for the same instance and
    // is not switched off again here.
    for (const Case& c : cases) {
        if (c.cyclic) {
            ASSERT_EQ(MdlSetMorphCyclic(f), 0);
        }
        ASSERT_EQ(MdlSetMorphWeight(f, 0, c.value), 0);
        // Cleared so that the new value is worked out again, as for a new frame.
        lod->morphedDone = 0;
        MdlMorphVertices(inst, 0);
        expectBlend(c.c, c.b, c.f);
    }
    // A target the node lacks changes nothing; a node index outside fails.
    ASSERT_EQ(MdlSetMorphWeight(f, 3, 0.2f), 0);
    // 0.5 is the value set by the last case above.
    EXPECT_EQ(n.morphValue, 0.5f);
    EXPECT_EQ(MdlSetMorphWeight(f, -1, 0.2f), 0);
    EXPECT_EQ(n.morphCurrent, 0);
    // Nodes count from 1 here, so 0 is outside and 1 is the flag, nodes[0].
    EXPECT_EQ(MdlSetNodeMorph(f, 0, 0, 0.2f), 1);
    EXPECT_EQ(MdlSetNodeMorph(f, 1, 0, 0.2f), 0);
    EXPECT_EQ(n.morphValue, 0.2f);
}

} // namespace
