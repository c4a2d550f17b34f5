// The kart's part files besides chassis and engine: the tyres file (the tyre
// parameter files beside it), the bodywork file with its three body-part files
// and their geometry files, and the driver file. All slash-key files; ids that
// do not fit their field are refused rather than cut, as a cut id could match
// another.
#pragma once

#include "engine/vehicles/kart/kart_entries.h"

// Fills the kart's declared tyre-set types from the tyres file, four wheels
// each; the file's "id" goes to the tyres id. 0; 1, every file closed, when
// the file cannot be opened or a tyre-set load rule refuses it (see
// VehLoadTyreSets; the kart's files have no stagger lists).
int KartLoadTyres(LocalKart* kart, const char* path);

// Reads the bodywork type and loads the front bumper, side pods and rear
// bumper part files into parts (null: none), a part that fails only dropping
// out. 0; 1 when the bodywork file cannot be opened or its type does not fit.
int KartLoadBodywork(LocalKart* kart, const char* path, const char* frontBumper, const char* sidePods,
                     const char* rearBumper, DetachableParts* parts);

// The bodywork file's "type", "id" and the three part ids into entry
// (cleared first). 0; 1 when the file cannot be opened or a text does not
// fit.
int KartReadBodyworkInfo(KartBodyworkData* entry, const char* path);

// One body part (index 0 front bumper, 1 side pods, 2 rear bumper, also the
// chassis body it rides on): its geometry from the geometry file its "geom"
// names, then its parameters from the part file. 0; 1, both files closed,
// when either file cannot be opened, an id does not fit or the two ids
// differ (ignoring case).
int KartLoadBodyPart(LocalKart* kart, const char* path, DetachableParts* parts, int partIndex);

// The driver's id, mass and inertia box. 0; 1 when the file cannot be opened
// or its id does not fit.
int KartLoadDriver(LocalKart* kart, const char* path);

// The reading behind KartLoadDriver, into a driver record.
int KartReadDriverInfo(KartDriverData* driver, const char* path);
