// Trails.
#include "engine/scene/fx_trails.h"

#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/mtl_passes.h"
#include "engine/render/tex_object.h"
#include "engine/scene/fx_quads.h"
#include "engine/scene/lights.h"
#include "engine/scene/scn_view.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Halvings of an axis before a cell is no longer than the cell size; past
// this the box or cell size is out of any sensible range.
constexpr int kMaxSplits = 30;

// Every entry starts zeroed and so unused. A set's number is its index plus one, which keeps 0
// free to mean none. Nodes and segments refer to each other by index, not by pointer, so a
// TrailSet can be built elsewhere and copied in whole.
struct {
    TrailSet sets[FX_TRAIL_SETS];
} sTrail;

TrailSet* SetAt(int set)
{
    return set >= 1 && set <= FX_TRAIL_SETS && sTrail.sets[set - 1].used ? &sTrail.sets[set - 1] : nullptr;
}

Vec3 At(const float* v)
{
    return Vec3{v[0], v[1], v[2]};
}

void Store(float* out, const Vec3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Splits of each axis and the node count of the complete tree; 1 past the
// caps.
int CountNodes(const float* extent, float cell, int splits[3], int* outNodes)
{
    int deepest = 0;
    for (int a = 0; a < 3; a++) {
        float e = extent[a];
        splits[a] = 0;
        // An extent of 100 with a cell of 30 is halved twice (50, 25); an extent equal to the cell
        // is not split. An infinite extent never shrinks and ends at kMaxSplits.
        while (e > cell) {
            if (++splits[a] > kMaxSplits)
                return 1;
            e /= 2;
        }
        deepest = splits[a] > deepest ? splits[a] : deepest;
    }
    // Level d has 2^min(d, splits) nodes along each axis: splits of 2, 1 and 0 give 1 + 4 + 8 =
    // 13. A level is at most eight times the one before, so the cap ends the sum long before it
    // could overflow.
    long long total = 0;
    for (int d = 0; d <= deepest; d++) {
        long long level = 1;
        for (int a = 0; a < 3; a++)
            level <<= (d < splits[a] ? d : splits[a]);
        total += level;
        if (total > FX_TRAIL_MAX_NODES)
            return 1;
    }
    *outNodes = static_cast<int>(total);
    return 0;
}

void SetBox(TrailNode* n, const float* lo, const float* hi)
{
    // Bit 0 of the corner number picks x, bit 1 y and bit 2 z, so corner 0 is the minimum and
    // corner 7 the maximum. Inside relies on those two.
    for (int c = 0; c < 8; c++) {
        n->corners[c][0] = (c & 1) ? hi[0] : lo[0];
        n->corners[c][1] = (c & 2) ? hi[1] : lo[1];
        n->corners[c][2] = (c & 4) ? hi[2] : lo[2];
    }
}

// Builds the node at the next free index, pre-order; its index. An axis is
// split while its extent exceeds the cell size: left[a] more times, as
// counted for the array.
int Build(TrailSet* t, int parent, const float* lo, const float* hi, const int* left, int* next)
{
    // The index is taken before the children are built, so the root is node 0, where FindLeaf and
    // CollectNode start.
    const int index = (*next)++;
    TrailNode* n = &t->nodes[index];
    SetBox(n, lo, hi);
    n->parent = parent;
    // Empty links are -1 because 0 is a real slot and a real node.
    n->head = -1;
    for (int& c : n->children)
        c = -1;
    int split[3];
    int any = 0;
    int below[3];
    // Each axis uses up one of its remaining splits per level; an axis that has run out keeps its
    // full extent in all the levels below.
    for (int a = 0; a < 3; a++) {
        split[a] = left[a] > 0;
        below[a] = left[a] - split[a];
        any |= split[a];
    }
    n->leaf = !any;
    if (n->leaf)
        return index;
    // An axis that is not split runs through index 0 only, so the child entries for its upper half
    // stay -1.
    for (int i = 0; i <= split[0]; i++)
        for (int j = 0; j <= split[1]; j++)
            for (int k = 0; k <= split[2]; k++) {
                const int half[3] = {i, j, k};
                float clo[3], chi[3];
                // Both halves take the same midpoint, so neighbouring cells share a face and leave
                // no gap between them.
                for (int a = 0; a < 3; a++) {
                    const float mid = (lo[a] + hi[a]) / 2;
                    clo[a] = split[a] && half[a] ? mid : lo[a];
                    chi[a] = split[a] && !half[a] ? mid : hi[a];
                }
                const int child = Build(t, index, clo, chi, below, next);
                // Build may not move the array: it was sized up front.
                t->nodes[index].children[4 * i + 2 * j + k] = child;
            }
    return index;
}

int Inside(const TrailNode& n, const Vec3& p)
{
    // Both bounds are inclusive, so a point on a shared face is inside both cells. A NaN
    // coordinate fails the comparisons and lies in none.
    return p.x >= n.corners[0][0] && p.x <= n.corners[7][0] && p.y >= n.corners[0][1] && p.y <= n.corners[7][1] &&
           p.z >= n.corners[0][2] && p.z <= n.corners[7][2];
}

int FindLeaf(const TrailSet* t, int node, const Vec3& p)
{
    const TrailNode& n = t->nodes[node];
    if (!Inside(n, p))
        return -1;
    if (n.leaf)
        return node;
    // The first child that holds the point wins; lower halves come first, so a point on a dividing
    // plane is filed on the lower side.
    for (int c : n.children) {
        if (c < 0)
            continue;
        const int found = FindLeaf(t, c, p);
        if (found >= 0)
            return found;
    }
    return -1;
}

void AddCounts(TrailSet* t, int node, int delta)
{
    // The change is carried up to the root, so that each ancestor's count covers its whole subtree
    // and CollectNode can skip empty branches.
    for (int n = node; n >= 0; n = t->nodes[n].parent)
        t->nodes[n].count += delta;
}

// Takes the slot out of its cell's doubly linked list without walking the list. A slot filed
// nowhere is left alone, so callers need not check first.
void Unlink(TrailSet* t, int slot)
{
    TrailQuad& s = t->segments[slot];
    if (s.cell < 0)
        return;
    if (s.prev >= 0)
        t->segments[s.prev].next = s.next;
    else
        t->nodes[s.cell].head = s.next;
    if (s.next >= 0)
        t->segments[s.next].prev = s.prev;
    // The counts must change before cell is reset, since cell is where the walk to the root
    // begins.
    AddCounts(t, s.cell, -1);
    s.cell = s.prev = s.next = -1;
}

// Puts the slot at the head of the leaf's list, so the latest filed is collected first. The slot
// must be unlinked beforehand: its old links are overwritten here.
void Link(TrailSet* t, int slot, int leaf)
{
    TrailQuad& s = t->segments[slot];
    TrailNode& n = t->nodes[leaf];
    s.prev = -1;
    s.next = n.head;
    if (n.head >= 0)
        t->segments[n.head].prev = slot;
    n.head = slot;
    s.cell = leaf;
    AddCounts(t, leaf, 1);
}

void ClearSlot(TrailSet* t, int slot)
{
    // Unlinking comes before the wipe because it reads the links that the wipe destroys.
    Unlink(t, slot);
    std::memset(&t->segments[slot], 0, sizeof(TrailQuad));
    t->segments[slot].prev = t->segments[slot].next = t->segments[slot].cell = -1;
}

// Works out the quad's corners, colours and texture coordinates in place, then files the slot by
// its midpoint. When no cell holds the midpoint the data stays written, but with a tree only
// linked slots are collected.
int AddSegment(TrailSet* t, int slot, const TrailPoint& p)
{
    TrailQuad& s = t->segments[slot];
    const Vec3 start = At(p.start), end = At(p.end);
    Vec3 d1 = {end.x - start.x, end.y - start.y, end.z - start.z};
    Vec3Normalize(&d1, &d1);
    Vec3 d0 = d1;
    // The start's cross-section follows the previous segment's direction, the one that segment
    // used for its own end. With equal up vectors and widths the two edges coincide at a bend.
    if (p.hasPrevious) {
        d0 = {start.x - p.previous[0], start.y - p.previous[1], start.z - p.previous[2]};
        Vec3Normalize(&d0, &d0);
    }
    const Vec3 up0 = At(p.startUp), up1 = At(p.endUp);
    Vec3 side0, side1;
    // The sides are not normalised: up must be of unit length and at right angles to the direction
    // for the quad to have its full width.
    Vec3Cross(&side0, &up0, &d0);
    Vec3Cross(&side1, &up1, &d1);
    const float h0 = p.startWidth / 2, h1 = p.endWidth / 2;
    const Vec3 corners[4] = {{start.x + side0.x * h0, start.y + side0.y * h0, start.z + side0.z * h0},
                             {start.x - side0.x * h0, start.y - side0.y * h0, start.z - side0.z * h0},
                             {end.x + side1.x * h1, end.y + side1.y * h1, end.z + side1.z * h1},
                             {end.x - side1.x * h1, end.y - side1.y * h1, end.z - side1.z * h1}};
    for (int c = 0; c < 4; c++)
        Store(s.corners[c], corners[c]);
    s.startColour = p.startColour;
    s.endColour = p.endColour;
    std::memcpy(s.startUp, p.startUp, sizeof(s.startUp));
    std::memcpy(s.endUp, p.endUp, sizeof(s.endUp));
    // Texture v follows the distance along the path: with a textureLength of 20, a segment at
    // distance 10 and 5 long runs from 0.5 to 0.75, and the next one carries on from 0.75.
    const float vs = p.distance / t->textureLength, ve = (p.distance + p.length) / t->textureLength;
    const float uv[4][2] = {{1, vs}, {0, vs}, {1, ve}, {0, ve}};
    std::memcpy(s.uv, uv, sizeof(uv));
    s.used = 1;
    if (!t->nodes)
        return 0;
    // Only the midpoint decides the cell, so a segment is on one list at most and is never
    // collected twice.
    const Vec3 mid = {(start.x + end.x) / 2, (start.y + end.y) / 2, (start.z + end.z) / 2};
    const int leaf = FindLeaf(t, 0, mid);
    // A rewritten slot may still be filed under its former place; without the unlink it would go
    // on being drawn from that cell.
    if (leaf < 0) {
        Unlink(t, slot);
        return 1;
    }
    // A slot that stays in its cell keeps its position in the list, and the counts need no update.
    if (leaf != s.cell) {
        Unlink(t, slot);
        Link(t, slot, leaf);
    }
    return 0;
}

// Clears segment links, list heads and counts together instead of unlinking slot by slot; doing
// only one side would leave lists pointing at wiped slots. The cells' boxes and child links stay,
// so the tree can be filled again.
void Reset(TrailSet* t)
{
    for (int i = 0; i < t->capacity; i++) {
        std::memset(&t->segments[i], 0, sizeof(TrailQuad));
        t->segments[i].prev = t->segments[i].next = t->segments[i].cell = -1;
    }
    for (int n = 0; n < t->nodeCount; n++) {
        t->nodes[n].count = 0;
        t->nodes[n].head = -1;
    }
}

int Culled(const TrailNode& n, const SceneView* v)
{
    // A box is dropped only when all eight corners lie behind the same plane. One that is outside
    // without meeting this test is kept, which costs some drawing but loses nothing visible.
    for (const Plane& p : v->planes) {
        int behind = 0;
        for (const auto& c : n.corners)
            behind += p.a * c[0] + p.b * c[1] + p.c * c[2] + p.d < 0;
        if (behind == 8)
            return 1;
    }
    return 0;
}

void CollectNode(const TrailSet* t, int node, const SceneView* v, std::vector<int>* out)
{
    const TrailNode& n = t->nodes[node];
    // The count is tested first, which spares empty subtrees the plane tests.
    if (n.count <= 0 || Culled(n, v))
        return;
    if (n.leaf) {
        for (int s = n.head; s >= 0; s = t->segments[s].next)
            out->push_back(s);
        return;
    }
    for (int c : n.children)
        if (c >= 0)
            CollectNode(t, c, v, out);
}

// With a tree the slots come out cell by cell, without one in slot order, which is then also the
// order of blending.
void Collect(const TrailSet* t, const SceneView* v, std::vector<int>* out)
{
    out->clear();
    if (t->nodes) {
        CollectNode(t, 0, v, out);
        return;
    }
    for (int i = 0; i < t->capacity; i++)
        if (t->segments[i].used)
            out->push_back(i);
}

void MakeTexture(TrailSet* t)
{
    // Does nothing without a GL context or when a texture exists, so both creation and a context
    // change can call it. The pixels are kept for the next context.
    if (!gGlState || !t->pixels || t->texture)
        return;
    GLuint tex = 0;
    if (TexCreate2D(&tex, t->width, t->height, t->pixels, TEX_CLAMP_S, TEX_MIP_NONE, TEX_PIXELS_RGBA, 0) == 0)
        t->texture = tex;
}

void FreeSet(TrailSet* t)
{
    if (gGlState && t->texture)
        TexDelete(t->texture);
    FxQuadsFree(&t->buffer);
    MemFree(t->nodes);
    MemFree(t->pixels);
    MemFree(t->segments);
    // Zeroing clears used, which gives the set's number back for a later create.
    std::memset(t, 0, sizeof(*t));
}

void Draw(TrailSet* t, const SceneView* view, GLuint shadow)
{
    GlExtProcs& gl = gGlProcs;
    const ViewCamera* camera = view->camera;
    GlSetLighting(1);
    GlSetBlend(1);
    GlSetAlphaTest(0, 0);
    // With depth writes off, overlapping quads blend instead of hiding one another.
    GlSetDepthWriteOff(1);
    Mat4 modelview;
    // glLoadMatrixf reads its matrix column by column, hence the transpose.
    Mat4Transpose(&modelview, reinterpret_cast<const Mat4*>(camera->viewMatrix));
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadMatrixf(modelview.m);
    // Static so that its memory is reused from draw to draw; Collect empties it first.
    static std::vector<int> slots;
    Collect(t, view, &slots);
    t->drawnVertices = t->drawnTriangles = 0;
    uint8_t* base = FxQuadsMap(&t->buffer);
    if (!base)
        return;
    // The array offsets come from the buffer's full vertex count, not from the number drawn, so
    // they do not shift with what is visible.
    const int vn = t->buffer.vertexCount;
    auto* pos = reinterpret_cast<float*>(base + FxQuadsArrayOffset(VERTEX_LAYOUT_TRAIL, 0, vn));
    auto* uv = reinterpret_cast<float*>(base + FxQuadsArrayOffset(VERTEX_LAYOUT_TRAIL, 1, vn));
    auto* col = reinterpret_cast<uint32_t*>(base + FxQuadsArrayOffset(VERTEX_LAYOUT_TRAIL, 2, vn));
    auto* nrm = reinterpret_cast<float*>(base + FxQuadsArrayOffset(VERTEX_LAYOUT_TRAIL, 3, vn));
    // The override colour applies only to sets without a tree; with one, the segments keep their
    // own colours.
    const int override = t->overrideOn && !t->nodes;
    for (int slot : slots) {
        const TrailQuad& s = t->segments[slot];
        const int k = t->drawnVertices;
        // Corners are stored as two pairs, start then end. Taken as 0, 2, 3, 1 they run round the
        // outline; in stored order the edges would cross.
        static const int kOrder[4] = {0, 2, 3, 1};
        for (int c = 0; c < 4; c++) {
            const int from = kOrder[c];
            std::memcpy(pos + 3 * (k + c), s.corners[from], 12);
            std::memcpy(uv + 2 * (k + c), s.uv[from], 8);
            const int atStart = from < 2;
            col[k + c] = override ? t->overrideColour : atStart ? s.startColour : s.endColour;
            std::memcpy(nrm + 3 * (k + c), atStart ? s.startUp : s.endUp, 12);
        }
        t->drawnVertices += 4;
        t->drawnTriangles += 2;
    }
    // Unmapped before the empty check, so the buffer is not left mapped when nothing was
    // collected.
    FxQuadsUnmap(&t->buffer, t->drawnVertices);
    if (!t->drawnTriangles)
        return;
    LightBlend light;
    LgtDirectionAtPoint(&light);
    Vec3 l;
    // The light's direction is turned by the view matrix to match the vertices, which the
    // modelview takes into view space.
    Mat4RotateVec(&l, reinterpret_cast<const Mat4*>(camera->viewMatrix), &light.direction);
    const float dir[3] = {l.x, l.y, l.z};
    const MtlRange range = {0, t->drawnTriangles, 0, t->drawnVertices};
    MtlDrawTrailShadowed(&t->buffer, range, t->texture, dir, shadow ? shadow : gBlackTexture, view->worldToScreen);
}

} // namespace

int FxTrailCreate(int* outSet, int capacity, const char* texturePath, float textureLength, const float* boxMin,
                  const float* boxMax, float cellSize, int skip)
{
    *outSet = 0;
    int slot = -1;
    for (int i = 0; i < FX_TRAIL_SETS && slot < 0; i++)
        if (!sTrail.sets[i].used)
            slot = i;
    if (slot < 0 || capacity < 1)
        return 1;
    const int tree = boxMin && boxMax;
    int splits[3] = {0, 0, 0}, nodeCount = 0;
    if (tree) {
        // Tested only when there is a box, since cellSize is not used without one.
        if (!std::isfinite(cellSize) || !(cellSize > 0))
            return 1;
        const float extent[3] = {boxMax[0] - boxMin[0], boxMax[1] - boxMin[1], boxMax[2] - boxMin[2]};
        if (CountNodes(extent, cellSize, splits, &nodeCount) != 0)
            return 1;
    }
    // Assembled in a local and copied to the table at the end, so a failure on the way leaves the
    // entry free.
    TrailSet t{};
    if (FxLoadImage(texturePath, 1, &t.width, &t.height, &t.pixels) != 0)
        return 1;
    t.capacity = capacity;
    t.segments = static_cast<TrailQuad*>(MemAllocZero(static_cast<size_t>(capacity), sizeof(TrailQuad)));
    if (tree)
        t.nodes = static_cast<TrailNode*>(MemAllocZero(static_cast<size_t>(nodeCount), sizeof(TrailNode)));
    if (!t.segments || (tree && !t.nodes) || FxQuadsCreate(&t.buffer, capacity, VERTEX_LAYOUT_TRAIL) != 0) {
        FreeSet(&t);
        return 1;
    }
    t.used = 1;
    t.textureLength = textureLength;
    t.skip = skip;
    if (tree) {
        t.hasBox = 1;
        std::memcpy(t.boxMin, boxMin, sizeof(t.boxMin));
        std::memcpy(t.boxMax, boxMax, sizeof(t.boxMax));
        t.cellSize = cellSize;
        t.nodeCount = nodeCount;
        int next = 0;
        Build(&t, -1, t.boxMin, t.boxMax, splits, &next);
    }
    // Needed even for new memory: the zeroed links would otherwise name slot 0 and the root node.
    Reset(&t);
    MakeTexture(&t);
    // The copy takes over the arrays, buffer and texture, so the local must not be freed after
    // this.
    sTrail.sets[slot] = t;
    *outSet = slot + 1;
    return 0;
}

int FxTrailDelete(int set)
{
    TrailSet* t = SetAt(set);
    if (!t)
        return 1;
    FreeSet(t);
    return 0;
}

void FxTrailDeleteAll()
{
    for (TrailSet& t : sTrail.sets)
        if (t.used)
            FreeSet(&t);
}

int FxTrailAddPoint(int set, int slot, const TrailPoint* point)
{
    TrailSet* t = SetAt(set);
    if (!t || slot < 0 || slot >= t->capacity)
        return 1;
    if (!point) {
        ClearSlot(t, slot);
        return 0;
    }
    return AddSegment(t, slot, *point);
}

int FxTrailSetPoints(int set, int count, const TrailPoint* points)
{
    TrailSet* t = SetAt(set);
    if (!t)
        return 1;
    // Everything is cleared first, so slots from count upwards do not keep segments of an earlier
    // call.
    Reset(t);
    const int n = points ? (count < 0 ? 0 : count > t->capacity ? t->capacity : count) : 0;
    // The result is ignored: a segment whose midpoint is outside the tree is left unfiled and the
    // call still returns 0.
    for (int i = 0; i < n; i++)
        AddSegment(t, i, points[i]);
    return 0;
}

int FxTrailEnable(int set, int enable)
{
    TrailSet* t = SetAt(set);
    if (!t)
        return 1;
    // Only bit 0 counts: 3 enables the set and 2 disables it.
    t->disabled = !(enable & 1);
    return 0;
}

int FxTrailSetColour(int set, uint32_t colour)
{
    TrailSet* t = SetAt(set);
    if (!t)
        return 1;
    // The override stays on until the set is deleted.
    t->overrideOn = 1;
    t->overrideColour = colour;
    return 0;
}

const TrailSet* FxTrailGet(int set)
{
    return SetAt(set);
}

int FxTrailCollect(int set, const SceneView* view, int* slots, int capacity)
{
    const TrailSet* t = SetAt(set);
    if (!t || !view)
        return 0;
    std::vector<int> found;
    Collect(t, view, &found);
    int n = 0;
    // Slots beyond the capacity are dropped, so the result is the number written, not the number
    // visible.
    for (int s : found)
        if (n < capacity)
            slots[n++] = s;
    return n;
}

void FxTrailDrawAll(const SceneView* view, GLuint shadowTexture, int passFlag)
{
    if (!gGlState || !view || !view->camera)
        return;
    for (TrailSet& t : sTrail.sets)
        if (t.used && !t.disabled && !(t.skip && passFlag))
            Draw(&t, view, shadowTexture);
}

void FxTrailReleaseAll()
{
    for (TrailSet& t : sTrail.sets) {
        if (!t.used)
            continue;
        FxQuadsReleaseGl(&t.buffer);
        if (t.texture)
            TexDelete(t.texture);
        // The handle must be zeroed, because MakeTexture skips a set that still has one. Segments,
        // tree and pixels remain in memory.
        t.texture = 0;
    }
}

void FxTrailRecreateAll()
{
    for (TrailSet& t : sTrail.sets) {
        if (!t.used)
            continue;
        FxQuadsCreateGl(&t.buffer);
        MakeTexture(&t);
    }
}
