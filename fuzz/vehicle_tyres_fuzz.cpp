// Kart and car tyre files. The first line chooses the reader: "params <id>"
// reads the rest as a tyre parameter file for a tyre of that id; "sets <wheels>
// <stagger keys>" reads it as a tyre-set file, beside the demo car's tyre
// files, for a vehicle declaring the demo car's dry and wet types, and then
// names its sets and resolves every wheel's tyre and record.
#include "engine/core/str.h"
#include "engine/vehicles/tyre_sets.h"
#include "fuzz/fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static void FuzzDeclareTypes(VehTyreSets* sets)
{
    std::memset(static_cast<void*>(sets), 0, sizeof(*sets));
    const char* ids[] = {"dry", "wet"};
    for (int t = 0; t < 2; t++) {
        std::snprintf(sets->types[t].id, sizeof(sets->types[t].id), "%s", ids[t]);
        std::snprintf(sets->types[t].name, sizeof(sets->types[t].name), "%s", ids[t]);
        sets->types[t].numSets = 3 + t;
    }
    sets->typeCount = 2;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    static bool copied = false;
    if (!copied) {
        for (const char* f : {"slick_front.cfg", "slick_rear.cfg", "wet.cfg"})
            FuzzCopySource(std::string("data/cars/demo2000/tyres/") + f, f);
        copied = true;
    }
    char line[64];
    FuzzTakeLine(&data, &size, line, sizeof(line));
    FuzzWriteFile("input.cfg", data, size);
    if (std::strncmp(line, "params ", 7) == 0) {
        auto* tyre = static_cast<TyreParams*>(std::calloc(1, sizeof(TyreParams)));
        StrCopy(tyre->id, sizeof(tyre->id), line + 7);
        CarLoadTyreParams(tyre, "input.cfg");
        std::free(tyre);
        return 0;
    }
    int wheels = 0, staggers = 0;
    if (std::sscanf(line, "sets %d %d", &wheels, &staggers) != 2)
        return 0;
    static auto* sets = static_cast<VehTyreSets*>(std::calloc(1, sizeof(VehTyreSets)));
    static auto* slots = static_cast<VehTyreSetSlots*>(std::calloc(1, sizeof(VehTyreSetSlots)));
    FuzzDeclareTypes(sets);
    if (VehLoadTyreSets(sets, "input.cfg", wheels, staggers) != 0)
        return 0;
    CarBuildTyreSetSlots(sets, slots);
    for (int t = 0; t < sets->typeCount; t++) {
        const VehTyreSetType* type = &sets->types[t];
        for (int w = 0; w < wheels; w++) {
            const int tyre = VehWheelTyre(type, w);
            // A load that passed must leave every wheel a tyre of its type
            // and a record inside a set.
            if (type->tyreCount > 0 && (tyre < 0 || tyre >= type->tyreCount))
                std::abort();
            const int record = VehTyreRecordIndex(type, w);
            if (record < 0 || record >= VEH_TYRE_RECORDS)
                std::abort();
        }
    }
    return 0;
}
