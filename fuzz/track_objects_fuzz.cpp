// Object-type, layout and rain-occluder files, loaded with a small height-grid
// surface into a physics world: the first byte picks which of the three the
// rest of the input is; the other two are small valid files.
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>

namespace {

const char kTypes[] = "obj0/name = Barrier\nobj0/coll/box0 = 4, 1, 0.5\nobj0/material = concrete\n"
                      "obj1/name = Hay\nobj1/coll/box0 = 1, 1, 2\nobj1/coll/box1 = 1.2, 0.6, 2.4\n"
                      "obj1/material = haybale\nobj1/soft = 1\n";
const char kLayout[] = "customobj0/name = Cone\ncustomobj0/coll/box0 = 0.3, 0.5, 0.3\n"
                       "customobj0/material = plastic\ncustomobj0/soft = 3\n"
                       "obj0/name = barrier\nobj0/pos/x = 10\nobj0/rot/y = 90\n"
                       "obj1/name = Hay\nobj1/pos/z = 3\nobj2/name = Cone\n";
const char kOccluders[] = "occluder0/pos/x = 0\noccluder0/pos/y = 5\noccluder0/pos/z = 50\n"
                          "occluder0/rot = 90\noccluder0/size/x = 10\noccluder0/size/z = 2\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (PhyInit(2, nullptr) != 0)
        std::abort();
    FuzzWorkFolder();
    FuzzWriteFile("types.cfg", kTypes, sizeof(kTypes) - 1);
    FuzzWriteFile("track.lyt", kLayout, sizeof(kLayout) - 1);
    FuzzWriteFile("track.roc", kOccluders, sizeof(kOccluders) - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t mode = FuzzTakeByte(&data, &size);
    FuzzWriteFile("fuzz.cfg", data, size);
    const char* types = mode % 3 == 0 ? "fuzz.cfg" : "types.cfg";
    const char* layout = mode % 3 == 1 ? "fuzz.cfg" : "track.lyt";
    const char* occluders = mode % 3 == 2 ? "fuzz.cfg" : "track.roc";
    PhyWorldLoadTrack(1, MORVALE_SOURCE_DIR "/fuzz/data/patch.trh", nullptr, nullptr, nullptr, nullptr, layout, types,
                      occluders, 1, 1);
    PhyWorldUnloadTrack(1);
    return 0;
}
