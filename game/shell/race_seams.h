// Queries of the client's race event copy that the shell needs before the
// race event model is built, by the names that model gives them. The bodies
// in race_seams.cpp are the least that lets the shell run; the race model
// replaces them and takes the declarations into its own header.
#pragma once

// Stands for the finish line's along-track position in the client's copy of
// the race event until that copy exists; 0 until someone sets it.
extern float gRaceCliFinishLinePos;

// The finish line's along-track position in metres. 0.
int RaceCliGetFinishLinePos(float* position);
