// Tyre files: the first line of the input is the id the tyre list gave, the
// rest the tyre file.
#include "engine/bike/bike_tyre.h"
#include "fuzz/bike_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    auto* tyre = static_cast<TyreData*>(std::calloc(1, sizeof(TyreData)));
    FuzzTakeLine(&data, &size, tyre->id, sizeof(tyre->id));
    FuzzWriteFile("tyre.cfg", data, size);
    BikeLoadTyre(tyre, "tyre.cfg");
    std::free(tyre);
    return 0;
}
