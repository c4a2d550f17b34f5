// The race definition (timing) file of a generated circuit: finish, speed
// trap and split lines, the lines across the pit lane at its ends, pit stalls
// and boards, starting-grid slots and checkpoints, all in main-line
// coordinates, in the slash-key format the race model reads.
#pragma once

#include "tools/trackgen/circuit.h"
#include "tools/trackgen/description.h"

#include <string>

// The text of "<id>.rdf"; empty when the description has no timing.
std::string TgnTimingText(const TgnDescription& desc, const TgnSurface& surface);

// 0 when every timing line and checkpoint reaches the track's edges at its
// distance (a wheel on the kerb or the paint is on the track, as the check
// lines have it); else 1 with a message naming the first that falls short.
int TgnCheckTimingSpans(const TgnDescription& desc, const TgnSurface& surface, std::string* error);

// Track position of grid slot n and pit stall n as the file gives them.
void TgnGridSlot(const TgnTiming& timing, int n, float* distance, float* lateral);
void TgnPitStall(const TgnTiming& timing, int n, float* distance, float* lateral);
