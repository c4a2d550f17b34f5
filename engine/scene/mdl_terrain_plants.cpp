// The terrain's plants: their GL buffers and pictures following the
// renderer's contexts, and the plants of each group drawn as sprites where
// the group's density and mask maps keep them, near the camera.
#include "engine/scene/mdl_terrain.h"

#include "engine/render/gl_front.h"
#include "engine/render/gl_state.h"
#include "engine/render/mtl_passes.h"
#include "engine/scene/mdl_vegetation.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_gl.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

// Makes the one sprite buffer shared by all plant groups, then its GL side and each group's
// pictures. It can run before a GL context exists: the first part is then done, and a later call
// adds the rest.
void MdlTerrainCreateVegetationBuffers(TrackTerrain* t)
{
    if (!t || t->plantGroupCount == 0)
        return;
    // A vertexCount that is not zero means the buffer was made by an earlier call and is not made
    // again.
    if (!t->plantBuffer.vertexCount && VegBufferCreate(&t->plantBuffer, VERTEX_LAYOUT_TRACK_LAYER) != 0)
        return;
    if (!gGlState)
        return;
    VegBufferCreateGl(&t->plantBuffer);
    for (int32_t i = 0; i < t->plantGroupCount; i++) {
        TerrainPlantGroup& g = t->plantGroups[i];
        VegPicturesCreate(&g.glTexture, g.textureWidth, g.textureHeight, g.texture, g.textureLength);
    }
}

// Gives back the GL side of the buffer and the pictures, so it belongs before the context goes
// away; MdlTerrainCreateVegetationBuffers makes them anew.
void MdlTerrainReleaseVegetationBuffers(TrackTerrain* t)
{
    if (!t)
        return;
    VegBufferReleaseGl(&t->plantBuffer);
    for (int32_t i = 0; i < t->plantGroupCount; i++)
        VegPicturesRelease(&t->plantGroups[i].glTexture);
}

namespace {

// A map read repeating, of any size.
int MapAt(const uint8_t* map, int32_t w, int32_t h, int bytes, float u, float v)
{
    // In C++ the remainder of a negative number is negative, hence the second step: with width 4,
    // texel -1 gives -1, then 3, and texel 5 gives 1.
    const int32_t c = ((VegTexel(u, w) % w) + w) % w, r = ((VegTexel(v, h) % h) + h) % h;
    return map[(size_t(r) * size_t(w) + size_t(c)) * size_t(bytes)];
}

// What the sprite callbacks need, handed through VegSprites as a plain pointer. It owns nothing
// and lives only as long as one DrawPlantGroup call; side is the unit vector along which the
// sprites are widened.
struct PlantDraw {
    const TrackTerrain* terrain;
    const TerrainPlantGroup* group;
    VegBatch* batch;
    Vec3 side;
    int drawn;
};

// Puts a plant at the fractions a and b of its cell. rect holds the corner in x and z, the two
// extents, then the same four for the map coordinates: corner 10, extent 4 and a = 0.25 give x =
// 11.
void PlaceInCell(const void* source, float a, float b, VegSprite* s)
{
    const auto* c = static_cast<const std::pair<const TrackTerrain*, const TerrainPlantCell*>*>(source);
    const float* r = c->second->rect;
    s->point[0] = r[0] + a * r[2];
    s->point[2] = r[1] + b * r[3];
    float y = 0;
    // The plant stands on the dug ground, as the overlay's heights are the ones read. Off the
    // terrain y is 0.
    MdlTerrainHeight(c->first, s->point[0], s->point[2], &y);
    s->point[1] = y;
    s->u = r[4] + a * r[6];
    s->v = r[5] + b * r[7];
}

uint32_t NextByte(void* random)
{
    return VegRandomByte(static_cast<VegRandom*>(random));
}

// Fits MdlTerrainPlantKeeps to the form of the keep callback; NextByte does the same for the
// random source.
int KeepPlant(const void* context, float u, float v, VegRandom* random)
{
    const auto* d = static_cast<const PlantDraw*>(context);
    return MdlTerrainPlantKeeps(d->terrain, d->group, u, v, NextByte, random);
}

// Turns a placed plant into an upright quad. Corners run from the left foot up, across the top and
// down to the right foot, and only y changes between a foot and its top, so plants do not lean
// with the camera.
void EmitPlant(void* context, const VegSprite* s)
{
    auto* d = static_cast<PlantDraw*>(context);
    const TerrainPlantGroup* g = d->group;
    VegQuad q;
    const Vec3 p = {s->point[0], s->point[1], s->point[2]};
    Vec3 half, left, right;
    Vec3Scale(&half, &d->side, s->halfWidth);
    Vec3Sub(&left, &p, &half);
    Vec3Add(&right, &p, &half);
    const float* corners[2] = {&left.x, &right.x};
    for (int k = 0; k < 3; k++) {
        q.corners[0][k] = q.footLeft[k] = corners[0][k];
        q.corners[3][k] = q.footRight[k] = corners[1][k];
        q.corners[1][k] = corners[0][k] + (k == 1 ? s->height : 0);
        q.corners[2][k] = corners[1][k] + (k == 1 ? s->height : 0);
        // The normal points straight up and not out of the quad, so plants are lit like flat
        // ground and do not change as the camera turns.
        q.normal[k] = k == 1 ? 1.0f : 0.0f;
    }
    q.picture = s->picture;
    if (g->colourMap) {
        const int32_t w = g->colourWidth, h = g->colourHeight;
        // Wrapped as in MapAt, but all four bytes of the texel are copied; without a colour map
        // the plant is plain white.
        const int32_t c = ((VegTexel(s->u, w) % w) + w) % w, r = ((VegTexel(s->v, h) % h) + h) % h;
        std::memcpy(q.colour, g->colourMap + (size_t(r) * size_t(w) + size_t(c)) * 4, 4);
    } else {
        std::memset(q.colour, 255, 4);
    }
    VegBatchAdd(d->batch, &q);
    d->drawn++;
}

// Draws one group: walks its tree of cells with a frustum cut at the group's own far distance, and
// scatters plants in the cells within reach.
void DrawPlantGroup(TrackTerrain* t, const TerrainPlantGroup& g, SceneView* view, const float* light,
                    unsigned int shadow)
{
    if (g.nodeCount == 0 || g.cellCount == 0)
        return;
    const ViewCamera* camera = view->camera;
    const float* m = camera->cameraMatrix;
    const Vec3 eye = {m[3], m[7], m[11]};
    const Vec3 axis = {m[2], m[6], m[10]}, up = {0, 1, 0};
    float nearD = 0, farD = 0;
    VegGroupDistances(camera->fov, g.shape[1], g.shape[2], &nearD, &farD);
    Vec3 side;
    // Level and at right angles to the view axis, shared by the whole group: the plants face the
    // view and not the eye's position.
    Vec3Cross(&side, &up, &axis);
    // Looking straight down the plants show no face.
    if (Vec3Normalize(&side, &side) != 0 || !std::isfinite(side.x))
        return;
    // A copy, so the caller's view keeps its own far distance and frustum. The copied planes
    // belong to the old distance, hence frustumBuilt is cleared before the rebuild.
    SceneView culled = *view;
    culled.farDistance = farD;
    culled.frustumBuilt = 0;
    ScnBuildFrustum(&culled);
    MtlBeginLayerShadowed(&t->plantBuffer, g.glTexture, light, shadow ? shadow : gBlackTexture, view->worldToScreen);
    VegBatch batch;
    VegBatchBegin(&batch, &t->plantBuffer);
    PlantDraw draw{t, &g, &batch, side, 0};
    VegSpriteShape shape{};
    shape.nearDistance = nearD;
    shape.farDistance = farD;
    shape.density = g.shape[0];
    shape.height = g.shape[1];
    shape.heightVariation = g.shape[2];
    shape.width = g.shape[3];
    shape.widthVariation = g.shape[4];
    shape.camera[0] = eye.x;
    shape.camera[1] = eye.y;
    shape.camera[2] = eye.z;
    // The callback is set only when a map could refuse a plant; otherwise keep stays null from the
    // zeroed shape.
    if (g.densityMap || t->layers[g.layer].coverage) {
        shape.keep = KeepPlant;
        shape.context = &draw;
    }
    // Children 1 to 4 in order; the tree was checked on reading.
    static thread_local std::vector<std::pair<int32_t, int>> stack;
    // The stack is kept between calls to reuse its memory, so it must be reset here to just the
    // root.
    stack.assign(1, {g.root, 0});
    while (!stack.empty()) {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        if (n < 1 || n > g.nodeCount || depth > TERRAIN_MAX_TREE_DEPTH)
            continue;
        const TerrainNode& node = g.nodes[n - 1];
        const Vec3 lo = {node.boxMin[0], node.boxMin[1], node.boxMin[2]};
        const Vec3 hi = {node.boxMax[0], node.boxMax[1], node.boxMax[2]};
        if (ScnAabbOutsideFrustum(&lo, &hi, &culled))
            continue;
        if (node.leaf > 0 && node.leaf <= g.cellCount) {
            const TerrainPlantCell& cell = g.cells[node.leaf - 1];
            const Vec3 c = {cell.centroid[0], cell.centroid[1], cell.centroid[2]};
            // Measured to the cell's centroid, so a cell is taken or dropped whole even if the far
            // limit crosses it.
            const float d = Vec3DistanceF(&eye, &c);
            if (d <= farD) {
                const int count = VegSpriteCount(cell.rect[8], g.shape[0], d, nearD, farD);
                const std::pair<const TrackTerrain*, const TerrainPlantCell*> source{t, &cell};
                // The seeds are stored with the cell and do not depend on the frame, so plants do
                // not jump about from one frame to the next.
                VegSprites(cell.seed[0], cell.seed[1], count, &shape, PlaceInCell, &source, EmitPlant, &draw);
            }
        }
        // Pushed last to first, so that the first child is the next one popped.
        for (int k = 3; k >= 0; k--)
            if (node.child[k])
                stack.push_back({node.child[k], depth + 1});
    }
    // Sends the quads still waiting in the batch, which would be lost when it goes out of scope.
    VegBatchFlush(&batch);
    t->plantsDrawn += draw.drawn;
}

} // namespace

// Decides by chance whether a plant stands at u, v: the density, scaled by what digging left of
// the layer, is compared with a random byte. Density 200 and coverage 128 give 128 * 200 / 255 =
// 100, so bytes 0 to 100 keep the plant. Anything under 100 is refused outright.
int MdlTerrainPlantKeeps(const TrackTerrain* t, const TerrainPlantGroup* g, float u, float v, uint32_t (*next)(void*),
                         void* random)
{
    const uint8_t* coverage = t->layers[g->layer].coverage;
    if (!g->densityMap && !coverage)
        return 1;
    const int q = g->densityMap ? MapAt(g->densityMap, g->densityWidth, g->densityHeight, 1, u, v) : 255;
    if (q < 100)
        return 0;
    // Drawn before the coverage is looked at, so digging a plant away does not shift the random
    // numbers of those after it.
    const uint32_t byte = next(random);
    const int c = coverage ? MapAt(coverage, t->columns - 1, t->rows - 1, 1, u, v) * q / 255 : q;
    if (c < 100)
        return 0;
    return uint32_t(c) >= byte;
}

// Sets the state shared by all groups, then draws them one by one. Returns 1 only for a null
// terrain; having nothing to draw counts as success, with plantsDrawn at 0.
int MdlTerrainDrawVegetation(TrackTerrain* t, SceneView* view, const float* lightDirection, unsigned int shadow)
{
    if (!t)
        return 1;
    t->plantsDrawn = 0;
    if (t->plantGroupCount == 0 || !gGlState || !view || !view->camera || !t->plantBuffer.vertexCount)
        return 0;
    GlExtProcs& gl = gGlProcs;
    GlSetLighting(1);
    const float black[4] = {0, 0, 0, 1};
    GlSetMaterial(GL_SPECULAR, black);
    GlSetMaterial(GL_EMISSION, black);
    // The quads' colours drive the ambient and diffuse material. The mode is chosen before
    // enabling, since enabling at once copies the current colour into the material.
    gl.glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.glEnable(GL_COLOR_MATERIAL);
    GlSetDepthTestOff(0);
    GlSetDepthWriteOff(0);
    GlSetBlend(0);
    // Cut out at half alpha instead of blended, so the plants can write depth and need no sorting.
    GlSetAlphaTest(1, 0.5f);
    const ViewCamera* camera = view->camera;
    gl.glMatrixMode(GL_MODELVIEW);
    ScnLoadModelview(camera->viewMatrix);
    const Vec3 world = lightDirection ? Vec3{lightDirection[0], lightDirection[1], lightDirection[2]} : Vec3{0, -1, 0};
    Vec3 l;
    // The light is turned into the camera's space, where the quads' lighting is worked out;
    // without a given direction it shines straight down.
    Mat4RotateVec(&l, reinterpret_cast<const Mat4*>(camera->viewMatrix), &world);
    const float light[3] = {l.x, l.y, l.z};
    for (int32_t i = 0; i < t->plantGroupCount; i++)
        DrawPlantGroup(t, t->plantGroups[i], view, light, shadow);
    gl.glDisable(GL_COLOR_MATERIAL);
    // The vertex colours have overwritten the material, so the values remembered from
    // GlSetMaterial no longer hold.
    GlForgetMaterial();
    return 0;
}
