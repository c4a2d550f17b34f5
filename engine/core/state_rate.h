// Moving unpacked states of one StateSchema in time: per-field rates between
// two states, blending between them and extrapolating past the newer one.
// Remote riders are extrapolated ahead of their newest received state; replay
// and trainer players blend recorded samples. The schema's kinds and flags
// decide how each field moves.
//
// A rate vector is a buffer of unpackedSize bytes whose leading floats are
// the rate entries in field order: one per SCH_FLOAT without SCHF_SNAP (per
// second), one per SCH_ANGLE_VALUE (its speed in rad/s), three per
// SCH_ANGLES3 (degrees per second) and three per SCH_ANGLES3_VALUES (its
// angular velocity). The bytes behind the entries mean nothing. A
// rate-change vector has the same layout and holds each entry's change per
// second.
#pragma once

#include "engine/core/state_codec.h"

// x - y reduced to the shortest difference in the periodic range [min, max].
float SchWrapDiff(float x, float y, float min, float max);

// The rate entries from state a to state b, dt seconds later. A dt that is
// not above 0 (timestamps come from peers) gives all zeros. Returns 0.
int SchComputeRates(const StateSchema* schema, void* rates, const void* a, const void* b, float dt);

// Each entry (rates2 - rates1) / dt; all zeros when dt is not above 0.
// Returns 0.
int SchComputeRateChange(const StateSchema* schema, void* changes, const void* rates1, const void* rates2, float dt);

// Each entry of rates increased by the entry of add. Returns 0.
int SchAddRates(const StateSchema* schema, void* rates, const void* add);

// Each entry of rates multiplied by factor. Returns 0.
int SchScaleRates(const StateSchema* schema, void* rates, float factor);

// All unpackedSize bytes of rates set to zero. Returns 0.
int SchClearRates(const StateSchema* schema, void* rates);

// The mean of count rate vectors into out: cleared, each vector added in the
// order given, then scaled by 1 / count (just cleared for count 0). The same
// values as SchClearRates, SchAddRates and SchScaleRates in turn, with the
// schema walked once. Returns 0.
int SchMeanRates(const StateSchema* schema, void* out, const void* const* vectors, int count);

// The state at fraction t of the dt seconds from a to b: blended for t in
// 0..1, extrapolated from b for t > 1 when both rates and changes are given
// (else the blend runs on past 1), positions taken back before a for t < 0.
// Ints and bits take the nearer state. A dt that is not above 0 gives b.
// out must not overlap a or b. Returns 0.
int SchInterpolate(const StateSchema* schema, void* out, const void* a, const void* b, float dt, float t,
                   const void* rates, const void* changes);
