// Setup files read for the demo car: whatever the bytes, the reader either
// refuses them with the record untouched or fills a setup whose notes end
// within their field; the checks then take or refuse it without reading
// outside the car's lists, and the ranges export for it stays within its
// record.
#include "engine/vehicles/car/car_files.h"
#include "engine/vehicles/car/car_ranges.h"
#include "engine/vehicles/car/car_setup.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>
#include <cstring>
#include <string>

static LocalCar* sCar = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWorkFolder();
    sCar = static_cast<LocalCar*>(std::calloc(1, sizeof(LocalCar)));
    const std::string d = MORVALE_SOURCE_DIR "/data/cars/demo2000/";
    if (!sCar || CarLoadData(sCar, (d + "demo2000.cfg").c_str(), (d + "tyres/tyresets.cfg").c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CarSetup setup;
    FuzzReadSetup(data, size, &setup, [](const char* path, CarSetup* s) {
        return CarReadSetupFileFor(sCar->id, sCar->gearbox.gearCount, s, path);
    });
    CarValidateSetup(sCar, &setup);
    CarSetupRanges ranges;
    CarExportSetupRanges(sCar, &setup, &ranges);
    return 0;
}
