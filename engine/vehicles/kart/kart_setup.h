// Kart setups: the current index of every adjustable item as a KartSetup,
// the checks a setup passes before the kart takes it, the binary setup file,
// and the running state of the kart's tyre sets.
#pragma once

#include "engine/vehicles/kart/local_kart.h"
#include "interface/kart_records.h"

enum {
    KART_SETUP_MAGIC = 0x6C7C714C, // "Lq|l"
    KART_SETUP_VERSION = 276,
};

// The kart's current indexes into out; the notes, the reserved int and the
// gear entries beyond the kart's gear count are left as they were.
void KartGetSetupFromRecord(const LocalKart* kart, KartSetup* out);

// 0 when every index of setup lies among the kart's choices (gears up to the
// gear count; the tyre set, stagger choice and pressures against the tyres
// the setup's tyre-set type chooses); 1 otherwise.
int KartValidateSetup(const LocalKart* kart, const KartSetup* setup);

// Stores every index of a validated setup as its item's current index: gears
// up to the gear count, the stagger choice into the setup's tyre-set type,
// the fitted set as the setup names it. Nothing derived is recomputed.
void KartApplySetupToRecord(LocalKart* kart, const KartSetup* setup);

// The kart's default setup: every item's default, the first set of the
// default tyre-set type with its stagger default and the default pressures of
// its tyres, notes empty, reserved 0.
void KartDefaultSetup(const LocalKart* kart, KartSetup* out);

// Reads the setup file at path written for kart id (its 32-byte field) with
// gearCount gears into out: 0. 1, out unchanged, when the file is missing,
// foreign (magic, version, id), or not exactly as long as its layout.
int KartReadSetupFile(const char* id, int gearCount, KartSetup* out, const char* path);

// The engine calls on local kart id; 1 for an unknown id.
// Zero-fills out, then reads the file; 1 with the kart's defaults in out when
// it cannot be read or holds a setup the kart cannot take.
int KartLoadSetup(int id, KartSetup* out, const char* path);
// Writes setup (not the kart's own) with the kart's id; 1 when the file
// cannot be written, an older file then left whole.
int KartSaveSetup(int id, const KartSetup* setup, const char* path);
// Takes setup's indexes (1, the kart unchanged, when it is not valid); when
// the fitted set is not of the setup's tyre-set type, the least-worn set of
// that type is fitted instead.
int KartSetSetup(int id, const KartSetup* setup);
// Takes setup's indexes (refused as above), refills the tank and re-derives
// the tyres, their records and pressures and the spindles' values.
int KartApplySetup(int id, const KartSetup* setup);
int KartGetSetup(int id, KartSetup* out);

// Set 0: the fitted set; n: set n - 1. 1 for a set beyond the kart's sets.
int KartGetTyreState(int id, KartTyreState* out, int set);
// Zeroes the temperatures and wear of set n - 1 (set 0: nothing); 1 while
// the kart's tyre-state lock is set or for a set beyond the kart's sets.
int KartResetTyreSet(int id, int set);
// Writes three wear values per record of set n - 1 from wear (set 0:
// nothing), whatever the lock; 1 for a set beyond the kart's sets.
int KartSetTyreState(int id, int set, const float* wear);

// Fills out with the kart's ranges and choice names (the record is not
// cleared: entries beyond each count keep the caller's bytes). The
// tyre-dependent fields follow the tyres setup chooses, or the fitted tyres
// when setup is null or its tyre-set type or stagger choice lies outside the
// kart's lists. 0.
int KartBuildSetupRanges(const LocalKart* kart, const KartSetup* setup, KartSetupRanges* out);
// 1, out untouched, for no such kart.
int KartGetSetupRanges(int id, const KartSetup* setup, KartSetupRanges* out);
