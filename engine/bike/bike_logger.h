// The data logger of a local bike: an engineering sample of the bike's whole
// state at every physics step into a ring of the newest samples, read back by
// index and saved as a logger file (int32 count, then the samples oldest
// first, little-endian, nothing else).
#pragma once

#include "engine/bike/local_bike.h"

#include <cstddef>
#include <cstdint>

enum {
    BIKE_LOG_SLOTS = 1165,
    BIKE_LOG_WHEEL_SLOTS = 369,
    BIKE_LOG_CAPACITY = 50000, // 100 s of steps
};

// One wheel's block of a sample, slot b at byte 4 b.
struct BikeLogWheel {
    float slot[BIKE_LOG_WHEEL_SLOTS];
};

// 1,165 four-byte slots: floats, except the int slots 18 (gear) and 992
// (rider fallen). head holds slots 0..32, the wheels 33..401 and 402..770,
// body slots 771..1164 (body[i] is slot 771 + i).
struct BikeLogSample {
    float head[33];
    BikeLogWheel wheels[2];
    float body[BIKE_LOG_SLOTS - 771];
};
static_assert(sizeof(BikeLogWheel) == 1476, "369 slots");
static_assert(sizeof(BikeLogSample) == 4660, "1,165 slots");
static_assert(offsetof(BikeLogSample, wheels) == 33 * 4, "front block at slot 33");
static_assert(offsetof(BikeLogSample, wheels) + sizeof(BikeLogWheel) == 402 * 4, "rear block at slot 402");
static_assert(offsetof(BikeLogSample, body) == 771 * 4, "steering pose at slot 771");

// Starts logging into a new zero-filled ring of `capacity` samples (a
// previous ring released first): 0; 1 with logging off and no ring when the
// ring cannot be had or the capacity is not positive.
int BikeLoggerStartRing(LocalBike* bike, int capacity);

// The engine calls on a bike id; 1 for an unknown id.
// Starts a ring of BIKE_LOG_CAPACITY samples.
int BikeLoggerStart(int id);
// Zero-fills out; 1 when logging was never started or n lies outside
// 0..count - 1, else copies sample n counted from the oldest.
int BikeLoggerGet(int id, BikeLogSample* out, int n);
// *out = 0 first; 1 unless the bike is running and logging; else the count.
int BikeLoggerCount(int id, int* out);
// Writes the logger file through a whole-file replacement: 1 when logging
// was never started or the file cannot be written whole (an older file is
// then left as it was).
int BikeLoggerSave(int id, const char* path);

// Releases the ring; logging off.
void BikeLoggerFree(LocalBike* bike);

// Fills one sample from the bike's state as the step left it.
void BikeLoggerFill(const LocalBike* bike, BikeLogSample* out);
