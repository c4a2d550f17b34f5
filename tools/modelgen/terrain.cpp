// Terrain block writer, the counterpart of the engine's reader
// (engine/scene/mdl_terrain.cpp), which describes the layout.
#include "tools/modelgen/terrain.h"

#include "tools/modelgen/model_writer.h"
#include "tools/modelgen/texture_gen.h"
#include "tools/modelgen/vegetation_content.h"

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Samples lie row by row, so the index is row times columns plus column. A raw 0 gives originY and
// 65535 gives originY + heightScale; with a heightScale of 10, a sample of 13107 is 2 above
// originY.
float Height(const MdgTerrain& t, int32_t c, int32_t r)
{
    return static_cast<float>(t.samples[size_t(r) * size_t(t.columns) + size_t(c)]) * t.heightScale / 65535.0f +
           t.originY;
}

// column and row are the patch's first sample in the grid. A patch covers patchSize samples but
// starts patchSize - 1 after its neighbour, so neighbours share their border samples.
struct Patch {
    int32_t column, row;
    float minY, maxY, error;
};

// Largest gap between a patch's samples and the coarsest level's bilinear
// surface over them: what the level choice weighs against distance.
float CoarseError(const MdgTerrain& t, int32_t c0, int32_t r0)
{
    // Sample spacing of the coarsest level: 11 samples and 3 levels give 10 >> 2 = 2. It is a
    // divisor below, so it must be at least 1, which MdgTerrainBlock checks before it calls this.
    const int32_t step = (t.patchSize - 1) >> (t.levels - 1);
    float worst = 0;
    for (int32_t r = 0; r < t.patchSize; r++)
        for (int32_t c = 0; c < t.patchSize; c++) {
            // The last sample has no interval to its right, so it is held in the last one with a
            // weight of 1. With 5 samples and step 2, c = 4 gives cc = 2 and fx = 1; without the
            // clamp the lookup would run past the patch.
            const int32_t cc = std::min(c / step * step, t.patchSize - 1 - step);
            const int32_t rr = std::min(r / step * step, t.patchSize - 1 - step);
            const float fx = float(c - cc) / float(step), fz = float(r - rr) / float(step);
            const float h =
                (Height(t, c0 + cc, r0 + rr) * (1 - fx) + Height(t, c0 + cc + step, r0 + rr) * fx) * (1 - fz) +
                (Height(t, c0 + cc, r0 + rr + step) * (1 - fx) + Height(t, c0 + cc + step, r0 + rr + step) * fx) * fz;
            worst = std::max(worst, std::fabs(h - Height(t, c0 + c, r0 + r)));
        }
    return worst;
}

// leaf is the 1-based patch number, 0 on inner nodes; child holds 1-based node numbers, packed to
// the front with 0 for none. The box is the minimum x, y, z followed by the maximum.
struct Node {
    int32_t leaf;
    int32_t child[4];
    float box[6];
};

// Quadtree over patches [x0, x1) x [z0, z1) of a grid px wide; returns the
// 1-based node.
int32_t BuildTree(const MdgTerrain& t, const std::vector<Patch>& patches, int32_t px, int32_t x0, int32_t x1,
                  int32_t z0, int32_t z1, std::vector<Node>* out)
{
    // The slot is taken before the children are built, so a parent comes ahead of its children and
    // the first call makes node 1. The node is filled in a local and stored by index at the end,
    // because the recursion grows the vector and could move its elements.
    const auto index = static_cast<int32_t>(out->size());
    out->push_back(Node{});
    Node n{};
    const float ex = t.sizeX / float(t.columns - 1) * float(t.patchSize - 1);
    const float ez = t.sizeZ / float(t.rows - 1) * float(t.patchSize - 1);
    n.box[0] = t.originX + float(x0) * ex;
    n.box[2] = t.originZ + float(z0) * ez;
    n.box[3] = t.originX + float(x1) * ex;
    n.box[5] = t.originZ + float(z1) * ez;
    // Heights start inverted so that the first patch replaces both. Each node scans all patches of
    // its own range rather than merging its children's boxes.
    n.box[1] = 1e30f;
    n.box[4] = -1e30f;
    for (int32_t z = z0; z < z1; z++)
        for (int32_t x = x0; x < x1; x++) {
            n.box[1] = std::min(n.box[1], patches[size_t(z * px + x)].minY);
            n.box[4] = std::max(n.box[4], patches[size_t(z * px + x)].maxY);
        }
    if (x1 - x0 == 1 && z1 - z0 == 1) {
        n.leaf = z0 * px + x0 + 1;
    } else {
        // A side that is one patch long is not split: the middle is set to its end, which leaves
        // the second half empty for the test below to skip. A grid of 4 x 3 patches splits at x =
        // 2 and z = 1, and the whole tree has 17 nodes: the root, four below it and 12 leaves.
        const int32_t xm = x1 - x0 > 1 ? (x0 + x1) / 2 : x1, zm = z1 - z0 > 1 ? (z0 + z1) / 2 : z1;
        const int32_t xs[3] = {x0, xm, x1}, zs[3] = {z0, zm, z1};
        int k = 0;
        for (int b = 0; b < 2; b++)
            for (int a = 0; a < 2; a++)
                if (xs[a] < xs[a + 1] && zs[b] < zs[b + 1])
                    n.child[k++] = BuildTree(t, patches, px, xs[a], xs[a + 1], zs[b], zs[b + 1], out);
    }
    (*out)[size_t(index)] = n;
    return index + 1;
}

// An empty mask means that the layer covers the whole terrain; otherwise it holds one byte of
// coverage per height sample.
MdgTerrainLayer Layer(const std::string& name, const std::string& pattern, float repeat, float thickness,
                      std::vector<uint8_t> mask)
{
    MdgTerrainLayer l;
    l.name = name;
    // Cuts the pattern at single spaces into the word list that MdgMakeImage takes. Two spaces in
    // a row would give an empty word.
    for (size_t a = 0, b; a < pattern.size(); a = b + 1) {
        b = pattern.find(' ', a);
        if (b == std::string::npos)
            b = pattern.size();
        l.pattern.push_back(pattern.substr(a, b - a));
    }
    l.repeat = repeat;
    l.thickness = thickness;
    l.mask = std::move(mask);
    return l;
}

// The empty blocks of a track body from its materials to its light volume.
void PutEmptyBody(MdgOut* o)
{
    // These zeros are counts with no records behind them. The whole empty body is 31 four-byte
    // values, so a value added or dropped here would shift everything that follows it in the file.
    for (int i = 0; i < 3; i++) // materials, main mesh vertices, triangles
        o->Int(0);
    for (int i = 0; i < 3; i++) // groups, texture slots, vegetation
        o->Int(0);
    for (int i = 0; i < 4; i++) // flat vertices, triangles, textures, groups
        o->Int(0);
    for (int i = 0; i < 3; i++) // ground vertices, triangles, cells
        o->Int(0);
    for (int i = 0; i < 3; i++) // second mesh vertices, triangles, groups
        o->Int(0);
    const float box[12] = {};
    // Nine zeros of the array are used in all: six for the box here and three after the ones.
    o->Floats(box, 6);
    for (int i = 0; i < 3; i++)
        o->Int(1);
    o->Floats(box, 3);
    for (int i = 0; i < 3; i++) // light volume: nodes, root, data
        o->Int(0);
}

} // namespace

// Makes a terrain of the track's land: soil as the base layer, grass and sand masked over it, and
// tufts on the grass. The land's gravel flags must have one entry per height sample, as both are
// read with the same index.
MdgTerrain MdgLandTerrain(const TgnSurface& ground)
{
    const TgnLand& land = ground.land;
    MdgTerrain t;
    t.columns = land.columns;
    t.rows = land.rows;
    t.samples = land.samples;
    t.sizeX = land.sizeX;
    t.sizeZ = land.sizeZ;
    t.heightScale = land.heightScale;
    t.originX = land.originX;
    t.originY = land.originY;
    t.originZ = land.originZ;
    t.patchSize = land.patchSize;
    t.levels = MDG_TERRAIN_LEVELS;
    // Sand on the gravel traps, grass elsewhere, blended over the samples
    // either side of the edge rather than cut hard.
    std::vector<uint8_t> grass(land.gravel.size()), sand(land.gravel.size());
    // Each mask value is the rounded share of gravel among the sample and its neighbours; n is 9
    // inside the grid, 6 on an edge and 4 in a corner. Beside a straight gravel edge, 3 of 9
    // samples give sand 85 and grass 170. The two masks sum to 255 at each sample.
    for (int32_t r = 0; r < t.rows; r++)
        for (int32_t c = 0; c < t.columns; c++) {
            int32_t on = 0, n = 0;
            for (int32_t rr = std::max(r - 1, 0); rr <= std::min(r + 1, t.rows - 1); rr++)
                for (int32_t cc = std::max(c - 1, 0); cc <= std::min(c + 1, t.columns - 1); cc++, n++)
                    on += land.gravel[size_t(rr) * size_t(t.columns) + size_t(cc)] ? 1 : 0;
            const size_t i = size_t(r) * size_t(t.columns) + size_t(c);
            sand[i] = static_cast<uint8_t>((255 * on + n / 2) / n);
            grass[i] = static_cast<uint8_t>(255 - sand[i]);
        }
    // Textures repeat every 4 m, as on the ribbon.
    const float repeat = land.sizeX / 4;
    // Soil has no mask, so it lies under the whole land.
    t.layers.push_back(Layer("terrain_soil", "noise 112 88 60 16 5", repeat, 2.0f, {}));
    t.layers.push_back(Layer("terrain_grass", "noise 62 118 48 18 2", repeat, 0.05f, grass));
    // Soaked soil and grass are darker, the grass bluer.
    t.layers[0].wet = {"noise", "70", "52", "36", "12", "5"};
    t.layers[1].wet = {"noise", "38", "84", "44", "14", "2"};
    // The first half of the patch rows has lightmaps from the demo's sun.
    t.lightmapRows = land.patchesZ / 2;
    // The length does not matter, as PutLightmap normalises it: this vector is 1.25 long and
    // becomes (0.36, 0.8, -0.48).
    const float sun[3] = {0.45f, 1.0f, -0.6f};
    std::copy(sun, sun + 3, t.sun);
    // No wet pattern is set for the sand, so MdgTerrainBlock writes a single frame for it.
    t.layers.push_back(Layer("terrain_sand", "noise 182 166 132 30 3", repeat, 0.3f, sand));
    // Tufts on the grass, in clumps, none on the gravel traps.
    MdgTerrainPlants tufts;
    // Layers count from zero in the order they were added: soil 0, grass 1, sand 2. Inserting a
    // layer ahead of the grass means changing this number.
    tufts.layer = 1;
    // PutPlants adds the second and third values, 0.3 + 0.2 = 0.5, to the top of each leaf box so
    // that it holds the full-grown plants.
    const float params[5] = {0.25f, 0.3f, 0.2f, 0.45f, 0.25f};
    std::copy(params, params + 5, tufts.params);
    tufts.pictures = {"plants", "grass", "21"};
    // PutPlants refuses a grid that these cells do not divide, so the land needs an odd number of
    // columns and of rows.
    tufts.cellSamples = 2;
    // Density and the ribbon flags are kept per grid cell, one fewer each way than the samples.
    // Their row length is cw, whereas samples and gravel use t.columns.
    const int32_t cw = t.columns - 1, ch = t.rows - 1;
    tufts.density.resize(size_t(cw) * size_t(ch));
    // Cells the ribbon's triangles may cover (their boxes) grow nothing.
    std::vector<uint8_t> ribbon(size_t(cw) * size_t(ch), 0);
    const float cx = land.sizeX / float(cw), cz = land.sizeZ / float(ch);
    for (size_t k = 0; k < ground.classes.size(); k++) {
        const int32_t* v = &ground.triangles[3 * k];
        // Triangles whose first vertex is at or past firstVertex are the land's own and must not
        // count as ribbon, or they would clear the tufts from the land itself. A negative
        // firstVertex means there are none to skip.
        if (land.firstVertex >= 0 && v[0] >= land.firstVertex)
            continue;
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int e = 0; e < 3; e++)
            for (int a = 0; a < 2; a++) {
                // Vertices are x, y, z triples; the factor 2 picks x for a = 0 and z for a = 1.
                const float p = ground.vertices[size_t(3 * v[e] + 2 * a)];
                lo[a] = std::min(lo[a], p);
                hi[a] = std::max(hi[a], p);
            }
        // Turns the triangle's box into a clamped range of cells. With cells 2 m wide from -10, x
        // from -3 to 1 covers columns 3 to 5. A triangle wholly outside the grid ends up with its
        // first cell above its last, so the loops below do nothing.
        const int32_t c0 = std::max(0, int32_t(std::floor((lo[0] - land.originX) / cx)));
        const int32_t c1 = std::min(cw - 1, int32_t(std::floor((hi[0] - land.originX) / cx)));
        const int32_t r0 = std::max(0, int32_t(std::floor((lo[1] - land.originZ) / cz)));
        const int32_t r1 = std::min(ch - 1, int32_t(std::floor((hi[1] - land.originZ) / cz)));
        for (int32_t r = r0; r <= r1; r++)
            for (int32_t c = c0; c <= c1; c++)
                ribbon[size_t(r) * size_t(cw) + size_t(c)] = 1;
    }
    for (int32_t r = 0; r < ch; r++)
        for (int32_t c = 0; c < cw; c++) {
            // Looks at the cell's two diagonal corner samples. The + 1 stays within the grid
            // because there is one cell fewer than samples each way.
            const bool gravel = land.gravel[size_t(r) * size_t(t.columns) + size_t(c)] ||
                                land.gravel[size_t(r + 1) * size_t(t.columns) + size_t(c + 1)];
            // The product of sine and cosine runs from -1 to 1, so clump runs from 0 to 1 and the
            // density from 60 to 255. In column 0 the sine is 0, which gives 157.5, rounded to
            // 158.
            const float clump = 0.5f + 0.5f * std::sin(float(c) * 0.9f) * std::cos(float(r) * 0.7f);
            tufts.density[size_t(r) * size_t(cw) + size_t(c)] =
                gravel || ribbon[size_t(r) * size_t(cw) + size_t(c)]
                    ? 0
                    : static_cast<uint8_t>(std::lround(60 + 195 * clump));
        }
    t.plants.push_back(std::move(tufts));
    return t;
}

// Turns the height-grid patch into a terrain. Its signed heights are shifted by 32768 to fit the
// unsigned samples, so -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535; a stored 0
// therefore lies about half of heightRange above originY.
MdgTerrain MdgPatchTerrain(const TgnSurface& p)
{
    MdgTerrain t;
    t.columns = p.columns;
    t.rows = p.rows;
    for (int16_t s : p.heights)
        t.samples.push_back(static_cast<uint16_t>(int32_t(s) + 32768));
    t.sizeX = p.sizeX;
    t.sizeZ = p.sizeZ;
    t.heightScale = p.heightRange;
    t.originX = p.originX;
    t.originY = p.originY;
    t.originZ = p.originZ;
    // 41 x 31 samples: patches of 11 samples, 4 x 3 of them.
    t.patchSize = 11;
    // Three levels over 10 cells put the coarsest samples 10 >> 2 = 2 apart.
    t.levels = 3;
    std::vector<uint8_t> grass(size_t(t.columns) * size_t(t.rows), 255);
    // The grass gives way where a patch's mask is set, which shows the gravel base. Masks of
    // another size than the grid are passed over, and if several fit, the last one wins.
    for (const TgnPatch& g : p.patches)
        if (g.maskWidth == t.columns && g.maskHeight == t.rows)
            for (size_t i = 0; i < grass.size(); i++)
                grass[i] = static_cast<uint8_t>(255 - g.mask[i]);
    t.layers.push_back(Layer("patch_gravel", "noise 182 166 132 30 3", p.sizeX / 2, 0.5f, {}));
    t.layers.push_back(Layer("patch_grass", "noise 62 118 48 18 2", p.sizeX / 2, 0.05f, grass));
    return t;
}

// A grid of 9 x 9 samples, cut into 2 x 2 patches of 5 samples that share the middle row and
// column. The highest sample is 1000 * 8 + 300 * 8 = 10400, about 1.59 above the origin at this
// scale.
MdgTerrain MdgSeedTerrain()
{
    MdgTerrain t;
    t.columns = 9;
    t.rows = 9;
    for (int32_t i = 0; i < 81; i++)
        t.samples.push_back(static_cast<uint16_t>(1000 * (i % 9) + 300 * (i / 9)));
    t.sizeX = 8;
    t.sizeZ = 8;
    t.heightScale = 10;
    t.patchSize = 5;
    t.levels = 2;
    t.textureSize = 4;
    std::vector<uint8_t> mask(81, 255);
    // Clears two rows of the grass mask and two samples of the third. The two patches of the first
    // row are then partly covered and the other two fully, so the seed holds both of those
    // presence values.
    for (int32_t i = 0; i < 20; i++)
        mask[size_t(i)] = 0;
    t.layers.push_back(Layer("seed_soil", "solid 90 70 50", 2, 1, {}));
    t.layers.push_back(Layer("seed_grass", "solid 50 120 40", 2, 0.1f, mask));
    return t;
}

namespace {

// The same formula as Height, and it has to stay so: plant boxes and lightmaps must agree with the
// patches' height ranges.
float TerrainHeightAt(const MdgTerrain& t, int32_t c, int32_t r)
{
    return float(t.samples[size_t(r) * size_t(t.columns) + size_t(c)]) * t.heightScale / 65535.0f + t.originY;
}

// One plant group: its cells over the grid, a quadtree over them (leaves of
// one cell), the four-picture texture and the density map.
int PutPlants(MdgOut* o, const MdgTerrain& t, const MdgTerrainPlants& g, std::string* error)
{
    const int32_t n = g.cellSamples, cw = t.columns - 1, ch = t.rows - 1;
    // The test for n < 1 comes first because the remainders divide by n. The density is written
    // with cw and ch as its size, so its length has to match them exactly.
    if (n < 1 || cw % n != 0 || ch % n != 0 || g.density.size() != size_t(cw) * size_t(ch)) {
        *error = "terrain plants need whole cells and a density map of the grid's cells";
        return 1;
    }
    const int32_t across = cw / n, down = ch / n;
    const float dx = t.sizeX / float(cw), dz = t.sizeZ / float(ch);
    struct Cell {
        // rect holds the corner x and z, the width and depth, the same four as fractions of the
        // grid, and the area. With 8 grid cells and n = 2, the second cell across starts at
        // fraction 0.25 and is 0.25 wide.
        float rect[9], centroid[3];
        uint32_t seed[2];
        // Height range of the ground in the cell. It goes into the tree's boxes and is not written
        // with the cell.
        float lo, hi;
    };
    std::vector<Cell> cellList;
    for (int32_t j = 0; j < down; j++)
        for (int32_t i = 0; i < across; i++) {
            Cell c{};
            const int32_t c0 = i * n, r0 = j * n;
            const float x = t.originX + float(c0) * dx, z = t.originZ + float(r0) * dz;
            const float xs = float(n) * dx, zs = float(n) * dz;
            const float rect[9] = {x,
                                   z,
                                   xs,
                                   zs,
                                   float(c0) / float(cw),
                                   float(r0) / float(ch),
                                   float(n) / float(cw),
                                   float(n) / float(ch),
                                   xs * zs};
            std::copy(rect, rect + 9, c.rect);
            c.lo = 1e30f;
            c.hi = -1e30f;
            // The bounds are inclusive: n grid cells have n + 1 samples each way, and the border
            // samples belong to the neighbouring cell as well.
            for (int32_t r = r0; r <= r0 + n; r++)
                for (int32_t k = c0; k <= c0 + n; k++) {
                    c.lo = std::min(c.lo, TerrainHeightAt(t, k, r));
                    c.hi = std::max(c.hi, TerrainHeightAt(t, k, r));
                }
            c.centroid[0] = x + xs / 2;
            // Takes the height of the middle sample, which for n = 2 is exactly the centre; for n
            // = 1 it is the cell's first corner.
            c.centroid[1] = TerrainHeightAt(t, c0 + n / 2, r0 + n / 2);
            c.centroid[2] = z + zs / 2;
            const uint32_t index = uint32_t(j * across + i);
            // The seeds depend on nothing but the cell's number, so two runs write the same bytes.
            // The added 1 and 7 keep the product for cell 0 from being zero, and the unsigned
            // products wrap round by definition.
            c.seed[0] = 0x9E3779B9u * (index + 1) ^ 0x5bd1e995u;
            c.seed[1] = 0x85EBCA6Bu * (index + 7) ^ 0xC2B2AE35u;
            cellList.push_back(c);
        }
    // Quadtree nodes: leaf (1-based cell), four children (1-based), box.
    struct Node {
        int32_t leaf, child[4];
        float box[6];
    };
    std::vector<Node> nodes;
    // Builds the node over cells [i0, i1) x [j0, j1); its 1-based number.
    auto build = [&](auto& self, int32_t i0, int32_t i1, int32_t j0, int32_t j1) -> int32_t {
        // As in BuildTree, the slot is reserved first and filled by index after the recursion,
        // since the vector may move while the children are added.
        const auto at = static_cast<int32_t>(nodes.size());
        nodes.push_back(Node{});
        Node node{};
        float lo = 1e30f, hi = -1e30f;
        if (i1 - i0 == 1 && j1 - j0 == 1) {
            const Cell& c = cellList[size_t(j0 * across + i0)];
            node.leaf = j0 * across + i0 + 1;
            lo = c.lo;
            // Plants stand up to their full height above the ground.
            hi = c.hi + g.params[1] + g.params[2];
        } else {
            // The middle is rounded up, so a side of one cell puts it at the end and leaves the
            // second half empty: 2 to 3 gives (2 + 3 + 1) / 2 = 3. A side of three cells splits
            // into two and one.
            const int32_t im = (i0 + i1 + 1) / 2, jm = (j0 + j1 + 1) / 2;
            const int32_t xs[3] = {i0, im, i1}, zs[3] = {j0, jm, j1};
            int k = 0;
            for (int b = 0; b < 2; b++)
                for (int a = 0; a < 2; a++) {
                    if (xs[a] >= xs[a + 1] || zs[b] >= zs[b + 1])
                        continue;
                    const int32_t child = self(self, xs[a], xs[a + 1], zs[b], zs[b + 1]);
                    node.child[k++] = child;
                    // The child's box is already stored when the call returns, so the heights are
                    // merged upwards from the leaves and carry the added plant height with them.
                    // The child's number is 1-based, hence the - 1.
                    lo = std::min(lo, nodes[size_t(child - 1)].box[1]);
                    hi = std::max(hi, nodes[size_t(child - 1)].box[4]);
                }
        }
        const float box[6] = {t.originX + float(i0 * n) * dx, lo, t.originZ + float(j0 * n) * dz,
                              t.originX + float(i1 * n) * dx, hi, t.originZ + float(j1 * n) * dz};
        std::copy(box, box + 6, node.box);
        nodes[size_t(at)] = node;
        return at + 1;
    };
    const int32_t root = build(build, 0, across, 0, down);

    // From here on the order of the writes is the file layout. If drawing the strip fails, the
    // group is left half written, which does no harm because MdgTerrainBlock then drops its whole
    // buffer.
    o->Int(g.layer);
    o->Floats(g.params, 5);
    MdgImage strip;
    const int32_t tw = 256, th = 64;
    if (MdgDrawSpriteStrip(&strip, tw, th, g.pictures, error))
        return 1;
    o->Int(tw);
    o->Int(th);
    // The texture's first row is the bottom of the pictures.
    MdgImage flipped = strip;
    // Four bytes per pixel make a row of 1024 bytes; row 0 takes the strip's row 63 and so on. The
    // copy made first also carries over the image's other fields.
    const size_t row = size_t(tw) * 4;
    for (int32_t y = 0; y < th; y++)
        std::memcpy(&flipped.pixels[size_t(y) * row], &strip.pixels[size_t(th - 1 - y) * row], row);
    MdgPutPackedBlock(o, flipped);
    // These are the width and height of the colour map; with both zero, no map data follows.
    o->Int(0); // no colour map
    o->Int(0);
    o->Int(cw);
    o->Int(ch);
    o->Raw(g.density.data(), g.density.size());
    o->Int(static_cast<int32_t>(cellList.size()));
    // A cell takes 56 bytes: twelve floats and the two seeds, whose bits are kept by the casts to
    // signed.
    for (const Cell& c : cellList) {
        o->Floats(c.rect, 9);
        o->Floats(c.centroid, 3);
        o->Int(static_cast<int32_t>(c.seed[0]));
        o->Int(static_cast<int32_t>(c.seed[1]));
    }
    o->Int(static_cast<int32_t>(nodes.size()));
    for (const Node& nd : nodes) {
        o->Int(nd.leaf);
        for (int32_t c : nd.child)
            o->Int(c);
        o->Floats(nd.box, 6);
    }
    // The tree's root is stored explicitly here, unlike that of the patch tree.
    o->Int(root);
    return 0;
}

// The patch lit by the sun: a texel per cell, from its normal, grey from
// a floor of half light in the shade up to white facing the sun; DXT1.
void PutLightmap(MdgOut* o, const MdgTerrain& t, const Patch& p, int32_t cells)
{
    const int32_t n = cells;
    const float dx = t.sizeX / float(t.columns - 1), dz = t.sizeZ / float(t.rows - 1);
    float sun[3] = {t.sun[0], t.sun[1], t.sun[2]};
    // A sun of zero length stays zero instead of dividing by it, and the whole lightmap then comes
    // out in the half-light grey of 128.
    const float len = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    for (float& v : sun)
        v = len > 0 ? v / len : 0;
    std::vector<uint8_t> rgba(size_t(n) * size_t(n) * 4);
    for (int32_t j = 0; j < n; j++)
        for (int32_t i = 0; i < n; i++) {
            // The patch has one cell fewer than samples each way, so the c + 1 and r + 1 below
            // reach its last sample at most and stay inside the grid.
            const int32_t c = p.column + i, r = p.row + j;
            const float hx = TerrainHeightAt(t, c + 1, r) - TerrainHeightAt(t, c, r);
            const float hz = TerrainHeightAt(t, c, r + 1) - TerrainHeightAt(t, c, r);
            // (dx, hx, 0) x ... : the up normal of the cell's first corner.
            float nx = -hx * dz, ny = dx * dz, nz = -hz * dx;
            // ny is the area of a grid cell, so the length is above zero for a terrain with real
            // extents, however flat it is.
            const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= l;
            ny /= l;
            nz /= l;
            const float d = std::max(0.0f, nx * sun[0] + ny * sun[1] + nz * sun[2]);
            // Level ground under the land's sun has d = 0.8, which gives 0.98 and a grey of 250.
            // White is reached from d of about 0.83 on, and slopes turned away stay at 128.
            const auto v = static_cast<uint8_t>(std::lround(255 * std::min(1.0f, 0.5f + 0.6f * d)));
            uint8_t* px = &rgba[(size_t(j) * size_t(n) + size_t(i)) * 4];
            px[0] = px[1] = px[2] = v;
            px[3] = 255;
        }
    // DXT1 takes 8 bytes per block of 4 x 4 texels, with part blocks counted whole: 10 x 10 texels
    // need 3 x 3 blocks, 72 bytes.
    const int bytes = squish::GetStorageRequirements(n, n, squish::kDxt1);
    std::vector<uint8_t> blocks(static_cast<size_t>(bytes));
    squish::CompressImage(rgba.data(), n, n, blocks.data(), squish::kDxt1);
    o->Int(n);
    o->Int(n);
    o->Int(bytes);
    o->Raw(blocks.data(), blocks.size());
}

} // namespace

// Builds the block in a local buffer and hands it over at the end, so on failure, with 1 and a
// message, *out keeps what it had. The sections follow in a fixed order: heights, layers, plants,
// patches, layer coverage, patch tree and lightmaps.
int MdgTerrainBlock(const MdgTerrain& t, std::vector<uint8_t>* out, std::string* error)
{
    const int32_t cells = t.patchSize - 1;
    // Whole patches must fit the grid: 41 x 31 samples with patches of 11 give 40 / 10 by 30 / 10,
    // so 4 x 3. The shift refuses more levels than the patch can be halved into, as 10 cells at 5
    // levels would give a step of 0.
    if (t.columns < 2 || t.rows < 2 || cells < 1 || (t.columns - 1) % cells != 0 || (t.rows - 1) % cells != 0 ||
        (cells >> (t.levels - 1)) < 1 || t.samples.size() != size_t(t.columns) * size_t(t.rows)) {
        *error = "the terrain's grid is not made of whole patches";
        return 1;
    }
    MdgOut o;
    o.Int(t.columns);
    o.Int(t.rows);
    // The samples are copied as they lie in memory, two bytes each.
    o.Raw(t.samples.data(), t.samples.size() * 2);
    for (float v : {t.sizeX, t.sizeZ, t.heightScale, t.originX, t.originY, t.originZ})
        o.Float(v);
    const auto layers = static_cast<int32_t>(t.layers.size());
    o.Int(layers);
    for (const MdgTerrainLayer& l : t.layers) {
        MdgTexture tex;
        tex.name = l.name;
        tex.width = t.textureSize;
        tex.height = t.textureSize;
        if (MdgMakeImage(&tex.base, t.textureSize, t.textureSize, -1, l.pattern, error))
            return 1;
        MdgMaterial m;
        m.texture = 1;
        MdgPutMaterial(&o, m);
        // This count has to match the number of texture blocks written after it.
        o.Int(l.wet.empty() ? 1 : 2); // dry frame, then the wet one
        MdgPutTextureBlock(&o, tex);
        if (!l.wet.empty()) {
            // Copied from the dry texture so that the size carries over; the picture and the name
            // are then replaced.
            MdgTexture wet = tex;
            wet.name = l.name + "_wet";
            if (MdgMakeImage(&wet.base, t.textureSize, t.textureSize, -1, l.wet, error))
                return 1;
            MdgPutTextureBlock(&o, wet);
        }
        o.Float(l.repeat);
        // Versions above 288 store the repeat twice, here with the same value. The block does not
        // record its version, so t.version has to agree with the one in the header that is put in
        // front of it.
        if (t.version > 288)
            o.Float(l.repeat);
        o.Int(l.mask.empty() ? 0 : 1);
        if (!l.mask.empty()) {
            // The grid size written below gives the unpacked length, one byte per sample, and the
            // packed length tells where the stream ends.
            const std::vector<uint8_t> packed = MdgDeflate(l.mask);
            o.Int(t.columns);
            o.Int(t.rows);
            o.Int(static_cast<int32_t>(packed.size()));
            o.Raw(packed.data(), packed.size());
        }
        o.Float(l.thickness);
    }
    o.Int(static_cast<int32_t>(t.plants.size()));
    for (const MdgTerrainPlants& g : t.plants)
        if (PutPlants(&o, t, g, error))
            return 1;
    const int32_t px = (t.columns - 1) / cells, pz = (t.rows - 1) / cells;
    const float ex = t.sizeX / float(px), ez = t.sizeZ / float(pz);
    o.Int(t.patchSize);
    o.Int(t.levels);
    o.Float(ex);
    o.Float(ez);
    std::vector<Patch> patches;
    int32_t lightmaps = 0;
    o.Int(px * pz);
    for (int32_t z = 0; z < pz; z++)
        for (int32_t x = 0; x < px; x++) {
            Patch p{x * cells, z * cells, 1e30f, -1e30f, 0};
            for (int32_t r = 0; r < t.patchSize; r++)
                for (int32_t c = 0; c < t.patchSize; c++) {
                    p.minY = std::min(p.minY, Height(t, p.column + c, p.row + r));
                    p.maxY = std::max(p.maxY, Height(t, p.column + c, p.row + r));
                }
            p.error = CoarseError(t, p.column, p.row);
            patches.push_back(p);
            // The patch's own 1-based number, taken after the push. BuildTree's leaves use the
            // same numbering, row by row.
            o.Int(static_cast<int32_t>(patches.size()));
            o.Int(p.column);
            o.Int(p.row);
            o.Float(t.originX + float(x) * ex);
            o.Float(t.originZ + float(z) * ez);
            // A lightmap of its own over the whole patch, or none.
            const bool lit = z < t.lightmapRows;
            // Lightmaps are numbered from 1 in patch order, with 0 for none. As the lit rows come
            // first, lightmap i + 1 belongs to patches[i], and the last loop of this function
            // relies on that.
            o.Int(lit ? ++lightmaps : 0);
            const float rect[4] = {0, 0, lit ? 1.0f : 0.0f, lit ? 1.0f : 0.0f};
            o.Floats(rect, 4);
            o.Float(p.minY);
            o.Float(p.maxY);
            o.Float(p.error);
        }
    // Presence (2 covers the patch, 1 partly) and mean coverage per layer.
    std::vector<uint8_t> presence, coverage;
    // Patches are the outer loop and layers the inner, so the entry of a layer is at patch *
    // layers + layer in both arrays. They are written one after the other, not interleaved.
    for (const Patch& p : patches)
        for (const MdgTerrainLayer& l : t.layers) {
            int64_t sum = 0, full = 0, any = 0, n = 0;
            for (int32_t r = 0; r < t.patchSize; r++)
                for (int32_t c = 0; c < t.patchSize; c++) {
                    const uint8_t v =
                        l.mask.empty() ? 255 : l.mask[size_t(p.row + r) * size_t(t.columns) + size_t(p.column + c)];
                    sum += v;
                    full += v == 255;
                    any += v > 0;
                    n++;
                }
            presence.push_back(full == n ? 2 : (any ? 1 : 0));
            // The mean is rounded down, so a patch can be present with a coverage of 0: a single
            // sample of value 1 among 121 gives presence 1 and mean 0.
            coverage.push_back(static_cast<uint8_t>(sum / n));
        }
    o.Raw(presence.data(), presence.size());
    o.Raw(coverage.data(), coverage.size());
    std::vector<Node> nodes;
    // The returned number is dropped because the root is node 1 by construction, and no root
    // number is written.
    BuildTree(t, patches, px, 0, px, 0, pz, &nodes);
    o.Int(static_cast<int32_t>(nodes.size()));
    for (const Node& n : nodes) {
        o.Int(n.leaf);
        for (int32_t c : n.child)
            o.Int(c);
        o.Floats(n.box, 6);
    }
    o.Int(lightmaps);
    for (int32_t i = 0; i < lightmaps; i++)
        PutLightmap(&o, t, patches[size_t(i)], cells);
    *out = std::move(o.bytes);
    return 0;
}

// Replaces the map's first four bytes by the "MP2" tag and version, and appends the terrain. The
// map must have at least those four bytes, and a trailer size must count the whole trailer with
// its last 8 bytes.
std::vector<uint8_t> MdgMp2Bytes(const std::vector<uint8_t>& map, const std::vector<uint8_t>& terrain)
{
    MdgOut o;
    // Four bytes, as the string's closing NUL is part of the tag.
    o.Raw("MP2", 4);
    o.Int(MDG_MP2_VERSION);
    size_t end = map.size();
    int32_t trailer = 0;
    // A map with a trailer ends in "EXT", a NUL and the trailer's size. Of 1000 bytes with a
    // trailer of 108, bytes 4 to 891 are copied as the body, then 892 to 991 without the closing
    // tag and size, so that the terrain follows directly.
    if (map.size() >= 12 && std::memcmp(&map[map.size() - 8], "EXT", 4) == 0) {
        std::memcpy(&trailer, &map[map.size() - 4], 4);
        end = map.size() - size_t(trailer);
    }
    o.Raw(map.data() + 4, end - 4);
    if (trailer > 0) {
        o.Raw(map.data() + end, size_t(trailer) - 8);
    } else {
        o.Int(0); // no layer source mesh
        o.Int(0);
    }
    o.Raw(terrain.data(), terrain.size());
    return o.bytes;
}

// Wraps a terrain in a track file with nothing else in it. The version must be the one the terrain
// block was written for, as it decides how many repeat values each layer has.
std::vector<uint8_t> MdgTerrainOnlyMp2(const std::vector<uint8_t>& terrain, int32_t version)
{
    MdgOut o;
    o.Raw("MP2", 4);
    o.Int(version);
    PutEmptyBody(&o);
    o.Int(0); // layer source mesh: no vertices, no triangles
    o.Int(0);
    o.Raw(terrain.data(), terrain.size());
    return o.bytes;
}
