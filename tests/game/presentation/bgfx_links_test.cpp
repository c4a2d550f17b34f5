// Link markers against the recording stand-in for the engine: the array's
// growth and order, which primitives a direction makes, and where an update
// puts each marker.
#include "game/presentation/bgfx_links.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

// The last marker number given out; SetUp starts it at 100, so the first marker is 101 and cannot
// be mistaken for a node, link or instance number used here.
int gNext;
std::map<int, Mat4> gMatrices; // last world matrix per marker
// The answer to any request for a node's world matrix. SetUp does not reset it, so a test that
// depends on it fills it first.
Mat4 gNodeWorld;

// Spheres and boxes share this handler, so a number identifies one marker whatever its shape.
int NumberInstance(const FakeCall* c)
{
    *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = ++gNext;
    return 0;
}
// Any name in any instance is found as node 3, which lets tests check that the index is stored and
// passed on.
int NodeThree(const FakeCall* c)
{
    *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 3;
    return 0;
}
// Slot 0 is the marker and slot 1 the matrix. The contents are copied because the pointer need not
// outlive the call, and a later placement replaces the earlier one.
int KeepMatrix(const FakeCall* c)
{
    std::memcpy(gMatrices[c->slots[0].i].m, c->slots[1].p, sizeof(Mat4));
    return 0;
}
int GiveNodeWorld(const FakeCall* c)
{
    std::memcpy(const_cast<void*>(c->slots[2].p), gNodeWorld.m, sizeof(Mat4));
    return 0;
}

// Attachment records live in the code under test, outside the fixture, so both SetUp and TearDown
// empty them, each time while the fake engine is running.
class BgfxLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        BgfxFreeAttachments();
        gNext = 100;
        gMatrices.clear();
        FakeEngineSetHandler(EC_MDL_CREATE_SPHERE, NumberInstance);
        FakeEngineSetHandler(EC_MDL_CREATE_BOX, NumberInstance);
        FakeEngineSetHandler(EC_MDL_FIND_NODE, NodeThree);
        FakeEngineSetHandler(EC_MDL_SET_MATRIX, KeepMatrix);
        FakeEngineSetHandler(EC_MDL_GET_NODE_WORLD_MATRIX, GiveNodeWorld);
    }
    void TearDown() override
    {
        BgfxFreeAttachments();
        FakeEngineStop();
    }
    static Vec3 Translation(int marker)
    {
        // Matrices are stored row by row, so the translation is the last entry of the first three
        // rows. A marker that was never placed reads as the zero matrix the map creates for it.
        const Mat4& m = gMatrices[marker];
        return {m.m[3], m.m[7], m.m[11]};
    }
    // Where the marker's own +Z points in the world.
    static Vec3 ZAxis(int marker)
    {
        // The third column of the rotation is the image of the local +Z axis.
        const Mat4& m = gMatrices[marker];
        return {m.m[2], m.m[6], m.m[10]};
    }
};

void ExpectNear(const Vec3& a, const Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(BgfxLinks, ArrayGrowsTwoFourEight)
{
    const Vec3 p = {0, 0, 0};
    // Capacity expected after each add: it doubles just when a record no longer fits, so the third
    // add takes 2 to 4, the fifth 4 to 8 and the ninth 8 to 16.
    const int room[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; i++) {
        // Links start at 1 because link 0 is refused.
        ASSERT_EQ(BgfxAddAttachment(7, i + 1, "node", &p, nullptr), 0);
        EXPECT_EQ(BgfxAttachmentCapacity(), room[i]) << "after " << i + 1;
        EXPECT_EQ(BgfxAttachmentCount(), i + 1);
    }
    // Every record survived the moves.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(BgfxGetAttachment(i)->link, i + 1);
    // The bound is the record count, not the capacity: index 9 is null although there is room for
    // 16.
    EXPECT_EQ(BgfxGetAttachment(9), nullptr);
}

TEST_F(BgfxLinks, RefusesNoInstanceOrLink)
{
    const Vec3 p = {0, 0, 0};
    // The refusal has to come before any marker is made, or a sphere without a record would be
    // left behind; hence the sphere count below.
    EXPECT_EQ(BgfxAddAttachment(0, 1, "n", &p, nullptr), 1);
    EXPECT_EQ(BgfxAddAttachment(5, 0, "n", &p, nullptr), 1);
    EXPECT_EQ(BgfxAttachmentCount(), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_CREATE_SPHERE), 0);
}

TEST_F(BgfxLinks, DirectionDecidesTheBoxes)
{
    // The length must exceed 0.1 for boxes to appear: exactly 0.1 gives none and 0.2 gives a pair.
    // A zero vector counts the same as no direction.
    const Vec3 exactly = {0.1f, 0, 0}, longer = {0, 0.2f, 0}, zero = {0, 0, 0};
    struct Case {
        const Vec3* dir;
        int boxes;
    } cases[] = {{nullptr, 0}, {&zero, 0}, {&exactly, 0}, {&longer, 1}};
    const Vec3 p = {1, 2, 3};
    int link = 1;
    for (const Case& c : cases) {
        const int boxesBefore = FakeEngineCountOf(EC_MDL_CREATE_BOX);
        ASSERT_EQ(BgfxAddAttachment(9, link, "hand", &p, c.dir), 0);
        // Links are handed out from 1 in the order of adding, so link - 1 is the record's index.
        const Attachment* a = BgfxGetAttachment(link - 1);
        EXPECT_EQ(a->hasDir, c.boxes) << link;
        EXPECT_EQ(a->node, 3);
        EXPECT_NE(a->markers[BGFX_MARKER_ANCHOR_SPHERE], 0);
        EXPECT_NE(a->markers[BGFX_MARKER_TARGET_SPHERE], 0);
        EXPECT_EQ(a->markers[BGFX_MARKER_ANCHOR_BOX] != 0, c.boxes == 1);
        EXPECT_EQ(a->markers[BGFX_MARKER_TARGET_BOX] != 0, c.boxes == 1);
        // One box at the anchor and one at the target, or neither.
        EXPECT_EQ(FakeEngineCountOf(EC_MDL_CREATE_BOX) - boxesBefore, 2 * c.boxes);
        link++;
    }
    // Spheres and boxes in the marker colours and sizes, the boxes shifted
    // half their length along their own Z.
    const FakeCall* sphere = FakeEngineLastCall(EC_MDL_CREATE_SPHERE);
    // The last sphere made is the target's, so its colour is the one expected here; the anchor's
    // is counted below.
    EXPECT_FLOAT_EQ(sphere->slots[1].f, 0.015f);
    EXPECT_EQ(sphere->slots[2].i, 16);
    EXPECT_EQ(static_cast<uint32_t>(sphere->slots[3].i), 0xffff00ffu);
    const FakeCall* box = FakeEngineLastCall(EC_MDL_CREATE_BOX);
    EXPECT_FLOAT_EQ(box->slots[3].f, 0.1f);
    EXPECT_EQ(static_cast<uint32_t>(box->slots[4].i), 0xffff00ffu);
    int cyan = 0;
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* c = FakeEngineGetCall(i);
        // The colour is in slot 4 for a box and slot 3 for a sphere.
        cyan += (c->opcode == EC_MDL_CREATE_SPHERE || c->opcode == EC_MDL_CREATE_BOX) &&
                static_cast<uint32_t>(c->slots[c->opcode == EC_MDL_CREATE_BOX ? 4 : 3].i) == 0xff00ffffu;
    }
    EXPECT_EQ(cyan, 4 + 1); // an anchor sphere per record, one anchor box
}

TEST_F(BgfxLinks, RemovingTheMiddleKeepsTheOrder)
{
    const Vec3 p = {0, 0, 0}, d = {0, 0, 1};
    // Only the middle record has a direction, so it alone owns four markers, and removing it must
    // delete exactly four instances.
    for (int link = 1; link <= 3; link++)
        ASSERT_EQ(BgfxAddAttachment(4, link, "n", &p, link == 2 ? &d : nullptr), 0);
    const int deletesBefore = FakeEngineCountOf(EC_MDL_DELETE);
    EXPECT_EQ(BgfxRemoveAttachments(4, 2), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_DELETE) - deletesBefore, 4);
    ASSERT_EQ(BgfxAttachmentCount(), 2);
    EXPECT_EQ(BgfxGetAttachment(0)->link, 1);
    EXPECT_EQ(BgfxGetAttachment(1)->link, 3);
    EXPECT_EQ(BgfxAttachmentCapacity(), 4); // never shrunk
    // An unknown pair removes nothing.
    EXPECT_EQ(BgfxRemoveAttachments(4, 2), 0);
    EXPECT_EQ(BgfxRemoveAttachments(5, 1), 0);
    EXPECT_EQ(BgfxAttachmentCount(), 2);
}

TEST_F(BgfxLinks, UpdatePlacesAnchorAndTarget)
{
    // The node stands at (10, 0, 0), turned 90 degrees about Y: its +X is the
    // world's -Z.
    Mat4Identity(&gNodeWorld);
    // The rows become (0 0 1 10), (0 1 0 0) and (-1 0 0 0). The local point (1, 0, 0) then lands
    // at x = 0 + 10 and z = -1, which is the (10, 0, -1) expected below.
    gNodeWorld.m[0] = 0;
    gNodeWorld.m[2] = 1;
    gNodeWorld.m[8] = -1;
    gNodeWorld.m[10] = 0;
    gNodeWorld.m[3] = 10;
    const Vec3 pos = {1, 0, 0}, dir = {0.5f, 0, 0};
    ASSERT_EQ(BgfxAddAttachment(6, 2, "knee", &pos, &dir), 0);
    // A copy, so the marker numbers stay at hand whatever happens to the array.
    const Attachment a = *BgfxGetAttachment(0);
    const Vec3 target = {3, 4, 5}, targetDir = {0, 2, 0};
    ASSERT_EQ(BgfxUpdateAttachment(6, 2, &target, &targetDir), 0);
    EXPECT_EQ(FakeEngineLastCall(EC_MDL_GET_NODE_WORLD_MATRIX)->slots[1].i, 3);
    ExpectNear(Translation(a.markers[BGFX_MARKER_ANCHOR_SPHERE]), {10, 0, -1});
    ExpectNear(Translation(a.markers[BGFX_MARKER_ANCHOR_BOX]), {10, 0, -1});
    // The local direction (0.5, 0, 0) turns to (0, 0, -0.5) in the world and is scaled to unit
    // length for the box's axis.
    ExpectNear(ZAxis(a.markers[BGFX_MARKER_ANCHOR_BOX]), {0, 0, -1});
    ExpectNear(Translation(a.markers[BGFX_MARKER_TARGET_SPHERE]), target);
    // The target direction is already in world space: (0, 2, 0) is only normalised, not turned by
    // the node.
    ExpectNear(ZAxis(a.markers[BGFX_MARKER_TARGET_BOX]), {0, 1, 0});

    // A zero target direction hides the target box and leaves it where it was.
    const Vec3 none = {0, 0, 0};
    const int moves = FakeEngineCountOf(EC_MDL_SET_MATRIX);
    ASSERT_EQ(BgfxUpdateAttachment(6, 2, &target, &none), 0);
    // The three moves are the two anchor markers and the target sphere.
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_SET_MATRIX) - moves, 3);
    const FakeCall* hide = FakeEngineLastCall(EC_MDL_SET_HIDDEN);
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->slots[0].i, a.markers[BGFX_MARKER_TARGET_BOX]);
    EXPECT_EQ(hide->slots[1].i, 1);

    // An unknown pair asks the engine nothing.
    const int calls = FakeEngineCallCount();
    EXPECT_EQ(BgfxUpdateAttachment(6, 9, &target, nullptr), 0);
    EXPECT_EQ(FakeEngineCallCount(), calls);
}

TEST_F(BgfxLinks, ShowAndHideActOnTheFirstRecordOfThePair)
{
    const Vec3 p = {0, 0, 0};
    ASSERT_EQ(BgfxAddAttachment(8, 1, "n", &p, nullptr), 0);
    ASSERT_EQ(BgfxAddAttachment(8, 1, "n", &p, nullptr), 0);
    // Both records answer to the same pair, so only the marker numbers can show which of them was
    // acted on.
    const Attachment first = *BgfxGetAttachment(0);
    const int before = FakeEngineCallCount();
    EXPECT_EQ(BgfxHideAttachments(8, 1), 0);
    std::vector<int> hidden;
    // Looks just at calls made since the hide began, keeping their order.
    for (int i = before; i < FakeEngineCallCount(); i++) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode == EC_MDL_SET_HIDDEN && c->slots[1].i == 1)
            hidden.push_back(c->slots[0].i);
    }
    // The two spheres of the first record; its absent boxes are handle 0,
    // which the engine refuses.
    std::vector<int> expect(first.markers, first.markers + 4);
    // Comparing whole lists proves the order too, and that no marker of the second record was
    // touched.
    EXPECT_EQ(hidden, expect);
    EXPECT_EQ(BgfxShowAttachments(8, 1), 0);
    EXPECT_EQ(FakeEngineLastCall(EC_MDL_SET_HIDDEN)->slots[1].i, 0);
}

} // namespace
