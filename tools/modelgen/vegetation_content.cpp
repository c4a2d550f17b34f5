// Vegetation content. Pictures are drawn from a seed with our own hash, so
// the same words always give the same pixels; the verge strips follow the
// circuit's centre line and cross-section profiles as trackgen lays the
// ribbon, so the plants stand on the ground the rider sees.
#include "tools/modelgen/vegetation_content.h"

#include "engine/physics/aabb_tree.h"
#include "engine/physics/centre_line.h"
#include "tools/modelgen/description.h"
#include "tools/modelgen/model_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Rows of the verge strips at most this far apart, and arcs turned by at
// most this many degrees between rows.
constexpr float kRowStep = 4.0f;
constexpr float kRowAngle = 4.0f;
// Strip pieces across a verge at most this wide.
constexpr float kAcrossStep = 4.0f;
// The maps repeat every this many metres.
constexpr float kMapMetres = 64.0f;
// With kMapMetres at 64 this makes one texel per metre of ground. The lattice cells that Maps asks
// of Noise (16, 8, 4 and 2) have to divide it, or the maps would show a seam where they repeat.
constexpr int kMapSide = 64;
// Least distance from the edges of a verge.
constexpr float kVergeMargin = 0.3f;
// Clearance kept around the map's objects.
constexpr float kObjectClearance = 0.7f;

// Accepts a word when strtod has consumed it to the end, so "3m" and the empty word fail, as do
// "inf" and "nan". The output is written even on failure, so callers must test the result first.
bool Number(const std::string& word, float* out)
{
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    *out = static_cast<float>(v);
    return !word.empty() && *end == 0 && std::isfinite(v);
}

// Mixes a lattice point and a seed into 32 bits. The arithmetic is unsigned and wraps, and no
// state is kept, so Noise may ask for the same point repeatedly and in any order.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// A small generator of our own for the pictures and seeds.
struct Lcg {
    uint32_t s;
    uint32_t Next()
    {
        s = s * 1664525u + 1013904223u;
        return s;
    }
    // The shift drops the low bits, the least random ones of such a generator, and leaves 24 bits,
    // which a float holds exactly. The result is therefore at least 0 and below 1, and Range never
    // reaches past hi by more than rounding.
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
};

// Value noise in 0..1 over a side x side map with a lattice of cell texels,
// wrapping at the side.
float Noise(int x, int y, int side, int cell, uint32_t seed)
{
    // Number of lattice cells along a side. Indices are taken modulo this, which makes the map
    // tile: with side 64 and cell 16, x = 60 lies at 3.75, and its right neighbour, point 4, wraps
    // to point 0.
    const int n = side / cell;
    const float fx = static_cast<float>(x) / static_cast<float>(cell),
                fy = static_cast<float>(y) / static_cast<float>(cell);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    auto at = [&](int i, int j) {
        return static_cast<float>(Hash(static_cast<uint32_t>(i % n), static_cast<uint32_t>(j % n), seed) & 0xFFFF) /
               65535.0f;
    };
    // Bilinear blend: along x on the upper and lower lattice rows, then between the two rows along
    // y.
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

// Clamping comes before rounding, so callers may pass values outside 0..255, as the density map
// does for its bare and full patches.
uint8_t Byte(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// One picture of the strip: a canvas of w x h texels at column x0.
struct Canvas {
    MdgImage* image;
    // The stride is the width of the whole strip in texels, while w is that of a single picture;
    // the two differ because four pictures lie side by side in the same rows.
    int stride, x0, w, h;

    // Paints over what is there with coverage a (0..1).
    void Plot(int x, int y, const float* rgb, float a)
    {
        // Clipping to the picture keeps a leaf or blade that overhangs its edge out of the
        // neighbouring picture. Leaving at zero coverage also guarantees that the division by the
        // resulting alpha below has a divisor above 0.
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0)
            return;
        uint8_t* p =
            &image->pixels[(static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x0 + x)) * 4];
        // Colours are stored without alpha multiplied in, so the old colour is weighted by its own
        // alpha. On an empty texel a coverage of 0.5 stores the new colour unmixed with alpha 128,
        // and the backdrop colour has no influence.
        const float old = p[3] / 255.0f, out = a + old * (1 - a);
        for (int k = 0; k < 3; k++)
            p[k] = Byte((rgb[k] * a + p[k] * old * (1 - a)) / out);
        p[3] = Byte(out * 255);
    }
    // A filled disc with a soft rim of soft texels.
    void Disc(float cx, float cy, float r, const float* rgb, float soft = 1.0f)
    {
        // The box reaches one texel beyond the radius. The rim extends half of soft outside it, so
        // a soft of up to 2 fits; a larger one would be cut off square.
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); y++)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); x++) {
                // Distance is measured from the texel's centre. Coverage is one half exactly at
                // the radius, full at r - soft / 2 and zero at r + soft / 2.
                const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                Plot(x, y, rgb, std::clamp((r - d) / soft + 0.5f, 0.0f, 1.0f));
            }
    }
};

// A blade from its foot to its tip, bent sideways, narrowing to a point.
void Blade(Canvas* c, float fx, float fy, float tx, float ty, float bend, float width, const float* rgb)
{
    const float length = std::hypot(tx - fx, ty - fy);
    // About two discs per texel of length overlap into an unbroken stroke; the minimum of four
    // keeps very short blades from breaking up.
    const int steps = std::max(4, static_cast<int>(length * 2));
    for (int i = 0; i <= steps; i++) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // The bend grows with the square of t, so the foot stays put and the blade curves more
        // towards its end. The tip lands at tx + bend, not at tx.
        const float x = fx + (tx - fx) * t + bend * t * t, y = fy + (ty - fy) * t;
        // Darker at the foot, where the blades shade each other.
        const float shade = 0.55f + 0.45f * t;
        const float col[3] = {rgb[0] * shade, rgb[1] * shade, rgb[2] * shade};
        // The radius shrinks linearly to zero at the tip, but is held at 0.45 texels so that the
        // thin end still leaves visible coverage.
        c->Disc(x, y, std::max(0.45f, width * (1 - t) * 0.5f), col, 0.6f);
    }
}

void Grass(Canvas* c, Lcg* r, int picture)
{
    const float w = static_cast<float>(c->w), h = static_cast<float>(c->h);
    // Later pictures are denser: 14, 17, 20 and 23 blades.
    const int blades = 14 + 3 * picture;
    for (int i = 0; i < blades; i++) {
        // Row 0 is the top of the picture, so feet stand on the last row and a smaller ty means a
        // taller blade. Tips may fall outside the picture; Plot clips them.
        const float fx = w / 2 + r->Range(-0.22f, 0.22f) * w, fy = h - 1;
        const float tx = fx + r->Range(-0.3f, 0.3f) * w, ty = r->Range(0.04f, 0.5f) * h;
        // One share drives all three channels, red the most, so a higher value shifts the blade
        // from green to straw. The last picture is drawn dry throughout.
        const float dry = picture == 3 ? r->Range(0.3f, 0.8f) : r->Range(0.0f, 0.25f);
        const float rgb[3] = {r->Range(45, 80) + 110 * dry, r->Range(120, 170) + 20 * dry, r->Range(30, 55) + 20 * dry};
        Blade(c, fx, fy, tx, ty, r->Range(-0.15f, 0.15f) * w, w / 16, rgb);
    }
    // Seed heads on the tallest stems of the second picture.
    if (picture == 1)
        for (int i = 0; i < 4; i++) {
            const float rgb[3] = {200, 185, 120};
            c->Disc(w / 2 + r->Range(-0.3f, 0.3f) * w, r->Range(0.06f, 0.2f) * h, w / 28, rgb);
        }
}

void Bush(Canvas* c, Lcg* r, int picture)
{
    const float w = static_cast<float>(c->w), h = static_cast<float>(c->h);
    const float stem[3] = {70, 52, 35};
    // Stems go in first because Plot paints over what is there: the leaves cover them, and the
    // flowers at the end cover the leaves.
    for (int i = 0; i < 3; i++)
        Blade(c, w / 2 + r->Range(-0.08f, 0.08f) * w, h - 1, w / 2 + r->Range(-0.25f, 0.25f) * w, h * 0.6f, 0, w / 18,
              stem);
    const int leaves = 40 + 6 * picture;
    for (int i = 0; i < leaves; i++) {
        // Within an upright ellipse standing on the bottom row, lighter on top.
        const float a = r->Range(0, 2 * MTH_PI_F), d = std::sqrt(r->Unit());
        const float cx = w / 2 + std::cos(a) * d * w * 0.38f, cy = h * 0.55f + std::sin(a) * d * h * 0.38f;
        // Leaf centres lie between 0.17 and 0.93 of the height, so the brightness runs from about
        // 1.1 at the top to 0.64 at the bottom.
        const float light = 1.2f - 0.6f * cy / h;
        const float rgb[3] = {r->Range(30, 55) * light, r->Range(85, 125) * light, r->Range(25, 45) * light};
        c->Disc(cx, cy, r->Range(0.06f, 0.11f) * w, rgb, 0.8f);
    }
    if (picture == 2 || picture == 3) {
        const float flower[3] = {picture == 2 ? 240.0f : 235.0f, picture == 2 ? 215.0f : 235.0f,
                                 picture == 2 ? 60.0f : 230.0f};
        for (int i = 0; i < 9; i++)
            c->Disc(w / 2 + r->Range(-0.3f, 0.3f) * w, h * r->Range(0.25f, 0.65f), w / 36, flower);
    }
}

void Marbles(Canvas* c, Lcg* r, int picture)
{
    const float w = static_cast<float>(c->w), h = static_cast<float>(c->h);
    const int pellets = 3 + 2 * picture;
    for (int i = 0; i < pellets; i++) {
        // Darker than worn asphalt: rubber picked up hot and dropped.
        const float g = r->Range(6, 20);
        const float rgb[3] = {g, g, g + 3};
        c->Disc(r->Range(0.2f, 0.8f) * w, r->Range(0.35f, 0.85f) * h, r->Range(0.07f, 0.13f) * w, rgb, 2.0f);
    }
}

// A box is six floats, the three minima and then the three maxima. With first set, the old
// contents are overwritten, so the box may be uninitialised before the first point.
void Grow(float* box, const float* p, bool first)
{
    for (int k = 0; k < 3; k++) {
        if (first || p[k] < box[k])
            box[k] = p[k];
        if (first || p[k] > box[3 + k])
            box[3 + k] = p[k];
    }
}

// World boxes of the map scene's root objects, grown by the clearance.
std::vector<std::array<float, 6>> ObjectBoxes(const MdgEdfFile& map)
{
    std::vector<std::array<float, 6>> boxes;
    if (map.scenes.empty())
        return boxes;
    const MdgScene& scene = map.scenes[0];
    for (size_t n = 0; n < scene.nodes.size(); n++) {
        if (scene.nodes[n].chunks.empty())
            continue;
        // Vertices are moved into the world before boxing, since a box taken in the node's frame
        // would no longer be aligned to the axes once the node is turned.
        const Mat4 world = MdgNodeWorld(scene, static_cast<int>(n));
        for (const MdgChunk& c : scene.nodes[n].chunks) {
            // A separate box for each chunk, rather than one for the node, leaves the ground
            // between distant parts of an object free for plants.
            std::array<float, 6> box{};
            for (int32_t v = c.firstVertex; v < c.firstVertex + c.vertexCount; v++) {
                const auto i = static_cast<size_t>(v);
                Vec3 p = {scene.mesh.positions[3 * i], scene.mesh.positions[3 * i + 1],
                          scene.mesh.positions[3 * i + 2]};
                Mat4TransformPoint(&p, &world, &p);
                const float q[3] = {p.x, p.y, p.z};
                Grow(box.data(), q, v == c.firstVertex);
            }
            for (int k = 0; k < 3; k++) {
                box[static_cast<size_t>(k)] -= kObjectClearance;
                box[static_cast<size_t>(3 + k)] += kObjectClearance;
            }
            boxes.push_back(box);
        }
    }
    return boxes;
}

// Compares ground-plan boxes in x and z and ignores height, so plants are also kept from under a
// raised object. The triangle's own box stands in for it, so a slanting triangle may be dropped
// although it merely passes near.
bool TouchesObject(const MdgVegTriangle& t, const std::vector<std::array<float, 6>>& boxes)
{
    float box[6];
    for (int k = 0; k < 3; k++)
        Grow(box, t.corners[k], k == 0);
    for (const auto& b : boxes)
        if (box[0] <= b[3] && box[3] >= b[0] && box[2] <= b[5] && box[5] >= b[2])
            return true;
    return false;
}

void MapCoordinates(MdgVegTriangle* t)
{
    // Coordinates come from the world position, not from the triangle, so tint and density run on
    // across neighbouring triangles. An x of 96 gives 1.5, the middle of the second repeat.
    for (int k = 0; k < 3; k++) {
        t->u[k] = t->corners[k][0] / kMapMetres;
        t->v[k] = t->corners[k][2] / kMapMetres;
    }
}

// Turns a triangle so that (c2 - c0) x (c1 - c0) points up.
void FaceUp(MdgVegTriangle* t)
{
    const float* a = t->corners[0];
    const float* b = t->corners[1];
    const float* c = t->corners[2];
    const float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]}, e2[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // This is the y component of (c2 - c0) x (c1 - c0). With c0 at the origin, c1 at x = 1 and c2
    // at z = 1 it is 1, and the triangle stays as it is; a negative value swaps two corners.
    const float up = e1[2] * e2[0] - e1[0] * e2[2];
    if (up < 0)
        for (int k = 0; k < 3; k++)
            std::swap(t->corners[1][k], t->corners[2][k]);
}

void Maps(MdgVegGroup* g, uint32_t seed)
{
    g->colourWidth = g->colourHeight = g->densityWidth = g->densityHeight = kMapSide;
    g->colourMap.resize(static_cast<size_t>(kMapSide) * kMapSide * 4);
    g->densityMap.resize(static_cast<size_t>(kMapSide) * kMapSide);
    for (int y = 0; y < kMapSide; y++)
        for (int x = 0; x < kMapSide; x++) {
            const size_t i = static_cast<size_t>(y) * kMapSide + static_cast<size_t>(x);
            // Tints the pictures multiply: lush to sun-dried.
            const float dry = 0.65f * Noise(x, y, kMapSide, 16, seed) + 0.35f * Noise(x, y, kMapSide, 4, seed + 1);
            // Red rises and blue falls with dryness: from (175, 230, 170) at 0 to (255, 255, 130)
            // at 1.
            g->colourMap[4 * i] = Byte(175 + 80 * dry);
            g->colourMap[4 * i + 1] = Byte(230 + 25 * dry);
            g->colourMap[4 * i + 2] = Byte(170 - 40 * dry);
            g->colourMap[4 * i + 3] = 255;
            // Clumps and bare patches.
            const float n = 0.7f * Noise(x, y, kMapSide, 8, seed + 2) + 0.3f * Noise(x, y, kMapSide, 2, seed + 3);
            // Stretches the middle of the noise over the whole range. Values up to 0.3 become bare
            // ground, those from about 0.75 full density, and 0.5 gives 112.
            g->densityMap[i] = Byte((n - 0.3f) * 2.2f * 255);
        }
}

} // namespace

// Words 2 to 8 are the numbers in the order of the usage text. The output is reset first and
// filled at the very end, so after an error it holds the defaults and not a half-read line.
int MdgParsePlants(const std::vector<std::string>& w, MdgPlants* out, std::string* error)
{
    *out = MdgPlants{};
    float v[7];
    const bool maps = w.size() == 10 && w[9] == "maps";
    if ((w.size() != 9 && !maps) || (w[1] != "grass" && w[1] != "bush")) {
        *error = "plants grass|bush DENSITY HEIGHT HEIGHT_DIFF WIDTH WIDTH_DIFF FROM TO [maps]";
        return 1;
    }
    for (int i = 0; i < 7; i++)
        if (!Number(w[static_cast<size_t>(2 + i)], &v[i])) {
            *error = "not a number: " + w[static_cast<size_t>(2 + i)];
            return 1;
        }
    // The two spreads may be 0, which means no variation. FROM and TO are left unchecked here
    // because their sign carries meaning: MdgVegetationGroups measures negative ones from the
    // outer edge of the verge.
    if (v[0] <= 0 || v[1] <= 0 || v[2] < 0 || v[3] <= 0 || v[4] < 0) {
        *error = "plants need a density, height and width above 0";
        return 1;
    }
    *out = MdgPlants{w[1], v[0], v[1], v[2], v[3], v[4], v[5], v[6], maps};
    return 0;
}

int MdgDrawSpriteStrip(MdgImage* image, int width, int height, const std::vector<std::string>& words,
                       std::string* error)
{
    float seed = 0;
    if (words.size() != 3 || (words[1] != "grass" && words[1] != "bush" && words[1] != "marbles") ||
        !Number(words[2], &seed)) {
        *error = "plants grass|bush|marbles SEED";
        return 1;
    }
    if (width % 4 != 0) {
        *error = "four pictures side by side need a width divisible by 4";
        return 1;
    }
    image->format = MDG_PIXELS_RGBA;
    // Everything starts at alpha 0. The loop below sets colour but leaves alpha alone, so those
    // texels stay invisible until a picture is painted.
    image->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    // Transparent texels keep the colour of the plant, so that filtering at
    // the rims does not darken them.
    const float rim = words[1] == "marbles" ? 12.0f : 60.0f;
    for (size_t i = 0; i < image->pixels.size(); i += 4) {
        image->pixels[i] = Byte(rim);
        image->pixels[i + 1] = Byte(words[1] == "marbles" ? rim : 110);
        image->pixels[i + 2] = Byte(rim * 0.6f);
    }
    for (int p = 0; p < 4; p++) {
        Canvas c{image, width, p * width / 4, width / 4, height};
        // Each picture gets a start value of its own, so it does not depend on how many numbers
        // the picture before it drew.
        Lcg r{static_cast<uint32_t>(seed) * 7919u + static_cast<uint32_t>(p) * 104729u + 1u};
        if (words[1] == "grass")
            Grass(&c, &r, p);
        else if (words[1] == "bush")
            Bush(&c, &r, p);
        else
            Marbles(&c, &r, p);
    }
    return 0;
}

// Sorts the group's triangles into the tree's order and rebuilds its nodes. Anything kept by
// triangle index is stale afterwards; the seeds survive because they are stored in the triangles.
// An empty group ends up without nodes.
void MdgVegetationTree(MdgVegGroup* g, int leafTriangles)
{
    g->nodes.clear();
    const auto n = static_cast<int>(g->triangles.size());
    if (n == 0)
        return;
    // The tree builder wants an indexed mesh, so corners are laid out unshared, nine floats per
    // triangle, with indices that simply count up. The tree points into both arrays, so they must
    // live until it is freed.
    std::vector<float> vertices(static_cast<size_t>(n) * 9);
    std::vector<int32_t> indices(static_cast<size_t>(n) * 3);
    for (int t = 0; t < n; t++)
        for (int k = 0; k < 3; k++) {
            std::memcpy(&vertices[static_cast<size_t>(9 * t + 3 * k)], g->triangles[static_cast<size_t>(t)].corners[k],
                        12);
            indices[static_cast<size_t>(3 * t + k)] = 3 * t + k;
        }
    BvhTree tree{};
    tree.maxPerLeaf = std::max(1, leafTriangles);
    tree.vertices = vertices.data();
    tree.indices = indices.data();
    tree.triangleCount = n;
    if (BvhBuild(&tree) != 0)
        std::abort();
    // A leaf names its triangles as a first index and a count in the builder's order. Moving the
    // triangles into that order lets the stored nodes refer straight to g->triangles.
    std::vector<MdgVegTriangle> sorted(static_cast<size_t>(n));
    for (int t = 0; t < n; t++)
        sorted[static_cast<size_t>(t)] = g->triangles[static_cast<size_t>(tree.triangles[t].meshTriangle)];
    g->triangles = std::move(sorted);
    for (int i = 0; i < tree.nodeCount; i++) {
        // Nodes are copied in their original sequence, so the child indices remain valid
        // unchanged. Inner nodes get a count of 0, which tells them from leaves.
        const BvhNode& b = tree.nodes[i];
        g->nodes.push_back(MeshNode{b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2], b.first,
                                    b.leaf ? b.count : 0, b.child1, b.child2});
    }
    BvhFree(&tree);
}

// The order of the writes is the file format: for each group its triangles, nodes, parameters,
// texture, colour map and density map. A field moved here shifts everything a reader finds behind
// it.
std::vector<uint8_t> MdgVegetationBytes(const std::vector<MdgVegGroup>& groups)
{
    MdgOut o;
    o.Int(static_cast<int32_t>(groups.size()));
    for (const MdgVegGroup& g : groups) {
        o.Int(static_cast<int32_t>(g.triangles.size()));
        for (const MdgVegTriangle& t : g.triangles) {
            o.Floats(&t.corners[0][0], 9);
            o.Floats(t.u, 3);
            o.Floats(t.v, 3);
            o.Raw(&t.seed1, 4);
            o.Raw(&t.seed2, 4);
        }
        o.Int(static_cast<int32_t>(g.nodes.size()));
        for (const MeshNode& n : g.nodes) {
            const float box[6] = {n.minX, n.minY, n.minZ, n.maxX, n.maxY, n.maxZ};
            o.Floats(box, 6);
            // The order differs from that of the MeshNode fields: children come before the count,
            // and the first triangle last.
            o.Int(n.child1);
            o.Int(n.child2);
            o.Int(n.triangleCount);
            o.Int(n.firstTriangle);
        }
        o.Floats(g.params, 5);
        o.Int(g.textureWidth);
        o.Int(g.textureHeight);
        // The texture's first row is the bottom of the pictures.
        MdgImage flipped = g.texture;
        // Bytes per row at four per texel. A width of 0 makes it 0, which stops the flip loop
        // before it takes the address of an element in an empty picture.
        const size_t row = static_cast<size_t>(g.textureWidth) * 4;
        for (int32_t y = 0; y < g.textureHeight && row; y++)
            std::memcpy(&flipped.pixels[static_cast<size_t>(y) * row],
                        &g.texture.pixels[static_cast<size_t>(g.textureHeight - 1 - y) * row], row);
        MdgPutPackedBlock(&o, flipped);
        o.Int(g.colourWidth);
        o.Int(g.colourHeight);
        o.Raw(g.colourMap.data(), g.colourMap.size());
        o.Int(g.densityWidth);
        o.Int(g.densityHeight);
        o.Raw(g.densityMap.data(), g.densityMap.size());
    }
    return o.bytes;
}

int MdgVegetationGroups(const TgnDescription& desc, const TgnSurface& surface, const MdgItem& item,
                        const MdgEdfFile& map, std::vector<MdgVegGroup>* out, std::string* error)
{
    out->clear();
    if (item.plants.empty())
        return 0;
    const TgnLine& main = surface.lines[0];
    // Segments of the line and of the description are paired by index further down to find each
    // one's profile, so their numbers must agree.
    if (main.segments.empty() || main.segments.size() != desc.segments.size()) {
        *error = "plants need the circuit's main line";
        return 1;
    }
    // The surface is const, while the centre line takes a pointer to modifiable segments, so it
    // works on a copy. The copy must outlive the line and must not be resized, as the line keeps
    // the pointer.
    std::vector<CentreSegment> storage = main.segments;
    CentreLine line{};
    line.startX = main.startX;
    line.startZ = main.startZ;
    line.startHeading = main.startHeading;
    line.segments = storage.data();
    line.segmentCount = static_cast<int32_t>(storage.size());
    line.storedCount = line.segmentCount;
    SrfCentreBuild(&line);
    const int grass = TgnClassFromName("grass");
    const auto boxes = ObjectBoxes(map);
    // Plants stand on the top of the ground, ribbon or land, and only where
    // that is grass.
    auto onGrass = [&](float x, float z, float* y) {
        int32_t cls = -1;
        return TgnGroundTop(surface, x, z, y, &cls) && cls == grass;
    };
    // Turns a distance along the line and a signed offset across it into a world point on the
    // ground. On false the height must not be used as a place for plants.
    auto point = [&](float distance, float lateral, float* p) {
        SrfCentreFindSegment(&line, distance, lateral, &p[0], &p[2]);
        return onGrass(p[0], p[2], &p[1]);
    };

    // One state runs through all the groups, so a group's seeds depend on how many triangles the
    // groups before it produced. A group added at the end leaves the earlier ones unchanged.
    uint32_t seedState = 2024;
    for (size_t gi = 0; gi < item.plants.size(); gi++) {
        const MdgPlants& plants = item.plants[gi];
        MdgVegGroup g;
        for (size_t s = 0; s < desc.segments.size(); s++) {
            const CentreSegment& seg = line.segments[s];
            const TgnProfile& profile = desc.profiles[static_cast<size_t>(desc.segments[s].profile)];
            // A straight of 10 m gets 3 rows. For an arc the turn can ask for more: 90 degrees
            // need at least 23. The angle may be negative, hence fabs.
            int rows = static_cast<int>(std::ceil(seg.length / kRowStep));
            if (seg.kind == CENTRE_SEG_ARC)
                rows = std::max(rows, static_cast<int>(std::ceil(std::fabs(seg.arcAngle) / kRowAngle)));
            rows = std::max(rows, 1);
            for (int side = 0; side < 2; side++) {
                const float sign = side == 0 ? -1.0f : 1.0f;
                // Bands are stacked outwards from the edge of the asphalt. With asphalt to 5 m and
                // bands of 2 m and 10 m, the second spans 7 to 17. The edge must advance before a
                // band that is not grass is skipped, or those outside it would slip inwards.
                float edge = desc.asphalt[side];
                for (const TgnBand& band : profile.side[side]) {
                    const float e0 = edge, e1 = edge + band.width;
                    edge = e1;
                    if (band.cls != grass)
                        continue;
                    // Kept a little inside the verge: its edges are chords
                    // between the ribbon's rows.
                    const float lo = e0 + kVergeMargin, hi = e1 - kVergeMargin;
                    // Zero or more counts from the inner edge, negative from the outer. In a verge
                    // from 7 to 17, FROM 1 and TO -2 give 8 to 15; FROM 0 is held at 7.3 by the
                    // margin.
                    const float from = std::clamp(plants.from >= 0 ? e0 + plants.from : e1 + plants.from, lo, hi);
                    const float to = std::clamp(plants.to >= 0 ? e0 + plants.to : e1 + plants.to, lo, hi);
                    // Also drops the case where FROM lies at or beyond TO.
                    if (to - from < 0.3f)
                        continue;
                    // The 7 m from 8 to 15 make two pieces of 3.5 m each.
                    const int across = std::max(1, static_cast<int>(std::ceil((to - from) / kAcrossStep)));
                    for (int r = 0; r < rows; r++) {
                        // Both ends are computed from the row number instead of being summed up,
                        // so the end of one row equals the start of the next and no gap opens
                        // between them. The offsets across are handled likewise.
                        const float d0 =
                            seg.startDistance + seg.length * static_cast<float>(r) / static_cast<float>(rows);
                        const float d1 =
                            seg.startDistance + seg.length * static_cast<float>(r + 1) / static_cast<float>(rows);
                        // The pit lane and its buildings take that side.
                        if (desc.pit.present && side == desc.pit.side && d1 > desc.pit.leave - 10 &&
                            d0 < desc.pit.rejoin + 10)
                            continue;
                        for (int a = 0; a < across; a++) {
                            const float l0 =
                                sign * (from + (to - from) * static_cast<float>(a) / static_cast<float>(across));
                            const float l1 =
                                sign * (from + (to - from) * static_cast<float>(a + 1) / static_cast<float>(across));
                            float q[4][3];
                            const bool fit[4] = {point(d0, l0, q[0]), point(d0, l1, q[1]), point(d1, l0, q[2]),
                                                 point(d1, l1, q[3])};
                            // Corners 0 and 1 lie on the near row, 2 and 3 on the far one; the two
                            // triangles share the diagonal from 1 to 2. The winding mirrors from
                            // one side of the track to the other, which FaceUp evens out.
                            const int order[2][3] = {{0, 1, 2}, {2, 1, 3}};
                            for (const auto& o : order) {
                                // The halves are judged separately, so a piece with one corner off
                                // the grass can still keep the other triangle.
                                if (!fit[o[0]] || !fit[o[1]] || !fit[o[2]])
                                    continue;
                                float centre;
                                // Three corners on grass do not prove the middle is: a path or
                                // another piece of ribbon may cross between them. The height found
                                // here is not used.
                                if (!onGrass((q[o[0]][0] + q[o[1]][0] + q[o[2]][0]) / 3,
                                             (q[o[0]][2] + q[o[1]][2] + q[o[2]][2]) / 3, &centre))
                                    continue;
                                MdgVegTriangle t{};
                                for (int k = 0; k < 3; k++)
                                    std::memcpy(t.corners[k], q[o[k]], 12);
                                FaceUp(&t);
                                if (TouchesObject(t, boxes))
                                    continue;
                                // Has to follow FaceUp, which swaps corners but not their map
                                // coordinates.
                                MapCoordinates(&t);
                                g.triangles.push_back(t);
                            }
                        }
                    }
                }
            }
        }
        for (MdgVegTriangle& t : g.triangles) {
            seedState = seedState * 1103515245u + 12345u;
            t.seed1 = seedState;
            seedState = seedState * 1103515245u + 12345u;
            t.seed2 = seedState;
        }
        // At most 8 triangles are asked for per leaf.
        MdgVegetationTree(&g, 8);
        const float params[5] = {plants.density, plants.height, plants.heightDiff, plants.width, plants.widthDiff};
        std::memcpy(g.params, params, sizeof(params));
        // Four pictures of 64 x 64 texels.
        g.textureWidth = 256;
        g.textureHeight = 64;
        // The group's number serves as the picture seed, so two groups of the same kind get
        // different plants.
        if (MdgDrawSpriteStrip(&g.texture, g.textureWidth, g.textureHeight,
                               {"plants", plants.pictures, std::to_string(gi + 1)}, error))
            return 1;
        if (plants.maps)
            Maps(&g, static_cast<uint32_t>(gi + 11));
        // A group that found no room is kept as well, with no triangles and no nodes.
        out->push_back(std::move(g));
    }
    return 0;
}
