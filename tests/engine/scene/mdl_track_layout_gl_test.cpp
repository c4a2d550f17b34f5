// The demo circuit's groove and wetness textures: uploads land in the rows
// of the blocks the changed tiles cover, flags of zeros change nothing, and
// a display change leaves the textures blank until the next upload.
#include "engine/physics/surface_layers.h"
#include "engine/physics/track_surface.h"
#include "engine/render/gl_procs.h"
#include "engine/scene/mdl_buffers.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/mdl_track_layout.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_view.h"
#include "tests/engine/render/gl_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Uploads known values to the demo circuit's layer textures and reads the texels back from OpenGL
// to see which rows changed. The GL window is opened first, then the track model is loaded, and
// the layout is built from the centre line and grid size of the matching surface file; uploads
// come only after that. One tile goes to the groove and none to the wetness at first, so a write
// to the wrong texture shows. MdlReleaseAll and MdlRecreateAll then play the display change.
class TrackLayerGlTest : public GlLayerTest {};

std::vector<uint8_t> Texels(GLuint texture, const TrackLayerBlock& b)
{
    std::vector<uint8_t> out(static_cast<size_t>(b.textureWidth) * static_cast<size_t>(b.textureHeight));
    gGlProcs.glBindTexture(GL_TEXTURE_2D, texture);
    // The default alignment of 4 would pad rows whose width is not a multiple of 4, and the read
    // would run past a buffer of exactly width x height bytes.
    gGlProcs.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGlProcs.glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

TEST_F(TrackLayerGlTest, UploadsFillTheRowsOfTheirTiles)
{
    Open(64, 64);
    MdlInit();
    const std::string gen = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";
    int track = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&track, (gen + "morvalepark.map").c_str(), nullptr, 0), 0)
        << "run the modelgen_content target";
    TrackSurface s{};
    ASSERT_EQ(SrfOpen(&s, (gen + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    int count = 0, columns = 0, rows = 0, tileRows = 0;
    const CentreSummary* summary = nullptr;
    float lo = 0, hi = 0;
    ASSERT_EQ(SrfGetLayerInfo(&s, 0, &count, &summary, &lo, &hi, &columns, &rows, &tileRows), 0);
    // The summaries are handed over as a plain run of floats starting at the first kind, so their
    // fields must stay packed in the order the layout reads.
    ASSERT_EQ(MdlTrackBuildLayout(track, count, &summary[0].kind, lo, hi, columns, rows, tileRows), 0);
    const TrackLayers* l = MdlFindInstance(track)->track->layers;
    ASSERT_GT(l->tileCount, 1);
    ASSERT_NE(l->blocks[0].textures.groove, 0u);

    // A view looking down the start straight collects layer chunks with the
    // track's own.
    SceneView view{};
    ViewCamera camera{};
    camera.used = 1;
    camera.fov = 60;
    Mat4Identity(reinterpret_cast<Mat4*>(camera.cameraMatrix));
    view.used = 1;
    view.id = 1;
    view.camera = &camera;
    view.width = view.height = 1;
    view.x1 = view.top = 1;
    view.nearDistance = 1;
    view.farDistance = 5000;
    ScnBuildFrustumAspect(&view, 1);
    ScnClearDrawList();
    ScnCollectInstances(&view, 0, 0, 0, 1);
    int layered = 0, plain = 0;
    for (int i = 0; i < gDrawList.count; i++)
        (gDrawList.chunks[i]->draw.flags & MTL_CHUNK_LAYERS ? layered : plain)++;
    EXPECT_GT(layered, 0);
    EXPECT_GT(plain, 0);
    ScnClearDrawList();

    // Cell (row, column) = row + 3 x column, so every texel tells its row.
    std::vector<uint8_t> grid(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    // The added 1 gives cell (0, 0) the value 1, so the later look at the first wetness texel can
    // tell an upload from a blank texture. The cast keeps the low byte, so values repeat every
    // 256.
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++)
            grid[static_cast<size_t>(r * columns + c)] = static_cast<uint8_t>(r + 3 * c + 1);
    std::vector<uint8_t> flags(static_cast<size_t>(l->tileCount), 0);
    // No tile is marked here. Had this call written anything, rows outside tile 1 would be
    // non-zero in the readback below.
    ASSERT_EQ(MdlTrackUploadLayerMap1(track, grid.data(), flags.data()), 0);
    flags[1] = 1;
    ASSERT_EQ(MdlTrackUploadLayerMap1(track, grid.data(), flags.data()), 0);
    // Tile 1 starts after the first tile's rows and is cut at the grid's end: with 1000 rows a
    // tile and 1500 in all it covers 1000 to 1499.
    const int tileStart = l->tileRows, tileEnd = std::min(rows, 2 * l->tileRows);
    for (int b = 0; b < l->blockCount; b++) {
        const TrackLayerBlock& k = l->blocks[b];
        const std::vector<uint8_t> groove = Texels(k.textures.groove, k);
        const std::vector<uint8_t> wet = Texels(k.textures.wetness, k);
        for (int y = 0; y < k.textureHeight; y++)
            for (int x = 0; x < k.textureWidth; x++) {
                const int row = k.startRow + y;
                // Textures can be larger than the part in use, such as 2048 rows for a block of
                // 1666, and the spare rows and columns must stay zero.
                const bool written = y < k.rowCount && x < columns && row >= tileStart && row < tileEnd;
                const uint8_t want = written ? grid[static_cast<size_t>(row * columns + x)] : 0;
                ASSERT_EQ(groove[static_cast<size_t>(y * k.textureWidth + x)], want) << b << " " << x << " " << y;
                ASSERT_EQ(wet[static_cast<size_t>(y * k.textureWidth + x)], 0) << "wetness untouched";
            }
    }
    // Every tile of the wetness, then a display change: blank again.
    ASSERT_EQ(MdlTrackUploadWetMap(track, grid.data(), nullptr), 0);
    EXPECT_EQ(Texels(l->blocks[0].textures.wetness, l->blocks[0])[0], grid[0]);
    // The release sets the texture names to 0 but keeps the layer object, so l stays usable across
    // it.
    MdlReleaseAll();
    EXPECT_EQ(l->blocks[0].textures.wetness, 0u);
    MdlRecreateAll();
    ASSERT_NE(l->blocks[0].textures.wetness, 0u);
    for (uint8_t v : Texels(l->blocks[0].textures.wetness, l->blocks[0]))
        ASSERT_EQ(v, 0);
    SrfFreeDeform(&s);
    MdlShutdown();
}

} // namespace
