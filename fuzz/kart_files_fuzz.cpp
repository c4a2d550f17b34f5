// The kart file family: the demo kart's files, any of them replaced by a
// chunk of the input, loaded as one kart. The input is a list of chunks,
// each opened by a line "@@ <file number>" (the order of kFiles); text
// before the first such line replaces the definition file. A kart that
// loads must hold nothing the model would index or divide out of range.
#include "engine/vehicles/kart/kart_data.h"
#include "fuzz/fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct KartFuzzFile {
    const char* name;
    const char* demo; // path under the demo kart's folder
};

const KartFuzzFile kFiles[] = {
    {"demo125.cfg", "demo125.cfg"},
    {"chassis.cfg", "chassis.cfg"},
    {"chassis_geom.cfg", "chassis_geom.cfg"},
    {"engine.cfg", "engine.cfg"},
    {"engine_curves.cfg", "engine_curves.cfg"},
    {"tyres.cfg", "tyres/tyres.cfg"},
    {"slick_front.cfg", "tyres/slick_front.cfg"},
    {"bodywork.cfg", "bodywork.cfg"},
    {"fbumper.cfg", "fbumper.cfg"},
    {"fbumper_geom.cfg", "fbumper_geom.cfg"},
    {"sidepods.cfg", "sidepods.cfg"},
    {"rbumper.cfg", "rbumper.cfg"},
    {"driver.cfg", "driver.cfg"},
    {"slick_rear.cfg", "tyres/slick_rear.cfg"},
    {"wet_front.cfg", "tyres/wet_front.cfg"},
    {"wet_rear.cfg", "tyres/wet_rear.cfg"},
    {"sidepods_geom.cfg", "sidepods_geom.cfg"},
    {"rbumper_geom.cfg", "rbumper_geom.cfg"},
};
constexpr int kFileCount = static_cast<int>(sizeof(kFiles) / sizeof(kFiles[0]));

std::string gDemo[kFileCount];

void KartFuzzReadDemo()
{
    for (int i = 0; i < kFileCount; i++)
        gDemo[i] = FuzzReadSource(std::string("data/karts/demo125/") + kFiles[i].demo);
}

bool KartFuzzIndexValid(int index, int count)
{
    return index >= 0 && index < (count > 0 ? count : 1);
}

// What a loaded kart promises the model.
void KartFuzzCheck(const LocalKart* k)
{
    bool ok = k->engine.limiterCount >= 0 && k->engine.limiterCount <= KART_LIMITERS && k->gearbox.gearCount >= 0 &&
              k->gearbox.gearCount <= KART_MAX_GEARS && k->gearbox.ratioCount <= KART_GEAR_RATIOS &&
              k->rearAxle.typeCount <= KART_AXLE_TYPES && k->brakes.leverageCount <= KART_LEVERAGES &&
              k->batteries.count <= KART_BATTERY_PACKS &&
              KartFuzzIndexValid(k->rearAxle.typeCurrent, k->rearAxle.typeCount) &&
              KartFuzzIndexValid(k->brakes.leverageCurrent, k->brakes.leverageCount) &&
              KartFuzzIndexValid(k->steerRatio.current, k->steerRatio.count) &&
              KartFuzzIndexValid(k->ackermann.current, k->ackermann.count) &&
              KartFuzzIndexValid(k->driveline.front.current, k->driveline.front.count) &&
              KartFuzzIndexValid(k->driveline.rear.current, k->driveline.rear.count) &&
              KartFuzzIndexValid(k->tyres.typeCurrent, k->tyres.typeCount);
    // Engine files that were read promise a usable ratio.
    if (k->engine.id[0] && !(k->engine.ratioInverse > 0.0f))
        ok = false;
    for (int i = 0; i < KART_BARS; i++)
        ok = ok && KartFuzzIndexValid(k->chassis.bars[i].current, k->chassis.bars[i].count);
    for (int i = 0; i < KART_HUBS; i++)
        ok = ok && KartFuzzIndexValid(k->chassis.hubs[i].current, k->chassis.hubs[i].count);
    for (int i = 0; i < KART_BAR_SWITCHES; i++)
        ok = ok && KartFuzzIndexValid(k->chassis.switches[i].current, 2);
    for (int i = 0; i < k->gearbox.gearCount; i++)
        ok = ok && KartFuzzIndexValid(k->gearbox.gearCurrent[i], k->gearbox.ratioCount);
    for (int i = 0; i < k->gearbox.ratioCount; i++)
        ok = ok && k->gearbox.ratios[i].a > 0 && k->gearbox.ratios[i].b > 0;
    for (const CurveTable* c : {&k->engine.torque, &k->engine.brake})
        ok = ok && (c->count == 0 || c->points != nullptr);
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    if (gDemo[0].empty())
        KartFuzzReadDemo();
    std::string files[kFileCount];
    for (int i = 0; i < kFileCount; i++)
        files[i] = gDemo[i];
    // Split the input into its chunks; an empty text before the first
    // marker keeps the demo definition.
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    int current = 0;
    bool first = true;
    for (;;) {
        const size_t next = rest.find("@@ ");
        const std::string_view chunk = rest.substr(0, next == std::string_view::npos ? rest.size() : next);
        if (!first || !chunk.empty())
            files[current] = std::string(chunk);
        if (next == std::string_view::npos)
            break;
        first = false;
        rest = rest.substr(next + 3);
        const size_t eol = rest.find('\n');
        const std::string number(rest.substr(0, eol == std::string_view::npos ? rest.size() : eol));
        const long n = std::strtol(number.c_str(), nullptr, 10) % kFileCount;
        current = static_cast<int>(n < 0 ? n + kFileCount : n);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    }
    for (int i = 0; i < kFileCount; i++)
        FuzzWriteFile(kFiles[i].name, files[i].data(), files[i].size());

    static auto* kart = static_cast<LocalKart*>(std::calloc(1, sizeof(LocalKart)));
    std::memset(static_cast<void*>(kart), 0, sizeof(*kart));
    if (KartLoadData(kart, "demo125.cfg", "bodywork.cfg", "chassis.cfg", "engine.cfg", "tyres.cfg", "driver.cfg",
                     "fbumper.cfg", "sidepods.cfg", "rbumper.cfg") == 0)
        KartFuzzCheck(kart);
    KartReleaseData(kart);
    return 0;
}
