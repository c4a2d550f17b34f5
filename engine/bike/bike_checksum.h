// Checksums that let a server and its clients see whether they ride the same
// bike: Fletcher-16 sums of the files a bike is built from, split into the
// bike's own files, its tyres and its rider.
#pragma once

// Sums, each into an accumulator that starts at 0: the bike data file at
// bikePath, its geometry file ("geom") and the curve files of its first five
// engine mappings into all and bike; the tyre data file at tyrePath and the
// parameter files of tyres 0..9 of wheels 0 and 1 into all and tyres; the
// rider data file at riderPath and its "params" file into all and rider.
// Named files lie beside the file naming them; a file that cannot be read
// adds nothing. Every output may be null. 0 with the sums written; 1 when the
// bike data file cannot be opened (outputs untouched).
int BikeFilesChecksum(int* all, int* bike, int* tyres, int* rider, const char* bikePath, const char* tyrePath,
                      const char* riderPath);

struct LocalBike;

// Sum of what a loaded bike's geometry and setup make of it: suspension
// kinds and their points, the rear wheel range, then the spring rate, front
// ride height and preload, swingarm length, rake, steer and fork offsets and
// the steering damper curve of its last setup rebuild (floats to 5
// decimals). Damping positions do not enter it.
int BikeStateChecksum(const LocalBike* bike);

// BikeStateChecksum of local bike id into *out: 0; 1 for an unknown id.
int BikeStateChecksumOp(int id, int* out);
