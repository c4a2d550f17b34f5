// The local rider's setup as the client and the garage share it, and the
// stored setup names: which names may be stored at all, and the file each
// one names. Kept in the shell so that the client (which loads the session
// defaults) and the garage (which writes them) agree on one rule.
#pragma once

#include <cstdint>

#include "interface/bike_records.h"

constexpr int SETUP_NAME_SIZE = 100; // a stored name with its terminator
constexpr int SETUP_ID_SIZE = 32;    // a track, layout or bike id

// A rider's setup with the stored name in use and the six session defaults.
// Stored names: empty the bike's defaults, "\n" a setup of the bike's own
// folder, "*n" the temporary copy of the saved setup n, any other n a saved
// setup of the profile's setup folder.
struct SetupSelection {
    BikeSetup setup;
    char name[SETUP_NAME_SIZE];
    char testing[SETUP_NAME_SIZE];
    char wetTesting[SETUP_NAME_SIZE];
    char qualify[SETUP_NAME_SIZE];
    char race[SETUP_NAME_SIZE];
    char wetQualify[SETUP_NAME_SIZE];
    char wetRace[SETUP_NAME_SIZE];
    int32_t bike;           // the local bike in the client world
    int32_t garageBike;     // the garage's preview bike
    int32_t sessionChanged; // a session began: its default is still to load
};

// The live setup of the local rider, filled when the client sets up its
// entry; the garage works on a copy and commits it back.
extern SetupSelection gLocalSetup;
// 1 when name may name a saved setup file by itself: 1..99 characters, not
// beginning with '*', without '/', '\' (the resolver reads both as
// separators) or control characters, and neither "." nor "..". Folder
// listings offer only such names, so a listed name never means another file.
int SetupPlainNameValid(const char* name);
// 1 when a stored name may be used: under 100 characters, and its name part
// (after one leading '*' or '\') a plain name. The empty name (the bike's
// defaults) is not one: it has no file.
int SetupNameValid(const char* name);

// The profile's setup folder of a track, layout (may be empty) and bike:
// "<user>profiles\<profile>\setups\<track>[\<layout>]\<bike>". 0, or 1 with
// out empty when an id is not a plain folder name or the path does not fit
// (out holds 260 bytes).
int SetupFolderPath(char* out, const char* trackId, const char* layoutId, const char* bikeId);
// The file of a stored name for that track, layout and bike (260 bytes):
// "\n" the bike folder's "n.stp", "*n" the setup folder's "n.stt", n its
// "n.stp". 0, or 1 with out empty (the bike's defaults) for the empty name, a
// name SetupNameValid refuses, a bike missing from the catalogue ("\n") or a
// path that does not fit.
int SetupNamePath(char* out, const char* name, const char* trackId, const char* layoutId, const char* bikeId);
