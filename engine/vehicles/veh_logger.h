// The data loggers' ring of samples, one per physics step, shared by bike,
// kart and car: the newest samples kept, read back by index, and written as
// a logger file (int32 count, then the samples oldest first as they lie in
// memory, little-endian). The sample's layout is each vehicle's own.
#pragma once

#include <cstdint>

enum {
    VEH_LOG_READ_STRICT = 0,  // an index outside 0..count-1 is refused
    VEH_LOG_READ_NEAREST = 1, // a negative index gives the newest, one past the count the newest or the oldest
};

struct VehLogRing {
    int32_t on;
    int32_t capacity; // samples the ring holds
    int32_t count;    // samples held, at most the capacity
    int32_t next;     // where the next sample goes; the oldest once full
    void* ring;       // heap block of capacity samples once started
};

// Starts logging into a ring of capacity samples of size bytes (each slot is
// zero-filled as it is taken), reusing a ring of that many samples or
// releasing it first: 0; 1 with logging
// off and no ring when the ring cannot be had or the sizes are not positive.
int VehLogStart(VehLogRing* log, int capacity, int size);

// Releases the ring; logging off, nothing held.
void VehLogFree(VehLogRing* log);

// The zero-filled slot the next sample goes into; null while not logging.
// VehLogCommit then counts it.
void* VehLogSlot(VehLogRing* log, int size);
void VehLogCommit(VehLogRing* log);

// Sample n of size bytes by rule (VEH_LOG_READ_*), counted from the oldest;
// null when refused or nothing is held.
const void* VehLogRead(const VehLogRing* log, int n, int size, int rule);

// The engine calls' reads: out (size bytes) zero-filled, then sample n by
// the nearest rule: 0; 1 when nothing is held. The count of an active
// vehicle that is logging: *out 0 first; 0, or 1 otherwise.
int VehLogGet(const VehLogRing* log, int n, int size, void* out);
int VehLogCount(const VehLogRing* log, int active, int* out);

// Writes the logger file through a whole-file replacement: 1 when logging
// was never started or the file cannot be written whole (an older file is
// then left as it was).
int VehLogSave(const VehLogRing* log, int size, const char* path);
