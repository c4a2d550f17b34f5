// The kart's data logger: one sample of the kart per world step into a ring
// of the newest samples, read back one at a time. The kart writes no logger
// file.
#pragma once

#include "engine/vehicles/kart/local_kart.h"
#include "interface/kart_records.h"

// The engine calls on a kart id; 1 for no such kart.
// Starts (again) a ring of the kart's logCapacity samples (0:
// KART_LOG_CAPACITY), count and next at 0; 1 with logging off when the ring
// cannot be had.
int KartLoggerStart(int id);
// Zero-fills out; 1 when not logging or nothing is logged, else sample n
// counted from the oldest: a negative n gives the newest, n at or past the
// count the newest while the ring fills and the oldest once it is full.
int KartLoggerGet(int id, KartLogSample* out, int n);
// *out = 0 first; 1 unless the kart is active and logging; else the count.
int KartLoggerCount(int id, int* out);

// Samples the kart into its ring after the solver, before its post-step:
// 1 when the kart is not active or not logging, else 0.
int KartLoggerStep(LocalKart* kart);
// One sample of the kart as the step left it (zero-filled first).
void KartLoggerFill(const LocalKart* kart, KartLogSample* out);
