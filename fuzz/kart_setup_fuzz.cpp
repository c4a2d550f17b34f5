// Setup files read for the demo kart: whatever the bytes, the reader either
// refuses them with the record untouched or fills a setup whose notes end
// within their field; the checks then take or refuse it without reading
// outside the kart's lists.
#include "engine/vehicles/kart/kart_data.h"
#include "engine/vehicles/kart/kart_setup.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>
#include <cstring>
#include <string>

static LocalKart* sKart = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWorkFolder();
    sKart = static_cast<LocalKart*>(std::calloc(1, sizeof(LocalKart)));
    const std::string d = MORVALE_SOURCE_DIR "/data/karts/demo125/";
    auto at = [&](const char* n) { return d + n; };
    if (!sKart || KartLoadData(sKart, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                               at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                               at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KartSetup setup;
    FuzzReadSetup(data, size, &setup, [](const char* path, KartSetup* s) {
        return KartReadSetupFile(sKart->id, sKart->gearbox.gearCount, s, path);
    });
    KartValidateSetup(sKart, &setup);
    return 0;
}
