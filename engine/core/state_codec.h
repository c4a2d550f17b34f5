// Quantised state codec: a StateSchema describes a fixed record of 4-byte ints
// and floats (the unpacked state) field by field and packs it into a short bit
// stream (the packed state), every value reduced to a declared range and
// step. Network rider states, replays and trainers carry these streams, and a
// state packed by one program instance is unpacked by another or by a later
// run, so the packing must stay bit-identical everywhere. Rates, blending and
// extrapolation of unpacked states are in state_rate.h.
#pragma once

#include <cstdint>

struct BinBuffer;

// Kind of a field: the low 16 bits of a field word.
enum StateFieldKind : int {
    SCH_INT = 1,            // int; min, max (+ marker value, span)
    SCH_FLOAT = 2,          // float; min, max, precision (+ marker value, span)
    SCH_BIT = 3,            // int 0 or 1; no parameters
    SCH_ANGLE_VALUE = 4,    // float angle (deg), float speed; angle precision, min2, max2, precision
    SCH_ANGLES3 = 5,        // 3 float angles (deg); angle precision
    SCH_POS_VEL = 6,        // 3 float coordinates, float vector; see SchBuild
    SCH_DIRECTION = 7,      // float yaw, float pitch (deg); angle precision
    SCH_LIST = 8,           // no bytes; max count, group length
    SCH_ANGLES3_VALUES = 9, // 3 float angles, 3 float values; angle precision, min2, max2, precision
};

// Flags of a field: the high 16 bits of a field word (word >> 16).
enum StateFieldFlags : int {
    SCHF_PERIODIC = 1, // the range of a SCH_FLOAT wraps (min and max are one point)
    SCHF_SNAP = 2,     // a SCH_FLOAT has no rate; extrapolation keeps the nearer value
    SCHF_MARKER = 4,   // SCH_INT/SCH_FLOAT: a marker bit; at the marker value the
                       // value and the next markerSpan fields are left out
    SCHF_ACCEL = 8,    // extrapolated with its rate change too (second order)
};

constexpr int SCH_MAX_FIELDS = 256;
constexpr int SCH_MAX_LIST = 100;

// One field descriptor, 35 four-byte words. Replay files store schemas as
// they are in memory, so this layout is part of that format.
struct StateField {
    int32_t kind;  // StateFieldKind
    int32_t flags; // StateFieldFlags bits
    float step;    // quantisation step of the main value (360 / steps for angles)
    float min;     // main range (SCH_INT, SCH_FLOAT)
    float max;
    float step2; // second value: ranged values of kinds 4 and 9, pitch of 6 and 7
    float min2;
    float max2;
    int32_t steps;     // steps of the main value
    int32_t steps2;    // steps of the second value
    int32_t bits;      // bits of the main value (x3 for kinds 5, 9; count bits for lists)
    int32_t bits2;     // bits of the second value (x3 for kind 9; index bits for lists)
    float axisStep[3]; // SCH_POS_VEL coordinates
    float axisMin[3];
    float axisMax[3];
    int32_t axisSteps[3];
    int32_t axisBits[3];
    float magStep; // SCH_POS_VEL magnitude, range 0..magMax
    float magMax;
    int32_t magSteps;
    int32_t magBits;
    int32_t markerSpan;      // SCHF_MARKER: following fields the marker covers
    int32_t markerCode;      // SCHF_MARKER: quantised code of the marker value
    int32_t listMaxCount;    // SCH_LIST: elements
    int32_t listGroupLength; // SCH_LIST: descriptors per element, which follow the list's own
};
static_assert(sizeof(StateField) == 140, "StateField is 35 words");

struct StateSchema {
    int32_t fieldCount; // 0..256
    StateField fields[SCH_MAX_FIELDS];
    int32_t unpackedSize; // bytes of the unpacked state
};
static_assert(sizeof(StateSchema) == 35848, "StateSchema as stored in replays");

// Clears and builds schema from count field words (kind | flags << 16) and a
// flat parameter list taken per kind in the order of StateFieldKind. Gives
// the largest packed size (may be null) and the unpacked size in bytes.
// 0; 1 when the description had to be cut or adjusted: more than 256 words,
// an empty or reversed range, a precision that is not positive, a list over
// 100 elements or running past the last field, a list inside another list's
// element running past that element (refused: no elements). Such a field
// packs no bits and unpacks as its minimum; the rest of the schema works.
int SchBuild(StateSchema* schema, int* packedSize, int* unpackedSize, const int* words, const float* params, int count);

// Packs the unpacked state into packed (at least the packed size from
// SchBuild); packedSize = bytes used. Bits behind the last one written keep
// what the buffer held. Returns 0.
int SchEncode(const StateSchema* schema, int* packedSize, uint8_t* packed, const void* state);

// Unpacks packedLength bytes into state (unpackedSize bytes), reading nothing
// beyond them. 0; 1 when the stream needs more bytes than it has (the
// missing bits read as 0, so state is still fully written).
int SchDecode(const StateSchema* schema, void* state, const uint8_t* packed, int packedLength);

// x truncated towards 0; NaN gives 0, values beyond the int range its ends.
// Schemas are stored in files, so their limits may be anything.
int SchTruncInt(float x);

// Bits needed for the codes 0..steps: floor(log2(steps)) + 1; 0 for steps < 1.
int SchBitsFor(int steps);

// Writes the low count (up to 32) bits of value at bitPos, least significant
// bit first; the other bits of the bytes stay. Returns 0.
int SchWriteBits(uint8_t* bytes, int bitPos, int value, int count);
// The count (up to 32) bits at bitPos as an unsigned value into out. Returns 0.
int SchReadBits(int* out, const uint8_t* bytes, int bitPos, int count);
// Copies count bits from src at srcPos to dst at dstPos; destination bits
// outside the run stay. Returns 0.
int SchCopyBits(uint8_t* dst, int dstPos, const uint8_t* src, int srcPos, int count);

// ---- one field at a time (a whole list for SCH_LIST) ----
// skip is the running count of fields left out behind a matched marker;
// consumed gives the descriptors a list took after its own.

// Encodes field index from reader into packed at bitPos. Returns 0.
int SchEncodeFields(const StateSchema* schema, int index, int* bitPos, uint8_t* packed, BinBuffer* reader, int* skip,
                    int* consumed);
// Decodes field index from packed (packedLength bytes) at bitPos into writer.
// 0; 1 when it needed bits beyond packedLength.
int SchDecodeFields(const StateSchema* schema, int index, BinBuffer* writer, int* bitPos, const uint8_t* packed,
                    int packedLength, int* skip, int* consumed);
// Reads field index's bytes; 1 when it counts as empty for list presence.
int SchFieldIsEmpty(const StateSchema* schema, int index, BinBuffer* reader, int* skip);
// Writes field index's empty value (what an absent list element unpacks as).
int SchPutEmptyField(const StateSchema* schema, int index, BinBuffer* writer);
