// Rider files, with the parameter file they name when the first byte of the
// input is even (the demo parameter file lies in params/ beside them).
#include "engine/bike/bike_rider.h"
#include "fuzz/bike_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzDemoBikeFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t mode = FuzzTakeByte(&data, &size);
    FuzzWriteFile("rider/fuzz.cfg", data, size);
    LocalBike* bike = FuzzBikeForInput();
    bike->rider.kind = mode / 2 % 4;
    BikeLoadRider(bike, "rider/fuzz.cfg", mode & 1);
    return 0;
}
