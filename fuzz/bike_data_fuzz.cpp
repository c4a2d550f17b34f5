// Bike data files, tyre lists and engine-curve files: the first byte picks
// which of them the rest of the input replaces; the others are the demo
// bike's own. Data files and tyre lists are also read for their ids and
// summed for the checksums, as the menus and the server do without loading.
#include "engine/bike/bike_checksum.h"
#include "engine/bike/bike_data.h"
#include "engine/bike/bike_standalone.h"
#include "engine/vehicles/curve_eval.h"
#include "fuzz/bike_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzDemoBikeFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t mode = FuzzTakeByte(&data, &size);
    LocalBike* bike = FuzzBikeForInput();
    char tyreId[BIKE_DATA_ID_SIZE] = "", riderId[BIKE_DATA_ID_SIZE] = "";
    int sums[4] = {};
    switch (mode % 3) {
    case 0:
        FuzzWriteFile("bike/fuzz.cfg", data, size);
        BikeLoadData(bike, "bike/fuzz.cfg", "tyres/demo_slicks.cfg");
        BikeReadDataIds("bike/fuzz.cfg", tyreId, riderId);
        BikeFilesChecksum(&sums[0], &sums[1], &sums[2], &sums[3], "bike/fuzz.cfg", "tyres/demo_slicks.cfg",
                          "rider/racer.cfg");
        break;
    case 1:
        FuzzWriteFile("tyres/fuzz.cfg", data, size);
        BikeLoadData(bike, "bike/demo1000.cfg", "tyres/fuzz.cfg");
        BikeFilesChecksum(&sums[0], &sums[1], &sums[2], &sums[3], "bike/demo1000.cfg", "tyres/fuzz.cfg",
                          "rider/racer.cfg");
        break;
    default: {
        FuzzWriteFile("bike/fuzz.cfg", data, size);
        EngineMapping map{};
        if (BikeLoadEngineCurves(&map, "bike/fuzz.cfg") == 0) {
            bike->engine.maps[0] = map;
            bike->engine.mapCount = 1;
        }
        break;
    }
    }
    // Accepted curves are evaluated as the engine model does, in and beyond
    // their points.
    for (int m = 0; m < bike->engine.mapCount && m < BIKE_MAX_ENGINE_MAPS; m++) {
        float y = 0;
        for (float x : {-10.0f, 0.0f, 50.0f, 120.0f, 250.0f, 1e6f}) {
            VehCurveEval(&bike->engine.maps[m].torque, x, &y);
            VehCurveEval(&bike->engine.maps[m].brake, x, &y);
        }
    }
    BikeFreeData(bike);
    return 0;
}
