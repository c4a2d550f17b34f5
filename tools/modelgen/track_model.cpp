// MAP writer. The blocks in file order: "MAP\0"; materials; main mesh (three
// UV sets); main groups; texture slots; vegetation; flat-pass mesh
// vertices, triangles, textures (none) and groups; ground tree vertices,
// triangles and cells; second mesh and groups (empty); light volume; then
// the layer source mesh behind it, found through the trailer "EXT\0" + int32
// size of the mesh and trailer: the main line's asphalt (static and
// wet-reflective) and kerbs within grid 0's lateral range, on which the
// renderer lays the groove and wetness. The main mesh leaves those out: the
// layer mesh built from them is the road.
//
// Groups form a bounding-box tree numbered from 1 (the root): a leaf holds
// the chunks of one section of the ribbon or of one trackside object; an
// inner group holds none and names its two children. A flat leaf also keeps
// its triangle range in the group's two free words, which the shadow pass
// draws at once.
#include "tools/modelgen/track_model.h"

#include "engine/physics/centre_line.h"
#include "engine/physics/surface_query.h"
#include "tools/modelgen/model_writer.h"
#include "tools/trackgen/solids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Item {
    int32_t w[6]; // chunk: flags, material, first triangle, count, first vertex, count; flat: texture, ... (5)
};

struct Leaf {
    float box[6];
    std::vector<Item> items;
    int32_t words[2];
};

struct Group {
    float box[6];
    int32_t child[2];
    int32_t words[2];
    std::vector<Item> items;
};

void Grow(float* box, const float* p, bool first)
{
    for (int k = 0; k < 3; k++) {
        if (first || p[k] < box[k])
            box[k] = p[k];
        if (first || p[k] > box[3 + k])
            box[3 + k] = p[k];
    }
}

// Appends the tree over leaves [begin, end) and returns its 1-based number.
int32_t BuildTree(std::vector<Leaf>& leaves, size_t begin, size_t end, std::vector<Group>* out)
{
    const auto index = static_cast<int32_t>(out->size());
    out->push_back(Group{});
    Group g{};
    for (size_t i = begin; i < end; i++) {
        Grow(g.box, leaves[i].box, i == begin);
        Grow(g.box, leaves[i].box + 3, false);
    }
    if (end - begin == 1) {
        g.items = leaves[begin].items;
        g.words[0] = leaves[begin].words[0];
        g.words[1] = leaves[begin].words[1];
    } else {
        int axis = 0;
        for (int k = 1; k < 3; k++)
            if (g.box[3 + k] - g.box[k] > g.box[3 + axis] - g.box[axis])
                axis = k;
        std::stable_sort(leaves.begin() + static_cast<long>(begin), leaves.begin() + static_cast<long>(end),
                         [axis](const Leaf& a, const Leaf& b) {
                             return a.box[axis] + a.box[3 + axis] < b.box[axis] + b.box[3 + axis];
                         });
        const size_t mid = begin + (end - begin) / 2;
        g.child[0] = BuildTree(leaves, begin, mid, out);
        g.child[1] = BuildTree(leaves, mid, end, out);
    }
    (*out)[static_cast<size_t>(index)] = g;
    return index + 1;
}

void PutGroups(MdgOut* o, std::vector<Leaf> leaves, int itemWords)
{
    std::vector<Group> groups;
    if (!leaves.empty())
        BuildTree(leaves, 0, leaves.size(), &groups);
    o->Int(static_cast<int32_t>(groups.size()));
    for (const Group& g : groups) {
        o->Floats(g.box, 6);
        o->Int(g.child[0]);
        o->Int(g.child[1]);
        o->Int(g.words[0]);
        o->Int(g.words[1]);
        o->Int(static_cast<int32_t>(g.items.size()));
        for (const Item& it : g.items)
            for (int k = 0; k < itemWords; k++)
                o->Int(it.w[k]);
    }
}

CentreLine MainLine(const TgnSurface& surface, std::vector<CentreSegment>* storage)
{
    *storage = surface.lines[0].segments;
    CentreLine c{};
    c.startX = surface.lines[0].startX;
    c.startZ = surface.lines[0].startZ;
    c.startHeading = surface.lines[0].startHeading;
    c.segments = storage->data();
    c.segmentCount = static_cast<int32_t>(storage->size());
    c.storedCount = c.segmentCount;
    SrfCentreBuild(&c);
    return c;
}

// Vertex range of triangles [first, first + count) of a triangle list.
void VertexRange(const std::vector<int32_t>& tris, int32_t first, int32_t count, int32_t* lo, int32_t* n)
{
    int32_t a = 0x7FFFFFFF, b = -1;
    for (int32_t i = 3 * first; i < 3 * (first + count); i++) {
        a = std::min(a, tris[static_cast<size_t>(i)]);
        b = std::max(b, tris[static_cast<size_t>(i)]);
    }
    *lo = b < 0 ? 0 : a;
    *n = b < 0 ? 0 : b - a + 1;
}

// Lateral offset of (x, z) from the main line: of the segments holding it,
// the nearest; false when none does.
bool MainLateral(const CentreLine& line, float x, float z, float* lateral)
{
    bool found = false;
    for (int i = 0; i < line.segmentCount; i++) {
        float d, l;
        if (SrfSegmentProject(&line, i, x, z, &d, &l, nullptr) != 0)
            continue;
        if (!found || std::fabs(l) < std::fabs(*lateral))
            *lateral = l;
        found = true;
    }
    return found;
}

// Layer flags of every ribbon triangle: asphalt (1 | 2) and kerb (1) of the
// main line inside grid 0's lateral range, 0 for the rest. Those triangles
// are drawn from the layer source mesh alone, which carries the groove and
// the wetness; the main mesh leaves them out, or the road would be drawn
// twice at one depth. No centre line: no layer triangles.
std::vector<int32_t> LayerFlags(const TgnSurface& surface)
{
    std::vector<int32_t> flags(surface.classes.size(), 0);
    if (surface.lines[0].segments.empty())
        return flags;
    std::vector<CentreSegment> storage;
    const CentreLine line = MainLine(surface, &storage);
    const float lo = surface.grids[0].lateralMin, hi = surface.grids[0].lateralMax;
    const int kerb = TgnClassFromName("kerb");
    for (size_t t = 0; t < surface.classes.size(); t++) {
        const int c = surface.classes[t];
        const bool asphalt =
            c == TgnClassFromName("asphalt") || c == TgnClassFromName("asphalt2") || c == TgnClassFromName("asphalt3");
        if ((!asphalt && c != kerb) || surface.zones[t] != 0)
            continue;
        bool inside = true;
        for (int k = 0; k < 3 && inside; k++) {
            const float* p = &surface.vertices[3 * static_cast<size_t>(surface.triangles[3 * t + k])];
            float lateral = 0;
            inside = MainLateral(line, p[0], p[2], &lateral) && lateral >= lo && lateral <= hi;
        }
        if (inside)
            flags[t] = asphalt ? 1 | 2 : 1;
    }
    return flags;
}

// The layer source mesh: the triangles with layer flags, with the main
// mesh's vertex attributes and render winding.
void PutLayerSource(MdgOut* o, const TgnSurface& surface, const MdgMesh& mesh, const std::vector<float>& uv3,
                    const std::vector<int>& triangleMaterial, const std::vector<int32_t>& layerFlags)
{
    std::vector<int32_t> keep, flags, remap(surface.vertices.size() / 3, -1), used;
    for (size_t t = 0; t < layerFlags.size(); t++) {
        if (!layerFlags[t])
            continue;
        keep.push_back(static_cast<int32_t>(t));
        flags.push_back(layerFlags[t]);
        for (int k = 0; k < 3; k++) {
            int32_t& r = remap[static_cast<size_t>(surface.triangles[3 * t + k])];
            if (r < 0) {
                r = static_cast<int32_t>(used.size());
                used.push_back(surface.triangles[3 * t + k]);
            }
        }
    }
    auto put = [&](const std::vector<float>& a, size_t per) {
        for (int32_t v : used)
            o->Floats(&a[per * static_cast<size_t>(v)], per);
    };
    o->Int(static_cast<int32_t>(used.size()));
    put(mesh.positions, 3);
    put(mesh.uv1, 2);
    put(mesh.uv2, 2);
    put(uv3, 2);
    put(mesh.colours, 4);
    put(mesh.normals, 3);
    put(mesh.tangents, 4);
    o->Int(static_cast<int32_t>(keep.size()));
    for (int32_t t : keep) {
        const int32_t* v = &surface.triangles[3 * static_cast<size_t>(t)];
        for (int k : {0, 2, 1})
            o->Int(remap[static_cast<size_t>(v[k])]);
    }
    for (int32_t f : flags)
        o->Int(f);
    for (int32_t t : keep)
        o->Int(triangleMaterial[static_cast<size_t>(t)]);
}

// The light volume of the item's shade boxes: one node over their bounds
// whose eight leaves hold cells of about a metre, each run of equal cells
// coded once. False with a message for a shade on a node that is not there.
bool ShadeVolume(const MdgItem& item, const MdgScene& scene, MdgLightVolume* out, std::string* error)
{
    struct Box {
        Mat4 toLocal;
        const MdgShade* shade;
    };
    std::vector<Box> boxes;
    float bounds[6] = {};
    for (const MdgShade& s : item.shades) {
        const int node = MdgFindNode(scene, s.node);
        if (node < 0) {
            *error = "shade on a node that is not there: " + s.node;
            return false;
        }
        const Mat4 world = MdgNodeWorld(scene, node);
        Box b{};
        Mat4InverseRigid(&b.toLocal, &world);
        b.shade = &s;
        for (int k = 0; k < 8; k++) {
            Vec3 p = {s.centre[0] + ((k & 1) ? 0.5f : -0.5f) * s.size[0],
                      s.centre[1] + ((k & 2) ? 0.5f : -0.5f) * s.size[1],
                      s.centre[2] + ((k & 4) ? 0.5f : -0.5f) * s.size[2]};
            Mat4TransformPoint(&p, &world, &p);
            Grow(bounds, &p.x, boxes.empty() && k == 0);
        }
        boxes.push_back(b);
    }
    float leaf[3];
    for (int a = 0; a < 3; a++) {
        out->boxMin[a] = bounds[a] - 0.5f;
        out->boxMax[a] = bounds[3 + a] + 0.5f;
        leaf[a] = (out->boxMax[a] - out->boxMin[a]) / 2;
        out->cells[a] = std::clamp(static_cast<int32_t>(std::ceil(leaf[a])), 1, 64);
        out->cellSize[a] = leaf[a] / static_cast<float>(out->cells[a]);
    }
    std::array<int32_t, 8> node{};
    out->data.clear();
    for (int i = 0; i < 8; i++) {
        node[static_cast<size_t>(i)] = 1 + (0x1000000 | static_cast<int32_t>(out->data.size()));
        const float origin[3] = {out->boxMin[0] + ((i & 1) ? leaf[0] : 0), out->boxMin[1] + ((i & 2) ? leaf[1] : 0),
                                 out->boxMin[2] + ((i & 4) ? leaf[2] : 0)};
        std::vector<uint8_t> cells;
        for (int z = 0; z < out->cells[2]; z++)
            for (int y = 0; y < out->cells[1]; y++)
                for (int x = 0; x < out->cells[0]; x++) {
                    Vec3 p = {origin[0] + (x + 0.5f) * out->cellSize[0], origin[1] + (y + 0.5f) * out->cellSize[1],
                              origin[2] + (z + 0.5f) * out->cellSize[2]};
                    int value = 0;
                    for (const Box& b : boxes) {
                        Vec3 q;
                        Mat4TransformPoint(&q, &b.toLocal, &p);
                        const float d[3] = {q.x - b.shade->centre[0], q.y - b.shade->centre[1],
                                            q.z - b.shade->centre[2]};
                        if (std::fabs(d[0]) <= b.shade->size[0] / 2 && std::fabs(d[1]) <= b.shade->size[1] / 2 &&
                            std::fabs(d[2]) <= b.shade->size[2] / 2)
                            value = std::max(value, b.shade->value);
                    }
                    cells.push_back(static_cast<uint8_t>(value));
                }
        for (size_t c = 0; c < cells.size();) {
            size_t run = 1;
            while (c + run < cells.size() && run < 128 && cells[c + run] == cells[c])
                run++;
            out->data.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out->data.push_back(cells[c]);
            c += run;
        }
    }
    out->nodes = {node};
    out->root = 1;
    return true;
}

} // namespace

bool MdgTrackSite(const void* context, float distance, float lateral, float height, Mat4* out)
{
    const auto* surface = static_cast<const TgnSurface*>(context);
    return surface && TgnSiteFrame(*surface, distance, lateral, height, out);
}

std::string MdgObjectListText(const MdgItem& item, const MdgEdfFile& map)
{
    if ((item.objects.empty() && item.animations.empty()) || map.scenes.empty())
        return {};
    std::string out = "// Animated objects of the track, written by modelgen.\n";
    char number[64];
    for (size_t n = 0; n < item.objects.size(); n++) {
        const MdgObject& o = item.objects[n];
        const Mat4 world = MdgNodeWorld(map.scenes[0], MdgFindNode(map.scenes[0], o.node));
        std::snprintf(number, sizeof(number), "%.3f, %.3f, %.3f", world.m[3], world.m[7], world.m[11]);
        out += "obj" + std::to_string(n) + "\n{\n  name = " + o.file + "\n  flag = " + std::to_string(o.flag) +
               "\n  pos = " + number + "\n";
        // "block/key" goes into a block of its own, shared by the keys that
        // follow with the same block.
        std::string block;
        for (const auto& [key, value] : o.keys) {
            // "0,1,0" is written "0, 1, 0".
            std::string v;
            for (const char c : value) {
                v += c;
                if (c == ',')
                    v += ' ';
            }
            const size_t slash = key.find('/');
            const std::string inner = slash == std::string::npos ? "" : key.substr(0, slash);
            if (inner != block) {
                if (!block.empty())
                    out += "  }\n";
                if (!inner.empty())
                    out += "  " + inner + "\n  {\n";
                block = inner;
            }
            out += (block.empty() ? "  " : "    ") + key.substr(slash == std::string::npos ? 0 : slash + 1) + " = " +
                   v + "\n";
        }
        if (!block.empty())
            out += "  }\n";
        out += "}\n";
    }
    for (size_t m = 0; m < item.animations.size(); m++)
        out += "texture" + std::to_string(m) + "\n{\n  name = " + item.animations[m].first +
               "\n  loop_time = " + std::to_string(item.animations[m].second) + "\n}\n";
    return out;
}

std::vector<uint8_t> MdgLightVolumeBytes(const MdgLightVolume& v)
{
    MdgOut o;
    o.Floats(v.boxMin, 3);
    o.Floats(v.boxMax, 3);
    for (int32_t c : v.cells)
        o.Int(c);
    o.Floats(v.cellSize, 3);
    o.Int(static_cast<int32_t>(v.nodes.size()));
    for (const auto& n : v.nodes)
        for (int32_t c : n)
            o.Int(c);
    o.Int(v.root);
    o.Int(static_cast<int32_t>(v.data.size()));
    o.Raw(v.data.data(), v.data.size());
    return o.bytes;
}

// The ground without its land: the land is the physics' copy of the
// terrain, which draws it, so the scene mesh leaves it out. Its vertices
// are the last ones; the node tree has mixed the triangles.
const TgnSurface& SceneSurface(const TgnSurface& ground, TgnSurface* cut)
{
    const int32_t first = ground.land.firstVertex;
    if (first < 0 || ground.land.columns <= 0)
        return ground;
    *cut = ground;
    cut->vertices.resize(size_t(first) * 3);
    cut->triangles.clear();
    cut->classes.clear();
    cut->zones.clear();
    cut->nodes.clear();
    for (size_t t = 0; t < ground.classes.size(); t++) {
        if (ground.triangles[3 * t] >= first)
            continue;
        cut->triangles.insert(cut->triangles.end(), &ground.triangles[3 * t], &ground.triangles[3 * t] + 3);
        cut->classes.push_back(ground.classes[t]);
        cut->zones.push_back(ground.zones[t]);
    }
    return *cut;
}

int MdgMapBytes(const TgnSurface& ground, const MdgItem& item, const MdgEdfFile& map, std::vector<uint8_t>* out,
                std::string* error, const MdgLightVolume* light, const std::vector<uint8_t>* vegetation)
{
    TgnSurface cut;
    const TgnSurface& surface = SceneSurface(ground, &cut);
    if (map.scenes.size() != 1) {
        *error = map.file + " needs exactly one scene";
        return 1;
    }
    const MdgScene& scene = map.scenes[0];

    // Material of each ribbon triangle.
    int classMaterial[15];
    std::fill(classMaterial, classMaterial + 15, -1);
    int pitMaterial = -1;
    // Chunk flag 1 (static) makes the renderer lay the shadow mask on them.
    std::vector<int32_t> materialFlags;
    for (const MdgSurfaceMaterial& s : item.surfaces) {
        if (s.still) {
            materialFlags.resize(std::max(materialFlags.size(), static_cast<size_t>(s.material) + 1), 0);
            materialFlags[static_cast<size_t>(s.material)] = 1;
        }
        if (s.cls == "pit") {
            pitMaterial = s.material;
            continue;
        }
        const int c = TgnClassFromName(s.cls);
        if (c < 0) {
            *error = "unknown surface class " + s.cls;
            return 1;
        }
        classMaterial[c] = s.material;
    }
    const auto ribbonTriangles = static_cast<int32_t>(surface.classes.size());
    const auto ribbonVertices = static_cast<int32_t>(surface.vertices.size() / 3);
    std::vector<int> triangleMaterial(static_cast<size_t>(ribbonTriangles));
    for (int32_t t = 0; t < ribbonTriangles; t++) {
        const int32_t c = surface.classes[static_cast<size_t>(t)];
        int m = surface.zones[static_cast<size_t>(t)] == 1 && pitMaterial >= 0 ? pitMaterial
                : c >= 0 && c < 15                                             ? classMaterial[c]
                                                                               : -1;
        if (m < 0) {
            *error = "no material for surface class " + std::to_string(c);
            return 1;
        }
        triangleMaterial[static_cast<size_t>(t)] = m;
    }

    // Main mesh: the ribbon's vertices, then the objects' in world space.
    MdgMesh mesh;
    std::vector<float> normals(surface.vertices.size(), 0.0f);
    for (int32_t t = 0; t < ribbonTriangles; t++) {
        const int32_t* v = &surface.triangles[static_cast<size_t>(3 * t)];
        const float* a = &surface.vertices[static_cast<size_t>(3 * v[0])];
        const float* b = &surface.vertices[static_cast<size_t>(3 * v[1])];
        const float* c = &surface.vertices[static_cast<size_t>(3 * v[2])];
        const Vec3 e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2 = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        Vec3 n;
        Vec3Cross(&n, &e1, &e2); // up, as the ground's winding makes it
        for (int k = 0; k < 3; k++) {
            normals[static_cast<size_t>(3 * v[k])] += n.x;
            normals[static_cast<size_t>(3 * v[k] + 1)] += n.y;
            normals[static_cast<size_t>(3 * v[k] + 2)] += n.z;
        }
    }
    for (int32_t i = 0; i < ribbonVertices; i++) {
        const float* p = &surface.vertices[static_cast<size_t>(3 * i)];
        Vec3 n = {normals[static_cast<size_t>(3 * i)], normals[static_cast<size_t>(3 * i + 1)],
                  normals[static_cast<size_t>(3 * i + 2)]};
        if (Vec3Normalize(&n, &n) != 0)
            n = Vec3{0, 1, 0};
        mesh.positions.insert(mesh.positions.end(), {p[0], p[1], p[2]});
        // Textures repeat every 4 m; the second set spans 256 m.
        mesh.uv1.insert(mesh.uv1.end(), {p[0] / 4, p[2] / 4});
        mesh.uv2.insert(mesh.uv2.end(), {p[0] / 256, p[2] / 256});
        mesh.colours.insert(mesh.colours.end(), {1, 1, 1, 1});
        mesh.normals.insert(mesh.normals.end(), {n.x, n.y, n.z});
        mesh.tangents.insert(mesh.tangents.end(), {1, 0, 0, 1});
    }
    std::vector<float> uv3 = mesh.uv1;
    const std::vector<int32_t> layerFlags = LayerFlags(surface);

    std::vector<Leaf> mainLeaves, flatLeaves;
    std::vector<int32_t> flatTriangles;
    const int32_t sections = (ribbonTriangles + MDG_SECTION_TRIANGLES - 1) / MDG_SECTION_TRIANGLES;
    for (int32_t s = 0; s < sections; s++) {
        const int32_t first = s * MDG_SECTION_TRIANGLES;
        const int32_t last = std::min(ribbonTriangles, first + MDG_SECTION_TRIANGLES);
        Leaf leaf{}, flat{};
        bool any = false;
        for (int32_t t = first; t < last; t++)
            for (int k = 0; k < 3; k++) {
                Grow(leaf.box,
                     &surface.vertices[static_cast<size_t>(3 * surface.triangles[static_cast<size_t>(3 * t + k)])],
                     !any);
                any = true;
            }
        std::copy(leaf.box, leaf.box + 6, flat.box);
        // Render winding: the ground's (a, b, c) as (a, c, b), so that
        // (p2 - p0) x (p1 - p0) points up.
        auto put = [](std::vector<int32_t>* tris, const int32_t* v) { tris->insert(tris->end(), {v[0], v[2], v[1]}); };
        std::vector<int> used;
        for (int32_t t = first; t < last; t++)
            if (!layerFlags[static_cast<size_t>(t)] &&
                std::find(used.begin(), used.end(), triangleMaterial[static_cast<size_t>(t)]) == used.end())
                used.push_back(triangleMaterial[static_cast<size_t>(t)]);
        for (int m : used) {
            const int32_t start = mesh.TriangleCount();
            for (int32_t t = first; t < last; t++)
                if (!layerFlags[static_cast<size_t>(t)] && triangleMaterial[static_cast<size_t>(t)] == m)
                    put(&mesh.triangles, &surface.triangles[static_cast<size_t>(3 * t)]);
            const int32_t flags =
                static_cast<size_t>(m) < materialFlags.size() ? materialFlags[static_cast<size_t>(m)] : 0;
            Item it{{flags, m, start, mesh.TriangleCount() - start, 0, 0}};
            VertexRange(mesh.triangles, it.w[2], it.w[3], &it.w[4], &it.w[5]);
            leaf.items.push_back(it);
        }
        const auto flatStart = static_cast<int32_t>(flatTriangles.size() / 3);
        for (int32_t t = first; t < last; t++)
            put(&flatTriangles, &surface.triangles[static_cast<size_t>(3 * t)]);
        Item f{{0, flatStart, last - first, 0, 0, 0}};
        VertexRange(flatTriangles, flatStart, last - first, &f.w[3], &f.w[4]);
        flat.items.push_back(f);
        flat.words[0] = flatStart;
        flat.words[1] = last - first;
        mainLeaves.push_back(leaf);
        flatLeaves.push_back(flat);
    }

    // Objects: every root node of the scene becomes one leaf.
    for (size_t root = 0; root < scene.nodes.size(); root++) {
        if (scene.nodes[root].parent >= 0)
            continue;
        Leaf leaf{};
        bool any = false;
        for (size_t n = 0; n < scene.nodes.size(); n++) {
            int r = static_cast<int>(n);
            while (scene.nodes[static_cast<size_t>(r)].parent >= 0)
                r = scene.nodes[static_cast<size_t>(r)].parent;
            if (r != static_cast<int>(root))
                continue;
            const Mat4 world = MdgNodeWorld(scene, static_cast<int>(n));
            for (const MdgChunk& c : scene.nodes[n].chunks) {
                const int32_t base = mesh.VertexCount();
                const MdgMesh& m = scene.mesh;
                for (int32_t v = c.firstVertex; v < c.firstVertex + c.vertexCount; v++) {
                    const auto i = static_cast<size_t>(v);
                    Vec3 p = {m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]};
                    Vec3 nn = {m.normals[3 * i], m.normals[3 * i + 1], m.normals[3 * i + 2]};
                    Vec3 t = {m.tangents[4 * i], m.tangents[4 * i + 1], m.tangents[4 * i + 2]};
                    Mat4TransformPoint(&p, &world, &p);
                    Mat4RotateVec(&nn, &world, &nn);
                    Mat4RotateVec(&t, &world, &t);
                    mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
                    mesh.uv1.insert(mesh.uv1.end(), {m.uv1[2 * i], m.uv1[2 * i + 1]});
                    mesh.uv2.insert(mesh.uv2.end(), {m.uv2[2 * i], m.uv2[2 * i + 1]});
                    uv3.insert(uv3.end(), {m.uv1[2 * i], m.uv1[2 * i + 1]});
                    mesh.colours.insert(mesh.colours.end(), {1, 1, 1, 1});
                    mesh.normals.insert(mesh.normals.end(), {nn.x, nn.y, nn.z});
                    mesh.tangents.insert(mesh.tangents.end(), {t.x, t.y, t.z, 1});
                    const float q[3] = {p.x, p.y, p.z};
                    Grow(leaf.box, q, !any);
                    any = true;
                }
                const int32_t start = mesh.TriangleCount();
                for (int32_t t = c.firstTriangle; t < c.firstTriangle + c.triangleCount; t++)
                    for (int k = 0; k < 3; k++)
                        mesh.triangles.push_back(m.triangles[static_cast<size_t>(3 * t + k)] - c.firstVertex + base);
                leaf.items.push_back(Item{{0, c.material, start, c.triangleCount, base, c.vertexCount}});
            }
        }
        if (!leaf.items.empty())
            mainLeaves.push_back(leaf);
    }

    MdgOut o;
    o.Raw("MAP", 4);
    o.Int(static_cast<int32_t>(scene.materials.size()));
    for (const MdgMaterial& m : scene.materials)
        MdgPutMaterial(&o, m);
    o.Int(mesh.VertexCount());
    for (const std::vector<float>* a :
         {&mesh.positions, &mesh.uv1, &mesh.uv2, &uv3, &mesh.colours, &mesh.normals, &mesh.tangents})
        o.Floats(a->data(), a->size());
    o.Int(mesh.TriangleCount());
    for (int32_t i : mesh.triangles)
        o.Int(i);
    PutGroups(&o, mainLeaves, 6);
    o.Int(static_cast<int32_t>(scene.textures.size()));
    for (const MdgTexture& t : scene.textures) {
        MdgPutTextureBlock(&o, t);
        o.Int(0); // no layers
    }
    if (vegetation && !vegetation->empty())
        o.Raw(vegetation->data(), vegetation->size());
    else
        o.Int(0); // no vegetation
    o.Int(ribbonVertices);
    o.Floats(surface.vertices.data(), surface.vertices.size());
    for (int32_t i = 0; i < ribbonVertices; i++)
        o.Floats(&mesh.uv1[static_cast<size_t>(2 * i)], 2);
    o.Int(static_cast<int32_t>(flatTriangles.size() / 3));
    for (int32_t i : flatTriangles)
        o.Int(i);
    o.Int(0); // no flat textures: the flat pass draws untextured
    PutGroups(&o, flatLeaves, 5);
    // The ground tree: the ribbon as the physics has it, land and all.
    const auto groundTriangles = static_cast<int32_t>(ground.classes.size());
    o.Int(static_cast<int32_t>(ground.vertices.size() / 3));
    o.Floats(ground.vertices.data(), ground.vertices.size());
    o.Int(groundTriangles);
    for (int32_t i : ground.triangles)
        o.Int(i);
    // Without a node tree (a height-grid patch) one cell holds every triangle.
    std::vector<MeshNode> cells = ground.nodes;
    if (cells.empty() && groundTriangles > 0) {
        MeshNode all{};
        float box[6] = {};
        for (size_t i = 0; i + 2 < ground.vertices.size(); i += 3)
            Grow(box, &ground.vertices[i], i == 0);
        all = MeshNode{box[0], box[1], box[2], box[3], box[4], box[5], 0, groundTriangles, 0, 0};
        cells.push_back(all);
    }
    o.Int(static_cast<int32_t>(cells.size()));
    for (const MeshNode& n : cells) {
        const float box[6] = {n.minX, n.minY, n.minZ, n.maxX, n.maxY, n.maxZ};
        o.Floats(box, 6);
        o.Int(n.child1);
        o.Int(n.child2);
        o.Int(n.triangleCount);
        o.Int(n.firstTriangle);
    }
    o.Int(0); // second mesh: no vertices
    o.Int(0); // and no triangles
    o.Int(0); // no second groups
    // Without a light volume: no nodes, full light everywhere.
    MdgLightVolume shaded;
    if (!light && !item.shades.empty()) {
        if (!ShadeVolume(item, scene, &shaded, error))
            return 1;
        light = &shaded;
    }
    const std::vector<uint8_t> volume = MdgLightVolumeBytes(light ? *light : MdgLightVolume{});
    o.Raw(volume.data(), volume.size());
    // Without a layer source mesh the file ends here: no trailer.
    if (!surface.lines[0].segments.empty()) {
        MdgOut layer;
        PutLayerSource(&layer, surface, mesh, uv3, triangleMaterial, layerFlags);
        if (layer.bytes.size() > 8) {
            o.Raw(layer.bytes.data(), layer.bytes.size());
            o.Raw("EXT", 4);
            o.Int(static_cast<int32_t>(layer.bytes.size() + 8));
        }
    }
    *out = std::move(o.bytes);
    return 0;
}
