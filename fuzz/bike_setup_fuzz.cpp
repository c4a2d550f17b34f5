// Setup files read for the demo bike: whatever the bytes, the reader gives
// either a setup the bike can take or the bike's defaults.
#include "engine/bike/bike_data.h"
#include "engine/bike/bike_setup.h"
#include "fuzz/bike_fuzz.h"

static LocalBike* sBike = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzDemoBikeFolder();
    sBike = FuzzBikeForInput();
    if (BikeLoadData(sBike, "bike/demo1000.cfg", "tyres/demo_slicks.cfg") != 0)
        std::abort();
    BikeBuildTyreSetNames(sBike);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWriteFile("setup.stp", data, size);
    BikeSetup setup;
    BikeReadSetupFile(sBike, &setup, "setup.stp");
    if (BikeValidateSetup(sBike, &setup) != 0 || strnlen(setup.notes, sizeof(setup.notes)) >= sizeof(setup.notes))
        std::abort();
    return 0;
}
