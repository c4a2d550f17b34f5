// A client copy kept beside the server's in the race tests, as the
// multiplayer client keeps it: built from the server's queries when the
// client enters the race world, then fed every captured notice by code and
// kind, the same position samples and its own update from network time.
#pragma once

#include <string>

// Fills gRaceCli from gRaceSrv and marks every notice captured so far as
// already seen.
void RaceMirrorBuild();
// Applies the notices captured since the last call; the first refused one
// is named in the result ("" when all were taken).
std::string RaceMirrorCatchUp();
// A position sample into both copies (kind 0 with a pose, or a reset).
int RaceMirrorPlace(int raceNumber, float distance, float lateral, float speed, int section = 0);
int RaceMirrorReset(int raceNumber);
// Every query pair of the two copies compared; the first difference as a
// text, "" when they agree. Past the end of a timed session the client's
// own rule for finished riders is checked in place of equality.
std::string RaceMirrorCompare();
