// The kart definition file and the loading of a whole kart: the definition
// names every part file's id, each part file is read and must carry that id.
#pragma once

#include "engine/vehicles/kart/kart_entries.h"

// Reads the definition file and the part files into a zero-filled kart: 0
// when the whole family loaded and matched; 1 (every file closed) when the
// definition cannot be opened, is not of type "kart" or has an id that does
// not fit, a part file is refused, or a part's id (bodywork: type) differs
// from the one the definition names, ignoring case, or a file of the family
// gives a number beyond VEH_FILE_NUMBER_MAX. A part file that cannot
// be opened leaves its id empty, which matches only an empty or missing
// definition key; body part files that fail only drop out. On 1 the blocks
// read so far stay in the record; KartReleaseData frees what was allocated
// either way.
int KartLoadData(LocalKart* kart, const char* definition, const char* bodywork, const char* chassis, const char* engine,
                 const char* tyres, const char* driver, const char* frontBumper, const char* sidePods,
                 const char* rearBumper);

// Frees what the loaders allocated for kart (curve points, body parts).
void KartReleaseData(LocalKart* kart);

// The open definition file into a zero-filled record: 0; 1 when its "type"
// is not "kart", a text does not fit or the tyre-set types are refused.
int KartReadDefinition(KartData* data, int handle);

// The definition's id, ballast, minimum mass, tyre-set types (id, name,
// number of sets; the type setting as default and current), air choking and
// aids (speeds to revolutions per second, every switch off) into the kart.
void KartApplyDefinition(LocalKart* kart, const KartData* data);

// The definition's battery packs with their total capacity, for a kart whose
// engine is electric; nothing otherwise.
void KartApplyBatteries(LocalKart* kart, const KartData* data);
