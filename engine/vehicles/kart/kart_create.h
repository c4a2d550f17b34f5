// Creation of a local kart in a physics world: its record in the world's
// list, its files, tyre sets, ballast and dynamics objects, built whole or
// not at all; disabling; the kart's entry in the world's vehicle table.
#pragma once

#include "engine/vehicles/kart/local_kart.h"

// Registers the kart's record size and release with the world's vehicle
// table; again changes nothing. At start-up, and from KartCreate.
void KartRegisterModel();

// The world list's typed forms for local karts.
LocalKart* PhyWorldAddKartLocal(int* outId, int worldIndex);
void PhyWorldRemoveKartLocal(int globalId);
LocalKart* PhyWorldFindKartLocal(int globalId);

// Creates a kart, disabled, in world 1..3 from its definition and part files;
// expectedId (null: any) must match the definition's id but for case.
// timerReport nonzero reports its clock's hundredths. 0 with *outId set; 1
// with *outId 0 and nothing left in the world or allocated.
int KartCreate(int* outId, int world, const char* definition, const char* bodywork, const char* chassis,
               const char* engine, const char* tyres, const char* driver, const char* frontBumper, const char* sidePods,
               const char* rearBumper, const char* expectedId, int tyreStateLock, int timerReport);

// Switches the kart's space and bodies off until placed again. 0; 1 for no
// such kart.
int KartDisable(int globalId);

// Names every tyre set ("%s %d": type name, number from 1). 0.
int KartNameTyreSets(LocalKart* kart);
// The kart as raced without ballast: parts, chassis, engine, batteries,
// driver and the lightest tyres any type fits.
float KartBaseMass(const LocalKart* kart);
// Ballast := minimum mass less the base mass, or 0. 0.
int KartUpdateBallast(LocalKart* kart);

// The fitted set := the first of the current type; each wheel takes that
// type's tyre (KartWheelTyres) at its default pressure. 0.
int KartFitTyres(LocalKart* kart);
// Each wheel's tyre := the current type's for it (the stagger choice's for
// a wheel that names none). 0.
int KartWheelTyres(LocalKart* kart);

// Frees everything the record owns (dynamics objects, wake link, files'
// arrays) without removing it from its list.
void KartRelease(LocalKart* kart);
