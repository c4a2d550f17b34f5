// Data checksums that show two program instances run on the same data: the
// Fletcher-16 of a byte run, and helpers that add the Fletcher-16 of one
// value, vector or whole file to a caller's int accumulator. Sums of pieces
// are plain additions, so the order of adding does not matter.
#pragma once

#include "engine/core/maths.h"

// Fletcher's checksum with modulus 255 of length bytes: s1 + 256 * s2 in the
// low 16 bits. 0 for an empty run (length 0 or below).
int SumFletcher16(const void* bytes, int length);

// Adds the Fletcher-16 of value's 4 little-endian bytes to *sum; 0.
int SumAddInt(int value, int* sum);

// Adds the Fletcher-16 of value * 10^decimals rounded to the nearest int
// (halves up), so float noise below the decimals does not count; 0.
int SumAddFloat(float value, int decimals, int* sum);

// SumAddFloat on x, then y, then z; 0.
int SumAddVec3(const Vec3& value, int decimals, int* sum);

// Adds the Fletcher-16 of the whole file at path, read through the virtual
// file system, so it is the same plain or packed; 0, or 1 with *sum unchanged
// when the file cannot be opened.
int SumAddFile(const char* path, int* sum);
