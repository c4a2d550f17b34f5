/*
 * Pins down a table that hands out memory blocks under small integer handles. A null pointer
 * stands for the empty table: the first add creates one, and removing the last entry or freeing
 * everything sets the caller's pointer back to null. Entries read by index come in ascending
 * handle order, so the tests can compare a whole table with a plain list. The last test makes
 * allocations fail on purpose.
 */
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// The handles in index order; the -1 would show up in the list if HndGetAt left its out value
// unwritten.
std::vector<int> Handles(const HandleTable* t)
{
    std::vector<int> out;
    for (int i = 0; i < HndCount(t); i++) {
        int h = -1;
        HndGetAt(t, i, &h);
        out.push_back(h);
    }
    return out;
}

// Starts from null, so the entries get handles 1 to n; the caller frees the table.
HandleTable* TableWith(int n)
{
    HandleTable* t = nullptr;
    for (int i = 0; i < n; i++) {
        int h = 0;
        HndAdd(t, &h, 8);
    }
    return t;
}
} // namespace

TEST(HandleTable, FirstAddGivesHandleOne)
{
    HandleTable* t = nullptr;
    int h = 0;
    ASSERT_NE(HndAdd(t, &h, 4), nullptr);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(HndCount(t), 1);
    HndFreeAll(t);
    EXPECT_EQ(t, nullptr);
}

TEST(HandleTable, SmallestFreeHandleIsReused)
{
    struct Case {
        int start;
        std::vector<int> remove;
        int expect;
        std::vector<int> after;
    };
    const Case cases[] = {
        {3, {2}, 2, {1, 2, 3}},       // a hole in the middle
        {5, {3, 4}, 3, {1, 2, 3, 5}}, // {1,2,5} gives 3
        {3, {1}, 1, {1, 2, 3}},       // {2,3} gives 1 at index 0
        {3, {}, 4, {1, 2, 3, 4}},     // full range gives the next
    };
    for (const Case& c : cases) {
        HandleTable* t = TableWith(c.start);
        for (int r : c.remove)
            HndRemove(t, r);
        int h = 0;
        ASSERT_NE(HndAdd(t, &h, 8), nullptr);
        EXPECT_EQ(h, c.expect);
        EXPECT_EQ(Handles(t), c.after);
        HndFreeAll(t);
    }
}

TEST(HandleTable, BlocksAreZeroedAndStayPut)
{
    HandleTable* t = nullptr;
    int h1 = 0;
    unsigned char* b1 = static_cast<unsigned char*>(HndAdd(t, &h1, 64));
    // Dirty the block before it is given back, so that reused memory which was not cleared shows
    // up as 0xAB below.
    for (int i = 0; i < 64; i++)
        b1[i] = 0xAB;
    HndRemove(t, h1);
    int h = 0;
    unsigned char* b = static_cast<unsigned char*>(HndAdd(t, &h, 64));
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(b[i], 0) << i;
    // The entry array moves as the table grows; the blocks do not.
    for (int i = 0; i < 100; i++) {
        int other = 0;
        HndAdd(t, &other, 8);
    }
    EXPECT_EQ(HndFind(t, h), b);
    HndFreeAll(t);
}

TEST(HandleTable, FindAndGetAtRejectBadHandlesAndIndices)
{
    EXPECT_EQ(HndFind(nullptr, 1), nullptr);
    HandleTable* t = TableWith(3);
    for (int bad : {0, -1, 4})
        EXPECT_EQ(HndFind(t, bad), nullptr) << bad;
    for (int h = 1; h <= 3; h++)
        EXPECT_NE(HndFind(t, h), nullptr);
    for (int index : {-1, 3}) {
        int h = 99;
        // The 99 proves that a refused index resets the handle to 0.
        EXPECT_EQ(HndGetAt(t, index, &h), nullptr);
        EXPECT_EQ(h, 0);
    }
    EXPECT_NE(HndGetAt(t, 0, nullptr), nullptr);
    HndFreeAll(t);
}

TEST(HandleTable, RemovingLastEntryFreesTable)
{
    HandleTable* t = TableWith(2);
    HndRemove(t, 7); // absent: nothing changes
    HndRemove(t, 0);
    EXPECT_EQ(Handles(t), (std::vector<int>{1, 2}));
    HndRemove(t, 1);
    HndRemove(t, 2);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(HndCount(t), 0);
    int h = 0;
    HndAdd(t, &h, 1);
    EXPECT_EQ(h, 1);
    HndFreeAll(t);
    HndFreeAll(t); // null table: nothing happens
}

TEST(HandleTable, FailedAllocationLeavesTableIntact)
{
    // Growth of the entry array fails.
    HandleTable* t = TableWith(2);
    int h = 5;
    // The argument is how many allocations still succeed: 0 fails the very next one, 1 lets one
    // through first, and -1 ends the failing.
    MemFailAfter(0);
    EXPECT_EQ(HndAdd(t, &h, 8), nullptr);
    MemFailAfter(-1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(Handles(t), (std::vector<int>{1, 2}));

    // The array grows but the block cannot be had: no entry without a block.
    MemFailAfter(1);
    EXPECT_EQ(HndAdd(t, &h, 8), nullptr);
    MemFailAfter(-1);
    EXPECT_EQ(Handles(t), (std::vector<int>{1, 2}));
    HndFreeAll(t);

    // A table that did not exist before is not left behind empty.
    MemFailAfter(1);
    EXPECT_EQ(HndAdd(t, &h, 8), nullptr);
    MemFailAfter(-1);
    EXPECT_EQ(t, nullptr);

    // A negative size is refused before any table is created.
    EXPECT_EQ(HndAdd(t, &h, -1), nullptr);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(h, 0);
}
