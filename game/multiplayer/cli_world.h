// The world builder's own records: the data-mismatch rows that a failed
// check leaves for the data-mismatch page, and the client's copy of what
// the server's check buffers said.
#pragma once

#include <cstdint>

// What a data-mismatch row says differs.
enum MismatchKind {
    MISMATCH_TRACK = 1,
    MISMATCH_BIKE = 2,
    MISMATCH_BIKE_MISSING = 3,
    MISMATCH_TYRES = 4,
    MISMATCH_RIDER = 5,
    // This side's own: a bike the server has whose copy here the catalogue
    // left out, as the engine would not build it. No server sends it.
    MISMATCH_BIKE_NOT_BUILT = 6,
};

// One 40-byte data-mismatch row.
struct MismatchRow {
    int32_t kind; // MismatchKind
    char name[32];
    int32_t version;
};
static_assert(sizeof(MismatchRow) == 40, "data-mismatch row as the server sends it");

// At most this many data-mismatch rows are kept.
constexpr int CLI_MISMATCH_MAX = 100;
// Appends a 40-byte row (its name ended within its field). 0, or 1 when the
// list is full or cannot grow.
int CliAddMismatch(const void* row);
void CliFreeMismatches();

// Applies a queued race-data entry of the given sub-kind. 0, or 1 when the
// step must be retried (a left rider's bike missing or no slot free).
int CliApplyQueuedRaceData(int kind, const uint8_t* payload);
