// Bike geometry files with their four collision sets.
#include "engine/bike/bike_geometry.h"
#include "fuzz/bike_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("geometry.cfg", data, size);
    LocalBike* bike = FuzzBikeForInput();
    BikeGeometry geometry{};
    BikeLoadGeometry(&geometry, bike, "geometry.cfg");
    return 0;
}
