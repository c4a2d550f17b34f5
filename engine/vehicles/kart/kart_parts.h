// The kart part databases: definition, bodywork, chassis, engine, tyre-set,
// driver and body-part entries, each file read once into an entry addressed
// by handle; standalone records and remote karts are built from any mix of
// entries without touching a file. A built kart owns copies of everything,
// so entries may be freed while it lives.
#pragma once

#include "engine/vehicles/kart/local_kart.h"
#include "interface/kart_records.h"

// The ids a definition file (its chassis, engine, tyres and driver) and a
// bodywork file (its three parts) name, each into 32 bytes; a null file
// leaves its outputs alone, a missing key gives "". 0; 1 when a given file
// cannot be opened or an id does not fit (that output "").
int KartReadDataIds(const char* definition, const char* bodywork, char* chassisId, char* engineId, char* tyresId,
                    char* driverId, char* frontBumperId, char* sidePodsId, char* rearBumperId);

// Loads: 0 with *outHandle the new entry; 1 with *outHandle 0 and no entry
// left when the file cannot be opened or is refused as the kart's own
// loaders refuse it. An engine entry keeps at most 2 limiter speeds, a
// tyre-set entry at most 6 tyres per section; a body part's index is 0 front
// bumper, 1 side pods, 2 rear bumper.
int KartInfoLoad(int* outHandle, const char* definition);
int KartBodyworkInfoLoad(int* outHandle, const char* bodywork);
int KartChassisInfoLoad(int* outHandle, const char* chassis);
int KartEngineInfoLoad(int* outHandle, const char* engine);
int KartTyreSetLoad(int* outHandle, const char* tyres);
int KartDriverInfoLoad(int* outHandle, const char* driver);
int KartGeomInfoLoad(int* outHandle, const char* bodyPart, int partIndex);

// Frees: 0 whatever the handle, but the engine and geometry frees return 1
// for a handle that is not in their table.
int KartInfoFree(int handle);
int KartBodyworkInfoFree(int handle);
int KartChassisInfoFree(int handle);
int KartEngineInfoFree(int handle);
int KartTyreSetFree(int handle);
int KartDriverInfoFree(int handle);
int KartGeomInfoFree(int handle);

// The definition entry's chassis, engine, tyres and driver ids and the
// bodywork entry's three part ids (32 bytes each); a handle not in its table
// leaves its outputs alone. 0.
int KartGetNames(int kartHandle, int bodyworkHandle, char* chassisId, char* engineId, char* tyresId, char* driverId,
                 char* frontBumperId, char* sidePodsId, char* rearBumperId);

// Reads the setup file at path written for the definition entry's kart with
// the engine entry's gears into out. 0; 1 for a handle not in its table or a
// file the setup reader refuses.
int KartInfoLoadSetup(int kartHandle, int engineHandle, KartSetup* out, const char* path);

// The entries a kart is built from.
struct KartPartHandles {
    int kart;
    int bodywork;
    int chassis;
    int engine;
    int tyreSet;
    int driver;
    int geoms[KART_BODY_PARTS]; // front bumper, side pods, rear bumper
};

// Fills a zero-filled kart from the entries as the kart's loaders fill it
// from the same files. A part whose entry is not in its table stays empty.
// 0; 1 when the definition entry is missing or a part's id (bodywork: type)
// differs from the one the definition names, ignoring case. What was
// allocated stays in the kart either way (KartReleaseData).
int KartBuildFromEntries(LocalKart* kart, const KartPartHandles* handles);

// A remote kart in world 1..3 built from the entries and finished as one
// built from files; expectedId (null: any) must match the kart's id but for
// case. 0 with *outId its global id; 1 with *outId 0 and nothing left.
int KartCreateRemote(int* outId, int world, int kart, int bodywork, int chassis, int engine, int tyreSet, int driver,
                     int frontBumper, int sidePods, int rearBumper, const char* expectedId);

// Frees every entry of the seven databases and every standalone record.
void KartDatabasesFreeAll();
