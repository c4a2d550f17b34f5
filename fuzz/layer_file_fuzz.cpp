// Files of the changing ground layers (groove "GRV", marbles "MRB", wetness
// "WET", ruts "DFM") over a small generated height-grid surface: the first
// byte picks the layer and whether it is read at open or loaded later.
#include "engine/physics/ground_deform.h"
#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_surface.h"
#include "fuzz/surface_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TrackSurface& surface = *FuzzDataSurface("patch.trh");
    const char* path = "fuzz.lay";
    const uint8_t mode = FuzzTakeModeWriteRest(data, size, path);
    switch (mode % 7) {
    case 0:
        SrfReadGroove(&surface, path);
        break;
    case 1:
        SrfReadMarbles(&surface, path);
        break;
    case 2:
        SrfReadWet(&surface, path);
        break;
    case 3:
        SrfReadDeform(&surface, path);
        break;
    case 4:
        SrfLoadGroove(&surface, path);
        break;
    case 5:
        SrfLoadMarbles(&surface, path);
        break;
    default:
        SrfLoadDeform(&surface, path);
        break;
    }
    // The cells are read back as the tyres and the ground see them.
    const float* b = surface.bounds;
    for (int i = 0; i <= 4; i++) {
        const float t = static_cast<float>(i) / 4;
        const float x = b[0] + (b[3] - b[0]) * t, z = b[2] + (b[5] - b[2]) * t;
        SrfGrooveRead(&surface, 0, surface.main.length * t, (t - 0.5f) * 10);
        SrfMarblesRead(&surface, 0, surface.main.length * t, (t - 0.5f) * 10);
        SrfWetRead(&surface, 0, surface.main.length * t, (t - 0.5f) * 10);
        float height = 0, normal[3];
        SrfHeightAt(&surface, &height, normal, x, z);
    }
    int16_t* depths = nullptr;
    uint8_t* changed = nullptr;
    SrfDeformExport(&surface, &depths, &changed);
    return 0;
}
