// Handle table: a count, then (handle, block) entries sorted by handle in one
// allocation that grows and shrinks by one entry at a time. Blocks are separate
// allocations so they never move while the entry array does.
#include "engine/core/handle_table.h"

#include "engine/core/debug_assert.h"
#include "engine/core/mem.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace {
struct HndEntry {
    int handle;
    void* block;
};
} // namespace

struct HandleTable {
    int count;
};

// Entries start at the first offset behind the count that suits their alignment.
static constexpr size_t kEntriesOffset = (sizeof(int) + alignof(HndEntry) - 1) / alignof(HndEntry) * alignof(HndEntry);

static HndEntry* Entries(HandleTable* t)
{
    return reinterpret_cast<HndEntry*>(reinterpret_cast<char*>(t) + kEntriesOffset);
}

static const HndEntry* Entries(const HandleTable* t)
{
    return reinterpret_cast<const HndEntry*>(reinterpret_cast<const char*>(t) + kEntriesOffset);
}

// Bytes for a table of count entries, or -1 when that is beyond an int.
static int TableBytes(long long count)
{
    const long long bytes = static_cast<long long>(kEntriesOffset) + count * static_cast<long long>(sizeof(HndEntry));
    return bytes > INT_MAX ? -1 : static_cast<int>(bytes);
}

// A table that exists holds at least one entry: removing the last one frees it.
static void HndCheck(const HandleTable* table)
{
    MRV_ASSERT(!table || table->count >= 1);
}

void* HndAdd(HandleTable*& table, int* outHandle, int size)
{
    if (outHandle)
        *outHandle = 0;
    HndCheck(table);
    const int oldCount = table ? table->count : 0;
    const int bytes = TableBytes(static_cast<long long>(oldCount) + 1);
    if (bytes < 0 || size < 0)
        return nullptr;
    HandleTable* grown = static_cast<HandleTable*>(MemRealloc(table, bytes));
    if (!grown)
        return nullptr;
    grown->count = oldCount;

    HndEntry* e = Entries(grown);
    int candidate = 1;
    int index = 0;
    while (index < oldCount && e[index].handle <= candidate) {
        candidate++;
        index++;
    }

    void* block = MemAlloc(size);
    if (!block) {
        // Keep the table exactly as it was: no entry without a block. A table
        // that did not exist before must not come into being empty.
        if (oldCount == 0) {
            MemFree(grown);
            table = nullptr;
        } else {
            table = grown; // one spare entry's room; count is unchanged
        }
        return nullptr;
    }
    std::memset(block, 0, static_cast<size_t>(size));

    std::memmove(&e[index + 1], &e[index], static_cast<size_t>(oldCount - index) * sizeof(HndEntry));
    e[index].handle = candidate;
    e[index].block = block;
    // HndFind's binary search needs the handles strictly ascending.
    MRV_ASSERT((index == 0 || e[index - 1].handle < candidate) &&
               (index == oldCount || e[index + 1].handle > candidate));
    grown->count = oldCount + 1;
    table = grown;
    if (outHandle)
        *outHandle = candidate;
    return block;
}

int HndCount(const HandleTable* table)
{
    HndCheck(table);
    return table ? table->count : 0;
}

void* HndFind(const HandleTable* table, int handle)
{
    if (!table || handle <= 0)
        return nullptr;
    HndCheck(table);
    const HndEntry* e = Entries(table);
    int lo = 0;
    int hi = table->count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (e[mid].handle == handle) {
            MRV_ASSERT(e[mid].block != nullptr);
            return e[mid].block;
        }
        if (e[mid].handle > handle)
            hi = mid;
        else
            lo = mid + 1;
    }
    return nullptr;
}

void* HndGetAt(const HandleTable* table, int index, int* outHandle)
{
    if (outHandle)
        *outHandle = 0;
    if (!table || index < 0 || index >= table->count)
        return nullptr;
    HndCheck(table);
    const HndEntry& entry = Entries(table)[index];
    MRV_ASSERT(entry.handle > 0 && entry.block != nullptr);
    if (outHandle)
        *outHandle = entry.handle;
    return entry.block;
}

void HndRemove(HandleTable*& table, int handle)
{
    if (!table || handle <= 0)
        return;
    HndCheck(table);
    HndEntry* e = Entries(table);
    const int count = table->count;
    int index = 0;
    while (index < count && e[index].handle != handle)
        index++;
    if (index == count)
        return;
    MRV_ASSERT(e[index].block != nullptr);
    MemFree(e[index].block);
    if (count == 1) {
        MemFree(table);
        table = nullptr;
        return;
    }
    std::memmove(&e[index], &e[index + 1], static_cast<size_t>(count - 1 - index) * sizeof(HndEntry));
    table->count = count - 1;
    // A failed shrink leaves the larger allocation, which is still valid.
    if (HandleTable* shrunk = static_cast<HandleTable*>(MemRealloc(table, TableBytes(count - 1))))
        table = shrunk;
}

void HndFreeAll(HandleTable*& table)
{
    if (!table)
        return;
    HndCheck(table);
    HndEntry* e = Entries(table);
    for (int i = 0; i < table->count; i++)
        MemFree(e[i].block);
    MemFree(table);
    table = nullptr;
}
