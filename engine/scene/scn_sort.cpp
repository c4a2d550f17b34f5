// The draw-list order (texture runs nearest first, blended far to near) and
// the render statistics.
#include "engine/scene/scn_cull.h"

#include "engine/core/debug_assert.h"
#include "engine/render/mtl_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

static const MeshChunk* Entry(const void* p)
{
    return *static_cast<MeshChunk* const*>(p);
}

int ScnCompareByKeyDepth(const void* pa, const void* pb)
{
    const MeshChunk *a = Entry(pa), *b = Entry(pb);
    if (a->textureKey != b->textureKey)
        return a->textureKey < b->textureKey ? -1 : 1;
    return b->depth > a->depth ? -1 : 1;
}

static int AdjustedClass(const MeshChunk* c)
{
    if (c->draw.drawClass == 0)
        return 0;
    return (c->draw.flags & MTL_CHUNK_STATIC) ? 1 : c->draw.drawClass + 1;
}

int ScnCompareDrawOrder(const void* pa, const void* pb)
{
    const MeshChunk *a = Entry(pa), *b = Entry(pb);
    const int ca = AdjustedClass(a), cb = AdjustedClass(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 3) // blended: far to near
        return a->depth > b->depth ? -1 : 1;
    if (a->textureKey == b->textureKey) {
        const int fa = a->draw.flags & 7, fb = b->draw.flags & 7;
        if (fa != fb)
            return fa > fb ? -1 : 1;
        return a->depth < b->depth ? -1 : 1;
    }
    const int la = a->draw.flags & 0x10, lb = b->draw.flags & 0x10;
    if (la != lb)
        return la == 0 ? -1 : 1;
    if (a->groupDepth != b->groupDepth)
        return a->groupDepth < b->groupDepth ? -1 : 1;
    return a->textureKey < b->textureKey ? -1 : 1;
}

static void Swap(char* a, char* b, size_t size)
{
    for (size_t k = 0; k < size; k++)
        std::swap(a[k], b[k]);
}

// Quicksort with a median-of-three pivot, recursing into the smaller part so
// that the stack stays shallow. Both scans stop on elements equal to the
// pivot, so runs of equal keys split evenly instead of going quadratic.
void ScnSortRange(void* firstP, void* endP, size_t size, ScnComparator cmp)
{
    char* first = static_cast<char*>(firstP);
    char* end = static_cast<char*>(endP);
    while (end - first > static_cast<ptrdiff_t>(size)) {
        const size_t n = static_cast<size_t>(end - first) / size;
        char* mid = first + (n / 2) * size;
        char* last = end - size;
        if (cmp(mid, first) < 0)
            Swap(mid, first, size);
        if (cmp(last, mid) < 0) {
            Swap(last, mid, size);
            if (cmp(mid, first) < 0)
                Swap(mid, first, size);
        }
        Swap(first, mid, size); // the median becomes the pivot at first
        char* i = first + size;
        char* j = last;
        for (;;) {
            while (i <= j && cmp(i, first) < 0)
                i += size;
            while (i <= j && cmp(first, j) < 0)
                j -= size;
            if (i >= j)
                break;
            Swap(i, j, size);
            i += size;
            j -= size;
        }
        if (j != first)
            Swap(first, j, size);
        // [first, j) before the pivot, [j + size, end) after it.
        char* right = j + size;
        if (j - first < end - right) {
            ScnSortRange(first, j, size, cmp);
            first = right;
        } else {
            ScnSortRange(right, end, size, cmp);
            end = j;
        }
    }
}

void ScnSortList(void* array, size_t count, size_t size, ScnComparator cmp)
{
    ScnSortRange(array, static_cast<char*>(array) + count * size, size, cmp);
}

// The draw-list sorts run over compact copies of the fields the two
// comparators read, with the comparators inlined: the same quicksort steps and
// the same answers give the same order as sorting the chunk pointers with
// ScnCompareByKeyDepth and ScnCompareDrawOrder, ties included, without a
// cache miss per comparison.
namespace {

struct SortEntry {
    int32_t key;
    float depth;
    float groupDepth;
    int32_t drawClass; // as AdjustedClass gives it
    uint32_t flags;    // the chunk flags the draw order reads
    MeshChunk* chunk;
};

struct ByKeyDepthFields {
    bool operator()(const SortEntry& a, const SortEntry& b) const // a goes first
    {
        if (a.key != b.key)
            return a.key < b.key;
        return b.depth > a.depth;
    }
};

// Both orders packed into one unsigned number per entry, compared in one
// step: the comparators' answers exactly, for every pair, whenever no depth
// is a NaN, the classes fit their two bits and (for the draw order) every
// chunk of a key shares the layer bit; otherwise the field comparators run.
__extension__ typedef unsigned __int128 PackedOrder;

struct PackedEntry {
    PackedOrder order;
    int64_t index; // into the collected entries
};

struct ByPackedOrder {
    bool operator()(const PackedEntry& a, const PackedEntry& b) const { return a.order < b.order; }
};

// Key and depth fill 64 bits: the first sort moves half the bytes and
// compares once.
struct KeyDepthEntry {
    uint64_t order;
    int64_t index;
};

struct ByKeyDepthOrder {
    bool operator()(const KeyDepthEntry& a, const KeyDepthEntry& b) const { return a.order < b.order; }
};

// A float's bits as an unsigned number of the same order; -0 counts as +0.
uint32_t OrderedBits(float v)
{
    const float d = v + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &d, 4);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

uint32_t OrderedKey(int32_t key)
{
    return static_cast<uint32_t>(key) ^ 0x80000000u;
}

// Key, then depth.
uint64_t KeyDepthOrder(const SortEntry& e)
{
    return (static_cast<uint64_t>(OrderedKey(e.key)) << 32) | OrderedBits(e.depth);
}

// From the top: class (2 bits); blended: depth, far first; else the layer
// bit, group depth, key, the three flag bits highest first, depth.
PackedOrder DrawOrder(const SortEntry& e)
{
    const PackedOrder cls = static_cast<PackedOrder>(e.drawClass) << 126;
    if (e.drawClass == 3)
        return cls | (static_cast<PackedOrder>(~OrderedBits(e.depth)) << 93);
    return cls | (static_cast<PackedOrder>((e.flags & 0x10) ? 1 : 0) << 125) |
           (static_cast<PackedOrder>(OrderedBits(e.groupDepth)) << 93) |
           (static_cast<PackedOrder>(OrderedKey(e.key)) << 61) | (static_cast<PackedOrder>(7 - (e.flags & 7)) << 58) |
           (static_cast<PackedOrder>(OrderedBits(e.depth)) << 26);
}

struct ByDrawOrder {
    bool operator()(const SortEntry& a, const SortEntry& b) const
    {
        if (a.drawClass != b.drawClass)
            return a.drawClass < b.drawClass;
        if (a.drawClass == 3)
            return a.depth > b.depth;
        if (a.key == b.key) {
            const unsigned fa = a.flags & 7, fb = b.flags & 7;
            if (fa != fb)
                return fa > fb;
            return a.depth < b.depth;
        }
        const unsigned la = a.flags & 0x10, lb = b.flags & 0x10;
        if (la != lb)
            return la == 0;
        if (a.groupDepth != b.groupDepth)
            return a.groupDepth < b.groupDepth;
        return a.key < b.key;
    }
};

// ScnSortRange step for step, over typed elements.
template <typename Entry, typename Before> void SortEntries(Entry* first, Entry* end, Before before)
{
    while (end - first > 1) {
        const ptrdiff_t n = end - first;
        Entry* mid = first + n / 2;
        Entry* last = end - 1;
        if (before(*mid, *first))
            std::swap(*mid, *first);
        if (before(*last, *mid)) {
            std::swap(*last, *mid);
            if (before(*mid, *first))
                std::swap(*mid, *first);
        }
        std::swap(*first, *mid);
        Entry* i = first + 1;
        Entry* j = last;
        for (;;) {
            while (i <= j && before(*i, *first))
                i++;
            while (i <= j && before(*first, *j))
                j--;
            if (i >= j)
                break;
            std::swap(*i, *j);
            i++;
            j--;
        }
        if (j != first)
            std::swap(*first, *j);
        Entry* right = j + 1;
        if (j - first < end - right) {
            SortEntries(first, j, before);
            first = right;
        } else {
            SortEntries(right, end, before);
            end = j;
        }
    }
}

std::vector<SortEntry> gSortEntries;
std::vector<SortEntry> gCollected;
std::vector<PackedEntry> gPacked;
std::vector<KeyDepthEntry> gKeyDepth;

// Sorts the entries by their packed order.
template <typename Packed, typename Before, typename Order>
void SortPacked(SortEntry* e, int n, Packed* p, Before before, Order order)
{
    for (int i = 0; i < n; i++)
        p[i] = {order(e[i]), i};
    std::copy(e, e + n, gCollected.begin());
    SortEntries(p, p + n, before);
    for (int i = 0; i < n; i++)
        e[i] = gCollected[static_cast<size_t>(p[i].index)];
}

} // namespace

void ScnSortDrawList()
{
    MeshChunk** list = gDrawList.chunks;
    const int n = gDrawList.count;
    MRV_ASSERT(n >= 0 && n <= gDrawList.capacity && (n == 0 || list != nullptr));
    if (n == 0)
        return;
    gSortEntries.resize(static_cast<size_t>(n));
    gCollected.resize(static_cast<size_t>(n));
    gPacked.resize(static_cast<size_t>(n));
    gKeyDepth.resize(static_cast<size_t>(n));
    SortEntry* e = gSortEntries.data();
    bool packed = true;
    for (int i = 0; i < n; i++) {
        const MeshChunk* c = list[i];
        e[i] = {c->textureKey, c->depth, c->groupDepth, AdjustedClass(c), static_cast<uint32_t>(c->draw.flags) & 0x17u,
                list[i]};
        packed = packed && !std::isnan(c->depth) && e[i].drawClass >= 0 && e[i].drawClass <= 3;
    }
    if (packed)
        SortPacked(e, n, gKeyDepth.data(), ByKeyDepthOrder(), KeyDepthOrder);
    else
        SortEntries(e, e + n, ByKeyDepthFields());
    for (int i = 0; i < n;) {
        int j = i;
        const float groupDepth = e[i].depth;
        const unsigned layer = e[i].flags & 0x10;
        for (; j < n && e[j].key == e[i].key; j++) {
            e[j].groupDepth = groupDepth;
            e[j].chunk->groupDepth = groupDepth;
            packed = packed && (e[j].flags & 0x10) == layer;
        }
        i = j;
    }
    if (packed)
        SortPacked(e, n, gPacked.data(), ByPackedOrder(), DrawOrder);
    else
        SortEntries(e, e + n, ByDrawOrder());
    for (int i = 0; i < n; i++)
        list[i] = e[i].chunk;
}

int ScnEnableStats(int on)
{
    gRenderStats.enabled = on;
    return 0;
}

void ScnResetStats()
{
    MtlResetStats();
    gRenderTriangles = 0;
}

void ScnCountListTriangles()
{
    if (!gRenderStats.enabled)
        return;
    for (int i = 0; i < gDrawList.count; i++)
        gRenderTriangles += gDrawList.chunks[i]->draw.range.triangleCount;
}

int ScnQueryStats(int* triangles, int batches[3], int* heightmapBatches, int* textureSwitches, int textures[3])
{
    if (!gRenderStats.enabled)
        return 1;
    *triangles = gRenderTriangles;
    for (int k = 0; k < 3; k++)
        batches[k] = gRenderStats.batches[k];
    *heightmapBatches = gRenderStats.heightmapBatches;
    *textureSwitches = gRenderStats.textureSwitches;
    const RenderStats& s = gRenderStats;
    if (s.textures[0] + s.textures[1] + s.textures[2] != s.distinctCount)
        return 1;
    for (int k = 0; k < 3; k++)
        textures[k] = s.textures[k];
    return 0;
}
