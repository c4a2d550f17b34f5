// Fuzz seeds: each file small, yet touching every block of its format (scene
// index, skin, morph targets, texture frames, a version 2 shading block; the
// MAP's groups, vegetation, flat groups, ground tree and light volume; an
// MP2's terrain).
#include "tools/modelgen/seeds.h"

#include "engine/core/rotation.h"
#include "tools/modelgen/description.h"
#include "tools/modelgen/effect_files.h"
#include "tools/modelgen/terrain.h"
#include "tools/modelgen/track_model.h"
#include "tools/modelgen/vegetation_content.h"
#include "tools/trackgen/circuit.h"

#include <array>
#include <cstring>

namespace {

const char kModels[] = "edf seed.edf\n"
                       "texture t 4 4 checker 0 0 0 255 255 255 2\n"
                       "frame solid 9 9 9\n"
                       "specular 8 2 2 solid 200 200 200\n"
                       "emission 1 0 0\n"
                       "texture v 2 2 alpha 100 flags 2 solid 1 2 3\n"
                       "material m t 1 1 1\n"
                       "material n v 0.5 0.5 0.5 flags 1\n"
                       "scene box\n"
                       "node a - 0 0 0\n"
                       "node b a 0 1 0 0 90 0\n"
                       "box b m 0 0 0 1 1 1\n"
                       "cylinder a n 0 0 0 0.2 0.1 0.5 3\n"
                       "scene skinned\n"
                       "skin body\n"
                       "joint upper - 0 1 0\n"
                       "joint lower upper 0 0.5 0\n"
                       "limb lower m 0 0 0 0 -0.3 0 0.05 0.04 3\n"
                       "scene waving\n"
                       "node pole - 0 0 0\n"
                       "node cloth pole 0 1 0\n"
                       "cloth cloth n 0.5 0 0 1 0.5 2 1\n"
                       "wave cloth 2 0.1 1\n"
                       "wave cloth 1 0.2 1.5\n"
                       "pnt seed.pnt box\n"
                       "paint t solid 1 1 1\n";

const char kTrack[] = "map seed.map\n"
                      "texture g 2 2 solid 10 200 10\n"
                      "material g g 1 1 1\n"
                      "scene objects\n"
                      "surface asphalt g\nsurface asphalt2 g\nsurface asphalt3 g\nsurface concrete g\n"
                      "surface grass g\nsurface sand g\nsurface kerb g\nsurface soil g\nsurface paint g\n"
                      "surface turf g\nsurface softsoil g\nsurface compactsoil g\nsurface gravel g\n"
                      "surface rock g\nsurface class14 g\nsurface pit g\n"
                      "site post 5 3 0\n"
                      "box post g 0 1 0 0.2 2 0.2\n";

} // namespace

int MdgWriteSeeds(const std::string& folder, std::string* error)
{
    MdgItem models;
    if (MdgParseItem(kModels, "", &models, error))
        return 1;
    const std::vector<uint8_t> edf = MdgEdfBytes(models.edfs[0].scenes);
    const std::vector<uint8_t> pnt = MdgPntBytes(models.pnts[0].model, models.pnts[0].textures);
    // A rain-drop surface of two parts: the box scene's cylinder and box.
    std::vector<uint8_t> wss;
    if (MdgWssBytes(models.edfs[0].scenes[0], {"a", "b"}, &wss, error))
        return 1;

    // An animation of the skinned scene's lower bone: rest, then turned.
    const MdgScene& skinned = models.edfs[0].scenes[1];
    const MdgNode& lower = skinned.nodes[static_cast<size_t>(MdgFindNode(skinned, "lower"))];
    MdgAnimation swing{"swing", 2, {MdgTrack{lower.name, {}, 1}}};
    for (float degrees : {0.0f, 30.0f}) {
        Mat4 m;
        const Mat4 turn = MdgPlace(0, 0, 0, degrees, 0, 0);
        Mat4Mul(&m, &lower.local, &turn);
        Quat q;
        QuatFromMat4(&q, &m);
        swing.tracks[0].keys.push_back(MdgKey{{q.x, q.y, q.z, q.w}, {m.m[3], m.m[7], m.m[11]}});
    }
    const std::vector<MdgAnimation> animations = {swing};
    const std::vector<uint8_t> anm = MdgAnmBytes(animations);

    // A 10 m square of ground along a 10 m straight, one triangle of it pit
    // lane; no node tree, so the writer makes one cell of it.
    TgnSurface patch{};
    patch.lines[0].present = true;
    CentreSegment straight{};
    straight.kind = CENTRE_SEG_STRAIGHT;
    straight.length = 10;
    patch.lines[0].segments = {straight};
    patch.vertices = {-5, 0, 0, 5, 0, 0, -5, 0, 10, 5, 0, 10};
    patch.triangles = {0, 2, 1, 1, 2, 3};
    patch.classes = {0, 0};
    patch.zones = {0, 1};
    MdgItem track;
    if (MdgParseItem(kTrack, "", &track, error, MdgTrackSite, &patch))
        return 1;
    // A light volume over the square: a root with an inner node and a leaf,
    // both kinds of run.
    MdgLightVolume light;
    for (int a = 0; a < 3; a++) {
        light.boxMin[a] = a == 0 ? -5 : 0;
        light.boxMax[a] = light.boxMin[a] + 10;
        light.cells[a] = 2;
        light.cellSize[a] = 1.25f;
    }
    const int32_t leaf0 = 1 + 0x1000000, leaf1 = 1 + (0x1000000 | 5);
    light.nodes = {{2, 0, 0, 0, 0, 0, 0, 0}, {leaf1, 0, 0, 0, 0, 0, 0, leaf0}};
    light.root = 1;
    light.data = {0x01, 40, 80, 0x85, 120, 0x87, 200};
    // One vegetation group over the square: two triangles under a tree of
    // three nodes, a picture strip and both maps.
    MdgVegGroup plants;
    for (const auto& q : {std::array<float, 9>{-5, 0, 0, 5, 0, 0, -5, 0, 10}, {5, 0, 0, 5, 0, 10, -5, 0, 10}}) {
        MdgVegTriangle t{};
        std::memcpy(t.corners, q.data(), sizeof(t.corners));
        for (int k = 0; k < 3; k++) {
            t.u[k] = t.corners[k][0] / 10;
            t.v[k] = t.corners[k][2] / 10;
        }
        t.seed1 = static_cast<uint32_t>(plants.triangles.size()) + 7;
        t.seed2 = 99;
        plants.triangles.push_back(t);
    }
    MdgVegetationTree(&plants, 1);
    const float params[5] = {2, 0.5f, 0.2f, 0.4f, 0.1f};
    std::memcpy(plants.params, params, sizeof(params));
    plants.textureWidth = 4;
    plants.textureHeight = 2;
    if (MdgDrawSpriteStrip(&plants.texture, 4, 2, {"plants", "grass", "1"}, error))
        return 1;
    plants.colourWidth = plants.colourHeight = plants.densityWidth = plants.densityHeight = 2;
    plants.colourMap = {255, 255, 255, 255, 200, 255, 150, 255, 255, 230, 200, 255, 180, 220, 160, 255};
    plants.densityMap = {0, 255, 128, 64};
    const std::vector<uint8_t> vegetation = MdgVegetationBytes({plants});
    std::vector<uint8_t> map, terrain;
    if (MdgMapBytes(patch, track, track.edfs[0], &map, error, &light, &vegetation) ||
        MdgTerrainBlock(MdgSeedTerrain(), &terrain, error))
        return 1;
    // The same track as an "MP2" with a small terrain.
    const std::vector<uint8_t> mp2 = MdgMp2Bytes(map, terrain);

    return MdgWriteFile(folder + "/edf/modelgen_scenes", edf.data(), edf.size(), error) ||
                   MdgWriteFile(folder + "/paint/modelgen_paint", pnt.data(), pnt.size(), error) ||
                   MdgWriteFile(folder + "/anm/modelgen_swing", anm.data(), anm.size(), error) ||
                   MdgWriteFile(folder + "/map/modelgen_patch", map.data(), map.size(), error) ||
                   MdgWriteFile(folder + "/map/modelgen_terrain", mp2.data(), mp2.size(), error) ||
                   MdgWriteFile(folder + "/wss/modelgen_screen", wss.data(), wss.size(), error)
               ? 1
               : 0;
}
