// Tyre sets of karts and cars: tyres grouped into tyre-set types (dry, wet
// ...), which the vehicle's data file declares with their numbers of sets and
// a tyre-set file fills with tyres, a stagger list and the tyre of each wheel;
// then the named sets of all types, each with its tyres' running state.
#pragma once

#include "engine/vehicles/tyre_params.h"

#include <cstdint>

enum {
    VEH_TYRE_SET_TYPES = 6,
    VEH_TYRES_PER_TYPE = 20,
    VEH_STAGGERS = 10,
    VEH_MAX_WHEELS = 6,
    VEH_TYRE_SETS = 25,    // over all types
    VEH_TYRE_RECORDS = 40, // running tyre records of one set
};

// A choice of tyres for the wheels whose tyre index is -1. The kart files
// never fill it: an empty list has choice 0, and entry 0 names tyre 0.
struct VehStaggerList {
    int32_t count;
    int32_t tyre[VEH_STAGGERS]; // tyre index of each choice
    int32_t defaultChoice;
    int32_t current;
};

struct VehTyreSetType {
    char id[100];
    char name[100];
    int32_t fileIndex; // section of the tyre-set file that filled it
    int32_t tyreCount;
    TyreParams tyres[VEH_TYRES_PER_TYPE];
    VehStaggerList stagger;
    int32_t wheelTyre[VEH_MAX_WHEELS]; // -1: the stagger list's current tyre
    int32_t numSets;
};
using CarTyreSetType = VehTyreSetType;
using KartTyreSetType = VehTyreSetType;

// The tyre-set types of one vehicle with the type setup item.
struct VehTyreSets {
    int32_t typeCount;
    VehTyreSetType types[VEH_TYRE_SET_TYPES];
    int32_t typeDefault;
    int32_t typeCurrent;
    char tyresId[32]; // the tyre-set file's "id"
};

// Running state of one tyre of a set.
struct VehTyreRecord {
    double temperature[3]; // tread: left, middle, right
    double wear[3];
    double spare[2];
};
using CarTyreRecord = VehTyreRecord;
using KartTyreRecord = VehTyreRecord;

struct VehTyreSetSlot {
    char name[100]; // type name and 1-based number
    int32_t typeIndex;
    VehTyreRecord records[VEH_TYRE_RECORDS]; // in wheel order
};
using CarTyreSetSlot = VehTyreSetSlot;
using KartTyreSet = VehTyreSetSlot;

struct VehTyreSetSlots {
    int32_t count;
    VehTyreSetSlot slots[VEH_TYRE_SETS];
};

// Reads the tyre-set type keys of an open car data or kart definition file:
// "tyresettype%d/id", "/name" and "/numsets" until an id or a name is missing,
// and "tyresettypesetting" as the default and current type. 0; 1 when an id
// does not fit (names are cut), a number of sets is negative, the sets add up
// to more than 25, or the default names no type (0 for none).
int VehReadTyreSetTypes(int handle, VehTyreSets* sets);

// Fills the declared types from the tyre-set file at path (the tyre parameter
// files beside it), wheelCount wheels each (1..6): a section fills the type
// whose id matches and records its own index there. staggerKeys 0 leaves the
// stagger lists alone (the kart's files have none). 0; 1, every file closed,
// when the file cannot be opened, an id does not fit, a tyre's parameter file
// is refused, a wheel's tyre index or a stagger entry names no tyre, a stagger
// default lies outside its list, a set would need more than 40 tyre records,
// or the default type is left without tyres.
int VehLoadTyreSets(VehTyreSets* sets, const char* path, int wheelCount, int staggerKeys);

// The sections of the tyre-set file at path in file order (at most 6, into
// sections[0..], no stagger keys), each with its id and at most tyreCap
// tyres; the file's "id" into tyresId (32 bytes). A section that
// VehLoadTyreSets would refuse is marked in refused[6] instead, as only a
// section in use refuses a vehicle. 0; 1, the file closed, when it cannot be
// opened or an id does not fit.
int VehReadTyreSetSections(const char* path, char* tyresId, VehTyreSetType* sections, int* sectionCount,
                           int32_t* refused, int wheelCount, int tyreCap);

// 1 when the default type names no type or has no tyres, else 0.
int VehTyreSetsCheckDefault(const VehTyreSets* sets);

// The car's reading of its tyre-set file: VehLoadTyreSets with stagger lists.
int CarLoadTyreSets(VehTyreSets* sets, const char* path, int wheelCount);

// Names the sets of every type in order, "%s %d" with the type's name and the
// set's 1-based number, with their type index. 0; 1 when the sets would pass
// 25 (the list then holds the first 25).
int CarBuildTyreSetSlots(const VehTyreSets* sets, VehTyreSetSlots* slots);

// Index of the first set of type in the list of sets: the sets of the types
// before it.
int VehFirstTyreSet(const VehTyreSets* sets, int type);

// The tyre index that wheel takes in the type: its own, or for -1 the stagger
// list's current entry. -1 for a wheel or choice outside the record.
int VehWheelTyre(const VehTyreSetType* type, int wheel);

// The tyre wheel takes in the type with the given stagger choice (its own,
// or for -1 the choice's entry); null when it names none.
const TyreParams* VehChosenTyre(const VehTyreSetType* type, int wheel, int stagger);

// Tyre records of a set of the type with wheelCount wheels: one per wheel,
// or for a wheel taking the stagger list one per choice. A stagger wheel with
// an empty list (every kart's) still has one of its own: counted as none, it
// would share the next wheel's record or lie past its set.
int VehTyreRecordCount(const VehTyreSetType* type, int wheelCount);

// Index of wheel's tyre record in a set of the type (a stagger wheel's record
// of the current choice).
int VehTyreRecordIndex(const VehTyreSetType* type, int wheel);

// Records of a set of the type as the tyre-state operations count them: the
// record count, at most the records a slot holds.
int VehTyreSetRecords(const VehTyreSetType* type, int wheelCount);

// Clears the three temperatures and wear values of every record of the set,
// whose type is type. 0.
int VehTyreSetReset(VehTyreSetSlot* slot, const VehTyreSetType* type, int wheelCount);

// Sets the wear of record k of the set (type type) to wear[3k], wear[3k + 1]
// and wear[3k + 2] for every record; the temperatures stay. 0.
int VehTyreSetWear(VehTyreSetSlot* slot, const VehTyreSetType* type, int wheelCount, const float* wear);

// The running record of wheel's tyre in the fitted set (an index into slots),
// or null when the set or the wheel has none.
VehTyreRecord* VehFittedTyreRecord(VehTyreSetSlots* slots, const VehTyreSets* sets, int fittedSet, int wheel);
