// The walk behind the vehicle file checksums (bike, kart, car): Fletcher-16
// sums of a file, and of the file a key names beside the file naming it, added
// into a running total and one group sum.
#pragma once

// Adds the sum of the file at path to *total and *group; a null or empty path
// or a file that cannot be read adds nothing.
void VehSumFile(const char* path, int* total, int* group);

// Adds the file that the formatted key of the open file h names, joined to
// folder (with its trailing separator), as VehSumFile does. A missing or
// empty key names no file. canonical puts the joined path in canonical form
// first; one that climbs above its start names no file.
void VehSumNamedFile(int h, const char* folder, bool canonical, int* total, int* group, const char* keyFormat, ...)
    __attribute__((format(printf, 6, 7)));

// True when the open file h holds the formatted key, whatever its value.
bool VehCfgHasKey(int h, const char* keyFormat, ...) __attribute__((format(printf, 2, 3)));
