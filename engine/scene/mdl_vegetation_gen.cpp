// The generated vegetation's build over the layer source mesh (triangles cut
// at the start/finish seam, grid coordinates per corner, one triangle a tree
// leaf, seeds from a generator restarted on every build), the density grid
// taken tile by tile from the physics, and the per-view draw.
#include "engine/scene/mdl_vegetation_gen.h"

#include "engine/core/cfg_file.h"
#include "engine/core/long_work.h"
#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/physics/aabb_tree.h"
#include "engine/render/gl_front.h"
#include "engine/render/mtl_passes.h"
#include "engine/render/tex_object.h"
#include "engine/scene/fx_quads.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_track_layout.h"
#include "engine/scene/scn_cull.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// More rows than any circuit needs at any row length; keeps the grid's
// bytes within reach of an int.
constexpr int kMaxRows = 1 << 20;

// A zeroed block; null when memory runs out.
void* Alloc(size_t bytes)
{
    // Asks for at least one byte, so that null means failure here too.
    return MemAllocZero(1, bytes ? bytes : 1);
}

// A corner of a cut triangle: where it is and where on the centre line.
struct Corner {
    float position[3];
    // Distance runs along the lap and becomes v; lateral runs across the track and becomes u.
    float distance, lateral;
};

Corner FromLayout(const LayoutVertex& v)
{
    return Corner{{v.position[0], v.position[1], v.position[2]}, v.distance, v.lateral};
}

struct Params {
    float maxDensity = 0, height = 0, heightDiff = 0, width = 0, widthDiff = 0;
    int textureWidth = 0, textureHeight = 0;
    uint8_t* pixels = nullptr;
};

// 1 when the file does not open; a texture that does not open stays 0 x 0.
int ReadParams(const char* path, Params* p)
{
    int cfg = 0;
    if (!path || CfgOpen(&cfg, path) != 0)
        return 1;
    CfgReadFloat(cfg, &p->maxDensity, "max_density");
    CfgReadFloat(cfg, &p->height, "height");
    CfgReadFloat(cfg, &p->heightDiff, "height_diff");
    CfgReadFloat(cfg, &p->width, "width");
    CfgReadFloat(cfg, &p->widthDiff, "width_diff");
    char name[CFG_LINE_SIZE];
    CfgReadString(cfg, name, sizeof(name), "texture");
    CfgClose(cfg);
    char file[STR_PATH_SIZE];
    // The texture name is taken relative to the folder of the parameter file. An empty name or a
    // failed format skips the loading, and a failed load resets size and pixels together.
    if (name[0] && StrPrintfC(file, sizeof(file), "%s%s", StrPathFolder(path), name) >= 0 &&
        FxLoadImage(file, 1, &p->textureWidth, &p->textureHeight, &p->pixels) != 0) {
        p->textureWidth = p->textureHeight = 0;
        p->pixels = nullptr;
    }
    return 0;
}

int KeepByGrid(const void* context, float u, float v, VegRandom* random)
{
    // Spends one generator step per sprite that passed the far test.
    return VegGridKeeps(static_cast<const GeneratedVegetation*>(context), u, v, VegRandomByte(random));
}

// Unlike in the file's groups, side and up are the same for the whole view, so they are set once
// and not per triangle.
struct SpriteDraw {
    VegBatch* batch;
    Vec3 side, up;
};

void EmitSprite(void* context, const VegSprite* s)
{
    const auto* d = static_cast<const SpriteDraw*>(context);
    const Vec3 p = {s->point[0], s->point[1], s->point[2]};
    Vec3 half, rise, left, right, top;
    Vec3Scale(&half, &d->side, s->halfWidth);
    Vec3Scale(&rise, &d->up, s->height);
    Vec3Sub(&left, &p, &half);
    Vec3Add(&right, &p, &half);
    // Zeroed because colour, normal and foot points are not filled here: the 20-byte layout has no
    // place for them, but gVegQuadHook still sees the whole quad.
    VegQuad q{};
    auto put = [](float* out, const Vec3& v) {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    };
    put(q.corners[0], left);
    Vec3Add(&top, &left, &rise);
    put(q.corners[1], top);
    Vec3Add(&top, &right, &rise);
    put(q.corners[2], top);
    put(q.corners[3], right);
    q.picture = s->picture;
    VegBatchAdd(d->batch, &q);
}

} // namespace

int VegGridKeeps(const GeneratedVegetation* g, float u, float v, uint32_t randomByte)
{
    // Rows and columns need not be powers of two, so this takes a remainder where VegMapIndex
    // masks. The remainder keeps the sign: with n = 10, x = -0.3 gives -3 and then 7, while x = 1
    // gives 10 and then 0.
    auto wrap = [](float x, int n) {
        const int i = VegTexel(x, n) % n;
        return i < 0 ? i + n : i;
    };
    const int row = wrap(v, g->rows), column = wrap(u, g->columns);
    // Strictly less, so a cell of 0 grows nothing; 128 lets half of the 256 byte values through,
    // and 255 all but the byte 255. The grid is stored row by row along the lap.
    return randomByte <
           g->grid[static_cast<size_t>(row) * static_cast<size_t>(g->columns) + static_cast<size_t>(column)];
}

void VegGeneratedDistances(float fovDegrees, float* outNear, float* outFar)
{
    // At 90 degrees t is 1: near is about 7.07 and far about 34.64. The sprite height plays no
    // part, unlike in VegGroupDistances.
    const float t = std::tan(fovDegrees * MTH_DEG_TO_RAD_F / 2);
    *outNear = std::sqrt(50 / t);
    *outFar = std::sqrt(1200 / t);
}

int MdlTrackGenerateVegetation(int instance, int segmentCount, const float* segments, float lateralMin,
                               float lateralMax, int columns, int rows, int tileRows, const char* path)
{
    ModelInstance* inst = MdlFindInstance(instance);
    MapTrack* track = inst ? inst->track : nullptr;
    if (!track)
        return 1;
    // Allocated on the first call and zeroed, so built starts at 0. The block belongs to the track
    // and stays there when the build is refused, ready for another call.
    if (!track->generated)
        track->generated = static_cast<GeneratedVegetation*>(Alloc(sizeof(GeneratedVegetation)));
    if (!track->generated)
        return 1;
    const LayerSourceMesh& m = track->layerSource;
    return MdlVegetationBuild(track->generated, m.vertexCount, m.positions, m.triangleCount, m.triangles, segmentCount,
                              segments, lateralMin, lateralMax, columns, rows, tileRows, path);
}

int MdlVegetationBuild(GeneratedVegetation* gv, int vertexCount, const float* positions, int triangleCount,
                       const int32_t* triangles, int segmentCount, const float* list, float lateralMin,
                       float lateralMax, int columns, int rows, int tileRows, const char* path)
{
    // A finished build is refused: running again would overwrite the pointers it owns.
    // MdlVegetationFree has to come first.
    if (!gv || gv->built || segmentCount == 0 || columns == 0 || rows == 0)
        return 1;
    // Refused as the layer mesh refuses them: an empty lateral range would
    // divide by zero, fewer than three columns leave no inner one.
    if (segmentCount < 0 || !list || !std::isfinite(lateralMin) || !std::isfinite(lateralMax) ||
        !(lateralMax > lateralMin) || columns < 3 || columns > MDL_LAYER_MAX_COLUMNS || rows < 0 || rows > kMaxRows ||
        tileRows < 0 || vertexCount < 0 || triangleCount < 0 || (triangleCount > 0 && (!positions || !triangles)))
        return 1;
    std::vector<LayoutSegment> segs(static_cast<size_t>(segmentCount));
    float length = 0;
    // The negated test also refuses a NaN. The length has to be positive and finite because V is a
    // distance divided by it.
    if (MdlLayoutSegmentsBuild(segs.data(), &length, segmentCount, list) != 0 || !(length > 0) ||
        !std::isfinite(length))
        return 1;
    // Checked ahead of the cutting loop, which uses these indices on verts without a test.
    for (int i = 0; i < 3 * triangleCount; i++)
        if (triangles[i] < 0 || triangles[i] >= vertexCount)
            return 1;
    Params params;
    if (ReadParams(path, &params) != 0)
        return 1;

    // One column at each edge lies outside the lateral range, which is spread over the others: 10
    // columns have 8 inner ones.
    gv->innerColumns = columns - 2;
    gv->columns = columns;
    gv->rows = rows;
    // Zero tile rows mean one tile over the whole grid. The tile count rounds up: 10 rows in tiles
    // of 4 make 3 tiles, the last with 2 rows.
    gv->tileRows = tileRows == 0 ? rows : tileRows;
    gv->tileCount = (rows + gv->tileRows - 1) / gv->tileRows;
    // Out of memory the vegetation stays unbuilt, holding nothing.
    auto fail = [&]() {
        MemFree(params.pixels);
        MemFree(gv->triangles);
        MemFree(gv->nodes);
        gv->triangles = nullptr;
        gv->nodes = nullptr;
        gv->triangleCount = gv->nodeCount = 0;
        return 1;
    };

    // Every source vertex on the centre line, then the triangles cut at the
    // start/finish seam so that none spans the whole lap in V.
    std::vector<LayoutVertex> verts(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; i++) {
        LayoutVertex& v = verts[static_cast<size_t>(i)];
        std::memcpy(v.position, positions + 3 * i, 12);
        // Locating vertices on the centre line can take long on a large mesh, so progress is
        // reported at vertices 0, 1024, 2048 and so on.
        if ((i & 1023) == 0)
            LongWorkStep();
        v.hasPosition =
            MdlLayoutPosition(segs.data(), segmentCount, v.position[0], v.position[2], &v.distance, &v.lateral) == 0;
    }
    std::vector<Corner> corners;
    // Room for the uncut triangles; pieces from the seam can make the list grow beyond it.
    corners.reserve(static_cast<size_t>(triangleCount) * 3);
    LayoutPolygon parts[2];
    for (int t = 0; t < triangleCount; t++) {
        LayoutVertex poly[3];
        for (int k = 0; k < 3; k++)
            poly[k] = verts[static_cast<size_t>(triangles[3 * t + k])];
        MdlLayoutCutPolygon(poly, 3, length, length, &parts[0], &parts[1]);
        // Splits each part into a fan around its first corner: four corners give (0,1,2) and
        // (0,2,3). A part with fewer than three corners adds nothing.
        for (const LayoutPolygon& p : parts)
            for (int i = 1; i + 1 < p.count; i++)
                for (int k : {0, i, i + 1})
                    corners.push_back(FromLayout(p.v[k]));
    }
    const auto nt = static_cast<int32_t>(corners.size() / 3);

    // Grid coordinates of the corners, unwrapped towards the centroid's
    // distance so that pieces by the seam get V near 1 or near 0.
    std::vector<VegetationTriangle> work(static_cast<size_t>(nt));
    // Stands in for a centroid that has no place on the centre line: the triangle then takes the
    // distance of the last one that had, or 0 at the start.
    float lastU = 0;
    const float range = lateralMax - lateralMin;
    for (int32_t t = 0; t < nt; t++) {
        VegetationTriangle& tri = work[static_cast<size_t>(t)];
        const Corner* c = &corners[static_cast<size_t>(3 * t)];
        float cx = 0, cz = 0;
        for (int k = 0; k < 3; k++) {
            std::memcpy(tri.corners[k], c[k].position, 12);
            cx += c[k].position[0] / 3;
            cz += c[k].position[2] / 3;
        }
        float u = 0, lateral = 0;
        if (MdlLayoutPosition(segs.data(), segmentCount, cx, cz, &u, &lateral) == 0)
            lastU = u;
        else
            u = lastU;
        for (int k = 0; k < 3; k++) {
            // Maps the lateral range onto the inner columns. For -10 to 10 and 10 columns, lateral
            // 0 gives texel 5 and u = 0.5, and -10 gives texel 1. Corners further out are clamped
            // to half a texel from the edge, which lands them in the outer column and keeps u from
            // wrapping to the other side.
            const float texels = std::clamp((c[k].lateral - lateralMin) / range * static_cast<float>(columns - 2) + 1,
                                            0.5f, static_cast<float>(columns) - 0.5f);
            tri.u[k] = texels / static_cast<float>(columns);
            // On a lap of 1000, a centroid at 990 with a corner at 0 differs by more than half a
            // lap, so the corner becomes 1000 and V is 1. A centroid at 10 with a corner at 998
            // gives -2, clamped to 0. Left as they were, such corners would stretch the piece
            // across the whole lap in V.
            float d = c[k].distance;
            if (u - d < -length / 2)
                d = std::max(d - length, 0.0f);
            else if (u - d > length / 2)
                d = std::min(d + length, length);
            tri.v[k] = d / length;
        }
    }

    // One triangle a leaf; the tree's order becomes the triangles' and the
    // seeds follow it from a fixed start.
    if (nt > 0) {
        // Each triangle gets three vertices of its own and the indices simply count up, so
        // meshTriangle in the tree leads straight back to an entry of work.
        std::vector<float> flat(static_cast<size_t>(nt) * 9);
        std::vector<int32_t> index(static_cast<size_t>(nt) * 3);
        for (int32_t t = 0; t < nt; t++)
            for (int k = 0; k < 3; k++) {
                std::memcpy(&flat[static_cast<size_t>(9 * t + 3 * k)], work[static_cast<size_t>(t)].corners[k], 12);
                index[static_cast<size_t>(3 * t + k)] = 3 * t + k;
            }
        BvhTree tree{};
        tree.maxPerLeaf = 1;
        tree.vertices = flat.data();
        tree.indices = index.data();
        tree.triangleCount = nt;
        if (BvhBuild(&tree) != 0)
            return fail();
        gv->triangles = static_cast<VegetationTriangle*>(Alloc(sizeof(VegetationTriangle) * static_cast<size_t>(nt)));
        gv->nodes = static_cast<VegetationNode*>(Alloc(sizeof(VegetationNode) * static_cast<size_t>(tree.nodeCount)));
        if (!gv->triangles || !gv->nodes) {
            BvhFree(&tree);
            return fail();
        }
        gv->triangleCount = nt;
        // Starts from the same value on each build, so the same mesh in the same tree order gets
        // the same seeds and thus the same plants.
        uint32_t s = 12345;
        for (int32_t i = 0; i < nt; i++) {
            VegetationTriangle& tri = gv->triangles[i];
            // Copied in the tree's order, because the leaves' first and count refer to positions
            // in that order.
            tri = work[static_cast<size_t>(tree.triangles[i].meshTriangle)];
            VegTriangleFinish(&tri);
            // The unsigned product wraps at 32 bits by definition, so the sequence is the same
            // everywhere. The first step gives 3554416254, and the remainder makes the first seed
            // 1406932607. Two steps go to each triangle.
            s = s * 1103515245u + 12345u;
            tri.seed1 = s % 2147483647u;
            s = s * 1103515245u + 12345u;
            tri.seed2 = s % 2147483647u;
        }
        gv->nodeCount = tree.nodeCount;
        for (int n = 0; n < tree.nodeCount; n++) {
            const BvhNode& b = tree.nodes[n];
            VegetationNode& v = gv->nodes[n];
            std::memcpy(v.boxMin, b.min, 12);
            std::memcpy(v.boxMax, b.max, 12);
            // Taken over unchanged: the draw reads them as 1-based with 0 for none.
            v.child[0] = b.child1;
            v.child[1] = b.child2;
            v.firstTriangle = b.first;
            // The draw emits the range of any node it visits, so an inner node has to hold none;
            // otherwise triangles would be drawn once for it and again for its leaves.
            v.triangleCount = b.leaf ? b.count : 0;
        }
        BvhFree(&tree);
    }

    gv->maxDensity = params.maxDensity;
    gv->height = params.height;
    gv->heightVariation = params.heightDiff;
    gv->width = params.width;
    gv->widthVariation = params.widthDiff;
    gv->textureWidth = params.textureWidth;
    gv->textureHeight = params.textureHeight;
    gv->pixels = params.pixels;
    // Starts as zeros, and VegGridKeeps lets nothing through a zero cell, so no sprite shows until
    // MdlVegetationSetGrid has copied in some density.
    gv->grid = static_cast<uint8_t*>(Alloc(static_cast<size_t>(rows) * static_cast<size_t>(columns)));
    if (!gv->grid)
        return fail();
    gv->built = 1;
    MdlVegetationCreateBuffers(gv);
    return 0;
}

int MdlVegetationSetGrid(GeneratedVegetation* gv, const uint8_t* grid, const uint8_t* flags)
{
    if (!gv || !gv->built)
        return 1;
    // No grid is no error: the present densities stay.
    if (!grid)
        return 0;
    const size_t columns = static_cast<size_t>(gv->columns);
    // Offsets are in bytes, one per cell. With 10 columns, 4 rows a tile and 10 rows, a tile is 40
    // bytes and the third runs from 80 to 100, cut short by the grid's end.
    const size_t tile = static_cast<size_t>(gv->tileRows) * columns;
    const size_t all = static_cast<size_t>(gv->rows) * columns;
    for (int i = 0; i < gv->tileCount; i++) {
        // Without flags every tile is copied. The source is a full grid in the same layout, with
        // unflagged tiles left in place, not a packed list of changed ones.
        if (flags && !flags[i])
            continue;
        const size_t from = static_cast<size_t>(i) * tile, to = std::min(from + tile, all);
        std::memcpy(gv->grid + from, grid + from, to - from);
    }
    return 0;
}

int MdlTrackSetWorldData(int instance, const uint8_t* grid, const uint8_t* tileFlags)
{
    ModelInstance* inst = MdlFindInstance(instance);
    if (!inst || !inst->track)
        return 1;
    // A track without generated vegetation passes null here, which is answered with 1.
    return MdlVegetationSetGrid(inst->track->generated, grid, tileFlags);
}

void MdlVegetationCreateBuffers(GeneratedVegetation* gv)
{
    if (!gv || !gv->built)
        return;
    // The small layout is enough because these sprites are drawn unlit, with positions and texture
    // coordinates alone.
    if (!gv->buffer.vertexCount && VegBufferCreate(&gv->buffer, VERTEX_LAYOUT_DYNAMIC_20) != 0)
        return;
    if (!gGlState)
        return;
    VegBufferCreateGl(&gv->buffer);
    // The pixels are kept after the upload, so a texture deleted with its context can be made
    // again from them.
    if (!gv->texture && gv->pixels)
        TexCreateRgbaMipmapped(&gv->texture, gv->textureWidth, gv->textureHeight, gv->pixels, TEX_CLAMP_S | TEX_CLAMP_T,
                               TEX_MIP_CHAIN);
}

void MdlVegetationReleaseBuffers(GeneratedVegetation* gv)
{
    if (!gv)
        return;
    VegBufferReleaseGl(&gv->buffer);
    if (gv->texture)
        TexDelete(gv->texture);
    gv->texture = 0;
}

void MdlVegetationFree(MapTrack* track)
{
    GeneratedVegetation* gv = track ? track->generated : nullptr;
    if (!gv)
        return;
    // The GL name is deleted only while a context exists; the memory below is freed either way.
    if (gGlState && gv->texture)
        TexDelete(gv->texture);
    VegBufferFree(&gv->buffer);
    MemFree(gv->triangles);
    MemFree(gv->nodes);
    MemFree(gv->pixels);
    MemFree(gv->grid);
    MemFree(gv);
    track->generated = nullptr;
}

int MdlVegetationDraw(GeneratedVegetation* gv, SceneView* view)
{
    if (!gv || !gv->built)
        return 1;
    // Reports success with nothing drawn. The node count matters because the walk below reads the
    // root without looking.
    if (!gGlState || !view || !view->camera || !gv->buffer.vertexCount || gv->nodeCount == 0)
        return 0;
    GlExtProcs& gl = gGlProcs;
    const ViewCamera* camera = view->camera;
    // The matrix is stored by rows: elements 3, 7 and 11 hold the eye, and the first two columns
    // the camera's right-left and up-down axes.
    const float* m = camera->cameraMatrix;
    const Vec3 eye = {m[3], m[7], m[11]};
    float nearD = 0, farD = 0;
    VegGeneratedDistances(camera->fov, &nearD, &farD);
    SpriteDraw draw;
    // Facing the camera: its own x and y axes.
    draw.side = Vec3{m[0], m[4], m[8]};
    draw.up = Vec3{m[1], m[5], m[9]};

    // Unlit and blended, tested against depth but not writing it. The triangles come in tree
    // order, not sorted by distance, so written depth would let a near sprite's transparent parts
    // hide farther sprites drawn later.
    GlSetLighting(0);
    GlSetDepthTestOff(0);
    GlSetDepthWriteOff(1);
    GlSetBlend(1);
    GlSetAlphaTest(0, 0);
    Mat4 modelview;
    Mat4Transpose(&modelview, reinterpret_cast<const Mat4*>(camera->viewMatrix));
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadMatrixf(modelview.m);
    MtlBeginVegetation(&gv->buffer, gv->texture);

    SceneView culled = *view;
    // Far is pulled in on the copy only, and the frustum is rebuilt for it so that the walk drops
    // boxes past the sprites' range.
    culled.farDistance = farD;
    culled.frustumBuilt = 0;
    ScnBuildFrustum(&culled);
    VegSpriteShape shape{};
    shape.nearDistance = nearD;
    shape.farDistance = farD;
    // The upper limit per unit of area; the grid then thins the candidates cell by cell.
    shape.density = gv->maxDensity;
    shape.height = gv->height;
    shape.heightVariation = gv->heightVariation;
    shape.width = gv->width;
    shape.widthVariation = gv->widthVariation;
    shape.camera[0] = eye.x;
    shape.camera[1] = eye.y;
    shape.camera[2] = eye.z;
    shape.keep = KeepByGrid;
    shape.context = gv;
    VegBatch batch;
    VegBatchBegin(&batch, &gv->buffer);
    draw.batch = &batch;
    static std::vector<int32_t> stack;
    stack.assign(1, 0);
    while (!stack.empty()) {
        const VegetationNode& n = gv->nodes[stack.back()];
        stack.pop_back();
        const Vec3 lo = {n.boxMin[0], n.boxMin[1], n.boxMin[2]}, hi = {n.boxMax[0], n.boxMax[1], n.boxMax[2]};
        if (ScnAabbOutsideFrustum(&lo, &hi, &culled))
            continue;
        for (int32_t i = n.firstTriangle; i < n.firstTriangle + n.triangleCount; i++) {
            VegetationTriangle* t = &gv->triangles[i];
            const Vec3 c = {t->centroid[0], t->centroid[1], t->centroid[2]};
            // Has to be stored before the call below, which takes count and fade from it. No far
            // test is needed here: with near 7.07 and far 34.64, a distance of 40 makes the fade
            // negative and the count 0.
            t->distance = Vec3DistanceF(&eye, &c);
            VegTriangleSprites(t, &shape, EmitSprite, &draw);
        }
        // Its first child next, then the second.
        for (int k = 1; k >= 0; k--)
            if (n.child[k])
                stack.push_back(n.child[k] - 1);
    }
    // Draws what is left in the last batch; fuller ones went out from VegBatchAdd along the way.
    VegBatchFlush(&batch);
    return 0;
}
