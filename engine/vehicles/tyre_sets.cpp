// Tyre-set types and their sets. The checks after the file refuse what the
// models would index out of their tables: every wheel's tyre and stagger entry
// must name a tyre read, and the type a vehicle starts on must have tyres.
#include "engine/vehicles/tyre_sets.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/vehicles/veh_cfg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Turns a vehicle's tyre-set types into tyres, stagger choices and the per-wheel wear and
// temperature records of each set. The types are listed first from the vehicle's own file;
// VehLoadTyreSets then opens the tyre-set file and fills them by matching ids, so it depends on
// that earlier call. Slots are built from the types in order, and each slot keeps a flat run of
// records, wheel after wheel. The size of that run and the place of a wheel in it come from the
// same per-wheel count, which reading, resetting and lookup all share.
int VehReadTyreSetTypes(int handle, VehTyreSets* sets)
{
    sets->typeCount = 0;
    int total = 0;
    for (int i = 0; i < VEH_TYRE_SET_TYPES; i++) {
        VehTyreSetType* type = &sets->types[i];
        const int found = VehCfgReadId(handle, type->id, sizeof(type->id), "tyresettype%d/id", i);
        if (found == 2)
            return 1;
        if (found != 0 || CfgReadString(handle, type->name, sizeof(type->name), "tyresettype%d/name", i) != 0)
            break;
        int numSets = 0;
        CfgReadInt(handle, &numSets, "tyresettype%d/numsets", i);
        // The upper bound is what earlier types left over, so the sum over all types stays within
        // VEH_TYRE_SETS.
        if (CfgCheckIndex(handle, numSets, 0, VEH_TYRE_SETS - total, "tyresettype%d/numsets", i) != 0)
            return 1;
        total += numSets;
        type->numSets = numSets;
        // The count rises only once the whole entry has passed, so a type missing its id or name
        // ends the list without being counted.
        sets->typeCount = i + 1;
    }
    int setting = 0;
    CfgReadInt(handle, &setting, "tyresettypesetting");
    sets->typeDefault = setting;
    sets->typeCurrent = setting;
    // With no types at all, setting 0 still passes here; VehTyreSetsCheckDefault refuses that case
    // once the tyres are read.
    const int last = sets->typeCount > 0 ? sets->typeCount - 1 : 0;
    return CfgCheckIndex(handle, setting, 0, last, "tyresettypesetting");
}

// Index of the first type whose id matches ignoring case, or -1. When two types share an id, only
// the earlier one can be found.
static int VehFindType(const VehTyreSets* sets, const char* id)
{
    for (int j = 0; j < sets->typeCount; j++) {
        if (StrICmp1252(sets->types[j].id, id) == 0)
            return j;
    }
    return -1;
}

// Tyres of section s into type, at most tyreCap: 0 at the first tyre without
// an id or a parameter file name, 1 when a tyre cannot be had.
static int VehReadTypeTyres(int h, const char* folder, int s, int tyreCap, VehTyreSetType* type)
{
    type->tyreCount = 0;
    for (int t = 0; t < std::min(tyreCap, static_cast<int>(VEH_TYRES_PER_TYPE)); t++) {
        TyreParams* tyre = &type->tyres[t];
        // The id goes into the tyre before its file is opened, because CarLoadTyreParams compares
        // the file's id with it.
        const int found = VehCfgReadId(h, tyre->id, sizeof(tyre->id), "tyresettype%d/tyre%d/id", s, t);
        if (found == 2)
            return 1;
        char name[CFG_LINE_SIZE];
        if (found != 0 || CfgReadString(h, name, sizeof(name), "tyresettype%d/tyre%d/params", s, t) != 0)
            return 0;
        char path[STR_PATH_SIZE];
        // Parameter file names are relative to the folder of the tyre-set file.
        if (VehJoinPath(path, folder, name) != 0 || CarLoadTyreParams(tyre, path) != 0)
            return 1;
        type->tyreCount = t + 1;
    }
    return 0;
}

// Stagger choices up to the first missing key, then the chosen one. Needs tyreCount to be final,
// since each entry is checked against it; a type without tyres therefore refuses any stagger
// entry.
static int VehReadStaggers(int h, int s, VehTyreSetType* type)
{
    VehStaggerList* list = &type->stagger;
    list->count = 0;
    for (int k = 0; k < VEH_STAGGERS; k++) {
        int tyre = 0;
        if (CfgReadInt(h, &tyre, "tyresettype%d/stagger%d/tyre", s, k) != 0)
            break;
        if (CfgCheckIndex(h, tyre, 0, type->tyreCount - 1, "tyresettype%d/stagger%d/tyre", s, k) != 0)
            return 1;
        list->tyre[k] = tyre;
        list->count = k + 1;
    }
    int setting = 0;
    CfgReadInt(h, &setting, "tyresettype%d/staggersetting", s);
    list->defaultChoice = setting;
    list->current = setting;
    // An empty list accepts only setting 0, which keeps current usable as an offset in
    // VehTyreRecordIndex.
    const int last = list->count > 0 ? list->count - 1 : 0;
    return CfgCheckIndex(h, setting, 0, last, "tyresettype%d/staggersetting", s);
}

// How a tyre-set file is read: the wheels and stagger keys, the tyres a
// section keeps, where section s with id goes (null: skipped), and where a
// refused section is marked (null: the file is refused).
struct VehTyreSetReading {
    int wheelCount;
    int staggerKeys;
    int tyreCap;
    // Called once per section before its contents are read; the returned type is filled in place.
    VehTyreSetType* (*place)(void* context, const char* id, int section);
    void* context;
    int32_t* refused;
};

// Reads one section in a fixed order: tyres, then staggers, then wheels. Staggers are checked
// against the tyre count, and a wheel set to -1 resolves through the current stagger, so neither
// step can move ahead of the one it relies on.
static int VehReadSection(int h, const char* folder, int s, const VehTyreSetReading& r, VehTyreSetType* type)
{
    type->fileIndex = s;
    if (VehReadTypeTyres(h, folder, s, r.tyreCap, type) != 0)
        return 1;
    if (r.staggerKeys && VehReadStaggers(h, s, type) != 0)
        return 1;
    for (int w = 0; w < r.wheelCount; w++) {
        int tyre = 0;
        CfgReadInt(h, &tyre, "tyresettype%d/wheel%d/tyre", s, w);
        type->wheelTyre[w] = tyre;
        if (CfgCheckIndex(h, tyre, -1, type->tyreCount - 1, "tyresettype%d/wheel%d/tyre", s, w) != 0)
            return 1;
        // -1 takes the wheel's default tyre, which must be one read as well.
        if (VehWheelTyre(type, w) < 0 || VehWheelTyre(type, w) >= type->tyreCount) {
            char why[96];
            std::snprintf(
                why, sizeof(why),
                "with -1 the wheel takes the stagger's tyre, which must lie between 0 and %d; the file is refused",
                type->tyreCount - 1);
            return CfgNameRefusedKey(h, why, "tyresettype%d/wheel%d/tyre", s, w);
        }
    }
    // Each wheel on -1 needs a record per stagger. Four such wheels with 3 staggers need 12
    // records, and a type needing more than VEH_TYRE_RECORDS is refused.
    return VehTyreRecordCount(type, r.wheelCount) > VEH_TYRE_RECORDS ? 1 : 0;
}

// Walks the sections until one has no id. An id that does not fit refuses the whole file even when
// refused sections are being marked.
static int VehReadTyreSetFile(int h, const char* folder, char* tyresId, const VehTyreSetReading& r)
{
    if (VehCfgReadId(h, tyresId, 32, "id") == 2)
        return 1;
    for (int s = 0; s < VEH_TYRE_SET_TYPES; s++) {
        char id[sizeof(VehTyreSetType::id)];
        const int found = VehCfgReadId(h, id, sizeof(id), "tyresettype%d/id", s);
        if (found == 2)
            return 1;
        if (found != 0)
            break;
        VehTyreSetType* type = r.place(r.context, id, s);
        if (type && VehReadSection(h, folder, s, r, type) != 0) {
            if (!r.refused)
                return 1;
            // The section is only marked and reading goes on; its type may be partly filled, so
            // the mark has to be consulted before use.
            r.refused[s] = 1;
        }
    }
    return 0;
}

// Opens path and reads it as r says; tyresId (32 bytes) "" first. 0; 1, the
// file closed, when it cannot be opened or is refused.
static int VehReadTyreSetPath(const char* path, char* tyresId, const VehTyreSetReading& r)
{
    tyresId[0] = 0;
    // Checked before anything is read because the wheel count bounds the writes into wheelTyre.
    if (r.wheelCount < 1 || r.wheelCount > VEH_MAX_WHEELS)
        return 1;
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    const int failed = VehReadTyreSetFile(h, folder, tyresId, r);
    CfgClose(h);
    return failed;
}

// Returns 1 when the starting type is out of range or has no tyres. The range tests come first so
// that types is not indexed with a bad number.
int VehTyreSetsCheckDefault(const VehTyreSets* sets)
{
    const int d = sets->typeDefault;
    return (d < 0 || d >= sets->typeCount || sets->types[d].tyreCount < 1) ? 1 : 0;
}

// Sections are written straight into sets, so a refusal can leave types partly replaced. A section
// whose id matches no type is skipped, and of two with the same id the later overwrites the
// earlier.
int VehLoadTyreSets(VehTyreSets* sets, const char* path, int wheelCount, int staggerKeys)
{
    // The lambda captures nothing so that it converts to the plain function pointer in
    // VehTyreSetReading; sets travels through context instead.
    const auto place = [](void* context, const char* id, int) -> VehTyreSetType* {
        auto* sets = static_cast<VehTyreSets*>(context);
        const int j = VehFindType(sets, id);
        return j >= 0 ? &sets->types[j] : nullptr;
    };
    const VehTyreSetReading r = {wheelCount, staggerKeys, VEH_TYRES_PER_TYPE, place, sets, nullptr};
    if (VehReadTyreSetPath(path, sets->tyresId, r) != 0)
        return 1;
    return VehTyreSetsCheckDefault(sets);
}

// Keeps every section at its own file position instead of matching ids to types. Stagger keys are
// not read, so a wheel on -1 resolves through the stagger list already present in the caller's
// sections.
int VehReadTyreSetSections(const char* path, char* tyresId, VehTyreSetType* sections, int* sectionCount,
                           int32_t* refused, int wheelCount, int tyreCap)
{
    *sectionCount = 0;
    std::fill(refused, refused + VEH_TYRE_SET_TYPES, 0);
    struct Context {
        VehTyreSetType* sections;
        int* count;
    } context = {sections, sectionCount};
    // The count is raised before the section is read, so refused sections are included in it.
    const auto place = [](void* c, const char* id, int s) -> VehTyreSetType* {
        auto* ctx = static_cast<Context*>(c);
        *ctx->count = s + 1;
        StrCopy(ctx->sections[s].id, sizeof(ctx->sections[s].id), id);
        return &ctx->sections[s];
    };
    const VehTyreSetReading r = {wheelCount, 0, tyreCap, place, &context, refused};
    return VehReadTyreSetPath(path, tyresId, r);
}

int CarLoadTyreSets(VehTyreSets* sets, const char* path, int wheelCount)
{
    return VehLoadTyreSets(sets, path, wheelCount, 1);
}

// Lays the slots out type by type, numbering names from 1. Types with 2 and 3 sets give slots 0
// and 1 to type 0 and slots 2 to 4 to type 1. Returns 1 when the table is full, with the slots
// made so far kept.
int CarBuildTyreSetSlots(const VehTyreSets* sets, VehTyreSetSlots* slots)
{
    slots->count = 0;
    for (int t = 0; t < sets->typeCount && t < VEH_TYRE_SET_TYPES; t++) {
        const VehTyreSetType& type = sets->types[t];
        for (int n = 1; n <= type.numSets; n++) {
            if (slots->count >= VEH_TYRE_SETS)
                return 1;
            VehTyreSetSlot* slot = &slots->slots[slots->count++];
            std::snprintf(slot->name, sizeof(slot->name), "%s %d", type.name, n);
            slot->typeIndex = t;
        }
    }
    return 0;
}

// Relies on the slot order of CarBuildTyreSetSlots: with 2 and 3 sets, type 1 starts at slot 2. A
// type past the end gives the total number of sets.
int VehFirstTyreSet(const VehTyreSets* sets, int type)
{
    int first = 0;
    for (int t = 0; t < type && t < sets->typeCount && t < VEH_TYRE_SET_TYPES; t++)
        first += sets->types[t].numSets;
    return first;
}

// A wheel's own tyre wins; -1 defers to the current stagger. The result is not compared with
// tyreCount here, which VehReadSection does after calling it.
int VehWheelTyre(const VehTyreSetType* type, int wheel)
{
    if (wheel < 0 || wheel >= VEH_MAX_WHEELS)
        return -1;
    const int tyre = type->wheelTyre[wheel];
    if (tyre != -1)
        return tyre;
    const int choice = type->stagger.current;
    return (choice >= 0 && choice < VEH_STAGGERS) ? type->stagger.tyre[choice] : -1;
}

// Records one wheel occupies: one for a fixed tyre, or one per stagger when it follows the
// stagger, and at least one even with an empty list. The caller keeps wheel in range.
static int VehWheelRecords(const VehTyreSetType* type, int wheel)
{
    if (type->wheelTyre[wheel] != -1)
        return 1;
    return type->stagger.count > 1 ? type->stagger.count : 1;
}

int VehTyreRecordCount(const VehTyreSetType* type, int wheelCount)
{
    int count = 0;
    for (int w = 0; w < wheelCount && w < VEH_MAX_WHEELS; w++)
        count += VehWheelRecords(type, w);
    return count;
}

// Takes the stagger as an argument instead of the current one, so a choice can be examined without
// changing the type. Null when the wheel, stagger or resulting tyre is out of range.
const TyreParams* VehChosenTyre(const VehTyreSetType* type, int wheel, int stagger)
{
    if (wheel < 0 || wheel >= VEH_MAX_WHEELS)
        return nullptr;
    int t = type->wheelTyre[wheel];
    if (t == -1)
        t = stagger >= 0 && stagger < VEH_STAGGERS ? type->stagger.tyre[stagger] : -1;
    if (t < 0 || t >= type->tyreCount || t >= VEH_TYRES_PER_TYPE)
        return nullptr;
    return &type->tyres[t];
}

// Passing wheel as the wheel count sums the records of the wheels before it. If wheels 0 and 1
// have fixed tyres and 2 and 3 follow 3 staggers, wheel 3 at stagger 2 gets 1 + 1 + 3 + 2 = 7.
// Each stagger thus keeps its own wear and temperature.
int VehTyreRecordIndex(const VehTyreSetType* type, int wheel)
{
    int index = VehTyreRecordCount(type, wheel);
    if (wheel >= 0 && wheel < VEH_MAX_WHEELS && type->wheelTyre[wheel] == -1)
        index += type->stagger.current;
    return index;
}

// Limits the count to the record array, for types that did not pass the check in VehReadSection.
int VehTyreSetRecords(const VehTyreSetType* type, int wheelCount)
{
    return std::min(VehTyreRecordCount(type, wheelCount), static_cast<int>(VEH_TYRE_RECORDS));
}

int VehTyreSetReset(VehTyreSetSlot* slot, const VehTyreSetType* type, int wheelCount)
{
    for (int r = 0; r < VehTyreSetRecords(type, wheelCount); r++) {
        std::fill(slot->records[r].temperature, slot->records[r].temperature + 3, 0.0);
        std::fill(slot->records[r].wear, slot->records[r].wear + 3, 0.0);
    }
    return 0;
}

// wear holds three values per record in the order of VehTyreRecordIndex, so record 2 takes entries
// 6 to 8. It must cover all records of the type, staggers not in use included; temperatures stay
// as they are.
int VehTyreSetWear(VehTyreSetSlot* slot, const VehTyreSetType* type, int wheelCount, const float* wear)
{
    for (int r = 0; r < VehTyreSetRecords(type, wheelCount); r++) {
        for (int i = 0; i < 3; i++)
            slot->records[r].wear[i] = wear[3 * r + i];
    }
    return 0;
}

// The pointer leads into slots and depends on the stagger current at the call, so it has to be
// fetched again after the stagger changes. Null when no valid set is fitted or the wheel is out of
// range.
VehTyreRecord* VehFittedTyreRecord(VehTyreSetSlots* slots, const VehTyreSets* sets, int fittedSet, int wheel)
{
    if (wheel < 0 || wheel >= VEH_MAX_WHEELS || fittedSet < 0 || fittedSet >= slots->count ||
        fittedSet >= VEH_TYRE_SETS)
        return nullptr;
    VehTyreSetSlot* slot = &slots->slots[fittedSet];
    const int type = std::clamp(slot->typeIndex, 0, VEH_TYRE_SET_TYPES - 1);
    const int i = VehTyreRecordIndex(&sets->types[type], wheel);
    if (i < 0 || i >= VEH_TYRE_RECORDS)
        return nullptr;
    return &slot->records[i];
}
