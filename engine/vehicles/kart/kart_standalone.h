// Standalone kart records: karts that live in no world and take part in no
// step, loaded from files or built from part entries for the set-up screens,
// which read their default setup and ranges and pose them under a setup.
#pragma once

#include "engine/vehicles/kart/local_kart.h"
#include "interface/kart_records.h"

// A record from the kart's files (as KartCreate takes them): 0 with
// *outHandle its handle; 1, *outHandle not written and no record left, when
// the record cannot be added or the files are refused.
int KartStandaloneLoad(int* outHandle, const char* definition, const char* bodywork, const char* chassis,
                       const char* engine, const char* tyres, const char* driver, const char* frontBumper,
                       const char* sidePods, const char* rearBumper);

// A record built from part entries (see KartBuildFromEntries): 0 with
// *outHandle its handle; 1 with *outHandle 0 and no record left.
int KartCreateRecord(int* outHandle, int kart, int bodywork, int chassis, int engine, int tyreSet, int driver,
                     int frontBumper, int sidePods, int rearBumper);

// The data's default setup whatever setup was applied, the notes and the
// reserved int left as the caller passed them; the record's wheels take the
// default type's tyres. 1 for a handle not in the table.
int KartStandaloneGetSetup(int handle, KartSetup* out);

// Takes the items of setup that shape the static pose (steering ratio,
// ackermann, camber, caster and toe values, ride heights, spacers, radiator,
// fitted set with its type's stagger choice and tyres), then poses the kart
// as in says into out. A fitted set outside the record's list leaves the
// fitted set as it was. 1 for a handle not in the table.
int KartStandaloneSetSetup(int handle, KartTelemetry* out, const KartStaticPoseInput* in, const KartSetup* setup);

// The record's setup ranges with its fitted tyres. 1 for a handle not in the
// table.
int KartStandaloneGetRanges(int handle, KartSetupRanges* out);

// Frees the record's curve points and parts and removes it. 1 for a handle
// not in the table.
int KartStandaloneFree(int handle);

// The record of handle, or null.
LocalKart* KartStandaloneFind(int handle);

// Frees every record.
void KartStandaloneFreeAll();
