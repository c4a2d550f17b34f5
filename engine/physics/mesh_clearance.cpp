// Clearance boxes of small geometries from the track's meshes: see the
// header. The ground walk reads the surface's own node tree, so it only
// stands in for the mesh collider once that tree is known to bound every
// triangle; the object mesh gets a tree built here.
#include "engine/physics/mesh_clearance.h"

#include "engine/core/mem.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

// All six tests taken together: a walk's node boxes meet or miss in no
// pattern a chain of six branches could learn.
bool PhyBoxesMeet(const float a[6], const float b[6])
{
    return (a[0] <= b[3]) & (b[0] <= a[3]) & (a[1] <= b[4]) & (b[1] <= a[4]) & (a[2] <= b[5]) & (b[2] <= a[5]);
}

bool PhyBoxInside(const float inner[6], const float outer[6])
{
    return inner[0] >= outer[0] && inner[1] >= outer[1] && inner[2] >= outer[2] && inner[3] <= outer[3] &&
           inner[4] <= outer[4] && inner[5] <= outer[5];
}

namespace {

// Distance kept between a geometry's bounds and any triangle's: well above
// the colliders' own tolerances, so a skipped pair could not have touched.
constexpr float kClearGap = 0.01f;
// Growth of a new clearance box beyond the geometry's bounds, so that a
// geometry moving a little keeps its box for several steps.
constexpr float kClearMargin = 0.25f;
// Its growth below a geometry that the full growth would put into the
// ground.
constexpr float kSkimMargin = 0.005f;
// Collision passes a vehicle found touching a mesh as a whole, or with no
// room for a box around its children together, waits before they are asked
// about together again.
constexpr int32_t kTouchingWait = 256;

// std::fmin and std::fmax as the C library works them (the first operand
// unless the second is lower, or higher; a NaN operand passed over), in line
// instead of a call each.
template <class T> T Lower(T a, T b)
{
    const T m = a < b ? a : b;
    return b != b ? a : m;
}
template <class T> T Higher(T a, T b)
{
    const T m = a > b ? a : b;
    return b != b ? a : m;
}

// How far ahead a moving geometry's box reaches: the way it goes in
// kAheadTime, at most kAheadMost, for geometries faster than kAheadSpeed.
constexpr float kAheadTime = 0.05f; // s
constexpr float kAheadMost = 2.5f;  // m
constexpr float kAheadSpeed = 1.0f; // m/s

bool NodeHolds(const MeshNode& n, const float* p)
{
    return p[0] >= n.minX && p[0] <= n.maxX && p[1] >= n.minY && p[1] <= n.maxY && p[2] >= n.minZ && p[2] <= n.maxZ;
}

// The triangles of one mesh: the arrays the collider reads.
struct Soup {
    const float* vertices;
    const int32_t* triangles;
};

void TriangleBounds(const Soup& s, int t, float out[6])
{
    const int32_t* tri = &s.triangles[3 * t];
    const float* v = &s.vertices[3 * tri[0]];
    for (int k = 0; k < 3; k++)
        out[k] = out[k + 3] = v[k];
    for (int j = 1; j < 3; j++) {
        v = &s.vertices[3 * tri[j]];
        for (int k = 0; k < 3; k++) {
            out[k] = Lower(out[k], v[k]);
            out[k + 3] = Higher(out[k + 3], v[k]);
        }
    }
}

// Separating-axis test of a triangle against a box: the box's axes (by the
// triangle's bounds), the triangle's normal and the nine edge crossings. True
// unless one of them separates the two; in double, so a borderline case
// counts as meeting.
bool TriangleMeetsBox(const Soup& s, int t, const float box[6])
{
    float tb[6];
    TriangleBounds(s, t, tb);
    if (!PhyBoxesMeet(tb, box))
        return false;
    const double c[3] = {0.5 * (static_cast<double>(box[0]) + box[3]), 0.5 * (static_cast<double>(box[1]) + box[4]),
                         0.5 * (static_cast<double>(box[2]) + box[5])};
    const double h[3] = {0.5 * (static_cast<double>(box[3]) - box[0]), 0.5 * (static_cast<double>(box[4]) - box[1]),
                         0.5 * (static_cast<double>(box[5]) - box[2])};
    double v[3][3];
    for (int j = 0; j < 3; j++) {
        const float* p = &s.vertices[3 * s.triangles[3 * t + j]];
        for (int k = 0; k < 3; k++)
            v[j][k] = p[k] - c[k];
    }
    double e[3][3];
    for (int j = 0; j < 3; j++)
        for (int k = 0; k < 3; k++)
            e[j][k] = v[(j + 1) % 3][k] - v[j][k];
    // Does the axis a separate the triangle from the box?
    auto separates = [&](const double a[3]) {
        double lo = 0.0, hi = 0.0;
        for (int j = 0; j < 3; j++) {
            const double d = v[j][0] * a[0] + v[j][1] * a[1] + v[j][2] * a[2];
            lo = j == 0 ? d : Lower(lo, d);
            hi = j == 0 ? d : Higher(hi, d);
        }
        const double r = h[0] * std::fabs(a[0]) + h[1] * std::fabs(a[1]) + h[2] * std::fabs(a[2]);
        return lo > r || hi < -r;
    };
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // The box axis i crossed with edge j.
            double a[3] = {0.0, 0.0, 0.0};
            a[(i + 1) % 3] = -e[j][(i + 2) % 3];
            a[(i + 2) % 3] = e[j][(i + 1) % 3];
            if (separates(a))
                return false;
        }
    }
    const double n[3] = {e[0][1] * e[1][2] - e[0][2] * e[1][1], e[0][2] * e[1][0] - e[0][0] * e[1][2],
                         e[0][0] * e[1][1] - e[0][1] * e[1][0]};
    return !separates(n);
}

// The geometry's bounds grown by grow; false when they are not finite.
bool GeomBox(dGeomID g, float grow, float out[6])
{
    dReal aabb[6]; // min x, max x, min y, max y, min z, max z
    dGeomGetAABB(g, aabb);
    for (int k = 0; k < 3; k++) {
        out[k] = static_cast<float>(aabb[2 * k]) - grow;
        out[k + 3] = static_cast<float>(aabb[2 * k + 1]) + grow;
        if (!(std::isfinite(out[k]) && std::isfinite(out[k + 3])))
            return false;
    }
    return true;
}

} // namespace

int PhyMeshTreeBounds(const TrackSurface* s)
{
    if (s->nodeCount < 1 || s->triangleCount < 1 || !s->nodes || !s->triangles || !s->vertices)
        return 0;
    std::vector<uint8_t> reached(static_cast<size_t>(s->triangleCount), 0);
    int32_t stack[SRF_MAX_NODE_DEPTH + 2];
    int top = 0;
    stack[top++] = 1;
    while (top > 0) {
        const MeshNode& n = s->nodes[stack[--top] - 1];
        if (!(n.minX <= n.maxX && n.minY <= n.maxY && n.minZ <= n.maxZ))
            return 0;
        for (int t = n.firstTriangle; t < n.firstTriangle + n.triangleCount; t++) {
            reached[static_cast<size_t>(t)] = 1;
            for (int j = 0; j < 3; j++)
                if (!NodeHolds(n, &s->vertices[3 * s->triangles[3 * t + j]]))
                    return 0;
        }
        for (int32_t child : {n.child2, n.child1}) {
            if (!child)
                continue;
            const MeshNode& c = s->nodes[child - 1];
            const float lo[3] = {c.minX, c.minY, c.minZ}, hi[3] = {c.maxX, c.maxY, c.maxZ};
            if (!NodeHolds(n, lo) || !NodeHolds(n, hi))
                return 0;
            stack[top++] = child;
        }
    }
    for (uint8_t r : reached)
        if (!r)
            return 0;
    return 1;
}

// The first ground triangle, in the walk's order, that meets the box; -1 when
// none does.
static int GroundMeets(const TrackSurface* s, const float box[6])
{
    const Soup soup{s->vertices, s->triangles};
    // The reader refuses deeper trees, so one pending child per level fits.
    int32_t stack[SRF_MAX_NODE_DEPTH + 2];
    int top = 0;
    stack[top++] = 1;
    while (top > 0) {
        const MeshNode& n = s->nodes[stack[--top] - 1];
        const float nb[6] = {n.minX, n.minY, n.minZ, n.maxX, n.maxY, n.maxZ};
        if (!PhyBoxesMeet(nb, box))
            continue;
        for (int t = n.firstTriangle; t < n.firstTriangle + n.triangleCount; t++)
            if (TriangleMeetsBox(soup, t, box))
                return t;
        if (n.child2)
            stack[top++] = n.child2;
        if (n.child1)
            stack[top++] = n.child1;
    }
    return -1;
}

int PhyMeshBoxClear(const TrackSurface* s, const float box[6])
{
    return GroundMeets(s, box) < 0 ? 1 : 0;
}

namespace {

// Leaves hold at most this many triangles.
constexpr int kLeafTriangles = 4;
// Every split halves the count, so no walk goes deeper than this.
constexpr int kMaxTreeDepth = 64;

struct Builder {
    MeshBoxTree* tree;
    Soup soup;
    std::vector<float> centre; // three per triangle
};

// Node number of the new node over order[first .. first + count - 1].
int32_t BuildNode(Builder& b, int32_t first, int32_t count)
{
    MeshBoxTree* t = b.tree;
    const int32_t number = ++t->nodeCount;
    MeshBoxNode& n = t->nodes[number - 1];
    float tb[6];
    for (int32_t i = 0; i < count; i++) {
        TriangleBounds(b.soup, t->order[first + i], tb);
        for (int k = 0; k < 3; k++) {
            n.box[k] = i == 0 ? tb[k] : std::fmin(n.box[k], tb[k]);
            n.box[k + 3] = i == 0 ? tb[k + 3] : std::fmax(n.box[k + 3], tb[k + 3]);
        }
    }
    n.first = first;
    n.count = count;
    n.child1 = n.child2 = 0;
    if (count <= kLeafTriangles)
        return number;
    int axis = 0;
    for (int k = 1; k < 3; k++)
        if (n.box[k + 3] - n.box[k] > n.box[axis + 3] - n.box[axis])
            axis = k;
    int32_t* begin = t->order + first;
    const int32_t half = count / 2;
    std::nth_element(begin, begin + half, begin + count, [&](int32_t a, int32_t c) {
        return b.centre[3 * static_cast<size_t>(a) + axis] < b.centre[3 * static_cast<size_t>(c) + axis];
    });
    // Triangles stay in their node's own range: the parent keeps none.
    n.count = 0;
    const int32_t c1 = BuildNode(b, first, half);
    const int32_t c2 = BuildNode(b, first + half, count - half);
    t->nodes[number - 1].child1 = c1;
    t->nodes[number - 1].child2 = c2;
    return number;
}

} // namespace

int PhyMeshBoxTreeBuild(MeshBoxTree* tree, const float* vertices, const int32_t* triangles, int triangleCount)
{
    *tree = MeshBoxTree{};
    if (triangleCount < 1 || !vertices || !triangles)
        return 1;
    const size_t count = static_cast<size_t>(triangleCount);
    tree->nodes = static_cast<MeshBoxNode*>(MemAllocArray(2 * count, sizeof(MeshBoxNode)));
    tree->order = static_cast<int32_t*>(MemAllocArray(count, sizeof(int32_t)));
    if (!tree->nodes || !tree->order) {
        PhyMeshBoxTreeFree(tree);
        return 1;
    }
    tree->vertices = vertices;
    tree->triangles = triangles;
    tree->triangleCount = triangleCount;
    Builder b{tree, Soup{vertices, triangles}, std::vector<float>(3 * count)};
    float tb[6];
    for (int32_t t = 0; t < triangleCount; t++) {
        tree->order[t] = t;
        TriangleBounds(b.soup, t, tb);
        for (int k = 0; k < 3; k++)
            b.centre[3 * static_cast<size_t>(t) + k] = 0.5f * (tb[k] + tb[k + 3]);
    }
    BuildNode(b, 0, triangleCount);
    return 0;
}

void PhyMeshBoxTreeFree(MeshBoxTree* tree)
{
    MemFree(tree->nodes);
    MemFree(tree->order);
    *tree = MeshBoxTree{};
}

// The first triangle of the tree, in the walk's order, that meets the box;
// -1 when none does.
static int TreeMeets(const MeshBoxTree* tree, const float box[6])
{
    if (tree->nodeCount < 1)
        return -1;
    const Soup soup{tree->vertices, tree->triangles};
    int32_t stack[kMaxTreeDepth + 2];
    int top = 0;
    stack[top++] = 1;
    while (top > 0) {
        const MeshBoxNode& n = tree->nodes[stack[--top] - 1];
        if (!PhyBoxesMeet(n.box, box))
            continue;
        for (int32_t i = n.first; i < n.first + n.count; i++)
            if (TriangleMeetsBox(soup, tree->order[i], box))
                return tree->order[i];
        if (n.child2)
            stack[top++] = n.child2;
        if (n.child1)
            stack[top++] = n.child1;
    }
    return -1;
}

int PhyMeshBoxTreeClear(const MeshBoxTree* tree, const float box[6])
{
    return TreeMeets(tree, box) < 0 ? 1 : 0;
}

static int CacheMeets(const MeshClearanceCache* cache, const TrackSurface* s, const float box[6])
{
    return cache->tree ? TreeMeets(cache->tree, box) : GroundMeets(s, box);
}

// Whether triangle t (0-based) of the cache's mesh meets the box; a number
// beyond the mesh never does.
static bool WitnessMeets(const MeshClearanceCache* cache, const TrackSurface* s, int t, const float box[6])
{
    const Soup soup =
        cache->tree ? Soup{cache->tree->vertices, cache->tree->triangles} : Soup{s->vertices, s->triangles};
    const int count = cache->tree ? cache->tree->triangleCount : s->triangleCount;
    return t >= 0 && t < count && TriangleMeetsBox(soup, t, box);
}

// Whether h is the cache's mesh or a space holding the mesh alone. The only
// space that can hold the mesh is its own: two address comparisons settle
// nearly every pair, without a test on h's kind whose answer follows the
// collision pass's pair order.
static bool MeshSide(const MeshClearanceCache* cache, dGeomID h)
{
    const dSpaceID home = dGeomGetSpace(cache->mesh);
    const bool mesh = h == cache->mesh, space = h == reinterpret_cast<dGeomID>(home);
    return mesh | (space && dSpaceGetNumGeoms(home) == 1);
}

// Whether g is a sphere, a box or a cylinder, or a space holding nothing
// else at any depth down to the fourth (and something at each): the mesh
// collider makes contacts for these only inside their bounds. Read in the
// library's own lists, as every pass asks it about each part of a vehicle.
static bool BoundedParts(dGeomID g)
{
    return OdeGeomSolidsOnly(g, 4) != 0;
}

// The box drawn out along the horizontal velocity of g's body by the way it
// goes in kAheadTime, up to kAheadMost; false when g has no body or hardly
// moves.
static bool Ahead(dGeomID g, const float box[6], float out[6])
{
    dBodyID body = dGeomIsSpace(g) ? nullptr : dGeomGetBody(g);
    if (!body)
        return false;
    const dReal* v = dBodyGetLinearVel(body);
    const float vx = static_cast<float>(v[0]), vz = static_cast<float>(v[2]);
    const float speed = std::sqrt(vx * vx + vz * vz);
    if (!(speed > kAheadSpeed) || !std::isfinite(speed))
        return false;
    const float scale = std::min(kAheadTime, kAheadMost / speed);
    for (int k = 0; k < 6; k++)
        out[k] = box[k];
    out[vx < 0.0f ? 0 : 3] += vx * scale;
    out[vz < 0.0f ? 2 : 5] += vz * scale;
    return true;
}

// A geometry's slot lies in the few ways from its address's place: fifty
// bikes' parts find theirs at once instead of evicting each other from a
// short list every step.
static size_t SlotHome(dGeomID g)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(g);
    return static_cast<size_t>((address >> 4) * 0x9E3779B97F4A7C15ull >> 40) & (PHY_CLEARANCE_SLOTS - 1);
}

// g's slot in the cache, or null.
static MeshClearance* KeptSlot(MeshClearanceCache* cache, dGeomID g)
{
    const size_t home = SlotHome(g);
    for (int k = 0; k < PHY_CLEARANCE_WAYS; k++) {
        MeshClearance* slot = &cache->slots[(home + k) & (PHY_CLEARANCE_SLOTS - 1)];
        if (slot->geom == g)
            return slot;
    }
    return nullptr;
}

// 1 when box need, the bounds (grown by kClearGap) of what g stands for, is
// clear of the cache's mesh: inside g's kept box, or found clear by a walk,
// which keeps a grown box for the next steps (drawn out the way mover goes).
// With hold, a geometry found clear with no room for a grown box keeps its
// slot all the same, with an empty box.
static int CacheBoxClear(MeshClearanceCache* cache, const TrackSurface* s, dGeomID g, const float need[6],
                         dGeomID mover, bool hold)
{
    const size_t home = SlotHome(g);
    MeshClearance* own = nullptr;
    MeshClearance* empty = nullptr;
    for (int k = 0; k < PHY_CLEARANCE_WAYS && !own; k++) {
        MeshClearance* slot = &cache->slots[(home + k) & (PHY_CLEARANCE_SLOTS - 1)];
        if (slot->geom == g)
            own = slot;
        else if (!slot->geom && !empty)
            empty = slot;
    }
    if (!own) {
        own = empty;
        if (!own) {
            own = &cache->slots[(home + static_cast<size_t>(cache->next)) & (PHY_CLEARANCE_SLOTS - 1)];
            cache->next = (cache->next + 1) % PHY_CLEARANCE_WAYS;
        }
        own->geom = nullptr;
        own->wait = 0;
    }
    MeshClearance& slot = *own;
    if (slot.geom == g) {
        if (PhyBoxInside(need, slot.box))
            return 1;
        // Still touching what it touched last step: the walks would say no.
        if (slot.witness && WitnessMeets(cache, s, slot.witness - 1, need))
            return 0;
    }
    float fat[6];
    GeomBox(g, kClearMargin, fat);
    // A body riding low over the road is clear only by a few centimetres: its
    // box grows along the road and upward but hardly downward.
    float skim[6];
    for (int k = 0; k < 6; k++)
        skim[k] = fat[k];
    skim[1] = need[1] - kSkimMargin;
    // A geometry on a moving body first gets its boxes drawn out the way it
    // goes, to serve the steps it takes to cross them.
    float fatAhead[6], skimAhead[6];
    const bool ahead = Ahead(mover, fat, fatAhead) && Ahead(mover, skim, skimAhead);
    const float* tries[4] = {fatAhead, skimAhead, fat, skim};
    for (int i = ahead ? 0 : 2; i < 4; i++) {
        const float* box = tries[i];
        if (CacheMeets(cache, s, box) < 0) {
            slot.geom = g;
            for (int k = 0; k < 6; k++)
                slot.box[k] = box[k];
            slot.witness = 0;
            return 1;
        }
    }
    const int meets = CacheMeets(cache, s, need);
    if (meets < 0 && !hold)
        return 1;
    // An empty box keeps the slot for the geometry, with the witness when it
    // touches.
    slot.geom = g;
    for (int k = 0; k < 3; k++) {
        slot.box[k] = INFINITY;
        slot.box[k + 3] = -INFINITY;
    }
    slot.witness = 0;
    if (meets < 0)
        return 1;
    slot.witness = meets + 1;
    return 0;
}

int PhyMeshPairClear(MeshClearanceCache* cache, const TrackSurface* s, dGeomID g1, dGeomID g2)
{
    if (!cache->bounded || !cache->mesh)
        return 0;
    dGeomID g = MeshSide(cache, g1) ? g2 : MeshSide(cache, g2) ? g1 : nullptr;
    if (!g || !BoundedParts(g))
        return 0;
    float need[6];
    if (!GeomBox(g, kClearGap, need))
        return 0;
    // Most pairs are settled by the kept box alone.
    const MeshClearance* kept = KeptSlot(cache, g);
    if (kept && PhyBoxInside(need, kept->box))
        return 1;
    return CacheBoxClear(cache, s, g, need, g, false);
}

// The first geometry in g that is no space, depth first; null when none.
static dGeomID FirstGeom(dGeomID g, int depth)
{
    if (!dGeomIsSpace(g))
        return g;
    const dSpaceID space = reinterpret_cast<dSpaceID>(g);
    for (int i = 0, n = depth < 4 ? dSpaceGetNumGeoms(space) : 0; i < n; i++)
        if (dGeomID first = FirstGeom(dSpaceGetGeom(space, i), depth + 1))
            return first;
    return nullptr;
}

int PhyTrackSpaceClear(PhysWorld* world, dGeomID g1, dGeomID g2)
{
    TrackPhysics& t = world->track;
    const dGeomID track = reinterpret_cast<dGeomID>(t.trackSpace);
    if (!track || (g1 != track && g2 != track))
        return 0;
    const dGeomID other = g1 == track ? g2 : g1;
    if (!dGeomIsSpace(other))
        return 0;
    const dSpaceID vehicle = reinterpret_cast<dSpaceID>(other);
    // At one depth the pass takes each track child against each of the
    // vehicle's, as asked about here; otherwise it pairs them differently.
    if (dSpaceGetSublevel(t.trackSpace) != dSpaceGetSublevel(vehicle))
        return 0;
    // It walks the space with fewer geometries (the second on a tie) against
    // the other, which it cleans first. Only when that is the vehicle's may
    // its children's bounds be read here, after the same cleaning, as the
    // pass would read them.
    const int trackCount = dSpaceGetNumGeoms(t.trackSpace), vehicleCount = dSpaceGetNumGeoms(vehicle);
    const bool walksTrack = g1 == track ? trackCount < vehicleCount : vehicleCount >= trackCount;
    if (trackCount < 1 || !walksTrack)
        return 0;
    // A remote bike takes its part spaces out and puts them back while
    // parked: the library's order of what moved is its own affair there.
    if (dGeomGetCategoryBits(other) & (COLL_CAT_REMOTE_BIKE_BODY | COLL_CAT_REMOTE_BIKE_WHEEL))
        return 0;
    // A vehicle found touching a mesh as a whole, or too close to it for a
    // box around its parts to last (a kart's floor low over the road),
    // leaves a while to the pair tests before it is asked again: walks that
    // find the same, step after step, cost more than they spare.
    for (MeshClearanceCache* k : {&t.clearance, &t.objectClearance}) {
        MeshClearance* slot = k->mesh ? KeptSlot(k, other) : nullptr;
        if (slot && slot->wait > 0) {
            slot->wait--;
            return 0;
        }
    }
    dSpaceClean(vehicle);
    // The vehicle's enabled children with their bits; bounds and kinds are
    // looked at once, when a track child first needs them.
    struct Part {
        dGeomID geom;
        unsigned long category, collide;
        int state; // 0 not looked at, 1 bounded parts with box, -1 neither
        float box[6];
    };
    constexpr int kMostParts = 16;
    Part parts[kMostParts];
    int count = 0;
    for (int j = 0; j < vehicleCount; j++) {
        const dGeomID g = dSpaceGetGeom(vehicle, j);
        if (!dGeomIsEnabled(g))
            continue; // the pass pairs nothing with it
        if (count == kMostParts)
            return 0;
        parts[count++] = Part{g, dGeomGetCategoryBits(g), dGeomGetCollideBits(g), 0, {}};
    }
    dGeomID mover = nullptr; // draws the box for them together out the way it goes
    for (int i = 0; i < trackCount; i++) {
        const dGeomID c = dSpaceGetGeom(t.trackSpace, i);
        // The near callback drops any pair with a disabled side.
        if (!dGeomIsEnabled(c))
            continue;
        MeshClearanceCache* cache = nullptr;
        for (MeshClearanceCache* k : {&t.clearance, &t.objectClearance})
            if (k->mesh && k->bounded && MeshSide(k, c))
                cache = k;
        if (!cache)
            return 0;
        // Every child the pass could pair with c, by the bits it tests, must
        // be one the near callback would find clear of c's mesh on its own;
        // the union of their bounds clear of it says so for each.
        const unsigned long category = dGeomGetCategoryBits(c), collide = dGeomGetCollideBits(c);
        float need[6];
        bool any = false;
        for (int j = 0; j < count; j++) {
            Part& p = parts[j];
            if (!((category & p.collide) || (p.category & collide)))
                continue;
            if (p.state == 0) {
                p.state = BoundedParts(p.geom) && GeomBox(p.geom, kClearGap, p.box) ? 1 : -1;
                if (!mover)
                    mover = FirstGeom(p.geom, 0);
            }
            if (p.state < 0)
                return 0;
            for (int k = 0; k < 3; k++) {
                need[k] = any ? std::min(need[k], p.box[k]) : p.box[k];
                need[k + 3] = any ? std::max(need[k + 3], p.box[k + 3]) : p.box[k + 3];
            }
            any = true;
        }
        if (!any)
            continue;
        const int clear = CacheBoxClear(cache, &world->surface, other, need, mover, true);
        // Touching, or clear with no room for a box that outlasts the step:
        // asking again next step would only walk the same way.
        MeshClearance* slot = KeptSlot(cache, other);
        if (slot && !PhyBoxInside(need, slot->box))
            slot->wait = kTouchingWait;
        if (!clear)
            return 0;
    }
    return 1;
}

int PhyTrackBoxClear(const PhysWorld* world, unsigned category, unsigned collide, const float box[6])
{
    const TrackPhysics& t = world->track;
    // The track's spaces to look into, depth first; the track is shallow.
    dSpaceID pending[16];
    int top = 0;
    if (t.trackSpace)
        pending[top++] = t.trackSpace;
    while (top > 0) {
        const dSpaceID space = pending[--top];
        for (int i = 0, n = dSpaceGetNumGeoms(space); i < n; i++) {
            dGeomID g = dSpaceGetGeom(space, i);
            // Disabled geometries take no part in the pass.
            const bool bits = (static_cast<unsigned>(dGeomGetCategoryBits(g)) & collide) != 0 ||
                              (category & static_cast<unsigned>(dGeomGetCollideBits(g))) != 0;
            if (!dGeomIsEnabled(g) || !bits)
                continue;
            bool clear = false;
            if (dGeomIsSpace(g) && top < 16) {
                pending[top++] = reinterpret_cast<dSpaceID>(g);
                clear = true;
            } else if (g == t.objectClearance.mesh) {
                clear = t.objectClearance.bounded && t.objectClearance.tree &&
                        PhyMeshBoxTreeClear(t.objectClearance.tree, box);
            } else if (g == t.clearance.mesh) {
                clear = t.clearance.bounded && PhyMeshBoxClear(&world->surface, box);
            } else if (dGeomGetClass(g) == dBoxClass) {
                dReal b[6]; // min x, max x, min y, max y, min z, max z
                dGeomGetAABB(g, b);
                const float bounds[6] = {static_cast<float>(b[0]), static_cast<float>(b[2]), static_cast<float>(b[4]),
                                         static_cast<float>(b[1]), static_cast<float>(b[3]), static_cast<float>(b[5])};
                clear = !PhyBoxesMeet(bounds, box);
            }
            if (!clear)
                return 0;
        }
    }
    return 1;
}
