// Rider samples: the quantised bike state a replay keeps per rider row and
// frame, taken from a BikeTelemetry record (472 four-byte fields) and turned
// back into one for drawing. A trainer state is a subset of the same fields
// with the same quantisation, so both are built here from one table.
#pragma once

#include <cstdint>

struct BikeSetup;
struct BikeTelemetry;

enum RplSampleForm : int {
    RPL_SAMPLE_REPLAY = 0,  // 97 fields, 436 bytes unpacked
    RPL_SAMPLE_TRAINER = 1, // 55 fields, 264 bytes unpacked
};

constexpr int RPL_SAMPLE_FIELDS = 97;
constexpr int RPL_SAMPLE_PARAMS = 318;
constexpr int RPL_SAMPLE_BYTES = 436;
constexpr int RPL_TRAINER_FIELDS = 55;
constexpr int RPL_TRAINER_PARAMS = 187;
constexpr int RPL_TRAINER_BYTES = 264;

// Field words (kind | flags << 16) and the flat parameter list of form's
// schema, positions ranged by the track bounds (three floats each). words
// and params must hold the replay form's 97 and 318. Returns 0.
int RplBuildSampleSchema(int form, int* fieldCount, int* words, float* params, const float* trackMin,
                         const float* trackMax);

// The unpacked state of t in form (436 or 264 bytes at buffer). Returns 0.
int RplPackSample(int form, uint8_t* buffer, const BikeTelemetry* t);

// Rebuilds t from an unpacked state: zero-filled first, the bike geometry
// from the standalone bike and its 716-byte setup, the second pose only when
// it was in use. The replay form sets telemetry field 0 to 1, the trainer
// form leaves it 0. Returns 0.
int RplUnpackSample(int form, BikeTelemetry* t, const uint8_t* buffer, int standaloneBike, const BikeSetup* setup);
